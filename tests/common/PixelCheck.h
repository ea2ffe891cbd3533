// Colour checks on A8R8G8B8 pixels read back from the device.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

// Splits a packed 32-bit pixel into signed channel values, so the macro can subtract an expected
// colour without unsigned wrap-around; 0xFF204060 gives 32, 64 and 96, and alpha is never
// compared.
inline int RedOf(uint32_t c) { return int((c >> 16) & 0xFF); }
inline int GreenOf(uint32_t c) { return int((c >> 8) & 0xFF); }
inline int BlueOf(uint32_t c) { return int(c & 0xFF); }

// The pixel expression is evaluated once, into p_, while tolerance is evaluated for each channel
// and is inclusive.
#define EXPECT_COLOUR_NEAR(pixel, r, g, b, tolerance)                                         \
    do {                                                                                      \
        uint32_t p_ = (pixel);                                                                \
        EXPECT_LE(std::abs(RedOf(p_) - (r)), (tolerance)) << std::hex << "pixel 0x" << p_;   \
        EXPECT_LE(std::abs(GreenOf(p_) - (g)), (tolerance)) << std::hex << "pixel 0x" << p_; \
        EXPECT_LE(std::abs(BlueOf(p_) - (b)), (tolerance)) << std::hex << "pixel 0x" << p_;  \
    } while (0)
