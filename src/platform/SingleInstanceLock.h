// Keeps a second copy of a program from running: a lock held with flock on a
// file under $XDG_RUNTIME_DIR (or /tmp) for as long as the object lives.
#pragma once

#include <string>

class SingleInstanceLock {
public:
    enum State {
        kHeld,         // ours until the object goes
        kHeldByOther,  // another process holds it
        kUnavailable,  // the lock file cannot be opened or locked: Error() says why
    };

    // Tries to take the lock called name; State() tells how that went.
    explicit SingleInstanceLock(const std::string& name, const std::string& folder = "");
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    bool Held() const { return state == kHeld; }
    State GetState() const { return state; }
    const std::string& Path() const { return path; }
    const std::string& Error() const { return error; }

private:
    int fd = -1;
    State state = kUnavailable;
    std::string path, error;
};
