/*
 * Finds, makes and fills a private folder for editor state. FileIn goes from Path through
 * MakeFolder to a full file name, which suits WritePrivate and ReadBounded; those two take a path
 * as given and make no folders. WritePrivate reads its temporary file back through ReadBounded
 * before the rename. Nothing is kept between calls.
 */
#include "app/authoring/TStateFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
bool Absolute(const char* p) { return p && p[0] == '/'; }

bool MakeFolder(const std::string& path) {
    // Each level made as needed; the last one private.
    for (size_t i = 1; i <= path.size(); ++i) {
        // For "/a/b" this makes "/a" at i = 2 and "/a/b" at i = 4. Starting at 1 steps over the
        // leading slash, which would give an empty name.
        if (i < path.size() && path[i] != '/') continue;
        const std::string part = path.substr(0, i);
        if (mkdir(part.c_str(), i == path.size() ? 0700 : 0755) != 0 && errno != EEXIST) return false;
    }
    // EEXIST is also the answer for a plain file of that name, so the last level is checked to be
    // a folder.
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        // write may take fewer bytes than offered, so each round goes on from done.
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}
}  // namespace

std::string TStateFolder::Path() {
    const char* state = std::getenv("XDG_STATE_HOME");
    // An unset, empty or relative value falls through to $HOME.
    if (Absolute(state)) return std::string(state) + "/velmor";
    const char* home = std::getenv("HOME");
    if (Absolute(home)) return std::string(home) + "/.local/state/velmor";
    return "";
}

std::string TStateFolder::FileIn(const char* name, std::string& why) {
    const std::string folder = Path();
    if (folder.empty()) {
        why = "no state folder ($XDG_STATE_HOME and $HOME unset)";
        return "";
    }
    if (!MakeFolder(folder)) {
        why = "cannot make " + folder + ": " + std::strerror(errno);
        return "";
    }
    return folder + "/" + name;
}

bool TStateFolder::WritePrivate(const std::string& path, const std::string& bytes, std::string& why) {
    const std::string temp = path + ".writing";
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        why = "cannot write " + temp + ": " + std::strerror(errno);
        return false;
    }
    // The mode given to open counts only for a file it creates; a leftover temporary file keeps
    // its old mode without this.
    fchmod(fd, 0600);
    // The bytes are flushed before the rename, so the final name is not moved onto data still
    // waiting to be written.
    bool ok = WriteAll(fd, bytes) && fsync(fd) == 0;
    if (close(fd) != 0) ok = false;
    std::string back, readWhy;
    if (ok) ok = ReadBounded(temp, bytes.size(), back, readWhy) && back == bytes;
    if (!ok) {
        why = "cannot write " + temp + " whole";
        std::remove(temp.c_str());
        return false;
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        why = "cannot replace " + path + ": " + std::strerror(errno);
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

bool TStateFolder::ReadBounded(const std::string& path, size_t maxBytes, std::string& bytes, std::string& why) {
    bytes.clear();
    why.clear();
    // O_NONBLOCK keeps the open from waiting on a pipe without a writer; the S_ISREG test below
    // then turns the pipe away.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        if (errno != ENOENT) why = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        why = path + " is not a file";
        return false;
    }
    if (st.st_size < 0 || size_t(st.st_size) > maxBytes) {
        close(fd);
        why = path + " is larger than " + std::to_string(maxBytes) + " bytes";
        return false;
    }
    bytes.resize(size_t(st.st_size));
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
    close(fd);
    bytes.resize(done);
    return true;
}
