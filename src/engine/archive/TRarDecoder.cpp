// Entry unpacking: checks, stored copy, decoder dispatch, CRC.
#include "engine/archive/TRarDecoder.h"

#include <cstring>

#include "engine/archive/RarBitInput.h"
#include "engine/archive/TRarUnpack15.h"
#include "engine/archive/TRarUnpack20.h"
#include "engine/archive/TRarWindow.h"
#include "platform/Crc32.h"

// Each entry is vetted by CanUnpack and then either copied or decoded through one window that both
// compression generations share. The window and the two decoders sit in a single object, so they
// are created, kept and dropped together. A solid entry builds on what earlier ones left there,
// which is why Unpack has to see the entries in archive order, with a null buffer for those whose
// bytes are not wanted.
struct TRarDecoder::Decoders {
    TRarWindow window;
    TRarUnpack15 unpack15;
    TRarUnpack20 unpack20;
};

TRarDecoder::TRarDecoder(const uint8_t* archive, size_t archiveSize, bool solidArchive)
    : archive(archive), archiveSize(archiveSize), solidArchive(solidArchive) {}

// Defined here because unique_ptr needs the complete Decoders type to destroy it.
TRarDecoder::~TRarDecoder() = default;

bool TRarDecoder::CanUnpack(const TRarEntryInfo& e, std::string& error) {
    if (e.unpackVersion < rar::kMinUnpackVersion || e.unpackVersion > rar::kMaxUnpackVersion) {
        error = "unsupported unpack version " + std::to_string(e.unpackVersion);
        return false;
    }
    if (e.IsEncrypted()) {
        error = "entry is encrypted";
        return false;
    }
    if (e.IsSplit()) {
        error = "entry continues in another volume";
        return false;
    }
    if (e.method == rar::kMethodStored) {
        if (e.packedSize != e.unpackedSize) {
            error = "stored entry with differing sizes";
            return false;
        }
    } else if (e.unpackedSize > e.packedSize * kMaxExpansion + kMaxExpansion) {
        // With 10 packed bytes the bound is 10 * 4096 + 4096 = 45056.
        error = "implausible unpacked size";
        return false;
    }
    return true;
}

bool TRarDecoder::Unpack(const TRarEntryInfo& e, uint8_t* out, std::string& error) {
    if (!CanUnpack(e, error)) return false;
    // The first test keeps the subtraction in the second from wrapping, which adding offset and
    // size could do.
    if (e.dataOffset > archiveSize || e.packedSize > archiveSize - e.dataOffset) {
        error = "entry data lies outside the archive";
        return false;
    }
    const uint8_t* packed = archive + e.dataOffset;
    if (e.method == rar::kMethodStored) {
        if (out && e.unpackedSize) std::memcpy(out, packed, size_t(e.unpackedSize));
    } else {
        // RAR 1.5 headers have no per-entry solid flag: in a solid archive
        // every compressed entry after the first continues the history.
        bool solid = solidArchive && decoders && (e.unpackVersion < 20 || e.ContinuesSolid());
        // Created only after solid was worked out: without earlier decoders there is no history to
        // continue, so the entry starts afresh whatever its flag says.
        if (!decoders) decoders = std::make_unique<Decoders>();
        TRarBitInput in(packed, size_t(e.packedSize));
        decoders->window.BeginEntry(out, e.unpackedSize);
        bool ok = e.unpackVersion < 20 ? decoders->unpack15.Unpack(decoders->window, in, solid)
                                       : decoders->unpack20.Unpack(decoders->window, in, solid);
        if (!ok) {
            error = "damaged compressed data";
            // The history is no longer trustworthy for later solid entries.
            decoders.reset();
            return false;
        }
    }
    // The check comes after out has been filled, so on false the caller must discard the buffer.
    if (out && Crc32(out, size_t(e.unpackedSize)) != e.crc) {
        error = "CRC mismatch";
        return false;
    }
    return true;
}
