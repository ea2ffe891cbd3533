// The program's log: one plain text file per run, written line by line.
// Depends on the platform message box (shown when the file cannot be made).
#pragma once

#include <cstdio>

class TLogFile {
public:
    // At most this many characters are formatted per line; longer text is cut.
    static constexpr int kLineLimit = 16380;

    TLogFile() = default;
    ~TLogFile();
    TLogFile(const TLogFile&) = delete;
    TLogFile& operator=(const TLogFile&) = delete;

    // Truncates and opens the file; writes "Log started" and an empty line.
    // Nothing happens when logging is disabled.
    void OpenLog(const char* fileName);
    void WriteLine(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Writes "Log finished" and closes the file.
    void CloseLog();

    bool IsOpen() const { return open; }
    bool IsEnabled() const { return enabled; }
    void SetEnabled(bool on) { enabled = on; }

private:
    FILE* file = nullptr;
    char line[16384] = {};
    bool open = false;
    bool enabled = true;
};

extern TLogFile g_Log;
