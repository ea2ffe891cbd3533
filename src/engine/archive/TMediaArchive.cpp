// Archive access on top of the block walk and the decoder.
#include "engine/archive/TMediaArchive.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "log/TLogFile.h"
#include "engine/archive/RarFormat.h"
#include "engine/archive/TArchiveIndex.h"
#include "engine/archive/TRarArchiveReader.h"
#include "engine/archive/TRarDecoder.h"
#include "platform/Crc32.h"
#include "platform/TResourceBundle.h"

namespace {

// The buffers come from malloc, so unique_ptr must release them with free instead of its default
// delete.
struct FreeDeleter {
    void operator()(uint8_t* p) const { std::free(p); }
};

// An underscore is left as it is, so a/b, a\b and a_b all fold to A_B. The cast matters because
// toupper is undefined for negative char values other than EOF.
char Folded(char c) {
    if (c == '\\' || c == '/') return '_';
    return char(std::toupper(static_cast<unsigned char>(c)));
}

// The name is a malloc'ed copy with its terminator, which the holder of the entry must free. If
// that allocation fails, name stays null although nameLength is still set.
void FillEntry(TArchiveEntry& out, const TRarEntryInfo& e) {
    out.name = static_cast<char*>(std::malloc(e.name.size() + 1));
    if (out.name) std::memcpy(out.name, e.name.c_str(), e.name.size() + 1);
    out.nameLength = int(e.name.size());
    out.packedSize = e.packedSize;
    out.unpackedSize = e.unpackedSize;
    out.hostOS = e.hostOS;
    out.crc = e.crc;
    out.fileTime = e.fileTime;
    out.unpackVersion = e.unpackVersion;
    out.method = e.method;
    out.attributes = e.attributes;
}

}  // namespace

// The reset comes first, so a negative id or a missing resource leaves an empty archive, and an
// index built for earlier data is dropped too.
void LoadMediaArchive(TMediaArchive& archive, int resourceId) {
    archive = TMediaArchive();
    if (resourceId < 0) return;
    const TResourceBundle::Entry* r = OwnResources().Find(kResourceTypeMediaData, uint32_t(resourceId));
    if (!r) return;
    archive.data = r->data;
    archive.size = r->size;
}

const TMediaArchive& OwnMediaArchive() {
    // A function-local static is initialised once even when several threads arrive together.
    // Building the index here means later extractions find it ready.
    static const TMediaArchive archive = [] {
        TMediaArchive own;
        LoadMediaArchive(own, int(kResourceIdMediaData));
        if (own.data) own.index = std::make_shared<TArchiveIndex>(own.data, own.size);
        return own;
    }();
    return archive;
}

std::string FoldedArchiveName(const char* name) {
    std::string folded(name ? name : "");
    for (char& c : folded) c = Folded(c);
    return folded;
}

