/*
 * Runs the file helpers against real files in a scratch folder that the tests fill for themselves,
 * then checks both the return value and what is left on disk. Setting reads go through one shared
 * result buffer, so the order of reads and checks matters there. The copy tests switch the working
 * folder first, because the copy takes paths relative to it. The archive test builds its archive
 * in memory and watches the temporary file from inside a callback, the one moment at which it can
 * be read.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "RarTestUtil.h"
#include "common/TestUtil.h"
#include "engine/files/DataFiles.h"
#include "engine/archive/TRarWriter.h"

namespace fs = std::filesystem;

TEST(DataFiles, ReadSettingSharesOneBuffer) {
    TempDir dir;
    WriteWholeFile(dir.File("game.ini"), "[Game]\nName = Velmor \n");
    const char* a = ReadSetting(dir.File("game.ini").c_str(), "x", "game", "name");
    // Section and key match without regard to case, and the blanks round the value are dropped.
    // This check has to come before the next read, which overwrites the text that a points to.
    EXPECT_STREQ(a, "Velmor");
    const char* b = ReadSetting(dir.File("game.ini").c_str(), "fallback", "Game", "Missing");
    // Both sides are const char*, so this compares addresses, not text: a result is valid only
    // until the next call, and a caller that needs it longer must copy it.
    EXPECT_EQ(a, b);
    EXPECT_STREQ(a, "fallback");
    std::string longValue(2000, 'v');
    WriteWholeFile(dir.File("long.ini"), "[S]\nK=" + longValue + "\n");
    // A value too long for the buffer is cut, not refused; one byte goes to the terminator.
    EXPECT_EQ(std::strlen(ReadSetting(dir.File("long.ini").c_str(), "", "S", "K")), kSettingBufferSize - 1);
}

TEST(DataFiles, DeleteTreeRemovesEverythingButNeverFollowsLinks) {
    TempDir dir;
    fs::create_directories(dir.Path() / "tree/a/b");
    fs::create_directories(dir.Path() / "outside");
    WriteWholeFile(dir.File("tree/a/b/f.txt"), "1");
    WriteWholeFile(dir.File("tree/top.txt"), "2");
    WriteWholeFile(dir.File("outside/keep.txt"), "3");
    // One link to a folder deep in the tree and one to a file near its top. Deleting has to remove
    // the links themselves; descending through the first would take keep.txt with it.
    fs::create_directory_symlink(dir.Path() / "outside", dir.Path() / "tree/a/link");
    fs::create_symlink(dir.Path() / "outside/keep.txt", dir.Path() / "tree/filelink");
    EXPECT_TRUE(DeleteTree(dir.File("tree").c_str()));
    EXPECT_FALSE(fs::exists(dir.Path() / "tree"));
    EXPECT_EQ(ReadWholeFile(dir.File("outside/keep.txt")), "3");

    // Here the path handed over is itself a link. The call succeeds, yet the contents of the
    // folder it points to must survive.
    fs::create_directory_symlink(dir.Path() / "outside", dir.Path() / "rootlink");
    EXPECT_TRUE(DeleteTree(dir.File("rootlink").c_str()));
    EXPECT_TRUE(fs::exists(dir.Path() / "outside/keep.txt"));
    EXPECT_FALSE(DeleteTree("/"));
    EXPECT_FALSE(DeleteTree(""));
    EXPECT_FALSE(DeleteTree(dir.File("missing").c_str()));
}

TEST(DataFiles, CopyIntoTreeCreatesFoldersAndRefusesToClimbOut) {
    TempDir dir;
    fs::create_directories(dir.Path() / "work/Data/Textures");
    WriteWholeFile(dir.File("work/Data/Textures/Rock.jpg"), "rock");
    WriteWholeFile(dir.File("secret.txt"), "secret");
    // CopyIntoTree gets relative folders below, so they resolve inside work, and secret.txt lies
    // one level above it.
    ScopedCwd cwd(dir.Path() / "work");
    // The arguments are source name, source folder, target name and target folder. The source is
    // found despite its different case and backslashes, and the missing Export folders are made on
    // the way.
    EXPECT_TRUE(CopyIntoTree("rock.JPG", "data\\textures\\", "Rock.jpg", "Export\\Data\\Textures\\"));
    EXPECT_EQ(ReadWholeFile(dir.File("work/Export/Data/Textures/Rock.jpg")), "rock");
    EXPECT_TRUE(CopyIntoTree("Rock.jpg", "Data/Textures/", "Rock.jpg", "Export/Data/Textures/"));  // overwrites

    // The file named here does exist, so the failure comes from the climbing source folder and not
    // from a missing source. The next three calls try the target side: a climbing folder, an
    // absolute one, and a file name that climbs.
    EXPECT_FALSE(CopyIntoTree("secret.txt", "..\\", "s.txt", "Export\\"));
    EXPECT_FALSE(CopyIntoTree("Rock.jpg", "Data/Textures/", "x.txt", "../"));
    EXPECT_FALSE(CopyIntoTree("Rock.jpg", "Data/Textures/", "x.txt", "/tmp/"));
    EXPECT_FALSE(CopyIntoTree("Rock.jpg", "Data/Textures/", "..\\..\\x.txt", "Export\\"));
    EXPECT_FALSE(fs::exists(dir.Path() / "s.txt"));
    EXPECT_FALSE(CopyIntoTree("missing.jpg", "Data/", "m.jpg", "Export/"));

    // Only a component that is exactly two dots climbs; "..b" is an ordinary name. In the next
    // path the depth goes 1, 0, -1, which leaves the tree.
    EXPECT_TRUE(StaysInsideTree("a/..b/c"));
    EXPECT_FALSE(StaysInsideTree("a\\..\\..\\c"));
}

TEST(DataFiles, CopyIntoTreeReusesFoldersAndFilesThatDifferOnlyInCase) {
    TempDir dir;
    fs::create_directories(dir.Path() / "work/src");
    fs::create_directories(dir.Path() / "work/out/data/textures");
    WriteWholeFile(dir.File("work/src/a.txt"), "new");
    WriteWholeFile(dir.File("work/out/data/textures/B.TXT"), "old");
    ScopedCwd cwd(dir.Path() / "work");
    ASSERT_TRUE(CopyIntoTree("a.txt", "src/", "a.txt", "out/Data/Textures/"));
    // On a file system that tells case apart, taking these spellings literally would create a
    // second tree, OUT/DATA/Textures, beside the first.
    ASSERT_TRUE(CopyIntoTree("a.txt", "src\\", "b.txt", "OUT\\DATA\\Textures\\"));
    // One tree: the existing folders took both files, the existing B.TXT was overwritten.
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir.Path() / "work/out"))
        names.push_back(fs::relative(e.path(), dir.Path() / "work/out").generic_string());
    // Directory iteration has no fixed order. Sorting by bytes puts capitals first, hence B.TXT
    // before a.txt in the expected list.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"data", "data/textures", "data/textures/B.TXT", "data/textures/a.txt"}));
    EXPECT_EQ(ReadWholeFile(dir.File("work/out/data/textures/B.TXT")), "new");
    // Levels that exist in no form are still created as written.
    ASSERT_TRUE(CopyIntoTree("a.txt", "src/", "c.txt", "out/Data/Textures/Sub/"));
    EXPECT_EQ(ReadWholeFile(dir.File("work/out/data/textures/Sub/c.txt")), "new");
}

TEST(DataFiles, ExtractToTempFileHandsAPathAndRemovesTheFile) {
    TRarWriter w;
    // The 8 is the unpacked size, the length of "<scene/>". The entry is stored with a backslash
    // and capitals, but the first lookup asks for it in lower case with a forward slash.
    w.AddFile("Data\\Scene.xml", BytesOf("<scene/>"), 8, 0);
    std::string bytes(reinterpret_cast<const char*>(w.Bytes().data()), w.Bytes().size());
    std::string seenPath, seenContent;
    bool ok = ExtractToTempFile(ArchiveOf(bytes), "data/scene.xml", "scene", [&](const char* path) {
        seenPath = path;
        // The content has to be read inside the callback, since the file is gone once
        // ExtractToTempFile returns.
        seenContent = ReadWholeFile(path);
        return true;
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(seenContent, "<scene/>");
    EXPECT_NE(fs::path(seenPath).filename().string().find("scene"), std::string::npos);
    EXPECT_FALSE(fs::exists(seenPath));

    bool called = false;
    EXPECT_FALSE(ExtractToTempFile(ArchiveOf(bytes), "Data\\Missing.xml", "scene", [&](const char*) {
        called = true;
        return true;
    }));
    EXPECT_FALSE(called);
    EXPECT_FALSE(ExtractToTempFile(ArchiveOf(bytes), "Data\\Scene.xml", "saver_cfg", [&](const char* path) {
        seenPath = path;
        return false;  // the consumer's failure is the result, and the file still goes
    }));
    EXPECT_FALSE(fs::exists(seenPath));
}
