// The settings as a Linux user meets them, with the packed demo saver: those
// an XScreenSaver user gives on the saver's command line (the clock switched
// off leaves no digits in the picture, the volume 0 or music and effects off
// leave the sound silent through OpenAL Soft's wave writer) and the settings
// dialog's window.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "saver_e2e/SaverProcess.h"

// Last: Xlib's macros (None, Bool, Status) would clash with the test framework.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {
using namespace std::chrono_literals;

// Light pixels in the clock's strip at the bottom right of a frame.
int ClockPixels(const Picture& p) {
    int light = 0;
    for (float x = 0.70f; x < 0.99f; x += 0.002f)
        for (float y = 0.925f; y < 0.965f; y += 0.004f) {
            const unsigned char* c = p.At(x, y);
            if (c[0] > 150 && c[1] > 150 && c[2] > 150) ++light;
        }
    return light;
}

// The largest sample of the 16-bit PCM data of a WAV file; -1 when the file
// holds no data chunk.
int PeakSample(const std::string& wav) {
    size_t at = 12;
    while (at + 8 <= wav.size()) {
        uint32_t size = 0;
        std::memcpy(&size, wav.data() + at + 4, 4);
        if (wav.compare(at, 4, "data") == 0) {
            int peak = 0;
            // The writer may end before it fixes up the chunk's size.
            const size_t end = std::min(wav.size(), at + 8 + size_t(size));
            for (size_t i = at + 8; i + 1 < end; i += 2) {
                int16_t v = 0;
                std::memcpy(&v, wav.data() + i, 2);
                peak = std::max(peak, std::abs(int(v)));
            }
            return peak;
        }
        at += 8 + size + (size & 1);
    }
    return -1;
}
}  // namespace

TEST(RunOptions, ClockOffShowsNoDigits) {
    for (const char* clock : {"24", "off"}) {
        SCOPED_TRACE(clock);
        TempDir dir;
        pid_t pid = StartSaver(dir, {"--capture", dir.Path().string(), "--seconds", "0.8", "--clock", clock},
                               "offscreen");
        ASSERT_GT(pid, 0);
        ASSERT_EQ(WaitExit(pid, 240s), 0) << Stderr(dir);
        Picture scene = LoadPng(dir.File("frame00020.png"));
        ASSERT_GT(scene.w, 0);
        if (std::strcmp(clock, "off") == 0)
            EXPECT_LT(ClockPixels(scene), 3);
        else
            EXPECT_GT(ClockPixels(scene), 20);
    }
}

// The demo plays music and sounds from the start: the stored settings are
// heard, the volume 0 or both parts switched off are not.
TEST(RunOptions, VolumeZeroIsSilent) {
    struct Case {
        std::vector<std::string> options;
        bool heard;
    } cases[] = {
        {{}, true},
        {{"--volume", "0"}, false},
        {{"--no-music", "--no-effects"}, false},
        {{"--volume", "100", "--no-effects"}, true},
    };
    for (const Case& c : cases) {
        std::string what = c.options.empty() ? "the stored settings" : "options:";
        for (const std::string& o : c.options) what += " " + o;
        SCOPED_TRACE(what);
        TempDir dir;
        const std::string wav = dir.File("out.wav");
        WriteWholeFile(dir.File("alsoft.conf"), "[general]\ndrivers=wave\nchannels=stereo\nfrequency=22050\n"
                                                "sample-type=int16\ndither=false\n[wave]\nfile=" + wav + "\n");
        std::vector<std::string> args = {"--seconds", "2", "--size", "160x120"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        pid_t pid = StartSaver(dir, args, "offscreen",
                               {"ALSOFT_DRIVERS=wave", "ALSOFT_CONF=" + dir.File("alsoft.conf")});
        ASSERT_GT(pid, 0);
        ASSERT_EQ(WaitExit(pid, 240s), 0) << Stderr(dir);
        const int peak = PeakSample(ReadWholeFile(wav));
        ASSERT_GE(peak, 0) << "no sound written to " << wav << "; " << Stderr(dir);
        std::printf("%s: peak %d\n", what.c_str(), peak);
        if (c.heard)
            EXPECT_GT(peak, 300);
        else
            EXPECT_EQ(peak, 0);
    }
}

// "velmor-demo-saver /c" as a new user meets it: the settings dialog under
// the title the demo's texts give, with the program's icon; its close box
// cancels and the program ends as after Cancel.
TEST(RunOptions, SettingsDialogHasItsTitleAndTheProgramsIcon) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X server";
    TempDir dir;
    pid_t pid = StartSaver(dir, {"/c"}, "offscreen");
    ASSERT_GT(pid, 0);
    Display* x = XOpenDisplay(nullptr);
    ASSERT_NE(x, nullptr);
    Window dialog = 0;
    for (int i = 0; i < 600 && !dialog; ++i) {
        dialog = FindWindowByName(x, "Velmor Screensaver Settings");
        if (!dialog) std::this_thread::sleep_for(100ms);
    }
    EXPECT_NE(dialog, 0u) << Stderr(dir);
    if (dialog) {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, left = 0;
        unsigned char* data = nullptr;
        // _NET_WM_ICON: width, height, then the pixels, for each size.
        XGetWindowProperty(x, dialog, XInternAtom(x, "_NET_WM_ICON", False), 0, 2, False, AnyPropertyType, &type,
                           &format, &count, &left, &data);
        ASSERT_EQ(count, 2u) << "no icon";
        const long* size = reinterpret_cast<const long*>(data);
        EXPECT_EQ(size[0], 48);
        EXPECT_EQ(size[1], 48);
        XFree(data);
        XEvent close{};
        close.xclient.type = ClientMessage;
        close.xclient.window = dialog;
        close.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
        close.xclient.format = 32;
        close.xclient.data.l[0] = long(XInternAtom(x, "WM_DELETE_WINDOW", False));
        close.xclient.data.l[1] = CurrentTime;
        XSendEvent(x, dialog, False, NoEventMask, &close);
        XFlush(x);
    }
    XCloseDisplay(x);
    EXPECT_EQ(WaitExit(pid, 60s), 0) << Stderr(dir);
}
