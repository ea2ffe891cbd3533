// Block layout of RAR archives of the 1.5 to 4.x generation, shared by the
// reader and the writer. Every block starts with a 7-byte head: CRC (low 16
// bits of the CRC-32 of the rest of the head), type, flags, head size;
// blocks with kLongBlock carry a 32-bit data size right after it.
#pragma once

#include <cstdint>

namespace rar {

inline constexpr uint8_t kMarker[7] = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};

constexpr uint32_t kBaseHeadSize = 7;
constexpr uint32_t kMainHeadSize = 13;
constexpr uint32_t kFileHeadFixedSize = 32;  // up to the name, without 64-bit size fields

enum BlockType : uint8_t {
    kMarkBlock = 0x72,
    kMainBlock = 0x73,
    kFileBlock = 0x74,
    kOldCommentBlock = 0x75,
    kOldAuthBlock = 0x76,
    kOldSubBlock = 0x77,
    kOldRecoveryBlock = 0x78,
    kOldAuth2Block = 0x79,
    kServiceBlock = 0x7A,
    kEndBlock = 0x7B,
};

// Main header flags.
constexpr uint16_t kMainVolume = 0x0001;
constexpr uint16_t kMainSolid = 0x0008;
constexpr uint16_t kMainEncryptedHeaders = 0x0080;

// Block flags.
constexpr uint16_t kSkipIfUnknown = 0x4000;
constexpr uint16_t kLongBlock = 0x8000;

// File header flags.
constexpr uint16_t kFileSplitBefore = 0x0001;
constexpr uint16_t kFileSplitAfter = 0x0002;
constexpr uint16_t kFileEncrypted = 0x0004;
constexpr uint16_t kFileComment = 0x0008;
constexpr uint16_t kFileSolid = 0x0010;
constexpr uint16_t kFileWindowMask = 0x00E0;
constexpr uint16_t kFileDirectory = 0x00E0;
constexpr uint16_t kFileLarge = 0x0100;
constexpr uint16_t kFileUnicodeName = 0x0200;

constexpr uint8_t kMethodStored = 0x30;
constexpr uint8_t kHostMsDos = 0;
constexpr uint8_t kHostWin32 = 2;
constexpr uint8_t kHostUnix = 3;
constexpr uint32_t kAttrDirectory = 0x10;
constexpr uint32_t kAttrArchive = 0x20;

constexpr uint8_t kMinUnpackVersion = 13;
constexpr uint8_t kMaxUnpackVersion = 20;

}  // namespace rar
