#include "engine/mesh/EsaReader.h"

#include <cstring>

#include "app/TLogFile.h"
#include "engine/files/TByteReader.h"

namespace {
constexpr size_t kPositionKeyBytes = 16;
constexpr size_t kRotationKeyBytes = 20;
constexpr size_t kMinTrackBytes = 13;  // empty name, parent, two key counts

bool ReadTrack(TByteReader& in, TEsaTrack& t) {
    in.String(t.boneName);
    t.parent = in.I32();
    t.keys.positions.resize(in.Count(kPositionKeyBytes));
    for (TPositionKey& k : t.keys.positions) {
        k.time = in.I32();
        k.position = in.ReadVec3();
    }
    t.keys.rotations.resize(in.Count(kRotationKeyBytes));
    for (TRotationKey& k : t.keys.rotations) {
        k.time = in.I32();
        k.rotation = in.ReadQuat();
    }
    return in.Ok();
}
}  // namespace

bool DecodeEsa(const uint8_t* data, size_t size, int trackLimit, const char* sourceName, TEsaClip& out,
               const char** reason) {
    out = TEsaClip();
    const char* name = sourceName ? sourceName : "";
    TByteReader in(data, size);
    char magic[4] = {};
    in.Bytes(magic, 4);
    const uint16_t version = in.U16();
    if (!in.Ok() || std::memcmp(magic, "esa\0", 4) != 0 || version != kEsaVersion) {
        g_Log.WriteLine("ESA: %s: not an ESA clip of version 0x303", name);
        if (reason) *reason = "not an ESA clip of version 0x303";
        return false;
    }
    out.length = in.I32();
    out.frameDuration = in.I32();
    out.boneCount = in.I32();
    if (!in.Ok()) {
        g_Log.WriteLine("ESA: %s: header cut short", name);
        if (reason) *reason = "header cut short";
        out = TEsaClip();
        return false;
    }
    const int wanted = trackLimit >= 0 ? trackLimit : (out.boneCount > 0 ? out.boneCount : 0);
    // Never reserve more tracks than the remaining bytes could hold.
    const size_t possible = in.Remaining() / kMinTrackBytes;
    out.tracks.reserve(static_cast<size_t>(wanted) < possible ? wanted : possible);
    for (int i = 0; i < wanted; ++i) {
        TEsaTrack track;
        if (!ReadTrack(in, track)) {
            g_Log.WriteLine("ESA: %s: file ends after %d of %d tracks", name, i, wanted);
            break;
        }
        out.tracks.push_back(std::move(track));
    }
    return true;
}
