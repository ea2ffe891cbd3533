/*
 * Makes a uniquely named file, fills it and unlinks it again. Create comes first, then Write, then
 * Close before another reader opens Path(); fd and path record how far the object has got.
 */
#include "platform/TempFile.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>

std::string TempFolder() {
    const char* env = getenv("TMPDIR");
    struct stat st;
    if (env && *env && stat(env, &st) == 0 && S_ISDIR(st.st_mode)) return env;
    return "/tmp";
}

bool TTempFile::Create(const char* prefix) {
    Remove();
    std::string safe;
    for (const char* p = prefix ? prefix : ""; *p && safe.size() < kMaxPrefix; ++p)
        safe += (std::isalnum(static_cast<unsigned char>(*p)) || *p == '_' || *p == '-') ? *p : '_';
    std::string templ = TempFolder() + "/" + safe + "XXXXXX";
    fd = mkstemp(templ.data());  // O_EXCL, mode 0600
    if (fd < 0) return false;
    // Set only after mkstemp succeeded, so Remove never unlinks a file that was not created here.
    path = templ;
    return true;
}

bool TTempFile::Write(const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (fd >= 0 && size > 0) {
        ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        // A write may take only part of the data, so the loop goes on with the rest.
        p += n;
        size -= size_t(n);
    }
    return fd >= 0;
}

bool TTempFile::Close() {
    // Closing twice still succeeds while the file exists.
    if (fd < 0) return !path.empty();
    bool ok = close(fd) == 0;
    fd = -1;
    return ok;
}

void TTempFile::Remove() {
    if (fd >= 0) close(fd);
    fd = -1;
    if (!path.empty()) unlink(path.c_str());
    path.clear();
}
