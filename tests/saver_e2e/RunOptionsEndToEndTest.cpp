// The settings an XScreenSaver user gives on the saver's command line, as
// the packed demo saver meets them: the clock switched off leaves no digits
// in the picture, the volume 0 (or music and effects off) leaves the sound
// silent through OpenAL Soft's wave writer.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "saver_e2e/SaverProcess.h"

namespace {
using namespace std::chrono_literals;

// Light pixels in the clock's strip at the bottom right of a frame.
int ClockPixels(const Picture& p) {
    int light = 0;
    for (float x = 0.70f; x < 0.99f; x += 0.002f)
        for (float y = 0.925f; y < 0.965f; y += 0.004f) {
            const unsigned char* c = p.At(x, y);
            if (c[0] > 150 && c[1] > 150 && c[2] > 150) ++light;
        }
    return light;
}

// The largest sample of the 16-bit PCM data of a WAV file; -1 when the file
// holds no data chunk.
int PeakSample(const std::string& wav) {
    size_t at = 12;
    while (at + 8 <= wav.size()) {
        uint32_t size = 0;
        std::memcpy(&size, wav.data() + at + 4, 4);
        if (wav.compare(at, 4, "data") == 0) {
            int peak = 0;
            // The writer may end before it fixes up the chunk's size.
            const size_t end = std::min(wav.size(), at + 8 + size_t(size));
            for (size_t i = at + 8; i + 1 < end; i += 2) {
                int16_t v = 0;
                std::memcpy(&v, wav.data() + i, 2);
                peak = std::max(peak, std::abs(int(v)));
            }
            return peak;
        }
        at += 8 + size + (size & 1);
    }
    return -1;
}
}  // namespace

TEST(RunOptions, ClockOffShowsNoDigits) {
    for (const char* clock : {"24", "off"}) {
        SCOPED_TRACE(clock);
        TempDir dir;
        pid_t pid = StartSaver(dir, {"--capture", dir.Path().string(), "--seconds", "0.8", "--clock", clock},
                               "offscreen");
        ASSERT_GT(pid, 0);
        ASSERT_EQ(WaitExit(pid, 240s), 0) << Stderr(dir);
        Picture scene = LoadPng(dir.File("frame00020.png"));
        ASSERT_GT(scene.w, 0);
        if (std::strcmp(clock, "off") == 0)
            EXPECT_LT(ClockPixels(scene), 3);
        else
            EXPECT_GT(ClockPixels(scene), 20);
    }
}

// The demo plays music and sounds from the start: the stored settings are
// heard, the volume 0 or both parts switched off are not.
TEST(RunOptions, VolumeZeroIsSilent) {
    struct Case {
        std::vector<std::string> options;
        bool heard;
    } cases[] = {
        {{}, true},
        {{"--volume", "0"}, false},
        {{"--no-music", "--no-effects"}, false},
        {{"--volume", "100", "--no-effects"}, true},
    };
    for (const Case& c : cases) {
        std::string what = c.options.empty() ? "the stored settings" : "options:";
        for (const std::string& o : c.options) what += " " + o;
        SCOPED_TRACE(what);
        TempDir dir;
        const std::string wav = dir.File("out.wav");
        WriteWholeFile(dir.File("alsoft.conf"), "[general]\ndrivers=wave\nchannels=stereo\nfrequency=22050\n"
                                                "sample-type=int16\ndither=false\n[wave]\nfile=" + wav + "\n");
        std::vector<std::string> args = {"--seconds", "2", "--size", "160x120"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        pid_t pid = StartSaver(dir, args, "offscreen",
                               {"ALSOFT_DRIVERS=wave", "ALSOFT_CONF=" + dir.File("alsoft.conf")});
        ASSERT_GT(pid, 0);
        ASSERT_EQ(WaitExit(pid, 240s), 0) << Stderr(dir);
        const int peak = PeakSample(ReadWholeFile(wav));
        ASSERT_GE(peak, 0) << "no sound written to " << wav << "; " << Stderr(dir);
        std::printf("%s: peak %d\n", what.c_str(), peak);
        if (c.heard)
            EXPECT_GT(peak, 300);
        else
            EXPECT_EQ(peak, 0);
    }
}
