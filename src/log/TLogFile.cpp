/*
 * Keeps one log stream and drops lines while logging is disabled or no file is open.
 */
#include "log/TLogFile.h"

#include <cstdarg>

#include "platform/MessageBox.h"

TLogFile g_Log;

TLogFile::~TLogFile() {
    if (file) std::fclose(file);
}

void TLogFile::OpenLog(const char* fileName) {
    if (!enabled) return;
    // Cleared first, so that after a failed open WriteLine does nothing.
    open = false;
    // A second open replaces the stream; close the old one rather than leak it.
    if (file) std::fclose(file);
    file = std::fopen(fileName, "w");
    if (!file) {
        ShowMessageBox("Warning", "Cant create log  file", MB_ICON_NONE);
        return;
    }
    open = true;
    WriteLine("Log started");
    WriteLine("");
}

void TLogFile::WriteLine(const char* format, ...) {
    if (!enabled || !open || !file) return;
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, kLineLimit + 1, format, args);
    va_end(args);
    std::fputs(line, file);
    std::fputc('\n', file);
    // Flushing each line hands it to the system at once, so it is not lost if the program crashes
    // later.
    std::fflush(file);
}

void TLogFile::CloseLog() {
    if (!enabled || !open) return;
    WriteLine("Log finished");
    std::fclose(file);
    file = nullptr;
    open = false;
}
