/*
 * Turns a sound file or memory block into 16-bit frames through libsndfile, keeping at most two
 * channels. Both open calls record the source in Impl and go through Impl::Open, which has
 * TSoundFraming walk the file's structure before libsndfile sees it, then checks the channel count
 * and rate. Memory blocks reach the library through a set of callbacks that share one read
 * position. The source stays recorded after opening, so Rewind can start again from it when
 * seeking fails. Read and ReadAll both advance the same decoder position.
 */
#include "platform/TSoundDecoder.h"

#include <sndfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/TSoundFraming.h"

namespace {
// Frames decoded per step when the source has more channels than the output.
constexpr size_t kWideChunkFrames = 1024;

// libsndfile reads a memory block through these callbacks.
struct MemoryFile {
    const uint8_t* data = nullptr;
    sf_count_t size = 0;
    sf_count_t pos = 0;
};

sf_count_t MemLength(void* user) { return static_cast<MemoryFile*>(user)->size; }

sf_count_t MemSeek(sf_count_t offset, int whence, void* user) {
    auto* m = static_cast<MemoryFile*>(user);
    // Any other whence counts from the start of the block.
    sf_count_t base = whence == SEEK_CUR ? m->pos : whence == SEEK_END ? m->size : 0;
    // Hostile headers ask for any offset: stay inside the block.
    sf_count_t target = base;
    // Compares before adding, so a huge offset cannot overflow. In a block of 100 bytes at
    // position 40, a move of -50 ends at 0 and one of +80 at 100.
    if (offset < 0)
        target = offset < -base ? 0 : base + offset;
    else
        target = offset > m->size - base ? m->size : base + offset;
    m->pos = target;
    return m->pos;
}

sf_count_t MemRead(void* ptr, sf_count_t count, void* user) {
    auto* m = static_cast<MemoryFile*>(user);
    if (count <= 0) return 0;
    // Near the end the library gets fewer bytes than it asked for, and then 0, which it takes as
    // the end of the file.
    sf_count_t n = std::min(count, m->size - m->pos);
    if (n <= 0) return 0;
    std::memcpy(ptr, m->data + m->pos, static_cast<size_t>(n));
    m->pos += n;
    return n;
}

// The sound is opened for reading only, so this accepts nothing.
sf_count_t MemWrite(const void*, sf_count_t, void*) { return 0; }

sf_count_t MemTell(void* user) { return static_cast<MemoryFile*>(user)->pos; }

// The framing of a file on the disk, read through the standard library.
bool CheckFileFraming(const std::string& path, std::string& problem) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        problem = "cannot open the file";
        return false;
    }
    bool ok = false;
    if (fseeko(f, 0, SEEK_END) == 0) {
        const off_t size = ftello(f);
        if (size >= 0) {
            // The reader seeks before each read, so the framing walk may ask for offsets in any
            // order. It borrows f, which is closed only after the check.
            TSoundFraming framing(
                [f](uint64_t offset, void* out, size_t n) -> size_t {
                    if (fseeko(f, static_cast<off_t>(offset), SEEK_SET) != 0) return 0;
                    return std::fread(out, 1, n, f);
                },
                static_cast<uint64_t>(size));
            ok = framing.Check();
            problem = framing.Problem();
        }
    }
    // Covers a seek or size query that failed before the check could give a reason.
    if (!ok && problem.empty()) problem = "cannot read the file";
    std::fclose(f);
    return ok;
}
}  // namespace

struct TSoundDecoder::Impl {
    SNDFILE* file = nullptr;
    SF_INFO info{};
    // libsndfile keeps a pointer to this while the sound is open, so it must not move; Impl lives
    // on the heap for as long as the decoder.
    MemoryFile memory;
    std::string path;  // set when opened from a file
    bool fromMemory = false;
    std::vector<int16_t> wide;  // scratch for sources with more than two channels
    // Cleared for each new source but kept when Rewind reopens the same one, so the walk is not
    // repeated.
    bool framingChecked = false;
    std::string problem;  // why the last open failed

    // The codec library loops on some framing that lies about its extent:
    // such files never reach it.
    bool CheckFraming() {
        if (framingChecked) return true;
        if (fromMemory) {
            TSoundFraming framing = TSoundFraming::OfMemory(memory.data, static_cast<size_t>(memory.size));
            if (!framing.Check()) {
                problem = framing.Problem();
                return false;
            }
        } else if (!CheckFileFraming(path, problem)) {
            return false;
        }
        framingChecked = true;
        return true;
    }

