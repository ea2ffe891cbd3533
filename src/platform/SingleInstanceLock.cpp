#include "platform/SingleInstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

SingleInstanceLock::SingleInstanceLock(const std::string& name, const std::string& folder) {
    std::string dir = folder;
    std::string file = name;
    if (dir.empty()) {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        if (runtime && *runtime == '/') {
            dir = runtime;
        } else {
            // A shared folder: the user's id keeps users from blocking each other.
            dir = "/tmp";
            file += '-';
            file += std::to_string(getuid());
        }
    }
    path = dir + "/" + file + ".lock";
    // O_NOFOLLOW: a link planted under the name in a shared folder is refused.
    int f = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (f < 0) {
        error = std::strerror(errno);
        return;
    }
    if (flock(f, LOCK_EX | LOCK_NB) != 0) {
        const int reason = errno;
        close(f);
        // Only a lock someone holds means another copy runs; anything else
        // (a file system without locks) is a lock we cannot have.
        if (reason == EWOULDBLOCK) {
            state = kHeldByOther;
        } else {
            error = std::strerror(reason);
        }
        return;
    }
    fd = f;
    state = kHeld;
}

SingleInstanceLock::~SingleInstanceLock() {
    if (fd >= 0) close(fd);  // closing releases the lock
}