bool ArchiveNamesMatch(const char* requested, const char* stored) {
    size_t n = std::strlen(requested);
    // The lengths must agree before the loop, which then reads both strings up to n. Neither
    // pointer may be null.
    if (n > kMaxArchiveNameLength || std::strlen(stored) != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (Folded(requested[i]) != Folded(stored[i])) return false;
    return true;
}

bool ExtractArchiveFile(uint8_t** outData, size_t* outSize, const char* pathInArchive, const TMediaArchive& archive,
                        const char* password) {
    *outData = nullptr;
    *outSize = 0;
    if (!archive.data || !pathInArchive) return false;
    (void)password;  // no decryption: encrypted entries fail with or without one
    {
        // One mutex serves all archives and covers only the building of the index, which is
        // mutable and so can be set on a const archive. The test sits inside the lock so that two
        // first callers do not both build one; the extraction itself runs after the lock is
        // released.
        static std::mutex building;
        std::lock_guard<std::mutex> hold(building);
        if (!archive.index) archive.index = std::make_shared<TArchiveIndex>(archive.data, archive.size);
    }
    return archive.index->Extract(pathInArchive, outData, outSize);
}

// Walks the headers afresh instead of using the index. When the walk ends on damage, the nodes
// found so far are still returned and counted; error is written only in that case, so callers
// should pass it in empty.
int ListArchive(const TMediaArchive& archive, TArchiveEntry** outList, std::string* error) {
    *outList = nullptr;
    if (!archive.data) return 0;
    TRarArchiveReader reader(archive.data, archive.size);
    int count = 0;
    if (reader.Open()) {
        TArchiveEntry** tail = outList;
        TRarEntryInfo e;
        while (reader.Next(e)) {
            auto* node = new TArchiveEntry;
            FillEntry(*node, e);
            *tail = node;
            // tail points at the link to fill next, first outList itself and then each node's
            // next, so appending keeps archive order without a special case for the first node.
            tail = &node->next;
            ++count;
        }
    }
    if (!reader.Error().empty()) {
        g_Log.WriteLine("Archive: %s", reader.Error().c_str());
        if (error) *error = reader.Error();
    }
    return count;
}

void FreeArchiveList(TArchiveEntry* list) {
    while (list) {
        // The link is read before its node goes. The name was malloc'ed and the node made with
        // new, hence the two ways of releasing them.
        TArchiveEntry* next = list->next;
        std::free(list->name);
        delete list;
        list = next;
    }
}

// The entry's name and any unpacked data are valid only during the visitor's call: the name is
// freed right after it and the buffer is reused for later files.
bool ExtractAllArchiveFiles(const TMediaArchive& archive, const ArchiveVisitor& visit, std::string* errorOut) {
    std::string error;
    auto fail = [&](const std::string& text) {
        g_Log.WriteLine("Archive: %s", text.c_str());
        if (errorOut) *errorOut = text;
        return false;
    };
    if (!archive.data) return fail("no archive");
    TRarArchiveReader reader(archive.data, archive.size);
    if (!reader.Open()) return fail(reader.Error());
    // One decoder serves the whole loop, so in a solid archive each file finds the history left by
    // the ones before it.
    TRarDecoder decoder(archive.data, archive.size, reader.IsSolid());
    TRarEntryInfo e;
    std::unique_ptr<uint8_t, FreeDeleter> buffer;
    size_t capacity = 0;
    while (reader.Next(e)) {
        TArchiveEntry entry;
        FillEntry(entry, e);
        bool keepGoing = true;
        if (e.IsDirectory()) {
            keepGoing = visit(entry, nullptr, 0);
        } else if (e.unpackedSize > TRarDecoder::kMaxEntrySize) {
            error = "entry too large";
        } else if (!TRarDecoder::CanUnpack(e, error)) {
            // refused before any buffer is sized after the header's claim
        } else if (e.method == rar::kMethodStored) {
            // Stored bytes are checked and handed over where they lie, without a copy.
            const uint8_t* data = archive.data + e.dataOffset;
            if (Crc32(data, size_t(e.unpackedSize)) != e.crc)
                error = "CRC mismatch";
            else
                keepGoing = visit(entry, data, size_t(e.unpackedSize));
        } else {
            // Files always get a non-null pointer, even when empty: null means
            // a folder. malloc leaves the pages untouched until the decoder
            // writes them, so a false size claim costs no memory.
            size_t need = size_t(e.unpackedSize) + 1;
            // The buffer only grows. Files of 100, 50 and 200 bytes need 101, 51 and 201, so the
            // second reuses the first allocation and the third replaces it. Old contents are not
            // carried over.
            if (need > capacity) {
                buffer.reset(static_cast<uint8_t*>(std::malloc(need)));
                capacity = buffer ? need : 0;
            }
            if (!buffer)
                error = "out of memory";
            else if (decoder.Unpack(e, buffer.get(), error))
                keepGoing = visit(entry, buffer.get(), size_t(e.unpackedSize));
        }
        // Freed before either return below, so a failure or a visitor that stops does not leak the
        // name.
        std::free(entry.name);
        if (!error.empty()) return fail("cannot extract " + e.name + ": " + error);
        // A stop by the visitor returns false without a log line or error text, unlike a failure.
        if (!keepGoing) return false;
    }
    if (!reader.Error().empty()) return fail(reader.Error());
    return true;
}
