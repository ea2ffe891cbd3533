#include "platform/SingleInstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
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
    std::string path = dir + "/" + file + ".lock";
    // O_NOFOLLOW: a link planted under the name in a shared folder is refused.
    int f = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (f < 0) return;
    if (flock(f, LOCK_EX | LOCK_NB) != 0) {
        close(f);
        return;
    }
    fd = f;
}

SingleInstanceLock::~SingleInstanceLock() {
    if (fd >= 0) close(fd);  // closing releases the lock
}
