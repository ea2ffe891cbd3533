// The editors' core: the order of the frame's hooks, the frames-per-second
// counter, recovery from a lost device, the command line, and runs that end
// by themselves, by the close box and by SIGTERM.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "log/TLogFile.h"
#include "core/CoreFixture.h"
#include "engine/TInputDevices.h"
#include "platform/PlatformWindow.h"
#include "scene/TScene.h"

namespace {
using namespace std::chrono_literals;

// A core with its window and device made, the scene reset and the input
// devices created, as the loop has them before its first tick.
void Start(RecordingCore& core, std::vector<std::string> args = {"--size", "160x120", "--seconds", "0"}) {
    // The pointers are taken only after the insert, since inserting moves the strings and would
    // leave earlier data() pointers dangling.
    args.insert(args.begin(), "test-core");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    // -1 means no exit code, so the program should go on. A failed ASSERT only leaves this helper,
    // so callers wrap Start in ASSERT_NO_FATAL_FAILURE to stop as well.
    ASSERT_EQ(core.ParseCommandLine(int(argv.size()), argv.data()), -1);
    ASSERT_TRUE(core.CreateAppWindow());
    ASSERT_TRUE(core.InitDevice());
    g_Scene.Reset();
    g_Input.Create(core.Window(), false);
}

// Matches the whole string, so counting "Update" leaves out "node:Update".
size_t Count(const std::string& hook) { return size_t(std::count(Hooks().begin(), Hooks().end(), hook)); }

// Trailing newlines go first, or the search would stop at the final one and return an empty
// string: "a\nb\n" gives "b". Text without a newline comes back whole.
std::string LastLine(const std::string& text) {
    std::string t = text;
    while (!t.empty() && t.back() == '\n') t.pop_back();
    const size_t nl = t.rfind('\n');
    return nl == std::string::npos ? t : t.substr(nl + 1);
}
}  // namespace

TEST_F(CoreTest, FrameRunsTheHooksInOrder) {
    RecordingCore core;
    ASSERT_NO_FATAL_FAILURE(Start(core));
    auto* node = new RecordingNode;
    g_Scene.objects.push_back(node);
    g_Scene.SelectNode(node);
    // Forgets what the start-up and the selection recorded, so that the list below holds one frame
    // and nothing else.
    Hooks().clear();
    ASSERT_EQ(core.Frame(), D3D_OK);
    // For the mouse and the keys alike the order is GUI, selected node, application. The node
    // updates before the application, and drawing comes last. The vectors are compared whole, so
    // an extra or repeated hook fails too.
    const std::vector<std::string> expected = {
        "GuiMouse",     "node:OnMouse",      "HandleMouse",    "GuiKeys",     "node:EditorUpdate", "HandleKeys",
        "HandleDialogs", "RefreshDialogs", "node:RefreshPanel", "node:Update", "Update",            "RenderFrame"};
    EXPECT_EQ(Hooks(), expected);
    // lastDtMs starts at -1, so this shows that Update was handed a time step; zero is allowed.
    EXPECT_GE(core.lastDtMs, 0.0f);
}

TEST_F(CoreTest, FramesPerSecondIsTheCountOfTheLastSecond) {
    RecordingCore core;
    ASSERT_NO_FATAL_FAILURE(Start(core));
    for (int i = 0; i < 3; ++i) ASSERT_EQ(core.Frame(), D3D_OK);
    EXPECT_EQ(core.frameCounter, 3.0f);
    EXPECT_EQ(core.framesPerSecond, 0.0f);
    // The tick is sent by hand instead of waiting a second. It moves the count of 3 into
    // framesPerSecond and starts the count again at zero.
    core.Window()->Send(WM_TIMER, ICore::kFpsTimerId);
    EXPECT_EQ(core.framesPerSecond, 3.0f);
    EXPECT_EQ(core.frameCounter, 0.0f);
    for (int i = 0; i < 2; ++i) ASSERT_EQ(core.Frame(), D3D_OK);
    core.Window()->Send(WM_TIMER, ICore::kFpsTimerId + 1);  // another timer: not ours
    EXPECT_EQ(core.framesPerSecond, 3.0f);
    core.Window()->Send(WM_TIMER, ICore::kFpsTimerId);
    // The value 2 also shows that the foreign timer left the running count alone; had it reset the
    // count, this tick would give 0.
    EXPECT_EQ(core.framesPerSecond, 2.0f);
}

