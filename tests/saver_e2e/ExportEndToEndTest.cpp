// A project exported by velmor-tool: the program it writes plays the frames
// the plain saver shows playing the project's Data tree from disk.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "saver_e2e/SaverProcess.h"

namespace {
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The demo's saver files, named from the project's SaverData folder.
void WriteDemoSettings(const std::string& path) {
    std::ofstream out(path);
    // The relative paths start at SaverData, where the test writes this file, so ../Export becomes
    // the Export folder beside Data in which the test then looks for demo-saver.
    out << "[EXPORT]\nOutDirectory=../Export\nSaverFileName=demo-saver\n"
           "Settings=../Data/cfg/settings.txt\nIcon=../Data/Bitmap/Icon.png\n"
           "[DIALOG]\nDialog_text=../Data/cfg/text.txt\n";
    for (const char* p : {"screen_settings", "Logo", "Preview"}) out << p << "=../Data/Bitmap/" << p << ".bmp\n";
    out << "[DIGITS]\n";
    for (const char* d : {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "A", "M", "P", "dot", "ddot"})
        out << "digit_" << d << "=../Data/Digits/digit_" << d << ".JPG\n";
    out << "[LOADER]\nLoader=../Data/Notification/Loader.jpg\n";
    for (const char* c : {"ld", "lu", "rd", "ru"}) out << "Corner_" << c << "=../Data/Notification/loader_" << c << ".tga\n";
}

// Counts the .png entries directly inside the folder. One that can't be opened sets ec and yields
// an end iterator, so the result is 0 and the caller's minimum check fails without an exception.
int CountFrames(const std::string& folder) {
    int n = 0;
    std::error_code ec;
    for (auto& e : fs::directory_iterator(folder, ec)) n += e.path().extension() == ".png";
    return n;
}
}  // namespace

TEST(Export, ExportedProgramFilmsTheFramesOfTheProjectOnDisk) {
    TempDir project, packed, unpacked;
    fs::copy(fs::path(VELMOR_DEMO_DIR) / "Data", project.Path() / "Data", fs::copy_options::recursive);
    // An ofstream creates no folders, so SaverData has to exist before the settings are written.
    fs::create_directories(project.Path() / "SaverData");
    WriteDemoSettings(project.File("SaverData/demo.ini"));
    // Loading draws through the GL driver, whose JIT keeps a few blocks to the end.
    const ProgramResult r = RunProgram(VELMOR_TOOL,
                                       {"export", project.File("Data/Scene.xml"), "--settings",
                                        project.File("SaverData/demo.ini"), "--saver", VELMOR_SAVER},
                                       120s, {"ASAN_OPTIONS=detect_leaks=0"});
    ASSERT_EQ(r.exit, 0) << r.err;
    const std::string program = project.File("Export/demo-saver");
    ASSERT_TRUE(fs::exists(program)) << r.out;

    const std::vector<std::string> args = {"--capture", "film", "--seconds", "4", "--size", "320x240"};
    // The exported program gets no --data, while the plain saver below is pointed at the project.
    // Both start before either is waited for, so they run side by side, each filming into its own
    // folder.
    pid_t a = StartProgram(program.c_str(), packed, args, "offscreen", false);
    std::vector<std::string> withData = args;
    withData.insert(withData.end(), {"--data", project.Path().string()});
    pid_t b = StartProgram(VELMOR_SAVER, unpacked, withData, "offscreen", false);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    ASSERT_EQ(WaitExit(a, 240s), 0) << Stderr(packed);
    ASSERT_EQ(WaitExit(b, 240s), 0) << Stderr(unpacked);
    const int frames = CountFrames(packed.File("film"));
    ASSERT_GE(frames, 100);
    // Frames are compared by index, so both films need the same length.
    ASSERT_EQ(CountFrames(unpacked.File("film")), frames);
    for (int i = 0; i < frames; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "film/frame%05d.png", i);
        const Picture p = LoadPng(packed.File(name)), u = LoadPng(unpacked.File(name));
        ASSERT_EQ(p.w, u.w);
        ASSERT_EQ(p.h, u.h);
        // Two empty pictures would pass the size checks above and leave nothing to average.
        ASSERT_GT(p.w, 0);
        // The clock shows the wall time; its strip is left out.
        double sum = 0;
        size_t count = 0;
        for (int y = 0; y < p.h; ++y)
            for (int x = 0; x < p.w; ++x) {
                // At 320x240 the limits are 217.6 and 216, so columns 218 to 319 of rows 217 to
                // 239 are skipped.
                if (x > p.w * 0.68 && y > p.h * 0.9) continue;
                for (int c = 0; c < 3; ++c) {
                    // Pixels lie row by row, three bytes each: at width 320, x=1, y=1, c=2 gives
                    // (320+1)*3+2 = 965.
                    const size_t at = (size_t(y) * size_t(p.w) + size_t(x)) * 3 + size_t(c);
                    sum += std::abs(int(p.rgb[at]) - int(u.rgb[at]));
                    ++count;
                }
            }
        // The limit is a mean difference of one level per compared channel, which tolerates slight
        // rendering differences. A frame over it is reported by name and the loop goes on.
        EXPECT_LT(sum / double(count), 1.0) << name;
    }
}
