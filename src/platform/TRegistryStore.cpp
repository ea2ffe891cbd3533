/*
 * Holds a key's named 32-bit values in a map, backed by a text file with one name=value line per
 * value. Open loads the file into the map, reads and writes then touch just the map, and Flush
 * puts the whole map back on disk. Closing, or opening another key, drops whatever was not
 * flushed.
 */
#include "platform/TRegistryStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {
// Values with more characters than this are not ours; skip such lines.
constexpr size_t kMaxLine = 1024;
// In bytes (1 MiB). A larger file is not read, and the key opens without values.
constexpr uintmax_t kMaxKeyFile = 1 << 20;
}  // namespace

std::string TRegistryKey::DefaultRoot() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    // A relative path is passed over, since it would depend on the working directory.
    if (xdg && *xdg == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home && *home ? home : "/tmp") + "/.config";
    }
    return base + "/velmor/registry";
}

std::string TRegistryKey::KeyFileName(const std::string& keyName) {
    // Letters, digits, blank, '-' and '_' stand as they are; everything else
    // (separators and dots included) becomes %XX.
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : keyName) {
        if (std::isalnum(c) || c == ' ' || c == '-' || c == '_') {
            out += static_cast<char>(c);
        } else {
            // The percent sign is escaped too, so an escaped name cannot be mistaken for a literal
            // one: "a/b" gives "a%2Fb.reg", while "a%2Fb" gives "a%252Fb.reg".
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    if (out.empty()) out = "%00";
    return out + ".reg";
}

// A key without a file still opens, just empty; failure means the directory could not be had.
bool TRegistryKey::Open(const std::string& keyName, const std::string& root) {
    Close();
    std::filesystem::path dir = root.empty() ? DefaultRoot() : root;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (!std::filesystem::is_directory(dir, ec)) return false;
    path = (dir / KeyFileName(keyName)).string();

    std::ifstream in(path);
    if (in && std::filesystem::file_size(path, ec) <= kMaxKeyFile) {
        std::string line;
        while (std::getline(in, line)) {
            if (line.size() > kMaxLine) continue;
            size_t eq = line.find('=');
            if (eq == std::string::npos || eq == 0) continue;
            char* end = nullptr;
            errno = 0;
            unsigned long long v = std::strtoull(line.c_str() + eq + 1, &end, 10);
            // Drops overflow, a missing number, trailing characters and values beyond 32 bits:
            // "x=12a" and "x=4294967296" are both skipped. If a name occurs twice, the later valid
            // line wins.
            if (errno || end == line.c_str() + eq + 1 || *end || v > UINT32_MAX) continue;
            values[line.substr(0, eq)] = static_cast<uint32_t>(v);
        }
    }
    open = true;
    return true;
}

bool TRegistryKey::ReadDword(const std::string& name, uint32_t& value) const {
    auto it = values.find(name);
    if (!open || it == values.end()) return false;
    value = it->second;
    return true;
}

void TRegistryKey::WriteDword(const std::string& name, uint32_t value) {
    // Names are single lines without '='; anything else could not be read back.
    if (!open || name.empty() || name.find_first_of("=\n\r") != std::string::npos) return;
    values[name] = value;
}

bool TRegistryKey::Flush() {
    if (!open) return false;
    std::ostringstream text;
    for (const auto& [name, value] : values) text << name << '=' << value << '\n';
    std::string body = text.str();

    // The temporary file sits beside the target because rename cannot cross file systems; it
    // replaces the old file in one step, so readers see either the old contents or the new.
    std::string tmp = path + ".XXXXXX";
    int fd = mkstemp(tmp.data());
    if (fd < 0) return false;
    bool ok = write(fd, body.data(), body.size()) == static_cast<ssize_t>(body.size());
    // The call comes before "&& ok" so that sync and close run even after a failed or short write;
    // otherwise the descriptor would leak. Syncing before the rename keeps unwritten data from
    // replacing a good file.
    ok = fsync(fd) == 0 && ok;
    ok = close(fd) == 0 && ok;
    if (ok) ok = std::rename(tmp.c_str(), path.c_str()) == 0;
    if (!ok) unlink(tmp.c_str());
    return ok;
}

void TRegistryKey::Close() {
    open = false;
    values.clear();
    path.clear();
}
