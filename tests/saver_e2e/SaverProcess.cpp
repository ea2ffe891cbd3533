/*
 * Starts programs in a folder and environment of their own, waits for them by polling, and reads
 * back what they leave: output files, logs, PNG frames and the pixels of X windows. StartProgram
 * and StartSaver return a pid that WaitExit has to reap; between the two a test may poll the log
 * with WaitForLog. RunProgram makes the whole trip in a temporary folder of its own. The TempDir
 * handed in ties the steps together, so it has to outlive the child.
 */
#include "saver_e2e/SaverProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stb_image.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <thread>

#include <X11/Xutil.h>

extern char** environ;

namespace {
using namespace std::chrono_literals;

std::string NameOf(const std::string& entry) { return entry.substr(0, entry.find('=')); }
}  // namespace

pid_t StartProgram(const char* program, const TempDir& dir, std::vector<std::string> args, const char* videoDriver,
                   bool withDisplay, const std::vector<std::string>& extraEnv) {
    // args is this function's own copy, so the program's name can go in front as argv[0]. The
    // pointers in argv point into these strings, which must not change after this.
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The environment is built from nothing, not inherited, so settings of the session that runs
    // the tests do not reach the child.
    std::vector<std::string> env = {"XDG_CONFIG_HOME=" + dir.File("config"), "XDG_RUNTIME_DIR=" + dir.Path().string(),
                                    // The editors' recovery copies and recent files.
                                    "XDG_STATE_HOME=" + dir.File("state"),
                                    std::string("SDL_VIDEODRIVER=") + videoDriver,
                                    // Mesa's one-off allocations are not ours to report here.
                                    "ASAN_OPTIONS=detect_leaks=0", "ALSOFT_DRIVERS=null"};
    for (char** e = environ; *e; ++e) {
        std::string s = *e;
        // rfind(prefix, 0) == 0 is a starts-with test. The '=' belongs to the prefix, so "PATH="
        // does not match an entry such as "PATHEXT=x".
        if ((withDisplay && (s.rfind("DISPLAY=", 0) == 0 || s.rfind("XAUTHORITY=", 0) == 0)) ||
            s.rfind("HOME=", 0) == 0 || s.rfind("PATH=", 0) == 0)
            env.push_back(s);
    }
    for (const std::string& extra : extraEnv) {
        // The old entry goes first, so each name given here stands once and the last value wins:
        // an extra XDG_STATE_HOME replaces the one under dir.
        std::erase_if(env, [&](const std::string& e) { return NameOf(e) == NameOf(extra); });
        env.push_back(extra);
    }
    std::vector<char*> envp;
    // Taken only when env is complete: a later push_back could move the strings and leave these
    // pointers dangling.
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Happens in the child alone, so the test keeps its own working folder while relative
    // arguments such as "edit.txt" are found in dir.
    posix_spawn_file_actions_addchdir_np(&actions, dir.Path().c_str());
    posix_spawn_file_actions_addopen(&actions, 1, dir.File("stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, dir.File("stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    // posix_spawn returns an error number and may leave pid unspecified then, hence the reset to
    // -1.
    if (posix_spawn(&pid, program, &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

pid_t StartSaver(const TempDir& dir, std::vector<std::string> args, const char* videoDriver,
                 const std::vector<std::string>& extraEnv) {
    return StartProgram(VELMOR_DEMO_SAVER, dir, std::move(args), videoDriver, true, extraEnv);
}

int WaitExit(pid_t pid, std::chrono::seconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (std::chrono::steady_clock::now() < end) {
        // waitpid gives 0 while the child runs. A death by signal becomes -2, to tell it from the
        // -1 of a timeout.
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
        std::this_thread::sleep_for(50ms);
    }
    kill(pid, SIGKILL);
    // Blocks until the killed child is reaped, so no zombie stays and nothing writes to its folder
    // any more.
    waitpid(pid, &status, 0);
    return -1;
}

ProgramResult RunProgram(const char* program, std::vector<std::string> args, std::chrono::seconds limit,
                         const std::vector<std::string>& extraEnv) {
    TempDir dir;
    ProgramResult r;
    pid_t pid = StartProgram(program, dir, std::move(args), "offscreen", false, extraEnv);
    // A failed start leaves exit at -1, the same value as a run killed at the limit.
    if (pid <= 0) return r;
    r.exit = WaitExit(pid, limit);
    r.out = ReadWholeFile(dir.File("stdout.txt"));
    r.err = ReadWholeFile(dir.File("stderr.txt"));
    return r;
}

std::string Stderr(const TempDir& dir) { return ReadWholeFile(dir.File("stderr.txt")); }

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t nl = text.find('\n', at);
        // A last line without a newline still counts: "a\n\nb" gives "a", "" and "b", while "a\n"
        // gives just "a".
        if (nl == std::string::npos) nl = text.size();
        lines.push_back(text.substr(at, nl - at));
        at = nl + 1;
    }
    return lines;
}

bool WaitForLog(const TempDir& dir, const std::string& line, std::chrono::seconds limit, const char* logFile) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        // Matches the text anywhere in the log, also inside a longer line.
        if (ReadWholeFile(dir.File(logFile)).find(line) != std::string::npos) return true;
        std::this_thread::sleep_for(100ms);
    }
    return false;
}

std::string LastLogLine(const TempDir& dir, const char* logFile) {
    std::string log = ReadWholeFile(dir.File(logFile));
    while (!log.empty() && log.back() == '\n') log.pop_back();
    // With no newline left rfind returns npos, and npos + 1 wraps to 0, so a one-line or empty log
    // comes back whole.
    return log.substr(log.rfind('\n') + 1);
}

HostXWindow::HostXWindow(unsigned width, unsigned height, unsigned long innerColour) : x(XOpenDisplay(nullptr)) {
    if (!x) return;
    window = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, width, height, 0, 0, 0);
    // ~0ul, the default argument, stands for no child window.
    if (innerColour != ~0ul) {
        inner = XCreateSimpleWindow(x, window, 0, 0, width, height, 0, 0, innerColour);
        XMapWindow(x, inner);
    }
    XMapWindow(x, window);
    // Waits until the server has handled the requests, so the window exists before its id goes to
    // another process.
    XSync(x, False);
}

