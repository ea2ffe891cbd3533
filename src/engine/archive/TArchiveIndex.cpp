/*
 * Turns one walk over an archive's headers into a lookup table, then unpacks single entries on
 * request. The entry list and the name map are filled in the constructor and only read afterwards,
 * so pointers into the list stay valid as long as the index lives. A request is resolved by folded
 * name. In a plain archive it then gets a decoder of its own, while in a solid one it goes through
 * shared decoder state that is guarded by a lock and advances in archive order. Both ways end in
 * the same routine, which allocates the caller's buffer.
 */
#include "engine/archive/TArchiveIndex.h"

#include <cstdlib>
#include <cstring>

#include "log/TLogFile.h"
#include "engine/archive/TMediaArchive.h"
#include "engine/archive/TRarDecoder.h"

TArchiveIndex::TArchiveIndex(const uint8_t* data, size_t size) : data(data), size(size) {
    if (!data) return;
    TRarArchiveReader reader(data, size);
    if (!reader.Open()) {
        walkError = reader.Error();
        g_Log.WriteLine("Archive: %s", walkError.c_str());
        return;
    }
    solid = reader.IsSolid();
    TRarEntryInfo e;
    while (reader.Next(e)) {
        // entries.size() is the position this entry is about to take, so the map must be filled
        // before the push_back. emplace leaves an existing key alone, which makes the first of
        // several equal names win.
        if (!e.IsDirectory() && e.name.size() <= kMaxArchiveNameLength)
            byName.emplace(FoldedArchiveName(e.name.c_str()), entries.size());
        entries.push_back(e);
    }
    // Next returns false at the end of the archive and on damage alike, and only the error text
    // tells them apart. Entries read before the damage stay usable.
    walkError = reader.Error();
    if (!walkError.empty()) g_Log.WriteLine("Archive: %s", walkError.c_str());
}

// Defined here because the header only forward-declares TRarDecoder, and destroying its unique_ptr
// needs the complete type.
TArchiveIndex::~TArchiveIndex() = default;

const TRarEntryInfo* TArchiveIndex::Find(const char* pathInArchive) const {
    if (!pathInArchive || std::strlen(pathInArchive) > kMaxArchiveNameLength) return nullptr;
    auto it = byName.find(FoldedArchiveName(pathInArchive));
    return it == byName.end() ? nullptr : &entries[it->second];
}

// Writes the output pointers only on success; on failure the buffer is freed here and the outputs
// keep what the caller set.
bool TArchiveIndex::UnpackInto(const TRarEntryInfo& e, uint8_t** outData, size_t* outSize, TRarDecoder& dec) {
    std::string error;
    if (!TRarDecoder::CanUnpack(e, error) || e.unpackedSize > TRarDecoder::kMaxEntrySize) {
        if (error.empty()) error = "entry too large";
        g_Log.WriteLine("Archive: cannot extract %s: %s", e.name.c_str(), error.c_str());
        return false;
    }
    // The narrowing to size_t comes after the size limit was checked above.
    const size_t bytes = size_t(e.unpackedSize);
    auto* buffer = static_cast<uint8_t*>(std::malloc(bytes ? bytes : 1));
    if (!buffer) {
        g_Log.WriteLine("Archive: out of memory for %s", e.name.c_str());
        return false;
    }
    if (!dec.Unpack(e, buffer, error)) {
        std::free(buffer);
        g_Log.WriteLine("Archive: cannot extract %s: %s", e.name.c_str(), error.c_str());
        return false;
    }
    *outData = buffer;
    *outSize = bytes;
    return true;
}

bool TArchiveIndex::Extract(const char* pathInArchive, uint8_t** outData, size_t* outSize) {
    *outData = nullptr;
    *outSize = 0;
    const TRarEntryInfo* found = Find(pathInArchive);
    if (!found) return false;
    // entries is contiguous, so the pointer difference is the entry's archive position, which is
    // what the solid path counts in.
    if (solid) return ExtractSolid(size_t(found - entries.data()), outData, outSize);
    // Entries of a plain archive decode on their own.
    TRarDecoder own(data, size, false);
    return UnpackInto(*found, outData, outSize, own);
}

// Example with files 0 to 3: a request for 2 decodes 0 and 1 into passed, hands out 2 and leaves
// nextToDecode at 3. A request for 0 is then served from passed, and a second one for 0 finds
// nothing kept and restarts.
bool TArchiveIndex::ExtractSolid(size_t wanted, uint8_t** outData, size_t* outSize) {
    std::lock_guard<std::mutex> hold(solidLock);
    const TRarEntryInfo& target = entries[wanted];
    auto kept = passed.find(wanted);
    if (kept != passed.end()) {
        *outData = kept->second.bytes.release();
        *outSize = kept->second.size;
        passed.erase(kept);
        return true;
    }
    auto damaged = passedErrors.find(wanted);
    if (damaged != passedErrors.end()) {
        g_Log.WriteLine("Archive: cannot extract %s: %s", target.name.c_str(), damaged->second.c_str());
        return false;
    }
    if (wanted < nextToDecode) {
        // Handed out before: the history it needs is gone, start over.
        decoder.reset();
        nextToDecode = 0;
        decoderError.clear();
        passed.clear();
        passedErrors.clear();
    }
    // Checked after the kept files, so whatever was decoded before the stream broke can still be
    // handed out.
    if (!decoderError.empty()) {
        g_Log.WriteLine("Archive: cannot extract %s: %s", target.name.c_str(), decoderError.c_str());
        return false;
    }
    if (!decoder) decoder = std::make_unique<TRarDecoder>(data, size, true);
    std::string error;
    for (; nextToDecode < wanted; ++nextToDecode) {
        const TRarEntryInfo& e = entries[nextToDecode];
        if (e.IsDirectory()) continue;
        // Files that someone may still ask for are kept; files matching no
        // request (shadowed by an earlier one of the same name) only feed
        // the history.
        const bool reachable = Find(e.name.c_str()) == &e;
        bool ok;
        TKeptFile file;
        if (reachable && TRarDecoder::CanUnpack(e, error) && e.unpackedSize <= TRarDecoder::kMaxEntrySize) {
            // Kept in the buffer it will be handed out in. malloc leaves the
            // pages untouched until the decoder writes them, so a false size
            // claim costs no memory.
            file.size = size_t(e.unpackedSize);
            file.bytes.reset(static_cast<uint8_t*>(std::malloc(file.size ? file.size : 1)));
        }
        if (file.bytes) {
            ok = decoder->Unpack(e, file.bytes.get(), error);
            if (ok) {
                passed[nextToDecode] = std::move(file);
            } else if (error == "CRC mismatch") {
                // That file is damaged, the stream goes on.
                passedErrors[nextToDecode] = error;
                ok = true;
            }
        } else {
            // CanUnpack may have left its reason in error; it is cleared so that only this
            // decode's result is reported.
            error.clear();
            ok = decoder->Unpack(e, nullptr, error);
        }
        if (!ok) {
            decoderError = "cannot unpack " + e.name + " of a solid archive: " + error;
            g_Log.WriteLine("Archive: %s", decoderError.c_str());
            return false;
        }
    }
    // Counted as passed before unpacking, so asking for the same entry again restarts the decoder
    // even if this attempt fails.
    ++nextToDecode;
    return UnpackInto(target, outData, outSize, *decoder);
}
