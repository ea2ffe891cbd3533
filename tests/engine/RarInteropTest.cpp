// Archives of stored entries written by us must list and extract with the
// Debian tools bsdtar and unrar-free.
#include <gtest/gtest.h>
#include <unistd.h>

#include "RarTestUtil.h"
#include "RunProgram.h"
#include "common/TestUtil.h"
#include "engine/archive/TRarWriter.h"

namespace {

// Looks only in three fixed folders and not along PATH, so a tool installed elsewhere counts as
// absent and the test is skipped.
bool HaveProgram(const char* name) {
    for (const char* dir : {"/usr/bin/", "/bin/", "/usr/local/bin/"})
        if (access((std::string(dir) + name).c_str(), X_OK) == 0) return true;
    return false;
}

}  // namespace

TEST(RarInterop, StoredArchiveListsAndExtractsWithBsdtarAndUnrarFree) {
    if (!HaveProgram("bsdtar") || !HaveProgram("unrar-free")) GTEST_SKIP() << "bsdtar or unrar-free missing";
    TempDir dir;
    // CRLF text, an empty file, noise larger than 64 KB and plain text. The names use forward
    // slashes because the same strings are searched for in both listings and joined to the
    // extraction folders below.
    const std::vector<std::pair<std::string, std::string>> files = {
        {"Data/cfg/settings.txt", "[Saver]\r\nSpeed=3\r\n"},
        {"Data/empty.txt", ""},
        {"Data/Textures/noise.bin", SampleContent(0, 150000, 7)},
        {"Data/Scene.xml", SampleContent(1, 20000, 8)},
    };
    TRarWriter w;
    ASSERT_TRUE(w.AddFolder("Data", TRarWriter::DosTime(1700000000)));
    for (const auto& [name, content] : files)
        ASSERT_TRUE(w.AddFile(name, BytesOf(content), content.size(), TRarWriter::DosTime(1700000000)));
    std::string error;
    ASSERT_TRUE(w.WriteFile(dir.File("out.rar"), error)) << error;

    // The tool runs in the temporary folder, so the archive goes by its bare name, and what it
    // prints lands in list.txt for the search below.
    ASSERT_EQ(RunProgram({"bsdtar", "-tf", "out.rar"}, dir.Path(), dir.File("list.txt")), 0);
    std::string listing = ReadWholeFile(dir.File("list.txt"));
    for (const auto& f : files) EXPECT_NE(listing.find(f.first), std::string::npos) << f.first;

    // Each tool unpacks into its own folder, so files left by one cannot satisfy the check of the
    // other. bsdtar runs inside bsd and therefore reaches the archive through "..", while
    // unrar-free is given its target folder as an argument.
    std::filesystem::create_directory(dir.Path() / "bsd");
    ASSERT_EQ(RunProgram({"bsdtar", "-xf", "../out.rar"}, (dir.Path() / "bsd").string(), dir.File("x1.txt")), 0);
    ASSERT_EQ(RunProgram({"unrar-free", "-t", "out.rar"}, dir.Path(), dir.File("list2.txt")), 0);
    listing = ReadWholeFile(dir.File("list2.txt"));
    for (const auto& f : files) EXPECT_NE(listing.find(f.first), std::string::npos) << f.first;
    std::filesystem::create_directory(dir.Path() / "unrar");
    ASSERT_EQ(RunProgram({"unrar-free", "-x", "out.rar", "unrar/"}, dir.Path(), dir.File("x2.txt")), 0);

    // The comparison sits inside EXPECT_TRUE so that a mismatch reports the name alone and does
    // not print up to 150000 bytes of binary content.
    for (const auto& [name, content] : files) {
        EXPECT_TRUE(ReadWholeFile((dir.Path() / "bsd" / name).string()) == content) << name;
        EXPECT_TRUE(ReadWholeFile((dir.Path() / "unrar" / name).string()) == content) << name;
    }
    EXPECT_TRUE(std::filesystem::is_directory(dir.Path() / "bsd" / "Data"));
}
