#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "audio/AudioTestUtil.h"
#include "common/TestUtil.h"
#include "platform/TSoundDecoder.h"

TEST(SoundDecoder, DecodesEachFormatFromFileAndMemory) {
    TempDir dir;
    struct Case {
        const char* file;
        ToneFormat format;
        int channels;
    };
    const Case cases[] = {{"a.wav", ToneFormat::Wav, 1}, {"a.ogg", ToneFormat::Ogg, 2},
                          {"a.flac", ToneFormat::Flac, 1}, {"a.mp3", ToneFormat::Mp3, 1},
                          {"quad.wav", ToneFormat::Wav, 4}};
    for (const Case& c : cases) {
        std::string path = dir.File(c.file);
        if (!WriteTone(path, c.format, 0.25, 440, 0.5, c.channels, 22050)) {
            // libsndfile writes MP3 only when built with an encoder.
            ASSERT_EQ(c.format, ToneFormat::Mp3) << c.file;
            std::printf("no MP3 encoder here: the MP3 case is left out\n");
            continue;
        }
        std::string bytes = ReadBytes(path);
        for (bool fromMemory : {false, true}) {
            TSoundDecoder d;
            ASSERT_TRUE(fromMemory ? d.OpenMemory(bytes.data(), bytes.size()) : d.OpenFile(path.c_str())) << c.file;
            EXPECT_EQ(d.SampleRate(), 22050);
            EXPECT_EQ(d.Channels(), std::min(c.channels, 2));
            std::vector<int16_t> pcm;
            size_t frames = d.ReadAll(pcm, 1 << 20);
            // Lossy coders pad a little.
            EXPECT_NEAR(static_cast<double>(frames), 0.25 * 22050, 0.03 * 22050) << c.file;
            double peak = 0;
            for (int16_t v : pcm) peak = std::max(peak, std::fabs(v / 32768.0));
            EXPECT_NEAR(peak, 0.5, 0.1) << c.file;
            // Rewinding starts over; a cap stops early.
            ASSERT_TRUE(d.Rewind());
            EXPECT_EQ(d.ReadAll(pcm, 1000), 1000u);
        }
    }
}

TEST(SoundDecoder, RefusesBrokenInput) {
    TempDir dir;
    std::string path = dir.File("a.wav");
    ASSERT_TRUE(WriteTone(path, ToneFormat::Wav, 0.1, 440));
    std::string bytes = ReadBytes(path);
    TSoundDecoder d;
    EXPECT_FALSE(d.OpenFile(dir.File("missing.wav").c_str()));
    EXPECT_FALSE(d.OpenFile(""));
    EXPECT_FALSE(d.OpenMemory(nullptr, 10));
    EXPECT_FALSE(d.OpenMemory(bytes.data(), 0));
    EXPECT_FALSE(d.OpenMemory("not a sound file at all", 23));
    EXPECT_FALSE(d.OpenMemory(bytes.data(), 20));  // header cut short
    // Cut inside the data: what is there decodes.
    ASSERT_TRUE(d.OpenMemory(bytes.data(), bytes.size() / 2));
    std::vector<int16_t> pcm;
    EXPECT_LT(d.ReadAll(pcm, 1 << 20), 4410u);
    int16_t frames[8];
    d.Close();
    EXPECT_EQ(d.Read(frames, 4), 0u);
    // An implausible rate is refused.
    std::string slow = dir.File("slow.wav");
    ASSERT_TRUE(WriteTone(slow, ToneFormat::Wav, 0.1, 10, 0.5, 1, 100));
    EXPECT_FALSE(d.OpenFile(slow.c_str()));
}
