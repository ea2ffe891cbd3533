// The data archive as the programs meet it: appended to the running
// executable, and handled through velmor-tool.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "RarTestUtil.h"
#include "RunProgram.h"
#include "common/TestUtil.h"
#include "engine/archive/TRarWriter.h"
#include "platform/Crc32.h"
#include "platform/TResourceBundle.h"

namespace fs = std::filesystem;

namespace {

const char kBundledMarker[] = "VELMOR_TEST_EXPECT_BUNDLE";
// Path in the build tree. The tool is a separate program, so the tests using it skip themselves
// where it has not been built.
const std::string kTool = std::string(VELMOR_BINARY_DIR) + "/tools/velmor-tool";

// Low byte first, and bits above the lower 16 are dropped: 0x1234 gives the bytes 34 12. The
// braces build a string of exactly two characters, so zero bytes are kept.
std::string Le16(uint32_t v) { return {char(v), char(v >> 8)}; }
std::string Le32(uint32_t v) { return Le16(v) + Le16(v >> 16); }

// A RAR 2.0 block with its header CRC; body is everything after HEAD_SIZE.
std::string Block(uint8_t type, uint16_t flags, const std::string& body, const std::string& data = "") {
    // HEAD_SIZE counts the whole header: 2 bytes of CRC, 1 of type, 2 of flags and 2 for the size
    // itself make the 7 added to the body. The archive header below, with its 6-byte body, gets
    // 13. The data after the header is not counted.
    std::string head = std::string(1, char(type)) + Le16(flags) + Le16(uint32_t(7 + body.size())) + body;
    // The CRC covers the header from the type byte on, without the CRC field or the data, and only
    // its low 16 bits are stored.
    return Le16(Crc32(head.data(), head.size()) & 0xFFFF) + head + data;
}

// An archive of stored entries with names as given, which our writer would
// tidy up first.
std::string RawArchive(const std::vector<std::pair<std::string, std::string>>& entries) {
    // The explicit length 7 keeps the signature's final zero byte, which a conversion from a plain
    // C string would cut off.
    std::string a = std::string("Rar!\x1a\x07\x00", 7) + Block(0x73, 0, std::string(6, '\0'));
    for (const auto& [name, content] : entries) {
        // Both sizes are the content's length because the content is stored as it is. The fields
        // before the name take 25 bytes, so a header is 32 bytes plus the name: 43 for
        // "Data\ok.txt", and just 32 for the entry with an empty name.
        std::string body = Le32(uint32_t(content.size())) + Le32(uint32_t(content.size())) + std::string(1, '\0') +
                           Le32(Crc32(content.data(), content.size())) + Le32(0x5A210000) + "\x14\x30" +
                           Le16(uint32_t(name.size())) + Le32(0x20) + name;
        a += Block(0x74, 0x8000, body, content);
    }
    return a;
}

}  // namespace

// Run plainly, the test writes a copy of its own program with a data archive
// appended and runs that copy on this same test, which then finds the
// archive through LoadMediaArchive.
TEST(MediaArchiveBundle, RunningProgramReadsItsAppendedArchive) {
    if (getenv(kBundledMarker)) {
        TMediaArchive archive;
        // The id must be the one the parent run stored the archive under.
        LoadMediaArchive(archive, 455);
        ASSERT_NE(archive.data, nullptr);
        uint8_t* data = nullptr;
        size_t size = 0;
        // Asks in different letter case from the stored Data\cfg\settings.txt, so the lookup has
        // to ignore case.
        ASSERT_TRUE(ExtractArchiveFile(&data, &size, "data\\cfg\\SETTINGS.txt", archive, ""));
        EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size), "[Saver]\nSpeed=3\n");
        // The extracted buffer belongs to the caller and is released with free, not delete.
        std::free(data);
        TMediaArchive other;
        // No archive was stored under this id, so the data pointer must stay null: the lookup goes
        // by id and does not settle for whichever archive is there.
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
    // Needed beside the exit code, which is also 0 when the filter selects no test.
    EXPECT_NE(ReadWholeFile(dir.File("out.txt")).find("[  PASSED  ] 1 test"), std::string::npos);
}