TEST_F(CoreTest, LostDeviceSkipsFramesThenRecoversAndDraws) {
    RecordingCore core;
    ASSERT_NO_FATAL_FAILURE(Start(core));
    ASSERT_EQ(core.Frame(), D3D_OK);
    // Two different fractions, so that swapped axes would show after the restore.
    core.mouseNX = 0.25f;
    core.mouseNY = 0.75f;
    g_Device.GetDevice()->SimulateDeviceLoss();

    Hooks().clear();
    // Recovery takes three frames. This one only reports the loss: the hook runs once, and nothing
    // is updated or drawn.
    EXPECT_EQ(core.Frame(), D3DERR_DEVICELOST);
    EXPECT_EQ(Count("OnDeviceLost"), 1u);
    EXPECT_EQ(Count("Update") + Count("RenderFrame") + Count("node:Update"), 0u);

    Hooks().clear();
    // The second frame restores the device and sets the render states again, but still returns an
    // error and draws nothing.
    EXPECT_EQ(core.Frame(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(Count("SetupRenderStates"), 1u);
    EXPECT_EQ(Count("OnDeviceRestored"), 1u);
    EXPECT_EQ(Count("RenderFrame"), 0u);
    // The pointer keeps its place as a fraction of the back buffer.
    EXPECT_FLOAT_EQ(core.mouseX, 0.25f * core.viewportWidth);
    EXPECT_FLOAT_EQ(core.mouseY, 0.75f * core.viewportHeight);

    Hooks().clear();
    // Must be asked for before the frame is presented, as the pixels are read back afterwards.
    g_Device.GetDevice()->KeepPresentedImage(true);
    EXPECT_EQ(core.Frame(), D3D_OK);
    EXPECT_EQ(Count("RenderFrame"), 1u);
    const std::vector<uint32_t>& image = g_Device.GetDevice()->PresentedImage();
    ASSERT_FALSE(image.empty());
    // Alpha is masked off, so only the clear colour 0x3060A0 is compared.
    EXPECT_EQ(image[image.size() / 2] & 0xFFFFFF, RecordingCore::kClearColour & 0xFFFFFF);
    const std::string log = ReadWholeFile(dir.File("Log.txt"));
    EXPECT_NE(log.find("Restoring device."), std::string::npos);
    EXPECT_NE(log.find("Restore state to complete."), std::string::npos);
}

TEST_F(CoreTest, CommandLine) {
    // The first line is valid, so the refusal has to come from the unknown command in the second.
    WriteWholeFile(dir.File("bad.txt"), "0 move 1 2\n0.5 jump\n");
    struct Case {
        std::vector<std::string> args;
        int result;
    } cases[] = {
        {{"--help"}, 0},
        {{"--version"}, 0},
        {{"--seconds", "2", "--size", "320x200", "--capture", "film"}, -1},
        {{"--seconds", "soon"}, 2},
        {{"--seconds"}, 2},
        {{"--size", "10x10"}, 2},
        {{"--script"}, 2},
        {{"--frobnicate"}, 2},
        {{"loose"}, 2},
        {{"--script", "missing.txt"}, 1},
        {{"--script", "bad.txt"}, 1},
    };
    // The results are -1 to go on, 0 when the option has done its work, 2 for wrong usage and 1
    // for a script that cannot be loaded. A new core per case keeps options from carrying over.
    for (const Case& c : cases) {
        RecordingCore core;
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), "test-core");
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        EXPECT_EQ(core.ParseCommandLine(int(argv.size()), argv.data()), c.result) << c.args[0];
    }
}

TEST_F(CoreTest, TimedRunEndsByItselfWithTheCounterTicking) {
    RecordingCore core;
    // 1.3 seconds is long enough for one tick of the one-second counter and keeps the test short.
    std::vector<std::string> args = {"test-core", "--size", "160x120", "--seconds", "1.3"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    ASSERT_EQ(core.ParseCommandLine(int(argv.size()), argv.data()), -1);
    ASSERT_TRUE(core.CreateAppWindow());
    const auto start = std::chrono::steady_clock::now();
    // Only the window exists at this point; Run does the remaining set-up itself, which is why its
    // hooks start with SetupRenderStates and InitApp.
    EXPECT_EQ(core.Run(), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 1300ms);
    EXPECT_GT(core.RenderedFrames(), 0);
    // The one-second tick came: the value is the frames of a whole second.
    EXPECT_GT(core.framesPerSecond, 0.0f);
    EXPECT_LE(core.framesPerSecond, float(core.RenderedFrames()));
    ASSERT_FALSE(Hooks().empty());
    EXPECT_EQ(Hooks().front(), "SetupRenderStates");
    EXPECT_EQ(Hooks()[1], "InitApp");
    EXPECT_EQ(Hooks().back(), "Shutdown");
    EXPECT_EQ(LastLine(ReadWholeFile(dir.File("Log.txt"))), "Log finished");
}

TEST_F(CoreTest, CloseBoxAndSigtermEndTheRunWithCodeZero) {
    {
        // The script closes the window long before the run's own end.
        WriteWholeFile(dir.File("close.txt"), "0.3 close\n");
        RecordingCore core;
        std::vector<std::string> args = {"test-core", "--size", "160x120", "--seconds", "60", "--script", "close.txt"};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        ASSERT_EQ(core.ParseCommandLine(int(argv.size()), argv.data()), -1);
        ASSERT_TRUE(core.CreateAppWindow());
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(core.Run(), 0);
        // Half of the 60 seconds asked for: a run that ignored the close would overshoot it, while
        // a slow machine still has ample room.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
        EXPECT_EQ(Hooks().back(), "Shutdown");
    }
    {
        // Interactive (no timed end): SIGTERM ends it.
        Hooks().clear();
        // Has to come before the thread sends SIGTERM, whose default action would kill the test
        // process.
        InstallTerminationHandlers();
        RecordingCore core;
        std::vector<std::string> args = {"test-core", "--size", "160x120"};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        ASSERT_EQ(core.ParseCommandLine(int(argv.size()), argv.data()), -1);
        ASSERT_TRUE(core.CreateAppWindow());
        // Waits for three drawn frames, but at most 600 times 50 ms, or 30 seconds. The signal is
        // then sent in either case, so a run that draws nothing is still told to end.
        std::thread terminator([&core] {
            for (int i = 0; i < 600 && core.framesDrawn < 3; ++i) std::this_thread::sleep_for(50ms);
            kill(getpid(), SIGTERM);
        });
        EXPECT_EQ(core.Run(), 0);
        // The thread holds a reference to core, so it must finish before core leaves this scope.
        terminator.join();
        // The handlers and the flag belong to the whole process; they are put back so that later
        // tests do not inherit a pending request to end.
        signal(SIGTERM, SIG_DFL);
        signal(SIGINT, SIG_DFL);
        g_TerminateRequested = 0;
        EXPECT_GT(core.RenderedFrames(), 0);
        EXPECT_EQ(Hooks().back(), "Shutdown");
    }
}
