// Decoding of sound files (WAV, OGG Vorbis, FLAC, MP3 and whatever else the
// codec library reads) into interleaved 16-bit frames, a piece at a time,
// from a file or from a memory block. Kept apart from the audio output so
// the loaders can be tested and fuzzed without a device.
// Depends on libsndfile (only inside the .cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TSoundDecoder {
public:
    // Output has one or two channels; files with more give their first two.
    static constexpr int kMaxOutputChannels = 2;
    static constexpr int kMaxSourceChannels = 64;
    static constexpr int kMinSampleRate = 1000;
    static constexpr int kMaxSampleRate = 384000;

    TSoundDecoder();
    ~TSoundDecoder();
    TSoundDecoder(const TSoundDecoder&) = delete;
    TSoundDecoder& operator=(const TSoundDecoder&) = delete;

    // False when the file is missing, unreadable, of an unknown format,
    // with framing that runs past its own end (see TSoundFraming) or with
    // an implausible channel count or rate.
    bool OpenFile(const char* path);
    // The block is not copied: it must stay allocated while the decoder
    // is open.
    bool OpenMemory(const void* data, size_t size);
    void Close();
    bool IsOpen() const;
    // Why the last open failed, in a few words; empty after a success.
    const std::string& Problem() const;

    int Channels() const;        // of the output, 1 or 2
    int SourceChannels() const;  // of the file
    int SampleRate() const;      // Hz
    // The container's name ("WAV (Microsoft)", "OGG (OGG Container format)", ...).
    std::string FormatName() const;

    // Decodes up to frames frames (Channels() values each) into out.
    // Returns the number decoded; 0 at the end or on a decoding error.
    size_t Read(int16_t* out, size_t frames);
    // Back to the first frame; false when that is impossible.
    bool Rewind();
    // Decodes what remains, at most maxFrames frames, into out (replaced).
    // Returns the number of frames.
    size_t ReadAll(std::vector<int16_t>& out, size_t maxFrames);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};
