// RAR block walk. Offsets are size_t, sums are checked against the archive
// size before use. Head checksums are not enforced, as other readers do not
// enforce them: the bounds checks keep a damaged head harmless and the
// CRC-32 of the unpacked data decides whether an entry is sound.
#include "engine/archive/TRarArchiveReader.h"

#include <algorithm>
#include <cstring>

#include "platform/ByteOrder.h"

bool TRarArchiveReader::Fail(const std::string& text) {
    error = text;
    ended = true;
    return false;
}

bool TRarArchiveReader::Open() {
    if (size < sizeof rar::kMarker + rar::kMainHeadSize || std::memcmp(data, rar::kMarker, sizeof rar::kMarker) != 0)
        return Fail("not a RAR archive (no marker block)");
    pos = sizeof rar::kMarker;
    const uint8_t* head = data + pos;
    uint16_t headSize = LoadLE16(head + 5);
    if (head[2] != rar::kMainBlock || headSize < rar::kMainHeadSize || headSize > size - pos)
        return Fail("damaged main header");
    uint16_t flags = LoadLE16(head + 3);
    if (flags & rar::kMainEncryptedHeaders) return Fail("archive headers are encrypted");
    if (flags & rar::kMainVolume) return Fail("multi-volume archives are not supported");
    solid = (flags & rar::kMainSolid) != 0;
    pos += headSize;
    return true;
}

bool TRarArchiveReader::Next(TRarEntryInfo& e) {
    while (!ended) {
        if (pos == size) {
            ended = true;
            return false;
        }
        if (size - pos < rar::kBaseHeadSize) return Fail("archive ends inside a block header");
        const uint8_t* head = data + pos;
        uint8_t type = head[2];
        uint16_t flags = LoadLE16(head + 3);
        uint16_t headSize = LoadLE16(head + 5);
        size_t avail = size - pos;
        if (headSize < rar::kBaseHeadSize || headSize > avail) return Fail("damaged block header");

        if (type == rar::kEndBlock) {
            ended = true;
            return false;
        }

        uint64_t dataSize = 0;
        if ((flags & rar::kLongBlock) || type == rar::kFileBlock || type == rar::kServiceBlock) {
            if (headSize < rar::kBaseHeadSize + 4) return Fail("damaged block header");
            dataSize = LoadLE32(head + 7);
        }
        if (type == rar::kFileBlock || type == rar::kServiceBlock) {
            if (headSize < rar::kFileHeadFixedSize) return Fail("damaged file header");
            if (flags & rar::kFileLarge) {
                if (headSize < rar::kFileHeadFixedSize + 8) return Fail("damaged file header");
                dataSize |= uint64_t(LoadLE32(head + 32)) << 32;
            }
        }
        if (dataSize > avail - headSize) return Fail("archive ends inside the data of an entry");

        if (type == rar::kFileBlock) {
            size_t nameAt = rar::kFileHeadFixedSize + ((flags & rar::kFileLarge) ? 8 : 0);
            if (nameAt > headSize) return Fail("damaged file header");
            // A name that claims more than its header holds is cut at the header's end.
            size_t nameSize = std::min<size_t>(LoadLE16(head + 26), headSize - nameAt);
            const char* name = reinterpret_cast<const char*>(head + nameAt);
            size_t nameLen = strnlen(name, nameSize);  // a Unicode form may follow a zero byte

            e.name.assign(name, nameLen);
            e.packedSize = dataSize;
            e.unpackedSize = LoadLE32(head + 11);
            if (flags & rar::kFileLarge) e.unpackedSize |= uint64_t(LoadLE32(head + 36)) << 32;
            e.hostOS = head[15];
            e.crc = LoadLE32(head + 16);
            e.fileTime = LoadLE32(head + 20);
            e.unpackVersion = head[24];
            e.method = head[25];
            e.attributes = LoadLE32(head + 28);
            e.flags = flags;
            e.dataOffset = pos + headSize;
            pos += headSize + size_t(dataSize);
            return true;
        }
        // Marker repeats, comments, authenticity, recovery and service
        // blocks carry nothing we need.
        pos += headSize + size_t(dataSize);
    }
    return false;
}
