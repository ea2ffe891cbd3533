/*
 * Checks the CRC-32 of known inputs, then feeds one text in two chunks, passing the first result
 * on as the seed, and expects every split to match the whole.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/Crc32.h"

TEST(Crc32, KnownValuesAndChunkedUpdates) {
    EXPECT_EQ(Crc32("", 0), 0u);
    EXPECT_EQ(Crc32("123456789", 9), 0xCBF43926u);
    std::string text = "The quick brown fox jumps over the lazy dog";
    EXPECT_EQ(Crc32(text.data(), text.size()), 0x414FA339u);
    // Every split point and every alignment gives the same result.
    for (size_t split = 0; split <= text.size(); ++split) {
        uint32_t c = Crc32Update(0, text.data(), split);
        EXPECT_EQ(Crc32Update(c, text.data() + split, text.size() - split), 0x414FA339u) << split;
    }
}
