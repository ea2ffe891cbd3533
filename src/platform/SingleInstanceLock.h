// Keeps a second copy of a program from running: a lock held with flock on a
// file under $XDG_RUNTIME_DIR (or /tmp) for as long as the object lives.
#pragma once

#include <string>

class SingleInstanceLock {
public:
    // Tries to take the lock called name; Held() tells whether it did.
    explicit SingleInstanceLock(const std::string& name, const std::string& folder = "");
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    bool Held() const { return fd >= 0; }

private:
    int fd = -1;
};
