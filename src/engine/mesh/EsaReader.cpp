/*
 * Decodes an ESA image from memory into a TEsaClip. DecodeEsa checks magic and version, reads the
 * header, settles how many tracks to read and charges their memory before reserving it. ReadTrack
 * then fills one track at a time, and only complete ones reach the result.
 */
#include "engine/mesh/EsaReader.h"

#include <algorithm>
#include <cstring>

#include "log/TLogFile.h"
#include "engine/files/TByteReader.h"

namespace {
constexpr size_t kPositionKeyBytes = 16;
constexpr size_t kRotationKeyBytes = 20;
constexpr size_t kMinTrackBytes = 13;  // empty name, parent, two key counts

bool ReadTrack(TByteReader& in, TEsaTrack& t) {
    in.String(t.boneName);
    t.parent = in.I32();
    // A key count is checked against the remaining bytes and the budget before it sizes the list.
    t.keys.positions.resize(in.Count(kPositionKeyBytes, sizeof(TPositionKey)));
    for (TPositionKey& k : t.keys.positions) {
        k.time = in.I32();
        k.position = in.ReadVec3();
    }
    t.keys.rotations.resize(in.Count(kRotationKeyBytes, sizeof(TRotationKey)));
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
    // A limit of 0 or more overrides the file's bone count. A negative count in the file becomes
    // 0, giving a clip without tracks.
    const int wanted = trackLimit >= 0 ? trackLimit : (out.boneCount > 0 ? out.boneCount : 0);
    // As many tracks as are wanted and the remaining bytes could hold must
    // fit the file's memory budget; they are taken from it before anything
    // is reserved, and their keys as they are read.
    const size_t possible = std::min(static_cast<size_t>(wanted), in.Remaining() / kMinTrackBytes);
    auto refuse = [&] {
        g_Log.WriteLine("ESA: %s: %d tracks need more memory than a file of %zu bytes can describe", name, wanted,
                        size);
        if (reason) *reason = "tracks need more memory than the file can describe";
        out = TEsaClip();
        return false;
    };
    if (!in.Charge(possible, sizeof(TEsaTrack))) return refuse();
    out.tracks.reserve(possible);
    // Runs to wanted, not possible, so that a short file reaches the failed read and is logged.
    for (int i = 0; i < wanted; ++i) {
        TEsaTrack track;
        if (!ReadTrack(in, track)) {
            // A spent budget refuses the whole clip, while a file that merely ends keeps its
            // earlier tracks.
            if (in.OverBudget()) return refuse();
            g_Log.WriteLine("ESA: %s: file ends after %d of %d tracks", name, i, wanted);
            break;
        }
        out.tracks.push_back(std::move(track));
    }
    return true;
}
