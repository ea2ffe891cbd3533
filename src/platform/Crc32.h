// CRC-32 (the zip/RAR polynomial 0xEDB88320) over byte ranges. Table-driven,
// eight bytes per step, so checking an extracted file costs about as much as
// copying it. No dependencies.
#pragma once

#include <cstddef>
#include <cstdint>

// Continues a running CRC: pass 0 for the first block, then the previous result.
uint32_t Crc32Update(uint32_t crc, const void* data, size_t size);

inline uint32_t Crc32(const void* data, size_t size) { return Crc32Update(0, data, size); }