TEST(VelmorTool, CreateListExtractAndAttach) {
    if (!fs::exists(kTool)) GTEST_SKIP() << "velmor-tool not built";
    TempDir dir;
    fs::create_directories(dir.Path() / "Data/Shaders");
    WriteWholeFile(dir.File("Data/Shaders/Screen.vsh"), "void main() {}\n");
    WriteWholeFile(dir.File("Data/Scene.xml"), SampleContent(1, 5000, 4));
    // An entry without any data, which must still come out as a file.
    WriteWholeFile(dir.File("Data/empty.txt"), "");
    std::string d = dir.Path().string();
    // Both rounds write the same a.rar, so the steps after the loop work on the solid archive from
    // the second round.
    for (const char* mode : {"--compress", "--solid"}) {
        ASSERT_EQ(RunProgram({kTool, "rar", "create", mode, "a.rar", "Data"}, d, dir.File("o")), 0) << mode;
        ASSERT_EQ(RunProgram({kTool, "rar", "list", "a.rar"}, d, dir.File("list")), 0);
        EXPECT_NE(ReadWholeFile(dir.File("list")).find("Data\\Shaders\\Screen.vsh"), std::string::npos);
        ASSERT_EQ(RunProgram({kTool, "rar", "extract", "a.rar", "out"}, d, dir.File("o")), 0);
        EXPECT_EQ(ReadWholeFile(dir.File("out/Data/Scene.xml")), ReadWholeFile(dir.File("Data/Scene.xml")));
        EXPECT_EQ(ReadWholeFile(dir.File("out/Data/Shaders/Screen.vsh")), "void main() {}\n");
        // Tests for the file itself, since its empty content would say little about whether it was
        // created.
        EXPECT_TRUE(fs::is_regular_file(dir.Path() / "out/Data/empty.txt"));
        // Without this the second round could pass on files left by the first.
        fs::remove_all(dir.Path() / "out");
    }

    // A bundled program stands for its archive.
    ASSERT_EQ(RunProgram({kTool, "resources", "attach", "/bin/true", "saver", "MEDIADATA", "455", "a.rar"}, d,
                         dir.File("o")),
              0);
    ASSERT_EQ(RunProgram({kTool, "resources", "list", "saver"}, d, dir.File("res")), 0);
    EXPECT_NE(ReadWholeFile(dir.File("res")).find("MEDIADATA"), std::string::npos);
    // The name differs from the stored one in case and separator, yet must match. The output path
    // takes the archive's spelling, as the next check shows. In a solid archive an entry can
    // depend on the data of those before it, so picking out a single one is worth a test.
    ASSERT_EQ(RunProgram({kTool, "rar", "extract", "saver", "one", "DATA/SCENE.XML"}, d, dir.File("o")), 0);
    EXPECT_TRUE(fs::exists(dir.Path() / "one/Data/Scene.xml"));
    EXPECT_FALSE(fs::exists(dir.Path() / "one/Data/Shaders"));
    // The resource type is given in lower case although it was attached in capitals. The bytes
    // that come back must equal the attached archive exactly.
    ASSERT_EQ(RunProgram({kTool, "resources", "extract", "saver", "mediadata", "455", "back.rar"}, d, dir.File("o")), 0);
    EXPECT_EQ(ReadWholeFile(dir.File("back.rar")), ReadWholeFile(dir.File("a.rar")));
}

// Whatever an entry is named, extraction writes below its folder or not at
// all: an entry without a file name is skipped with a line, never written
// over the folder; the entries after it are extracted.
TEST(VelmorTool, ExtractWritesOnlyInsideItsFolder) {
    if (!fs::exists(kTool)) GTEST_SKIP() << "velmor-tool not built";
    TempDir dir;
    const std::string d = dir.Path().string();
    const std::vector<std::pair<std::string, std::string>> entries = {
        {"", "empty name"},
        {"Data\\", "ends in a separator"},
        {"Data\\.", "a dot"},
        {"\\abs.txt", "absolute"},
        {"/abs2.txt", "absolute"},
        {"..\\up.txt", "climbs"},
        {"Data\\..\\..\\up2.txt", "climbs"},
        {"Data/../../up3.txt", "climbs"},
        {"C:\\drive.txt", "a drive letter is a folder name here"},
        {"Data\\ok.txt", "fine"},
    };
    WriteWholeFile(dir.File("odd.rar"), RawArchive(entries));
    fs::create_directory(dir.Path() / "box");
    EXPECT_EQ(RunProgram({kTool, "rar", "extract", "odd.rar", "box/out"}, d, dir.File("o")), 1);
    const std::string err = ReadWholeFile(dir.File("o.err"));
    // This message would mean that a bad name got as far as an attempt to write.
    EXPECT_EQ(err.find("cannot write"), std::string::npos) << err;
    // One line for each skipped entry: of the ten, only drive.txt and ok.txt are extracted, which
    // leaves eight.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 8) << err;
    EXPECT_NE(err.find("skipped entry '': it names no file"), std::string::npos) << err;
    EXPECT_EQ(ReadWholeFile(dir.File("box/out/Data/ok.txt")), "fine");
    EXPECT_EQ(ReadWholeFile(dir.File("box/out/C:/drive.txt")), "a drive letter is a folder name here");
    // Nothing else anywhere in the test's folder.
    std::vector<std::string> files;
    for (const auto& f : fs::recursive_directory_iterator(dir.Path()))
        if (f.is_regular_file()) files.push_back(fs::relative(f.path(), dir.Path()).string());
    // Directory iteration has no fixed order, so the paths are sorted before they are compared
    // with the sorted list.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"box/out/C:/drive.txt", "box/out/Data/ok.txt", "o", "o.err", "odd.rar"}));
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
    // A case with code 1 must also print a message starting with the tool's name; the one with
    // code 2, which stops after "rar", is held to its exit code alone.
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
        // Each run replaces o.err, so this is the message of the current case.
        std::string err = ReadWholeFile(dir.File("o.err"));
        if (c.code == 1) {
            // Searching backwards from position 0 can match only at the very start, which makes
            // this a prefix test.
            EXPECT_EQ(err.rfind("velmor-tool: ", 0), 0u) << err;
        }
    }
    // From box/out the entry's ".." leads to box; the second check covers the folder the tool was
    // run in.
    EXPECT_FALSE(fs::exists(dir.Path() / "box/escape.txt"));
    EXPECT_FALSE(fs::exists(dir.Path() / "escape.txt"));
    // The bad entry makes the command fail but does not stop the good one after it.
    EXPECT_TRUE(fs::exists(dir.Path() / "box/out/Data/ok.txt"));
    // The last case's output: if the first newline is also the final byte, the message is exactly
    // one line.
    EXPECT_TRUE(ReadWholeFile(dir.File("o.err")).find('\n') == ReadWholeFile(dir.File("o.err")).size() - 1);
}
