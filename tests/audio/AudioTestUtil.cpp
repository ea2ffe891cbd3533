/*
 * Points OpenAL Soft at a temporary configuration, writes sine tones to play through it and
 * measures the sound that comes back. The environment registered during static initialisation
 * picks driver and output file before the first test runs, and the accessors read its state. A
 * test writes tones, plays them, closes the device and hands the finished file to ReadRecording.
 * Measurements turn seconds into frame numbers with the recording's own rate.
 */
#include "audio/AudioTestUtil.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <sstream>
#include <thread>

#include "common/TestUtil.h"

namespace {
// Writes the configuration of the wave writer before anything opens a
// device; OpenAL Soft reads it once per process.
class AudioEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        noDevice = getenv("VELMOR_AUDIO_NO_DEVICE") != nullptr;
        outFile = dir.File("out.wav");
        std::string conf = dir.File("alsoft.conf");
        std::ofstream f(conf);
        f << "[general]\n";
        // "null" opens a device that plays nowhere, which counts as none.
        f << (noDevice ? "drivers=null\n" : "drivers=wave\n");
        // Plain stereo without HRTF keeps left and right levels comparable, and without the
        // limiter a level follows the volume that was set, so tests can compare ratios.
        f << "channels=stereo\nfrequency=44100\nhrtf=false\noutput-limiter=false\n";
        f << "[wave]\nfile=" << outFile << "\n";
        f.close();
        // The last argument replaces a value inherited from the caller's environment, which would
        // otherwise decide where the output goes.
        setenv("ALSOFT_CONF", conf.c_str(), 1);
        setenv("ALSOFT_LOGLEVEL", "0", 1);
    }

    TempDir dir;
    std::string outFile;
    bool noDevice = false;
};

// gtest owns the environment and calls its SetUp inside RUN_ALL_TESTS; until then outFile is empty
// and noDevice false.
AudioEnvironment* g_Env = static_cast<AudioEnvironment*>(::testing::AddGlobalTestEnvironment(new AudioEnvironment));
}  // namespace

const std::string& AudioOutputFile() { return g_Env->outFile; }

bool AudioNoDeviceRun() { return g_Env->noDevice; }

bool WriteTone(const std::string& path, ToneFormat format, double seconds, double hz, double amplitude, int channels,
               int rate) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    switch (format) {
        case ToneFormat::Wav: info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16; break;
        case ToneFormat::Ogg: info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS; break;
        case ToneFormat::Flac: info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16; break;
        case ToneFormat::Mp3: info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III; break;
        case ToneFormat::Rf64: info.format = SF_FORMAT_RF64 | SF_FORMAT_PCM_16; break;
        case ToneFormat::Aiff: info.format = SF_FORMAT_AIFF | SF_FORMAT_PCM_16; break;
    }
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f) return false;
    // The cast drops a part frame: 0.25 s at 22050 Hz is 5512.5, so 5512 frames are written.
    const long frames = static_cast<long>(seconds * rate);
    std::vector<float> data(static_cast<size_t>(frames * channels));
    for (long i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            data[static_cast<size_t>(i * channels + c)] =
                static_cast<float>(amplitude * std::sin(2 * M_PI * hz * static_cast<double>(i) / rate));
    bool ok = sf_writef_float(f, data.data(), frames) == frames;
    sf_close(f);
    return ok;
}

std::string ReadBytes(const std::string& path) { return ReadWholeFile(path); }

double Recording::Rms(double from, double to, int channel) const {
    // A recording that could not be read has no channels; returning here avoids a division by zero
    // below.
    if (!channels) return 0;
    long a = std::max(0L, static_cast<long>(from * rate));
    long b = std::min(static_cast<long>(samples.size() / channels), static_cast<long>(to * rate));
    double sum = 0;
    long n = 0;
    for (long i = a; i < b; ++i)
        for (int c = 0; c < channels; ++c) {
            if (channel >= 0 && c != channel) continue;
            double v = samples[static_cast<size_t>(i * channels + c)];
            sum += v * v;
            ++n;
        }
    // A window outside the recording, or a channel it does not have, adds no samples and gives 0.
    return n ? std::sqrt(sum / n) : 0;
}

double Recording::CrossingRate(double from, double to) const {
    // Starts at frame 1 because each frame is compared with the one before it. A 440 Hz sine
    // changes sign twice a period and so gives about 880.
    long a = std::max(1L, static_cast<long>(from * rate));
    long b = std::min(static_cast<long>(samples.size() / channels), static_cast<long>(to * rate));
    long crossings = 0;
    for (long i = a; i < b; ++i) {
        float p = samples[static_cast<size_t>((i - 1) * channels)], q = samples[static_cast<size_t>(i * channels)];
        if ((p < 0) != (q < 0)) ++crossings;
    }
    return b > a ? crossings / (static_cast<double>(b - a) / rate) : 0;
}

Recording ReadRecording(const std::string& path) {
    Recording r;
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) return r;
    r.rate = info.samplerate;
    r.channels = info.channels;
    r.samples.resize(static_cast<size_t>(info.frames * info.channels));
    sf_count_t n = sf_readf_float(f, r.samples.data(), info.frames);
    r.samples.resize(static_cast<size_t>(n * info.channels));
    sf_close(f);
    return r;
}

std::vector<Segment> AudibleSegments(const Recording& r, double threshold, double minGap) {
    std::vector<Segment> out;
    if (!r.channels) return out;
    const long frames = static_cast<long>(r.samples.size() / r.channels);
    // The default 0.05 s is 2205 frames at 44100 Hz. A sine dips under the threshold around each
    // zero crossing, but far more briefly than that, so a tone stays in one piece.
    const long gap = static_cast<long>(minGap * r.rate);
    long lastLoud = -1, start = -1;
    for (long i = 0; i < frames; ++i) {
        bool loud = false;
        for (int c = 0; c < r.channels; ++c)
            if (std::fabs(r.samples[static_cast<size_t>(i * r.channels + c)]) > threshold) loud = true;
        if (!loud) continue;
        if (start < 0) {
            start = i;
        } else if (i - lastLoud > gap) {
            out.push_back({static_cast<double>(start) / r.rate, static_cast<double>(lastLoud) / r.rate});
            start = i;
        }
        lastLoud = i;
    }
    // The last stretch has no later sound to close it, so it is added here; a silent recording
    // leaves start at -1 and adds nothing.
    if (start >= 0) out.push_back({static_cast<double>(start) / r.rate, static_cast<double>(lastLoud) / r.rate});
    return out;
}

void SleepSeconds(double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); }