HostXWindow::~HostXWindow() {
    if (!x) return;
    // Destroys the subwindows too: inner and those another program made inside.
    XDestroyWindow(x, window);
    XCloseDisplay(x);
}

int HostXWindow::Children() const {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!x || !XQueryTree(x, window, &root, &parent, &children, &count)) return -1;
    if (children) XFree(children);
    return int(count);
}

int CountWindowPixels(Display* x, Window w, int width, int height, bool (*test)(int r, int g, int b)) {
    // For a window the image includes its visible children, so what another program draws in a
    // child of w is counted.
    XImage* image = XGetImage(x, w, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (!image) return -1;
    int count = 0;
    // Samples sit in the middle of 10 x 10 blocks: 320 x 240 gives 32 x 24 = 768 of them, 152 x
    // 112 gives 15 x 11 = 165.
    for (int y = 5; y < height; y += 10)
        for (int px = 5; px < width; px += 10) {
            // Reads the pixel as 0xRRGGBB, which needs a visual with eight bits per channel in
            // that order.
            unsigned long v = XGetPixel(image, px, y);
            if (test(int((v >> 16) & 0xFF), int((v >> 8) & 0xFF), int(v & 0xFF))) ++count;
        }
    XDestroyImage(image);
    return count;
}

Window FindWindowByName(Display* x, const char* name) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    // Lists direct children of the root only; a window nested deeper is not found.
    if (!XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count)) return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        char* title = nullptr;
        if (XFetchName(x, children[i], &title) && title) {
            if (std::strcmp(title, name) == 0) found = children[i];
            XFree(title);
        }
    }
    if (children) XFree(children);
    return found;
}

Picture LoadPng(const std::string& path) {
    Picture p;
    int n;
    // The final 3 forces RGB whatever the file holds; n receives the file's own channel count and
    // is not used. On failure rgb stays empty.
    unsigned char* px = stbi_load(path.c_str(), &p.w, &p.h, &n, 3);
    if (px) p.rgb.assign(px, px + size_t(p.w) * size_t(p.h) * 3);
    stbi_image_free(px);
    return p;
}

// Green must lead both others by more than 25: (90, 120, 60) passes, (200, 220, 200) does not.
bool IsMeadow(int r, int g, int b) { return g > r + 25 && g > b + 25; }

double MeadowShare(const Picture& p) {
    size_t green = 0;
    for (size_t i = 0; i + 2 < p.rgb.size(); i += 3) green += IsMeadow(p.rgb[i], p.rgb[i + 1], p.rgb[i + 2]);
    // Three bytes make a pixel: 96000 green ones in 800 x 600 give 288000 / 1440000 = 0.2. A
    // picture that failed to load counts as 0 rather than dividing by zero.
    return p.rgb.empty() ? 0 : double(green) * 3 / double(p.rgb.size());
}

void CopyDemoTree(const std::string& dir) {
    std::filesystem::copy(VELMOR_DEMO_DIR "/Data", dir + "/Data", std::filesystem::copy_options::recursive);
}
