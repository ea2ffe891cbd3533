// The data archive as the programs meet it: appended to the running
// executable, and handled through velmor-tool.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>

#include "RarTestUtil.h"
#include "RunProgram.h"
#include "common/TestUtil.h"
#include "engine/archive/TRarWriter.h"
#include "platform/TResourceBundle.h"

namespace fs = std::filesystem;

namespace {

const char kBundledMarker[] = "VELMOR_TEST_EXPECT_BUNDLE";
const std::string kTool = std::string(VELMOR_BINARY_DIR) + "/tools/velmor-tool";

}  // namespace

// Run plainly, the test writes a copy of its own program with a data archive
// appended and runs that copy on this same test, which then finds the
// archive through LoadMediaArchive.
TEST(MediaArchiveBundle, RunningProgramReadsItsAppendedArchive) {
    if (getenv(kBundledMarker)) {
        TMediaArchive archive;
        LoadMediaArchive(archive, 455);
        ASSERT_NE(archive.data, nullptr);
        uint8_t* data = nullptr;
        size_t size = 0;
        ASSERT_TRUE(ExtractArchiveFile(&data, &size, "data\\cfg\\SETTINGS.txt", archive, ""));
        EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size), "[Saver]\nSpeed=3\n");
        std::free(data);
        TMediaArchive other;
        LoadMediaArchive(other, 456);
        EXPECT_EQ(other.data, nullptr);
        return;
    }
    TempDir dir;
    TRarWriter w(TRarWriter::Mode::Compressed);
    std::string settings = "[Saver]\nSpeed=3\n";
    w.AddFile("Data\\cfg\\settings.txt", BytesOf(settings), settings.size(), 0);
    std::string error;
    std::string copy = dir.File("bundled");
    ASSERT_TRUE(WriteBundledExecutable("/proc/self/exe", copy,
                                       {{kResourceTypeMediaData, kResourceIdMediaData, w.Bytes()}}, error))
        << error;
    int rc = RunProgram({copy, "--gtest_filter=MediaArchiveBundle.RunningProgramReadsItsAppendedArchive"},
                        dir.Path().string(), dir.File("out.txt"), {std::string(kBundledMarker) + "=1"});
    EXPECT_EQ(rc, 0) << ReadWholeFile(dir.File("out.txt"));
    EXPECT_NE(ReadWholeFile(dir.File("out.txt")).find("[  PASSED  ] 1 test"), std::string::npos);
}

TEST(VelmorTool, CreateListExtractAndAttach) {
    if (!fs::exists(kTool)) GTEST_SKIP() << "velmor-tool not built";
    TempDir dir;
    fs::create_directories(dir.Path() / "Data/Shaders");
    WriteWholeFile(dir.File("Data/Shaders/Screen.vsh"), "void main() {}\n");
    WriteWholeFile(dir.File("Data/Scene.xml"), SampleContent(1, 5000, 4));
    WriteWholeFile(dir.File("Data/empty.txt"), "");
    std::string d = dir.Path().string();
    for (const char* mode : {"--compress", "--solid"}) {
        ASSERT_EQ(RunProgram({kTool, "rar", "create", mode, "a.rar", "Data"}, d, dir.File("o")), 0) << mode;
        ASSERT_EQ(RunProgram({kTool, "rar", "list", "a.rar"}, d, dir.File("list")), 0);
        EXPECT_NE(ReadWholeFile(dir.File("list")).find("Data\\Shaders\\Screen.vsh"), std::string::npos);
        ASSERT_EQ(RunProgram({kTool, "rar", "extract", "a.rar", "out"}, d, dir.File("o")), 0);
        EXPECT_EQ(ReadWholeFile(dir.File("out/Data/Scene.xml")), ReadWholeFile(dir.File("Data/Scene.xml")));
        EXPECT_EQ(ReadWholeFile(dir.File("out/Data/Shaders/Screen.vsh")), "void main() {}\n");
        EXPECT_TRUE(fs::is_regular_file(dir.Path() / "out/Data/empty.txt"));
        fs::remove_all(dir.Path() / "out");
    }

    // A bundled program stands for its archive.
    ASSERT_EQ(RunProgram({kTool, "resources", "attach", "/bin/true", "saver", "MEDIADATA", "455", "a.rar"}, d,
                         dir.File("o")),
              0);
    ASSERT_EQ(RunProgram({kTool, "resources", "list", "saver"}, d, dir.File("res")), 0);
    EXPECT_NE(ReadWholeFile(dir.File("res")).find("MEDIADATA"), std::string::npos);
    ASSERT_EQ(RunProgram({kTool, "rar", "extract", "saver", "one", "DATA/SCENE.XML"}, d, dir.File("o")), 0);
    EXPECT_TRUE(fs::exists(dir.Path() / "one/Data/Scene.xml"));
    EXPECT_FALSE(fs::exists(dir.Path() / "one/Data/Shaders"));
    ASSERT_EQ(RunProgram({kTool, "resources", "extract", "saver", "mediadata", "455", "back.rar"}, d, dir.File("o")), 0);
    EXPECT_EQ(ReadWholeFile(dir.File("back.rar")), ReadWholeFile(dir.File("a.rar")));
}

TEST(VelmorTool, FailuresGiveOneLineAndNonZeroExit) {
    if (!fs::exists(kTool)) GTEST_SKIP() << "velmor-tool not built";
    TempDir dir;
    std::string d = dir.Path().string();
    // An archive whose entry climbs out of the target folder.
    TRarWriter w;
    w.AddFile("..\\escape.txt", BytesOf("x"), 1, 0);
    w.AddFile("Data\\ok.txt", BytesOf("y"), 1, 0);
    std::string error;
    ASSERT_TRUE(w.WriteFile(dir.File("evil.rar"), error));
    fs::create_directory(dir.Path() / "box");
    struct Case {
        std::vector<std::string> args;
        int code;
    } cases[] = {
        {{kTool, "rar", "extract", "evil.rar", "box/out"}, 1},
        {{kTool, "rar", "list", "missing.rar"}, 1},
        {{kTool, "rar", "list", "/bin/true"}, 1},
        {{kTool, "rar", "frobnicate"}, 1},
        {{kTool, "rar"}, 2},
        {{kTool, "resources", "extract", "/bin/true", "ICON", "224", "x"}, 1},
        {{kTool, "resources", "extract", "/bin/true", "ICON", "22x", "x"}, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RunProgram(c.args, d, dir.File("o")), c.code) << c.args[2];
        std::string err = ReadWholeFile(dir.File("o.err"));
        if (c.code == 1) {
            EXPECT_EQ(err.rfind("velmor-tool: ", 0), 0u) << err;
        }
    }
    EXPECT_FALSE(fs::exists(dir.Path() / "box/escape.txt"));
    EXPECT_FALSE(fs::exists(dir.Path() / "escape.txt"));
    EXPECT_TRUE(fs::exists(dir.Path() / "box/out/Data/ok.txt"));
    EXPECT_TRUE(ReadWholeFile(dir.File("o.err")).find('\n') == ReadWholeFile(dir.File("o.err")).size() - 1);
}
