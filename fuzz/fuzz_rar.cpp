// Archive reader under hostile input: the block walk, listing, extraction by
// name and the one-pass extraction of every entry, stored or compressed.
// Archives of RAR 2.0 entries are also read by libunarr, and both readers
// must agree: the same bytes, or a failure in both.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "../tests/engine/RarTestUtil.h"
#include "../tests/engine/UnarrOracle.h"
#include "app/TLogFile.h"
#include "engine/archive/TMediaArchive.h"
#include "engine/archive/TRarArchiveReader.h"

namespace {

// Whether an entry claims to continue a solid stream the main header does
// not announce. We keep the history only in solid archives and unpack such an
// entry afresh (its CRC still decides); libunarr continues the history of the
// entry before, so the readers part ways on that damage.
bool SolidClaimOutsideSolidArchive(const uint8_t* data, size_t size) {
    TRarArchiveReader reader(data, size);
    if (!reader.Open() || reader.IsSolid()) return false;
    TRarEntryInfo e;
    while (reader.Next(e))
        if (e.ContinuesSolid() && e.method != rar::kMethodStored) return true;
    return false;
}

// Only archives whose entries libunarr can unpack at all are compared.
bool Comparable(TArchiveEntry* list, const uint8_t* data, size_t size) {
    for (TArchiveEntry* e = list; e; e = e->next)
        if ((e->method != 0x30 && e->unpackVersion != 20) || e->unpackedSize > (64u << 20)) return false;
    return list != nullptr && !SolidClaimOutsideSolidArchive(data, size);
}

void CompareWithUnarr(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    auto [ok, ours] = ExtractWithOurs(bytes);
    OracleResult theirs = ExtractWithUnarr(bytes);
    size_t common = std::min(ours.size(), theirs.files.size());
    bool agree = ok == theirs.ok && (!ok || ours.size() == theirs.files.size());
    for (size_t i = 0; i < common; ++i) agree = agree && ours[i].second == theirs.files[i].second;
    if (!agree) {
        std::fprintf(stderr, "readers disagree: ours %s with %zu files, libunarr %s with %zu files\n",
                     ok ? "ok" : "failed", ours.size(), theirs.ok ? "ok" : "failed", theirs.files.size());
        std::abort();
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
    bool comparable = Comparable(list, data, size);
    FreeArchiveList(list);

    if (comparable)
        CompareWithUnarr(data, size);
    else
        ExtractWithOurs(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
