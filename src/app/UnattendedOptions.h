// The options of an unattended run, shared by the screensaver host and the
// editors: "--seconds N" (a timed run that no input ends), "--capture DIR"
// (the run filmed into DIR at a fixed frame rate of scene time) and
// "--size WxH" (the size of the picture instead of the configured one).
#pragma once

#include <string>

// The limits of "--seconds" and "--size".
constexpr float kMaxUnattendedSeconds = 3600.0f;
constexpr float kDefaultCaptureSeconds = 5.0f;
constexpr int kMinVideoSize = 16, kMaxVideoSize = 8192;
// A film is made of scene time, not wall time: each frame advances it by
// one 25th of a second, so two captures show the same frames.
constexpr float kCaptureFps = 25.0f;

// A number of seconds from 0 to kMaxUnattendedSeconds, nothing after it.
bool ParseRunSeconds(const char* text, float& out);
// "WIDTHxHEIGHT" (or X), each within the video size limits.
bool ParseRunSize(const char* text, int& width, int& height);

struct TUnattendedOptions {
    bool unattended = false;  // --seconds or --capture given
    bool secondsGiven = false;
    float seconds = 0;
    std::string captureFolder;
    int width = 0, height = 0;  // 0: not given
};

// Takes argv[i] (and its value) when it is one of the three options:
// returns 1 and moves i past the value, 0 when argv[i] is none of them, -1
// with the one-line reason in error for a missing or bad value.
int TakeUnattendedOption(int argc, char** argv, int& i, TUnattendedOptions& options, std::string& error);
