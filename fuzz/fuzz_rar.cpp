// Archive reader under hostile input: the block walk, listing, extraction by
// name and the one-pass extraction of every entry, stored or compressed.
// libunarr reads the same archives as an independent oracle: every entry it
// extracts whose bytes pass the header's CRC must come out of ours the same,
// up to the first entry only one of the readers is meant to unpack. Where
// the readers differ by design (libunarr checks the header CRCs and refuses
// method bytes outside "0" to "5"; ours decompresses those as any other
// method and fails on an overlong end block) nothing is compared.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../tests/engine/RarTestUtil.h"
#include "../tests/engine/UnarrOracle.h"
#include "log/TLogFile.h"
#include "engine/archive/TMediaArchive.h"
#include "engine/archive/TRarArchiveReader.h"
#include "engine/archive/TRarDecoder.h"
#include "platform/Crc32.h"

namespace {
constexpr uint8_t kLastMethod = 0x35;  // "5", the best compression
constexpr uint8_t kUnpackVersion20 = 20;

std::string WithSlashes(std::string name) {
    for (char& c : name)
        if (c == '\\') c = '/';
    return name;
}

// Whether libunarr is meant to unpack the entry as we do. A compressed entry
// that claims to continue a solid stream the main header does not announce
// is unpacked afresh by us (its CRC still decides), while libunarr continues
// the history of the entry before.
bool Comparable(const TRarEntryInfo& e, bool solidArchive) {
    std::string error;
    if (!TRarDecoder::CanUnpack(e, error) || e.unpackedSize > kOracleMaxEntry ||
        e.unpackedSize > TRarDecoder::kMaxEntrySize)
        return false;
    if (e.method < rar::kMethodStored || e.method > kLastMethod) return false;
    if (e.method == rar::kMethodStored) return true;
    return e.unpackVersion == kUnpackVersion20 && (solidArchive || !e.ContinuesSolid());
}

void CompareWithUnarr(const uint8_t* data, size_t size) {
    // Our file entries in archive order, and how many of them we extracted.
    TRarArchiveReader reader(data, size);
    if (!reader.Open()) return;
    std::vector<TRarEntryInfo> entries;
    TRarEntryInfo e;
    while (reader.Next(e))
        if (!e.IsDirectory()) entries.push_back(e);
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const auto ours = ExtractWithOurs(bytes).second;
    const OracleResult theirs = ExtractWithUnarr(bytes);

    size_t at = 0;  // next of our entries to match
    for (const auto& [name, content] : theirs.files) {
        while (at < entries.size() && WithSlashes(entries[at].name) != name) ++at;
        // A name we do not have (libunarr converts 8-bit names to UTF-8):
        // nothing after it can be matched with certainty.
        if (at == entries.size()) return;
        const TRarEntryInfo& mine = entries[at];
        if (!Comparable(mine, reader.IsSolid())) return;
        if (Crc32(content.data(), content.size()) != mine.crc) return;
        if (at >= ours.size() || ours[at].second != content) {
            std::fprintf(stderr, "readers disagree on entry %zu (%s): libunarr extracted %zu bytes, ours %s\n", at,
                         name.c_str(), content.size(),
                         at >= ours.size() ? "failed" : ("gave " + std::to_string(ours[at].second.size()) +
                                                         " other bytes").c_str());
            std::abort();
        }
        ++at;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    g_Log.SetEnabled(false);
    TMediaArchive archive{data, size, 0};

    TArchiveEntry* list = nullptr;
    ListArchive(archive, &list);
    if (list) {
        uint8_t* out = nullptr;
        size_t outSize = 0;
        if (ExtractArchiveFile(&out, &outSize, list->name, archive, "")) std::free(out);
    }
    FreeArchiveList(list);
    CompareWithUnarr(data, size);
    return 0;
}
