#include "platform/TSoundFraming.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/ByteOrder.h"

namespace {
// ID3v2 tags may follow each other; the codec library skips them one by one.
constexpr int kMaxNestedTags = 8;
constexpr uint64_t kRiffHeader = 12;  // "RIFF", size, "WAVE"
constexpr uint64_t kChunkHeader = 8;  // id, size
constexpr uint64_t kOggPageHeader = 27;
constexpr uint64_t kId3Header = 10;
constexpr uint32_t kRf64SizeInDs64 = 0xFFFFFFFFu;
// The codec library stops reading chunks at an unknown chunk this long.
constexpr uint32_t kLibraryGivesUpAt = 0xFFFF0000u;

uint32_t LoadBE32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

bool Is(const uint8_t* p, const char* id) { return std::memcmp(p, id, 4) == 0; }

// Chunk ids are four printable characters.
bool PrintableId(const uint8_t* p) {
    for (int i = 0; i < 4; ++i)
        if (p[i] < 0x20 || p[i] > 0x7E) return false;
    return true;
}

// "'LIST' chunk": the id quoted, unprintable bytes in hex, then what it is.
std::string Named(const uint8_t* p, const char* what) {
    char text[64];
    size_t n = 0;
    text[n++] = '\'';
    for (int i = 0; i < 4; ++i) {
        if (p[i] >= 0x20 && p[i] <= 0x7E)
            text[n++] = static_cast<char>(p[i]);
        else
            n += static_cast<size_t>(std::snprintf(text + n, sizeof text - n, "\\x%02X", p[i]));
    }
    std::snprintf(text + n, sizeof text - n, "' %s", what);
    return text;
}

std::string Claim(const char* what, uint64_t at, uint64_t claimed, uint64_t room) {
    char text[160];
    std::snprintf(text, sizeof text, "%s at byte %llu claims %llu bytes; %llu remain", what,
                  static_cast<unsigned long long>(at), static_cast<unsigned long long>(claimed),
                  static_cast<unsigned long long>(room));
    return text;
}
}  // namespace

TSoundFraming::TSoundFraming(ReadAt read, uint64_t size) : read(std::move(read)), size(size) {}

TSoundFraming TSoundFraming::OfMemory(const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    return TSoundFraming(
        [bytes, size](uint64_t offset, void* out, size_t n) -> size_t {
            if (offset >= size) return 0;
            size_t take = std::min<uint64_t>(n, size - offset);
            std::memcpy(out, bytes + offset, take);
            return take;
        },
        size);
}

bool TSoundFraming::Read(uint64_t offset, void* out, size_t n) const {
    return offset <= size && n <= size - offset && read(offset, out, n) == n;
}

bool TSoundFraming::Refuse(std::string why) {
    problem = std::move(why);
    return false;
}

bool TSoundFraming::Check() {
    problem.clear();
    return CheckAt(0, 0);
}

bool TSoundFraming::CheckAt(uint64_t base, int depth) {
    uint8_t head[kId3Header];
    if (!Read(base, head, 4)) return true;  // too short to be anything: the library decides
    if (Is(head, "fLaC")) return CheckFlac(base);
    if (Is(head, "OggS")) return CheckOgg(base);
    if (std::memcmp(head, "ID3", 3) == 0) {
        if (!Read(base, head, kId3Header)) return Refuse("the ID3 tag header is cut short");
        // Version 2.2 to 2.4; a syncsafe size keeps the top bit of each byte clear.
        if (head[3] < 2 || head[3] > 4 || head[4] == 0xFF) return true;
        if ((head[6] | head[7] | head[8] | head[9]) & 0x80) return Refuse("the ID3 tag size is not syncsafe");
        uint64_t tag = uint64_t(head[6]) << 21 | uint64_t(head[7]) << 14 | uint64_t(head[8]) << 7 | head[9];
        if (head[3] == 4 && (head[5] & 0x10)) tag += kId3Header;  // footer
        if (tag > size - base - kId3Header) return Refuse(Claim("ID3 tag", base, tag, size - base - kId3Header));
        if (depth >= kMaxNestedTags) return Refuse("too many ID3 tags in a row");
        return CheckAt(base + kId3Header + tag, depth + 1);
    }
    uint8_t form[kRiffHeader];
    if (!Read(base, form, kRiffHeader)) return true;
    if (Is(form + 8, "WAVE")) {
        if (Is(form, "RIFF")) return CheckRiff(base, false, false);
        if (Is(form, "RIFX")) return CheckRiff(base, true, false);
        if (Is(form, "RF64")) return CheckRiff(base, false, true);
    }
    if (Is(form, "FORM") && (Is(form + 8, "AIFF") || Is(form + 8, "AIFC"))) return CheckAiff(base);
    return true;
}

