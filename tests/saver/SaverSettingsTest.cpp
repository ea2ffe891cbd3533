/*
 * Checks the saver's start-up path without opening a window: command lines become a TSaverCommand,
 * settings come from file defaults with stored registry values laid over them, and a run's own
 * options go on top through ApplyRunOptions. Clock glyphs, frame pacing, the instance lock and the
 * settings dialog are tested beside it. Many tests are tables of rows that a loop feeds to one
 * function. Store and lock tests work in a TempDir, so they share no files. Within a test the
 * order of steps often matters, because settings, dialogs and the pacer carry their state from one
 * check to the next.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/TestUtil.h"
#include "platform/SingleInstanceLock.h"
#include "platform/TRegistryStore.h"
#include "saver/SaverClock.h"
#include "saver/SaverCommandLine.h"
#include "saver/SaverFramePacer.h"
#include "saver/TConfigDialog.h"
#include "saver/TSaverSettings.h"

namespace {
// The lambda copies the map, so the lookup stays valid after the argument is gone. A key that is
// absent gives the caller's default, while a key that is present gives its own text whatever that
// is; the settings tests depend on this difference.
ProfileLookup FileWith(std::map<std::string, std::string> keys) {
    return [keys](const char* key, const char* def) {
        auto it = keys.find(key);
        return it == keys.end() ? std::string(def) : it->second;
    };
}
}  // namespace

// Configure is the answer when no switch is found. In the row with the unterminated quote the
// program name swallows the rest of the line, so its /p 3 is never seen. The parent window may
// follow its switch after a colon or a space.
TEST(SaverCommandLine, SwitchesPickTheMode) {
    struct Case {
        const char* line;
        SaverMode mode;
        long parent;
    } cases[] = {
        {"saver", Configure, 0},
        {"saver /c", Configure, 0},
        {"saver /c:1234", Configure, 1234},
        {"\"C:\\Program Files\\my saver.scr\" /p 5678", Preview, 5678},
        {"saver -P 42", Preview, 42},
        {"saver /s", FullScreen, 0},
        {"saver /S", FullScreen, 0},
        {"saver /x", FullScreen, 0},
        {"saver /t", TestWindow, 0},
        {"saver -a 7", ChangePassword, 7},
        {"\"unterminated /p 3", Configure, 0},
        {"saver /p 99999999999999999999", Preview, 0},  // out of range: no parent
    };
    // The line itself is streamed into each failure message, as the loop gives no other sign of
    // which row failed.
    for (const Case& c : cases) {
        TSaverCommand cmd = ParseSaverCommandLine(c.line);
        EXPECT_EQ(cmd.mode, c.mode) << c.line;
        EXPECT_EQ(cmd.parentWindow, c.parent) << c.line;
    }
}

namespace {
// Builds an argv as main would receive it, with a program name in front. The vector is taken by
// value because the parser wants writable char pointers. No null pointer closes the array, so the
// parser has to go by the count.
TSaverCommand Parse(std::vector<std::string> args, const char* windowVariable = nullptr) {
    // The name must go in before any pointer is taken: inserting moves the strings, and a short
    // string keeps its characters inside the object, so earlier pointers would dangle.
    args.insert(args.begin(), "saver");
    std::vector<char*> argv;
    // The reference matters here. A loop copy would die at the end of each pass and leave its
    // pointer behind in argv.
    for (auto& a : args) argv.push_back(a.data());
    return ParseSaverArguments(int(argv.size()), argv.data(), windowVariable);
}
}  // namespace

// ParseXScreenSaverArguments answers true when an option or the window variable marks the run as
// XScreenSaver's, and fills the command it is given. A variable that is no number, with no option
// beside it, gives false.
TEST(SaverCommandLine, XScreenSaverForms) {
    const char* a1[] = {"saver", "-root"};
    TSaverCommand cmd;
    EXPECT_TRUE(ParseXScreenSaverArguments(2, const_cast<char**>(a1), nullptr, cmd));
    EXPECT_EQ(cmd.mode, FullScreen);
    EXPECT_EQ(cmd.foreignWindow, 0ul);
    const char* a2[] = {"saver", "--window-id", "0x3a00007"};
    // The command is reset between calls, so a window id left by the previous call cannot satisfy
    // the next check.
    cmd = {};
    EXPECT_TRUE(ParseXScreenSaverArguments(3, const_cast<char**>(a2), nullptr, cmd));
    EXPECT_EQ(cmd.foreignWindow, 0x3a00007ul);
    const char* a3[] = {"saver"};
    cmd = {};
    EXPECT_TRUE(ParseXScreenSaverArguments(1, const_cast<char**>(a3), "12345", cmd));
    EXPECT_EQ(cmd.foreignWindow, 12345ul);
    cmd = {};
    EXPECT_FALSE(ParseXScreenSaverArguments(1, const_cast<char**>(a3), "not a number", cmd));
    const char* a4[] = {"my saver", "/s"};
    // An argument with a space is put in quotes when joined, which keeps it one word if the line
    // is split again, like the quoted program path in the test above.
    EXPECT_EQ(JoinCommandLine(2, const_cast<char**>(a4)), "\"my saver\" /s");

    // Our own options never decide the mode.
    cmd = Parse({"--log", "/p", "42"});
    // The 42 still belongs to /p although --log comes first: own options are taken out without
    // disturbing a switch and its value.
    EXPECT_EQ(cmd.mode, Preview);
    EXPECT_EQ(cmd.parentWindow, 42);
    EXPECT_TRUE(cmd.log);
    cmd = Parse({"--capture", "/tmp/x", "--seconds", "3"});
    // With no switch given, a capture runs in the test window instead of falling back to the
    // Configure mode of a bare command line.
    EXPECT_EQ(cmd.mode, TestWindow);
    EXPECT_EQ(cmd.captureFolder, "/tmp/x");
    EXPECT_EQ(cmd.seconds, 3.0f);
    cmd = Parse({"--seconds", "2", "--frame-times", "/tmp/t"});
    EXPECT_EQ(cmd.mode, TestWindow);  // an unattended run never opens the dialog
    EXPECT_TRUE(cmd.unattended);
    EXPECT_EQ(cmd.frameTimesFile, "/tmp/t");
    cmd = Parse({"/s", "--seconds", "2"});
    // An explicit /s keeps its mode even with --seconds beside it, and a time limit alone sets no
    // capture folder.
    EXPECT_EQ(cmd.mode, FullScreen);
    EXPECT_TRUE(cmd.captureFolder.empty());
    // It is --seconds that made the run above unattended; the switch by itself does not.
    EXPECT_FALSE(Parse({"/s"}).unattended);
    cmd = Parse({"-window-id", "77"});
    EXPECT_EQ(cmd.mode, FullScreen);
    EXPECT_EQ(cmd.foreignWindow, 77ul);
}

// XScreenSaver runs "saver -root" with its own window in XSCREENSAVER_WINDOW;
// a Windows switch given on purpose wins over the variable.
TEST(SaverCommandLine, TheWindowVariableStandsInForASwitchOnly) {
    // Each row is parsed with the variable set to 0x600001, so a window of 0 means the variable
    // was passed over. The row with -window-id 99 shows the option beating the variable while the
    // mode stays FullScreen.
    struct Case {
        std::vector<std::string> args;
        SaverMode mode;
        unsigned long window;
    } cases[] = {
        {{"-root"}, FullScreen, 0x600001},
        {{}, FullScreen, 0x600001},
        {{"-window-id", "99"}, FullScreen, 99},
        {{"/c"}, Configure, 0},
        {{"/t"}, TestWindow, 0},
        {{"/p", "12"}, Preview, 0},
        {{"--capture", "/tmp/x"}, TestWindow, 0},  // a film is made offscreen
    };
    for (const Case& c : cases) {
        TSaverCommand cmd = Parse(c.args, "0x600001");
        // One row has no arguments, and reading args[0] of an empty vector is undefined, hence the
        // test before it.
        EXPECT_EQ(cmd.mode, c.mode) << (c.args.empty() ? "" : c.args[0]);
        EXPECT_EQ(cmd.foreignWindow, c.window) << (c.args.empty() ? "" : c.args[0]);
    }
}

// XScreenSaver 6 passes its hack options with two dashes ("--root",
// "--window-id N") and older ones with one; every run it starts is its own
// (no single-instance lock), a Windows switch never is.
TEST(SaverCommandLine, XScreenSaverOptionsWithOneOrTwoDashes) {
    // The last column follows the way the run was asked for, not its mode: /s and --root both give
    // FullScreen, but only --root sets underXScreenSaver. With /s the window is 0 even when the
    // variable is set.
    struct Case {
        std::vector<std::string> args;
        const char* variable;
        SaverMode mode;
        unsigned long window;
        bool underXScreenSaver;
    } cases[] = {
        {{"--root"}, "0x600001", FullScreen, 0x600001, true},
        {{"-root"}, "0x600001", FullScreen, 0x600001, true},
        {{"--root"}, nullptr, FullScreen, 0, true},
        {{"--root", "--window-id", "0x3a00007"}, nullptr, FullScreen, 0x3a00007, true},
        {{"-window-id", "12"}, nullptr, FullScreen, 12, true},
        {{}, "0x600001", FullScreen, 0x600001, true},
        {{"--root", "-install", "--noinstall", "-visual", "GL", "--mono", "-pair"}, "77", FullScreen, 77, true},
        {{"/s"}, "0x600001", FullScreen, 0, false},
        {{"/s"}, nullptr, FullScreen, 0, false},
        {{"/c"}, nullptr, Configure, 0, false},
        {{"/t"}, nullptr, TestWindow, 0, false},
    };
    for (const Case& c : cases) {
        // The argument count tells apart rows that begin with the same option: the --root row with
        // a window id reads "--root ... 3", the one with the hack options "--root ... 7".
        const std::string what = c.args.empty() ? "(none)" : c.args[0] + " ... " + std::to_string(c.args.size());
        TSaverCommand cmd = Parse(c.args, c.variable);
        EXPECT_EQ(cmd.action, TSaverCommand::kRun) << what << ": " << cmd.error;
        EXPECT_EQ(cmd.mode, c.mode) << what;
        EXPECT_EQ(cmd.foreignWindow, c.window) << what;
        EXPECT_EQ(cmd.underXScreenSaver, c.underXScreenSaver) << what;
    }
    // -visual takes a value, GL in the table above, so it is an error as the last argument. A bad
    // window id on the command line is an error too, whereas a bad variable merely fails to mark
    // the run.
    EXPECT_EQ(Parse({"--root", "-visual"}).action, TSaverCommand::kError);
    EXPECT_EQ(Parse({"--window-id", "x"}).action, TSaverCommand::kError);
    // The frame rate: -fps shows it, -no-fps hides it, whatever is stored.
    TSaverSettings settings;
    // The same settings object goes through all three steps. Each one has to flip the value the
    // step before left, so an option that was ignored would fail its check.
    settings.showFPS = true;
    ApplyRunOptions(Parse({"--root", "-no-fps"}), settings);
    EXPECT_FALSE(settings.showFPS);
    ApplyRunOptions(Parse({"-root", "-fps"}), settings);
    EXPECT_TRUE(settings.showFPS);
    ApplyRunOptions(Parse({"--root", "--no-fps"}), settings);
    EXPECT_FALSE(settings.showFPS);
}

// A double dash with an unknown name is refused, while a single dash with one letter counts as a
// Windows switch and is accepted. Numbers must fill the whole argument: 2x, 50% and a 5 with a
// leading blank are all rejected.
TEST(SaverCommandLine, OwnOptionsAndTheirErrors) {
    struct Case {
        std::vector<std::string> args;
        TSaverCommand::Action action;
        const char* error;  // a part of the message
    } cases[] = {
        {{"--help"}, TSaverCommand::kHelp, ""},
        {{"/s", "--version"}, TSaverCommand::kVersion, ""},
        {{"--frobnicate"}, TSaverCommand::kError, "unknown option '--frobnicate'"},
        {{"--seconds", "-1"}, TSaverCommand::kError, "--seconds needs a number"},
        {{"--seconds", "3601"}, TSaverCommand::kError, "--seconds needs a number"},
        {{"--seconds", "2x"}, TSaverCommand::kError, "not '2x'"},
        {{"--seconds"}, TSaverCommand::kError, "--seconds needs a number"},
        {{"--capture"}, TSaverCommand::kError, "--capture needs a folder"},
        {{"--data", ""}, TSaverCommand::kError, "--data needs a folder"},
        {{"--size", "640"}, TSaverCommand::kError, "--size needs WIDTHxHEIGHT"},
        {{"--size", "8x8"}, TSaverCommand::kError, "--size needs WIDTHxHEIGHT"},
        {{"--size", "640x480x"}, TSaverCommand::kError, "--size needs WIDTHxHEIGHT"},
        {{"-window-id", "x"}, TSaverCommand::kError, "-window-id needs an X window id"},
        {{"--volume"}, TSaverCommand::kError, "--volume needs a number from 0 to 100"},
        {{"--volume", "101"}, TSaverCommand::kError, "not '101'"},
        {{"--volume", "-1"}, TSaverCommand::kError, "not '-1'"},
        {{"--volume", "50%"}, TSaverCommand::kError, "not '50%'"},
        {{"--volume", " 5"}, TSaverCommand::kError, "not ' 5'"},
        {{"--clock", "13"}, TSaverCommand::kError, "--clock needs 12, 24 or off, not '13'"},
        {{"--clock", "OFF"}, TSaverCommand::kError, "not 'OFF'"},
        {{"--clock"}, TSaverCommand::kError, "--clock needs 12, 24 or off"},
        {{"--no-music", "--no-effects", "--fps", "--volume", "0", "--clock", "off", "-root"}, TSaverCommand::kRun,
         ""},
        // The Windows switches keep their rules: any letter runs full screen.
        {{"-x"}, TSaverCommand::kRun, ""},
        {{"/S"}, TSaverCommand::kRun, ""},
    };
    // The messages print args[0] without a guard, so a new row needs at least one argument.
    for (const Case& c : cases) {
        TSaverCommand cmd = Parse(c.args);
        EXPECT_EQ(cmd.action, c.action) << c.args[0];
        EXPECT_NE(cmd.error.find(c.error), std::string::npos) << c.args[0] << ": " << cmd.error;
    }
    EXPECT_EQ(Parse({"-x"}).mode, FullScreen);

    // 0 seconds: one scene frame, not the default length.
    TSaverCommand cmd = Parse({"--capture", "/tmp/x", "--seconds", "0"});
    // A zero length must stay distinct from a missing one: it is kept as 0 and still makes the run
    // unattended, while --capture without --seconds takes kDefaultCaptureSeconds.
    EXPECT_EQ(cmd.action, TSaverCommand::kRun);
    EXPECT_TRUE(cmd.unattended);
    EXPECT_EQ(cmd.seconds, 0.0f);
    EXPECT_EQ(Parse({"--capture", "/tmp/x"}).seconds, kDefaultCaptureSeconds);
    // The capital X between the numbers is accepted as well. Neither --size nor --data makes a run
    // unattended or changes the mode that /s picked.
    cmd = Parse({"--size", "320X240", "--data", "some/Data", "/s"});
    EXPECT_EQ(cmd.width, 320);
    EXPECT_EQ(cmd.height, 240);
    EXPECT_EQ(cmd.dataFolder, "some/Data");
    EXPECT_EQ(cmd.mode, FullScreen);
    EXPECT_FALSE(cmd.unattended);
}

// Both ends of each range are accepted, 0 and 1000 for the rate, 0.25 and 1 for the scale, and
// values just outside are refused. Without the options the rate is 60 and the scale 0. The nan row
// guards the range check: comparisons with nan are false, so testing only for too small or too
// large would let it through.
TEST(SaverCommandLine, FramePacingAndRenderScale) {
    const struct {
        std::vector<std::string> args;
        int maxFps;
        float scale;
        const char* error;  // a part of the message; empty: accepted
    } cases[] = {
        {{"/s"}, 60, 0, ""},
        {{"--max-fps", "30", "/s"}, 30, 0, ""},
        {{"--max-fps", "0"}, 0, 0, ""},
        {{"--max-fps", "1000"}, 1000, 0, ""},
        {{"--scale", "0.5"}, 60, 0.5f, ""},
        {{"--scale", "1", "--max-fps", "24"}, 24, 1, ""},
        {{"--scale", "0.25"}, 60, 0.25f, ""},
        {{"--scale", ".75"}, 60, 0.75f, ""},
        {{"--max-fps", "-1"}, 60, 0, "--max-fps needs a number from 0 (no limit) to 1000, not '-1'"},
        {{"--max-fps", "1001"}, 60, 0, "not '1001'"},
        {{"--max-fps", "60fps"}, 60, 0, "not '60fps'"},
        {{"--max-fps"}, 60, 0, "--max-fps needs a number"},
        {{"--scale", "0.2"}, 60, 0, "--scale needs a fraction from 0.25 to 1, not '0.2'"},
        {{"--scale", "1.5"}, 60, 0, "not '1.5'"},
        {{"--scale", "half"}, 60, 0, "not 'half'"},
        {{"--scale", "nan"}, 60, 0, "not 'nan'"},
        {{"--scale"}, 60, 0, "--scale needs a fraction"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : ""));
        const TSaverCommand cmd = Parse(c.args);
        if (*c.error) {
            EXPECT_EQ(cmd.action, TSaverCommand::kError);
            EXPECT_NE(cmd.error.find(c.error), std::string::npos) << cmd.error;
            // For a refused row the rate and scale columns are not compared; only the action and
            // the message count.
            continue;
        }
        EXPECT_EQ(cmd.action, TSaverCommand::kRun) << cmd.error;
        EXPECT_EQ(cmd.maxFps, c.maxFps);
        // Exact comparison works because 0.25, 0.5, 0.75 and 1 have exact binary forms. A row with
        // 0.3 would need its expected value written as a float as well.
        EXPECT_EQ(cmd.renderScale, c.scale);
    }
    // The value is taken with its option, not read as a switch.
    EXPECT_EQ(Parse({"--max-fps", "30", "/t"}).mode, TestWindow);
    const std::string usage = SaverUsage("velmor-saver");
    EXPECT_NE(usage.find("--max-fps N"), std::string::npos);
    EXPECT_NE(usage.find("--scale F"), std::string::npos);
}

// The test supplies every time itself, so the result does not hang on the machine's speed. Wait
// gives the time left until the next frame may start, and FrameStarted tells the pacer when it
// really did.
TEST(SaverFramePacer, FramesComeAtTheLimitAndALateFrameMovesTheSchedule) {
    using namespace std::chrono;
    const SaverFramePacer::Clock::time_point t0{};
    // Fractions of a millisecond are cut to whole clock ticks, one reason the waits that are not
    // zero are compared with a small tolerance.
    auto at = [&](double ms) {
        return t0 + duration_cast<SaverFramePacer::Clock::duration>(duration<double, std::milli>(ms));
    };
    auto ms = [](SaverFramePacer::Clock::duration d) { return duration<double, std::milli>(d).count(); };

    // A limit of 0 means no pacing: 0.1 ms after a frame the next may already start.
    SaverFramePacer unlimited(0);
    unlimited.FrameStarted(at(0));
    EXPECT_EQ(ms(unlimited.Wait(at(0.1))), 0.0);

    SaverFramePacer pacer(50);  // a frame every 20 ms
    EXPECT_EQ(pacer.Limit(), 50);
    EXPECT_EQ(ms(pacer.Wait(at(0))), 0.0);  // the first frame at once
    // With 20 ms steps, the frame due at 40 starts at 41 and the next is still due at 60, not 61.
    // The frame due at 80 starts at 130, so the missed times 100 and 120 are dropped and the next
    // is due at 150.
    const struct {
        double due;    // when the pacer lets the frame start
        double start;  // when it does start
    } frames[] = {
        {0, 0},
        {20, 20},    // on time
        {40, 41},    // a little late: the schedule stays
        {60, 60},
        {80, 130},   // far behind: no burst, the next is due 20 ms after it
        {150, 150},
    };
    // Each frame is probed 5 ms early, where exactly 5 ms must remain, and again when due, where
    // none may. Asking twice must not move the schedule; the start reported afterwards sets up the
    // next row, so the rows cannot be reordered.
    for (const auto& f : frames) {
        SCOPED_TRACE(f.due);
        // The first frame has no schedule before it, so there is no early wait to probe.
        if (f.due >= 5) {
            EXPECT_NEAR(ms(pacer.Wait(at(f.due - 5))), 5, 1e-6);
        }
        EXPECT_EQ(ms(pacer.Wait(at(f.due))), 0.0);
        pacer.FrameStarted(at(f.start));
    }
    // The last frame started on time at 150, which makes the next one due at 170.
    EXPECT_NEAR(ms(pacer.Wait(at(150))), 20, 1e-6);
    // A new limit starts a new schedule.
    pacer.SetLimit(0);
    // Under the old limit 19 ms would still remain here.
    EXPECT_EQ(ms(pacer.Wait(at(151))), 0.0);
}

// XScreenSaver's users set a run's settings on its command line: each
// option changes only its own setting, over whatever was stored.
TEST(SaverCommandLine, RunOptionsOverTheStoredSettings) {
    // The values set here differ from those the rows ask for, such as volume 80 against 0 and 100,
    // so an option without effect would show up as a difference.
    TSaverSettings stored;
    stored.masterVolume = 80;
    stored.showTime = true;
    stored.clock24h = true;
    stored.showFPS = false;
    stored.width = 1024;
    stored.height = 768;
    stored.useDesktopSettings = true;
    struct Case {
        std::vector<std::string> args;
        // Makes the same change by hand on a second copy of the stored settings. Whole objects are
        // then compared, so an option that also touched some other setting fails its row.
        std::function<void(TSaverSettings&)> expect;  // the stored settings changed so
    } cases[] = {
        {{"/s"}, [](TSaverSettings&) {}},
        {{"--volume", "0"}, [](TSaverSettings& s) { s.masterVolume = 0; }},
        {{"--volume", "100"}, [](TSaverSettings& s) { s.masterVolume = 100; }},
        {{"--no-music"}, [](TSaverSettings& s) { s.enableMusic = false; }},
        {{"--no-effects"}, [](TSaverSettings& s) { s.enableSFX = false; }},
        {{"--clock", "12"}, [](TSaverSettings& s) { s.clock24h = false; }},
        {{"--clock", "off"}, [](TSaverSettings& s) { s.showTime = false; }},
        {{"--fps"}, [](TSaverSettings& s) { s.showFPS = true; }},
        {{"--size", "320x240"},
         [](TSaverSettings& s) {
             // A size given for the run also switches the desktop settings off, so this row
             // changes three fields.
             s.width = 320;
             s.height = 240;
             s.useDesktopSettings = false;
         }},
    };
    for (const Case& c : cases) {
        TSaverCommand cmd = Parse(c.args);
        ASSERT_EQ(cmd.action, TSaverCommand::kRun) << c.args[0] << ": " << cmd.error;
        TSaverSettings got = stored, expected = stored;
        ApplyRunOptions(cmd, got);
        c.expect(expected);
        EXPECT_EQ(got, expected) << c.args[0];
    }
    // The clock switched off in the dialog comes back with a style.
    TSaverSettings noClock = stored;
    noClock.showTime = false;
    ApplyRunOptions(Parse({"--clock", "24"}), noClock);
    // Naming a style sets two things, the style and the clock's visibility; --clock off in the
    // table above clears only the visibility.
    EXPECT_TRUE(noClock.showTime);
    EXPECT_TRUE(noClock.clock24h);
    EXPECT_NE(SaverUsage("s").find("--clock 12|24|off"), std::string::npos);
}

TEST(SaverClock, TwelveAndTwentyFourHourGlyphs) {
    // Reduces each glyph to its position and texture, the two values checked here. Textures 0 to 9
    // are the digits and 10 is the colon.
    auto positions = [](const std::vector<ClockGlyph>& g) {
        std::vector<std::pair<int, int>> out;
        for (auto& x : g) out.emplace_back(x.position, x.texture);
        return out;
    };
    // 00:05:09 in the 12-hour style: 1 2 : 0 5 : 0 9 A M
    EXPECT_EQ(positions(ClockGlyphs(0, 5, 9, false)),
              (std::vector<std::pair<int, int>>{{0, 1}, {1, 2}, {2, 10}, {3, 0}, {4, 5}, {5, 10}, {6, 0}, {7, 9},
                                                {8, kGlyphA}, {9, kGlyphM}}));
    // 13:07:00: the first position stays empty
    EXPECT_EQ(positions(ClockGlyphs(13, 7, 0, false)),
              (std::vector<std::pair<int, int>>{{1, 1}, {2, 10}, {3, 0}, {4, 7}, {5, 10}, {6, 0}, {7, 0},
                                                {8, kGlyphP}, {9, kGlyphM}}));
    // The 24-hour style ends after the eighth glyph, with no letters behind the seconds.
    EXPECT_EQ(positions(ClockGlyphs(23, 59, 1, true)),
              (std::vector<std::pair<int, int>>{{0, 2}, {1, 3}, {2, 10}, {3, 5}, {4, 9}, {5, 10}, {6, 0}, {7, 1}}));
    // The counter draws a minus sign as kGlyphDot, so -12 becomes the dot followed by 1 and 2.
    EXPECT_EQ(positions(CounterGlyphs(-12)), (std::vector<std::pair<int, int>>{{0, kGlyphDot}, {1, 1}, {2, 2}}));
}

// Numbers of the settings file read as "%i" reads them; a value beyond 32
// bits is held at the nearest end.
TEST(SaverSettings, FileNumbersReadAsPercentI) {
    // The prefix picks the base: 0x20 is 32 and 010 is octal 8. Leading blanks and trailing text
    // are ignored, and text without digits gives 0. 0xFFFFFFFF has to become INT32_MAX; a plain
    // cast to 32 bits would turn it into -1.
    const std::pair<const char*, int32_t> cases[] = {
        {"1024", 1024},         {" 0x20", 32},           {"010", 8},           {"-7", -7},
        {"+12px", 12},          {"px", 0},               {"", 0},              {"2147483647", INT32_MAX},
        {"99999999999", INT32_MAX}, {"-99999999999", INT32_MIN}, {"0xFFFFFFFF", INT32_MAX},
        {"-0x80000001", INT32_MIN}, {"99999999999999999999999", INT32_MAX},
    };
    for (const auto& [text, value] : cases) {
        // The same text goes in under two keys to show that both are read by the same rules. The
        // file's key is spelled GammControl but the registry's is GmCntrl, and both spellings must
        // stay as they are for existing settings to be found.
        TSaverConfig c = ReadSettingsProfile(FileWith({{"Width", text}, {"GammControl", text}}), "Software\\X");
        EXPECT_EQ(c.defaults.width, value) << "'" << text << "'";
        EXPECT_EQ(c.defaults.gamma, value) << "'" << text << "'";
    }
}

// Values come in layers: the file lookup gives the defaults, then ReadRegistrySettings changes
// only what the key holds in a usable form. The path passed in is used when the file has no
// Reg_Path.
TEST(SaverSettings, FileDefaultsThenRegistry) {
    // Keys the file lacks take the file's defaults, not the built-in ones.
    TSaverConfig c = ReadSettingsProfile(FileWith({{"FSAA", "4"}, {"Music", "TRUE"}, {"Reg_Path", "Software\\X"}}),
                                         "Software\\Velmor\\Builtin");
    EXPECT_EQ(c.defaults.multisample, 4);
    EXPECT_TRUE(c.defaults.enableMusic);
    EXPECT_FALSE(c.defaults.exitOnMouseMove);  // file default "false", built-in true
    EXPECT_TRUE(c.defaults.showTime);          // never in the file
    EXPECT_EQ(c.registryPath, "Software\\X");
    EXPECT_EQ(ReadSettingsProfile(FileWith({}), "Software\\Velmor\\Builtin").registryPath,
              "Software\\Velmor\\Builtin");

    TempDir dir;
    TRegistryKey key;
    ASSERT_TRUE(key.Open("Software\\X", dir.Path().string()));
    key.WriteDword("FSAA", 0);        // 0 is ignored: the file's 4 stays
    key.WriteDword("EnableMusic", 0); // neither 1 nor 2: unchanged
    // Switches are stored as 1 for off and 2 for on, which leaves 0 free to mean no choice.
    key.WriteDword("ShowFPS", 2);
    key.WriteDword("GmCntrl", 300);   // modulo 256
    key.WriteDword("MusicVolume", 40);
    // The registry is read over a copy of the defaults. Starting from a fresh TSaverSettings would
    // lose the file's FSAA of 4.
    TSaverSettings s = c.defaults;
    ReadRegistrySettings(key, s);
    EXPECT_EQ(s.multisample, 4);
    EXPECT_TRUE(s.enableMusic);
    EXPECT_TRUE(s.showFPS);
    // 300 - 256 = 44.
    EXPECT_EQ(s.gamma, 44);
    EXPECT_EQ(s.masterVolume, 40);
    key.WriteDword("FSAA", 2);
    // Reading again into the same settings is allowed and picks up the changed value; a nonzero
    // FSAA now replaces the 4.
    ReadRegistrySettings(key, s);
    EXPECT_EQ(s.multisample, 2);

    // Music switched off in the registry, effects by the file's default: both
    // play at volume 0 until the registry switches effects on.
    key.WriteDword("EnableMusic", 1);
    ReadRegistrySettings(key, s);
    // Set by hand after the read. The later read with EnableSFX at 2 leaves this 70 in place, and
    // it then comes out as the effects volume.
    s.soundVolume = 70;
    TSaverVolumes v = SoundVolumes(s);
    EXPECT_EQ(v.master, 40);
    EXPECT_EQ(v.music, 0);
    EXPECT_EQ(v.effects, 0);
    key.WriteDword("EnableSFX", 2);
    ReadRegistrySettings(key, s);
    EXPECT_EQ(SoundVolumes(s).effects, 70);
}

TEST(SaverSettings, RegistryRoundTripThroughTheStore) {
    TempDir dir;
    TSaverSettings s;
    s.showFPS = true;
    s.clock24h = true;
    s.exitOnMouseMove = false;
    s.width = 1280;
    s.height = 1024;
    s.bits = 16;
    s.multisample = 8;
    s.gamma = 150;
    s.masterVolume = 33;
    {
        // The writer goes out of scope before the folder is listed, and a new key object reads the
        // values back, so they must have come from the file and not from the first object's
        // memory.
        TRegistryKey key;
        ASSERT_TRUE(key.Open("Software\\..\\..\\Escape/Attempt", dir.Path().string()));
        WriteRegistrySettings(key, s);
    }
    // The key name never leaves the store's folder.
    int files = 0;
    for (auto& e : std::filesystem::directory_iterator(dir.Path())) {
        ++files;
        EXPECT_EQ(e.path().parent_path(), dir.Path());
    }
    // The count is the real check on the location. The iterator lists only direct entries, so a
    // file written outside the folder would leave it at 0.
    EXPECT_EQ(files, 1);
    TRegistryKey key;
    ASSERT_TRUE(key.Open("Software\\..\\..\\Escape/Attempt", dir.Path().string()));
    // Starts with the built-in values, which a missing entry would leave standing. Gamma 150,
    // volume 33 and the switched-off mouse exit differ from them, so losing one of these would be
    // noticed.
    TSaverSettings back;
    ReadRegistrySettings(key, back);
    EXPECT_EQ(back.showFPS, s.showFPS);
    EXPECT_EQ(back.clock24h, s.clock24h);
    EXPECT_EQ(back.exitOnMouseMove, s.exitOnMouseMove);
    EXPECT_EQ(back.width, 1280);
    EXPECT_EQ(back.height, 1024);
    EXPECT_EQ(back.bits, 16);
    EXPECT_EQ(back.multisample, 8);
    EXPECT_EQ(back.gamma, 150);
    EXPECT_EQ(back.masterVolume, 33);
}

TEST(SaverSettings, DamagedStoreFileIsReadAroundItsBadLines) {
    TempDir dir;
    // Bad lines cost only themselves: one without an equals sign, one without a name and one of
    // 5000 characters all stand before GmCntrl, which is still read. KeyFileName gives the name
    // under which Open will look for the file.
    WriteWholeFile((dir.Path() / TRegistryKey::KeyFileName("K")).string(),
                   "Width=1024\ngarbage\n=5\nHeight=-3\nBitCount=99999999999\nFSAA=2x\n" + std::string(5000, 'z') +
                       "\nGmCntrl=120");  // no final line break
    TRegistryKey key;
    ASSERT_TRUE(key.Open("K", dir.Path().string()));
    uint32_t v = 0;
    EXPECT_TRUE(key.ReadDword("Width", v));
    EXPECT_EQ(v, 1024u);
    EXPECT_TRUE(key.ReadDword("GmCntrl", v));
    EXPECT_EQ(v, 120u);
    // The store is stricter than the settings file: a negative number, one beyond 32 bits and 2x
    // are refused outright, where the file reader would clamp them or take the leading digits.
    // ReadDword reports this by returning false, so its result has to be checked before the value
    // is used.
    EXPECT_FALSE(key.ReadDword("Height", v));
    EXPECT_FALSE(key.ReadDword("BitCount", v));
    EXPECT_FALSE(key.ReadDword("FSAA", v));
}

TEST(SaverSettings, DialogTextsWithPlaceholderAndCredits) {
    TDialogTexts t;
    // Until Read has run, Get answers with a placeholder and not a null pointer.
    EXPECT_STREQ(t.Get("Ok"), "text");
    std::string longText(400, 'L');
    t.Read([&](const char* key) -> std::string {
        if (std::string(key) == "AboutCredits") return "Made by%us";
        if (std::string(key) == "Bits") return longText;
        return "text";
    });
    // The percent sign in the credits stands for a line break.
    EXPECT_STREQ(t.Get("AboutCredits"), "Made by\nus");
    // Texts are cut at 255 characters, here from 400.
    EXPECT_EQ(std::string(t.Get("Bits")), std::string(255, 'L'));
}

// The first lock stays in scope, and so held, while the second is tried on the same name and
// folder. Failure comes in two kinds, and callers need GetState to tell them apart, because Held
// alone does not say whether another saver is running.
TEST(SaverSettings, SecondInstanceFindsTheLockHeld) {
    TempDir dir;
    SingleInstanceLock first("velmor-saver", dir.Path().string());
    EXPECT_TRUE(first.Held());
    SingleInstanceLock second("velmor-saver", dir.Path().string());
    EXPECT_FALSE(second.Held());
    EXPECT_EQ(second.GetState(), SingleInstanceLock::kHeldByOther);
    // A lock file that cannot be made is no sign of another saver.
    SingleInstanceLock nowhere("velmor-saver", dir.File("no/such/folder"));
    EXPECT_EQ(nowhere.GetState(), SingleInstanceLock::kUnavailable);
    EXPECT_FALSE(nowhere.Error().empty());
}

TEST(SaverSettings, AFailedWriteIsReported) {
    TempDir dir;
    TSaverSettings s;
    TRegistryKey key;
    ASSERT_TRUE(key.Open("K", dir.Path().string()));
    EXPECT_TRUE(WriteRegistrySettings(key, s));
    // The key's file cannot be replaced by a folder standing in its place.
    std::filesystem::remove(key.Path());
    std::filesystem::create_directory(key.Path());
    EXPECT_FALSE(WriteRegistrySettings(key, s));
    // A key that was never opened has nowhere to write and must report failure as well.
    TRegistryKey closed;
    EXPECT_FALSE(WriteRegistrySettings(closed, s));
}

namespace {
// Supplies a dialog with settings, texts and a make-believe adapter of three modes. The mode
// callback captures this, so a copied or moved fixture would still look into the old object.
// Declare it before the dialogs that use it, so that it outlives them.
struct DialogFixture {
    TSaverConfig config;
    TDialogTexts texts;
    TConfigDevice device;
    DialogFixture() {
        // A key without a text of its own answers with its name, so a test can see which key a
        // control used, as with the title OptionsCaption.
        texts.Read([](const char* key) -> std::string {
            if (std::string(key) == "Bits") return "bits";
            if (std::string(key) == "Gamma") return "Gamma";
            if (std::string(key) == "AASamples") return "samples";
            return key;
        });
        device.modes = {{640, 480, false}, {640, 480, true}, {1024, 768, true}};
        device.multisampleLevels = {0, 2, 4};
        // The adapter keeps only listed modes; anything else becomes the first.
        device.normaliseVideoMode = [this](TSaverSettings& s) {
            for (auto& m : device.modes)
                if (m.width == s.width && m.height == s.height && (m.is32Bit ? 32 : 16) == s.bits) return;
            // The mode is replaced as a whole, depth included: 1600 x 768 in 32 bits becomes 640 x
            // 480 in 16 bits, not the nearest size.
            s.width = device.modes[0].width;
            s.height = device.modes[0].height;
            s.bits = device.modes[0].is32Bit ? 32 : 16;
        };
        config.defaults.width = 1024;
        config.defaults.height = 768;
        config.siteUrl = "https://example.org/";
    }
};
}  // namespace

TEST(ConfigDialog, ListsAndSelection) {
    DialogFixture f;
    TConfigDialog d(f.config, f.texts, f.device, true);
    TSaverSettings start = f.config.defaults;
    start.multisample = 4;
    d.Init(start);
    const auto& modes = d.Get(IDC_VideoModeList);
    ASSERT_EQ(modes.items.size(), 3u);
    EXPECT_EQ(modes.items[2], "1024 x 768 32 bits");
    EXPECT_EQ(modes.items[0], "640 x 480 16 bits");
    // 1024 x 768 in 32 bits is the third mode, so index 2. The multisample list works the same
    // way: level 4 stands at index 2 of 0, 2 and 4.
    EXPECT_EQ(modes.selected, 2);
    EXPECT_FALSE(modes.enabled);  // desktop settings are on by default
    EXPECT_EQ(d.Get(IDC_MultisampleList).items[1], "2 samples");
    EXPECT_EQ(d.Get(IDC_MultisampleList).selected, 2);
    EXPECT_EQ(d.Get(IDC_GammaLabel).text, "Gamma 100%");
    EXPECT_EQ(d.Title(), "OptionsCaption");

    // Selecting works on the dialog's working copy even though the list is disabled at this point;
    // being disabled affects only the display state.
    d.SelectItem(IDC_VideoModeList, 0);
    EXPECT_EQ(d.Working().bits, 16);
    d.SelectItem(IDC_VideoModeList, 7);  // no such item: nothing happens
    EXPECT_EQ(d.Working().width, 640);
    d.SelectItem(IDC_MultisampleList, 0);
    EXPECT_EQ(d.Working().multisample, 0);

    // A stored mode the adapter lacks is replaced first.
    start.width = 1600;
    TConfigDialog d2(f.config, f.texts, f.device, false);
    d2.Init(start);
    EXPECT_EQ(d2.Working().width, 640);
    EXPECT_EQ(d2.Get(IDC_VideoModeList).selected, 0);
}

// Command on a switch flips it, so the checks depend on the number of calls made before them. The
// volume slider and its label stay enabled while music or effects are on, and go grey only when
// both are off.
TEST(ConfigDialog, ControlsFollowTheirSwitches) {
    DialogFixture f;
    TConfigDialog d(f.config, f.texts, f.device, false);
    d.Init(f.config.defaults);
    EXPECT_TRUE(d.Get(IDC_MasterVolume).enabled);
    d.Command(IDC_EnableMusic);
    d.Command(IDC_EnableSFX);
    EXPECT_FALSE(d.Get(IDC_MasterVolume).enabled);
    EXPECT_FALSE(d.Get(IDC_MasterVolumeLabel).enabled);
    d.Command(IDC_EnableSFX);
    EXPECT_TRUE(d.Get(IDC_MasterVolume).enabled);

    d.Command(IDC_ShowTime);
    EXPECT_FALSE(d.Get(IDC_Style24h).enabled);
    // The style command takes effect although its control is disabled, and it unchecks the other
    // style.
    d.Command(IDC_Style24h);
    EXPECT_TRUE(d.Working().clock24h);
    EXPECT_FALSE(d.Get(IDC_Style12h).checked);

    d.Command(IDC_UseDesktop);
    EXPECT_TRUE(d.Get(IDC_VideoModeList).enabled);

    // Volume: page and thumb-track moves count, line moves do not; without
    // graphics controls the gamma stays.
    d.Scroll(IDC_MasterVolume, TB_LINEUP, 10);
    EXPECT_EQ(d.Working().masterVolume, 100);
    d.Scroll(IDC_MasterVolume, TB_THUMBTRACK, 55);
    EXPECT_EQ(d.Working().masterVolume, 55);
    d.Scroll(IDC_Gamma, TB_THUMBTRACK, 150);
    EXPECT_EQ(d.Working().gamma, 100);

    std::string opened;
    // The dialog hands the address to this callback, which lets the test record it without
    // starting a browser.
    d.openUrl = [&](const std::string& url) { opened = url; };
    d.Command(IDC_Visit);
    EXPECT_EQ(opened, "https://example.org/");

    // Undoes all the changes above at once: sound and clock switches, style, desktop setting and
    // volume.
    d.Command(IDC_RestoreDefaults);
    EXPECT_EQ(d.Working(), f.config.defaults);
    // Command only reports how the dialog should end; the object stays usable, so Cancel can be
    // asked right after OK.
    EXPECT_EQ(d.Command(IDC_OK), TConfigDialog::kOk);
    EXPECT_EQ(d.Command(IDC_Cancel), TConfigDialog::kCancel);
    EXPECT_EQ(d.Command(2), TConfigDialog::kContinue);  // Escape does not close
}

// With graphics controls the trackbar position is the gamma value itself, and the end of a drag
// counts as a move. The label has to follow in the same step.
TEST(ConfigDialog, GammaTrackbarInTheGraphicsVariant) {
    DialogFixture f;
    TConfigDialog d(f.config, f.texts, f.device, true);
    TSaverSettings s = f.config.defaults;
    s.gamma = 44;
    d.Init(s);
    EXPECT_EQ(d.Get(IDC_Gamma).position, 44);
    d.Scroll(IDC_Gamma, TB_ENDTRACK, 180);
    EXPECT_EQ(d.Working().gamma, 180);
    EXPECT_EQ(d.Get(IDC_GammaLabel).text, "Gamma 180%");
}