    bool Open() {
        // libsndfile expects a cleared format field when opening for reading.
        std::memset(&info, 0, sizeof info);
        problem.clear();
        if (!CheckFraming()) return false;
        if (fromMemory) {
            SF_VIRTUAL_IO io{MemLength, MemSeek, MemRead, MemWrite, MemTell};
            // An earlier pass may have left the position anywhere in the block.
            memory.pos = 0;
            file = sf_open_virtual(&io, SFM_READ, &info, &memory);
        } else {
            file = sf_open(path.c_str(), SFM_READ, &info);
        }
        if (!file) {
            // With no handle to ask, a null argument gives the error of the open that just failed.
            problem = sf_strerror(nullptr);
            return false;
        }
        // Read sizes its scratch buffer by the channel count, so this limit holds it to 1024 * 64
        // samples.
        if (info.channels < 1 || info.channels > kMaxSourceChannels || info.samplerate < kMinSampleRate ||
            info.samplerate > kMaxSampleRate) {
            problem = "an implausible channel count or sample rate";
            CloseFile();
            return false;
        }
        return true;
    }
    void CloseFile() {
        if (file) sf_close(file);
        file = nullptr;
    }
};

TSoundDecoder::TSoundDecoder() : impl(std::make_unique<Impl>()) {}

TSoundDecoder::~TSoundDecoder() { Close(); }

bool TSoundDecoder::OpenFile(const char* path) {
    // Closing first means a failed open leaves the decoder closed, not still playing the previous
    // sound.
    Close();
    if (!path || !*path) return false;
    impl->path = path;
    impl->fromMemory = false;
    impl->framingChecked = false;
    return impl->Open();
}

bool TSoundDecoder::OpenMemory(const void* data, size_t size) {
    Close();
    if (!data || size == 0) return false;
    impl->memory.data = static_cast<const uint8_t*>(data);
    impl->memory.size = static_cast<sf_count_t>(size);
    impl->fromMemory = true;
    impl->framingChecked = false;
    return impl->Open();
}

void TSoundDecoder::Close() { impl->CloseFile(); }

bool TSoundDecoder::IsOpen() const { return impl->file != nullptr; }

const std::string& TSoundDecoder::Problem() const { return impl->problem; }

// A six-channel file reports 2, a mono one 1. Callers size their buffers for Read by this value.
int TSoundDecoder::Channels() const { return std::min(impl->info.channels, kMaxOutputChannels); }

int TSoundDecoder::SourceChannels() const { return impl->info.channels; }

int TSoundDecoder::SampleRate() const { return impl->info.samplerate; }

std::string TSoundDecoder::FormatName() const {
    if (!impl->file) return {};
    SF_FORMAT_INFO fi{};
    // Only the container bits are looked up; the sample encoding is masked off.
    fi.format = impl->info.format & SF_FORMAT_TYPEMASK;
    if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &fi, sizeof fi) != 0 || !fi.name) return "unknown";
    return fi.name;
}

size_t TSoundDecoder::Read(int16_t* out, size_t frames) {
    if (!impl->file || !out || frames == 0) return 0;
    const int src = impl->info.channels;
    if (src <= kMaxOutputChannels) {
        // With one or two channels the source's layout is already the output's, so the library
        // decodes straight into the caller's buffer.
        sf_count_t n = sf_readf_short(impl->file, out, static_cast<sf_count_t>(frames));
        return n > 0 ? static_cast<size_t>(n) : 0;
    }
    // Keep the first two channels of each frame.
    size_t done = 0;
    impl->wide.resize(kWideChunkFrames * static_cast<size_t>(src));
    while (done < frames) {
        size_t want = std::min(kWideChunkFrames, frames - done);
        sf_count_t n = sf_readf_short(impl->file, impl->wide.data(), static_cast<sf_count_t>(want));
        if (n <= 0) break;
        for (sf_count_t i = 0; i < n; ++i) {
            // With six source channels, frame 1 of a chunk starts at wide[6]; samples 6 and 7 are
            // kept and 8 to 11 dropped.
            out[(done + i) * 2] = impl->wide[i * src];
            out[(done + i) * 2 + 1] = impl->wide[i * src + 1];
        }
        done += static_cast<size_t>(n);
        // A short chunk means the end or an error, so no further read is tried.
        if (static_cast<size_t>(n) < want) break;
    }
    return done;
}

bool TSoundDecoder::Rewind() {
    if (!impl->file) return false;
    if (sf_seek(impl->file, 0, SEEK_SET) == 0) return true;
    // Some formats cannot seek: start the decoder again from the source.
    impl->CloseFile();
    // If reopening fails, the decoder stays closed and Problem() tells why.
    return impl->Open();
}

size_t TSoundDecoder::ReadAll(std::vector<int16_t>& out, size_t maxFrames) {
    out.clear();
    if (!impl->file) return 0;
    constexpr size_t kStep = 16384;
    const size_t ch = static_cast<size_t>(Channels());
    size_t frames = 0;
    while (frames < maxFrames) {
        size_t want = std::min(kStep, maxFrames - frames);
        // Grows by one step at a time, so a large maxFrames costs no memory up front. For stereo
        // with 17000 frames left and a limit of 20000, the steps ask for 16384 and 3616 frames;
        // the second yields 616, which ends the loop, and out is cut to 34000 values.
        out.resize((frames + want) * ch);
        size_t n = Read(out.data() + frames * ch, want);
        frames += n;
        if (n < want) break;
    }
    out.resize(frames * ch);
    return frames;
}