bool TSoundFraming::CheckRiff(uint64_t base, bool bigEndian, bool rf64) {
    auto load32 = [bigEndian](const uint8_t* p) { return bigEndian ? LoadBE32(p) : LoadLE32(p); };
    uint64_t dataSize64 = 0;
    uint64_t pos = base + kRiffHeader;
    while (size - pos >= kChunkHeader) {
        uint8_t h[kChunkHeader];
        if (!Read(pos, h, kChunkHeader)) return Refuse("cannot read the file");
        if (!PrintableId(h)) {
            // The library ends its walk at a size it cannot take; otherwise,
            // having read id and size, it steps back three bytes unless it
            // stands on a multiple of four, and ends its walk there.
            if (load32(h + 4) >= kLibraryGivesUpAt) return true;
            if (((pos - base + kChunkHeader) & 3) != 0) {
                pos += kChunkHeader - 3;
                continue;
            }
            return true;
        }
        uint64_t length = load32(h + 4);
        const uint64_t room = size - pos - kChunkHeader;
        const std::string what = Named(h, "chunk");
        if (rf64 && Is(h, "ds64")) {
            uint8_t ds[16];
            if (length < sizeof ds || length > room) return Refuse(Claim(what.c_str(), pos - base, length, room));
            if (!Read(pos + kChunkHeader, ds, sizeof ds)) return Refuse("cannot read the file");
            dataSize64 = LoadLE64(ds + 8);
        }
        if (Is(h, "data")) {
            if (rf64 && length == kRf64SizeInDs64) length = dataSize64;
            // Sample data cut short plays as far as it goes; nothing after
            // it can be reached.
            if (length > room) return true;
        } else if (length > room) {
            return Refuse(Claim(what.c_str(), pos - base, length, room));
        }
        // The library pads the data chunk only; after any other odd chunk it
        // reads on from the pad byte, and so does the walk.
        uint64_t next = pos + kChunkHeader + length + (Is(h, "data") ? (length & 1) : 0);
        if (Is(h, "LIST") || Is(h, "INFO")) {
            if (!CheckRiffList(pos + kChunkHeader, pos + kChunkHeader + length)) return false;
            // The library goes on where its own walk over the list ended.
            if (!FollowListParse(pos + kChunkHeader, uint32_t(length), bigEndian, next)) return false;
        }
        if (next > size) break;
        pos = next;
    }
    return true;
}

// A list: its type, then sub-chunks that must stay inside it.
bool TSoundFraming::CheckRiffList(uint64_t start, uint64_t end) {
    uint64_t pos = start + 4;
    while (pos < end && end - pos >= kChunkHeader) {
        uint8_t h[kChunkHeader];
        if (!Read(pos, h, kChunkHeader)) return Refuse("cannot read the file");
        // Zeros where an id belongs: the rest of the list is padding.
        if (LoadLE32(h) == 0) return true;
        const uint64_t length = LoadLE32(h + 4);
        const uint64_t room = end - pos - kChunkHeader;
        if (length > room) {
            const std::string what = Named(h, "entry of a list");
            return Refuse(Claim(what.c_str(), pos, length, room));
        }
        pos = AfterPad(pos + kChunkHeader + length, length);
    }
    return true;
}

