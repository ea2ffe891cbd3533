// Helpers of the archive tests: sample contents and running our reader over
// an archive held in a string.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/archive/TMediaArchive.h"

inline TMediaArchive ArchiveOf(const std::string& bytes) {
    TMediaArchive a;
    a.data = reinterpret_cast<const uint8_t*>(bytes.data());
    a.size = bytes.size();
    return a;
}

inline const uint8_t* BytesOf(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// Deterministic contents of several kinds: noise, text-like, long runs.
inline std::string SampleContent(int kind, size_t size, uint32_t seed) {
    std::mt19937 rng(seed);
    std::string s(size, '\0');
    const char* words[] = {"mesh ", "texture ", "Data\\", "scene ", "<node name=\"", "\"/>\n", "0.5 ", "light "};
    size_t i = 0;
    while (i < size) {
        switch (kind) {
            case 0: s[i++] = char(rng()); break;
            case 1:
                for (const char* w = words[rng() % 8]; *w && i < size; ++w) s[i++] = *w;
                break;
            default: {
                char c = char(rng() % 4);
                for (size_t n = rng() % 700; n > 0 && i < size; --n) s[i++] = c;
            }
        }
    }
    return s;
}

// Our reader: every file entry (not folders) in archive order; ok false when it failed.
inline std::pair<bool, std::vector<std::pair<std::string, std::string>>> ExtractWithOurs(const std::string& bytes) {
    std::vector<std::pair<std::string, std::string>> files;
    bool ok = ExtractAllArchiveFiles(ArchiveOf(bytes), [&](const TArchiveEntry& e, const uint8_t* data, size_t size) {
        if (data) {
            std::string name = e.name;
            for (char& c : name)
                if (c == '\\') c = '/';
            files.emplace_back(name, std::string(reinterpret_cast<const char*>(data), size));
        }
        return true;
    });
    return {ok, files};
}
