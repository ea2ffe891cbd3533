// A walk over the framing of a sound file before the codec library parses
// it: the chunk sizes of RIFF, RIFX and RF64 WAV files and of AIFF files,
// the metadata block lengths of FLAC, the page structure of Ogg and the
// size of ID3v2 tags. A file whose framing lies about its own extent (a
// chunk that runs past the end of the file or of the list holding it), or
// with a list that the codec library, reading it its own way, would walk
// backwards, is refused: the library loops or reads far out on such files.
// Sample data cut short is not a lie: a WAV "data" or AIFF "SSND" chunk and
// a last Ogg page may be cut by the end of the file, and what lies between
// Ogg pages is skipped. Containers of other kinds are left to the codec
// library. No dependencies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

class TSoundFraming {
public:
    // Reads up to n bytes at offset into out; returns how many it read.
    using ReadAt = std::function<size_t(uint64_t offset, void* out, size_t n)>;

    TSoundFraming(ReadAt read, uint64_t size);
    // A block of size bytes in memory (not copied).
    static TSoundFraming OfMemory(const void* data, size_t size);

    // True when nothing in the framing runs past its bounds.
    bool Check();
    // Why Check refused the file ("'LIST' chunk at byte 12 claims ...").
    const std::string& Problem() const { return problem; }

private:
    bool Read(uint64_t offset, void* out, size_t n) const;
    bool Refuse(std::string why);
    bool CheckAt(uint64_t base, int depth);
    bool CheckRiff(uint64_t base, bool bigEndian, bool rf64);
    bool CheckRiffList(uint64_t start, uint64_t end);
    bool FollowListParse(uint64_t start, uint32_t length, bool bigEndian, uint64_t& next);
    uint64_t AfterPad(uint64_t end, uint64_t length) const;
    bool CheckAiff(uint64_t base);
    bool CheckFlac(uint64_t base);
    bool CheckOgg(uint64_t base);

    ReadAt read;
    uint64_t size;
    std::string problem;
};