// The codec library's own walk over a list, step by step: it reads each
// entry's size as a 32-bit number and skips it with a signed one, so an
// entry of 2 GiB or more sends it backwards over what it has read, round
// and round. Such a list is refused; otherwise next is where the library
// goes on reading chunks.
bool TSoundFraming::FollowListParse(uint64_t start, uint32_t length, bool bigEndian, uint64_t& next) {
    constexpr uint32_t kTextBuffer = 2048;  // the library's limit for a text entry
    static const char* const kTextIds[] = {"ISFT", "ICOP", "IARL", "IART", "ICMT", "ICRD", "IENG",
                                           "IGNR", "INAM", "IPRD", "ISBJ", "ISRC", "IAUT", "ITRK"};
    uint64_t pos = start;
    uint32_t done = 0;  // bytes of the list the library has read, as it counts them
    auto read32 = [&](uint8_t* id, uint32_t& value) {
        if (!Read(pos, id, 4)) return false;
        value = bigEndian ? LoadBE32(id) : LoadLE32(id);
        pos += 4;
        done += 4;
        return true;
    };
    auto skip = [&](uint32_t n) {
        if (static_cast<int32_t>(n) < 0) {
            char text[96];
            std::snprintf(text, sizeof text, "an entry of the list at byte %llu skips %u bytes back",
                          static_cast<unsigned long long>(start - kChunkHeader), 0u - n);
            return Refuse(text);
        }
        pos += n;
        done += n;
        return true;
    };
    auto end = [&] {
        next = length > done ? start + length : pos;
        return true;
    };
    if (length <= kChunkHeader) {
        next = start + length;
        return true;
    }
    uint8_t id[4], raw[4];
    uint32_t marker, value;
    while (done < length) {
        if (!read32(id, marker)) break;
        if (Is(id, "adtl") || Is(id, "INFO")) continue;
        // Its own walk only moves forward, to about the end of the list.
        if (Is(id, "exif")) return end();
        // Backs out and reads the rest as chunks.
        if (Is(id, "data")) {
            next = pos - 4;
            return true;
        }
        if (marker == 0) return end();
        if (!read32(raw, value)) break;
        uint32_t entry = value + (value & 1);
        bool text = false;
        for (const char* t : kTextIds) text = text || Is(id, t);
        if (text) {
            if (entry >= kTextBuffer || entry >= length) return end();
            if (!skip(entry)) return false;
        } else if (Is(id, "labl")) {
            if (!read32(raw, marker)) break;
            entry = value - 4;
            entry += entry & 1;
            if (entry < 1 || entry >= kTextBuffer || entry >= length) return end();
            if (!skip(entry)) return false;
        } else if (Is(id, "DISP") || Is(id, "ltxt") || Is(id, "note")) {
            return end();
        } else if (entry > length - std::min(done, length)) {
            // The library skips to four bytes past the list and reads on
            // from where its count of the list no longer holds.
            char text[96];
            std::snprintf(text, sizeof text, "an entry of the list at byte %llu runs past the list",
                          static_cast<unsigned long long>(start - kChunkHeader));
            return Refuse(text);
        } else {
            if (!skip(entry)) return false;
            if (entry >= length) {
                next = pos;
                return true;
            }
        }
    }
    return end();
}

// A pad byte follows an odd chunk; some writers leave it out, which shows
// where the next id begins.
uint64_t TSoundFraming::AfterPad(uint64_t end, uint64_t length) const {
    if (!(length & 1)) return end;
    uint8_t id[4];
    const bool padded = Read(end + 1, id, 4) && PrintableId(id);
    const bool unpadded = Read(end, id, 4) && PrintableId(id);
    return padded || !unpadded ? end + 1 : end;
}

bool TSoundFraming::CheckAiff(uint64_t base) {
    uint64_t pos = base + kRiffHeader;
    while (size - pos >= kChunkHeader) {
        uint8_t h[kChunkHeader];
        if (!Read(pos, h, kChunkHeader)) return Refuse("cannot read the file");
        if (!PrintableId(h)) return true;
        const uint64_t length = LoadBE32(h + 4);
        const uint64_t room = size - pos - kChunkHeader;
        if (length > room) {
            if (Is(h, "SSND")) return true;
            const std::string what = Named(h, "chunk");
            return Refuse(Claim(what.c_str(), pos - base, length, room));
        }
        const uint64_t next = pos + kChunkHeader + length + (length & 1);
        if (next > size) break;
        pos = next;
    }
    return true;
}

bool TSoundFraming::CheckFlac(uint64_t base) {
    constexpr int kStreamInfo = 0;
    constexpr int kInvalidBlock = 127;
    uint64_t pos = base + 4;
    for (int block = 0;; ++block) {
        uint8_t h[4];
        if (!Read(pos, h, 4)) return Refuse("the FLAC metadata is cut short");
        const int type = h[0] & 0x7F;
        const bool last = (h[0] & 0x80) != 0;
        const uint64_t length = uint64_t(h[1]) << 16 | uint64_t(h[2]) << 8 | h[3];
        if (type == kInvalidBlock) return Refuse("a FLAC metadata block of the invalid type 127");
        if (block == 0 && type != kStreamInfo) return Refuse("a FLAC file that does not begin with its stream info");
        const uint64_t room = size - pos - 4;
        if (length > room) return Refuse(Claim("FLAC metadata block", pos - base, length, room));
        pos += 4 + length;
        if (last) return true;
    }
}

// Pages follow each other; what lies between them is skipped by the Ogg
// library, which looks for the next page itself: the walk ends there.
bool TSoundFraming::CheckOgg(uint64_t base) {
    uint64_t pos = base;
    while (pos < size) {
        uint8_t h[kOggPageHeader];
        // A last page cut short: the stream ends there.
        if (!Read(pos, h, kOggPageHeader) || !Is(h, "OggS")) return true;
        if (h[4] != 0) return Refuse("an Ogg page of an unknown version");
        const size_t segments = h[26];
        uint8_t table[255];
        if (!Read(pos + kOggPageHeader, table, segments)) return true;
        uint64_t body = 0;
        for (size_t i = 0; i < segments; ++i) body += table[i];
        pos += kOggPageHeader + segments + body;
    }
    return true;
}
