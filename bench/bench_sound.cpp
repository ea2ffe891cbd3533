// Decoding speed of the sound formats from memory: what loading a sample
// costs and how much of a frame a stream's refill takes.
#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/TSoundDecoder.h"

namespace {
constexpr int kRate = 44100;
constexpr double kSeconds = 2.0;

// Two seconds of a stereo tone in the given format, as file bytes.
std::string EncodedTone(int format) {
    // Encodes through a temporary file and reads it back. An empty result means that the file
    // could not be made or that libsndfile refused the format.
    char path[] = "/tmp/velmor-bench-sound-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) return {};
    close(fd);
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 2;
    info.format = format;
    std::string bytes;
    if (SNDFILE* f = sf_open(path, SFM_WRITE, &info)) {
        const long frames = static_cast<long>(kSeconds * kRate);
        std::vector<float> pcm(static_cast<size_t>(frames) * 2);
        // Both channels of a frame get the same sample. A step of 0.0627 radians at 44100 frames a
        // second is about 440 Hz, at half of full scale.
        for (long i = 0; i < frames; ++i) pcm[i * 2] = pcm[i * 2 + 1] = 0.5f * std::sin(i * 0.0627f);
        sf_writef_float(f, pcm.data(), frames);
        // Closing finishes the file, header included, so it must come before the file is read
        // back.
        sf_close(f);
        if (FILE* in = std::fopen(path, "rb")) {
            char buf[65536];
            size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, in)) > 0) bytes.append(buf, n);
            std::fclose(in);
        }
    }
    unlink(path);
    return bytes;
}

// The tone is encoded once, ahead of the loop; only opening and decoding are timed.
void BM_DecodeWhole(benchmark::State& state, int format) {
    const std::string bytes = EncodedTone(format);
    if (bytes.empty()) {
        state.SkipWithError("format cannot be written here");
        return;
    }
    std::vector<int16_t> pcm;
    size_t frames = 0;
    for (auto _ : state) {
        TSoundDecoder d;
        d.OpenMemory(bytes.data(), bytes.size());
        // The limit, about 16.8 million, lies far above the 88200 frames of the tone, so the whole
        // of it is decoded.
        frames = d.ReadAll(pcm, 1u << 24);
        benchmark::DoNotOptimize(pcm.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * frames));
    // Seconds of audio decoded per second of work: ten iterations of 2 s each in 0.1 s give 200.
    state.counters["audio_s_per_s"] =
        benchmark::Counter(static_cast<double>(frames) / kRate, benchmark::Counter::kIsIterationInvariantRate);
}
}  // namespace

BENCHMARK_CAPTURE(BM_DecodeWhole, wav, SF_FORMAT_WAV | SF_FORMAT_PCM_16)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodeWhole, ogg, SF_FORMAT_OGG | SF_FORMAT_VORBIS)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodeWhole, flac, SF_FORMAT_FLAC | SF_FORMAT_PCM_16)->Unit(benchmark::kMillisecond);
// Depends on a libsndfile built with MP3 encoding; without it the run is skipped with an error.
BENCHMARK_CAPTURE(BM_DecodeWhole, mp3, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
