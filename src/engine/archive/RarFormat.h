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

// Length and distance slots of the RAR 2.0 method: a slot gives a base and
// the number of extra bits that follow it.
inline constexpr int kLengthSlots = 28;
inline constexpr uint8_t kLengthBase[kLengthSlots] = {0,  1,  2,  3,  4,  5,  6,   7,   8,   10,  12,  14,  16,  20,
                                                       24, 28, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224};
inline constexpr uint8_t kLengthBits[kLengthSlots] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2,
                                                       2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5};
inline constexpr int kDistSlots = 48;
inline constexpr uint32_t kDistBase[kDistSlots] = {
    0,     1,     2,      3,      4,      6,      8,      12,     16,     24,     32,     48,
    64,    96,    128,    192,    256,    384,    512,    768,    1024,   1536,   2048,   3072,
    4096,  6144,  8192,   12288,  16384,  24576,  32768,  49152,  65536,  98304,  131072, 196608,
    262144, 327680, 393216, 458752, 524288, 589824, 655360, 720896, 786432, 851968, 917504, 983040};
inline constexpr uint8_t kDistBits[kDistSlots] = {0,  0,  0,  0,  1,  1,  2,  2,  3,  3,  4,  4,  5,  5,  6,  6,
                                                   7,  7,  8,  8,  9,  9,  10, 10, 11, 11, 12, 12, 13, 13, 14, 14,
                                                   15, 15, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16};
// Matches this far back code one (two) more byte than their length symbol says.
inline constexpr uint32_t kFarDistance1 = 0x2000;
inline constexpr uint32_t kFarDistance2 = 0x40000;

}  // namespace rar
