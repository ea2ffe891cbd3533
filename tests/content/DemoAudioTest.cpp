// The demo's looped sounds join their end to their start with neither a
// dip in level (a loop that fades out and in pulses at every repeat) nor a
// click, and keep that join when written and read back.
#include <gtest/gtest.h>

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ContentAudio.h"
#include "common/TestUtil.h"

namespace {
constexpr size_t kWindow = kContentSampleRate / 20;  // frames: 50 ms

// Root-mean-square level of frames [from, from + kWindow) of a loop,
// wrapping past its end to its start, both channels together.
float Level(const StereoBuffer& b, size_t from) {
    const size_t frames = b.size() / 2;
    double sum = 0;
    for (size_t i = 0; i < kWindow; ++i) {
        const size_t f = (from + i) % frames;
        sum += double(b[f * 2]) * b[f * 2] + double(b[f * 2 + 1]) * b[f * 2 + 1];
    }
    return float(std::sqrt(sum / (2 * kWindow)));
}

// Levels of windows stepping a quarter window over the whole loop.
std::vector<float> Levels(const StereoBuffer& b, size_t first, size_t last) {
    std::vector<float> out;
    for (size_t f = first; f < last; f += kWindow / 4) out.push_back(Level(b, f));
    return out;
}

float Median(std::vector<float> v) {
    std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// The largest change from one frame to the next inside the loop, the
// join left out, and at the join.
float LargestStep(const StereoBuffer& b) {
    float step = 0;
    for (size_t i = 2; i < b.size(); ++i) step = std::max(step, std::fabs(b[i] - b[i - 2]));
    return step;
}
float StepAtJoin(const StereoBuffer& b) {
    return std::max(std::fabs(b[0] - b[b.size() - 2]), std::fabs(b[1] - b[b.size() - 1]));
}

void ExpectSeamless(const StereoBuffer& b) {
    ASSERT_GT(b.size(), 4 * kWindow);
    const size_t frames = b.size() / 2;
    const float typical = Median(Levels(b, 0, frames));
    ASSERT_GT(typical, 0.01f);
    // The second round the join, as the loop plays it, against the quietest
    // moment of the rest: gusts and phrases come and go, but the join is
    // no quieter than they make it.
    const size_t half = kContentSampleRate / 2;
    const std::vector<float> join = Levels(b, frames - half, frames + half);
    const std::vector<float> rest = Levels(b, half, frames - half - kWindow);
    const float quietestJoin = *std::min_element(join.begin(), join.end());
    EXPECT_GT(quietestJoin, 0.9f * *std::min_element(rest.begin(), rest.end()));
    EXPECT_GT(quietestJoin, 0.3f * typical);
    EXPECT_LE(StepAtJoin(b), LargestStep(b) * 1.01f);
}

StereoBuffer ReadBack(const std::string& path) {
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    EXPECT_NE(f, nullptr) << path;
    if (!f) return {};
    StereoBuffer out(size_t(info.frames) * 2);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(sf_readf_float(f, out.data(), info.frames), info.frames);
    sf_close(f);
    return out;
}
}  // namespace

TEST(DemoAudio, LoopsJoinWithoutDipOrClick) {
    struct Case {
        const char* name;
        StereoBuffer (*make)();
    };
    for (const Case& c : {Case{"wind", WindEffect}, Case{"meadow", MeadowBed}, Case{"music", MusicLoop}}) {
        SCOPED_TRACE(c.name);
        ExpectSeamless(c.make());
    }
}

TEST(DemoAudio, CompressedLoopKeepsItsLengthAndJoin) {
    TempDir dir;
    const StereoBuffer wind = WindEffect();
    const std::string path = dir.File("wind.ogg");
    ASSERT_TRUE(WriteOgg(path, wind, 0.1f));
    const StereoBuffer back = ReadBack(path);
    // Any frame gained or lost on the way shifts the join into a gap or
    // an overlap.
    EXPECT_EQ(back.size(), wind.size());
    if (!back.empty()) ExpectSeamless(back);
}
