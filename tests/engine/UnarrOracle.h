// Debian's libunarr as an independent RAR reader for the tests: what it
// extracts from an archive, for comparison with our reader.
#pragma once

#include <unarr.h>

#include <string>
#include <utility>
#include <vector>

// Entries claiming more than this are treated as a failure of the archive
// (our reader refuses such claims from small archives as implausible).
constexpr size_t kOracleMaxEntry = 64u << 20;

struct OracleResult {
    bool ok = true;  // every entry extracted and passed its CRC
    std::vector<std::pair<std::string, std::string>> files;  // name with '/' separators, content
};

inline OracleResult ExtractWithUnarr(const std::string& archive) {
    OracleResult result;
    ar_stream* stream = ar_open_memory(archive.data(), archive.size());
    ar_archive* ar = stream ? ar_open_rar_archive(stream) : nullptr;
    if (!ar) {
        result.ok = false;
        if (stream) ar_close(stream);
        return result;
    }
    while (ar_parse_entry(ar)) {
        // The name is only valid until the library moves on: copy it first.
        const char* name = ar_entry_get_name(ar);
        std::string n = name ? name : "";
        for (char& c : n)
            if (c == '\\') c = '/';
        if (ar_entry_get_size(ar) > kOracleMaxEntry) {
            result.ok = false;
            break;
        }
        std::string content(ar_entry_get_size(ar), '\0');
        if (!ar_entry_uncompress(ar, content.data(), content.size())) {
            result.ok = false;
            break;
        }
        result.files.emplace_back(n, content);
    }
    if (result.ok && !ar_at_eof(ar)) result.ok = false;
    ar_close_archive(ar);
    ar_close(stream);
    return result;
}
