// The frames of a capture run: each finished picture of the render device
// read back and written as frameNNNNN.png into the capture folder, numbered
// from 0. Shared by the screensaver host and the editors.
// Depends on the render device (g_Device) and the platform's PNG writer.
#pragma once

#include <string>

class TFrameCapture {
public:
    // Makes the folder when missing and keeps its absolute path; false with
    // the one-line reason when it cannot be made.
    bool Open(const std::string& folder, std::string& why);
    bool IsOpen() const { return !folder.empty(); }
    // Writes the current render target as the next frame; false (with the
    // file's path in failedPath) when it cannot be read or written.
    bool WriteFrame(std::string& failedPath);
    int Count() const { return frames; }
    const std::string& Folder() const { return folder; }

private:
    std::string folder;
    int frames = 0;
};
