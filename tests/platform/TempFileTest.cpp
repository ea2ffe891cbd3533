/*
 * Checks that temporary files get distinct names in the folder named by TMPDIR, are open to their
 * owner alone, and vanish with their objects. The test points TMPDIR at a folder of its own and
 * restores the variable at the end.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include "common/TestUtil.h"
#include "platform/TempFile.h"

TEST(TempFile, UniqueOwnerOnlyInTmpdirAndRemoved) {
    TempDir dir;
    const char* old = getenv("TMPDIR");
    // Copied because setenv may invalidate the pointer from getenv; afterwards the pointer serves
    // only to tell unset from set.
    std::string saved = old ? old : "";
    setenv("TMPDIR", dir.Path().c_str(), 1);
    // Kept outside the block so the paths can be checked after both destructors have run.
    std::string first, second;
    {
        TTempFile a, b;
        ASSERT_TRUE(a.Create("scene"));
        ASSERT_TRUE(b.Create("scene"));
        first = a.Path();
        second = b.Path();
        EXPECT_NE(first, second);
        EXPECT_EQ(std::filesystem::path(first).parent_path(), dir.Path());
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(std::filesystem::path(first).filename().string().rfind("scene", 0), 0u);
        struct stat st;
        ASSERT_EQ(stat(first.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        ASSERT_TRUE(a.Write("hello", 5));
        ASSERT_TRUE(a.Close());
        EXPECT_EQ(ReadWholeFile(first), "hello");
    }
    EXPECT_FALSE(std::filesystem::exists(first));
    EXPECT_FALSE(std::filesystem::exists(second));

    TTempFile hostile;
    ASSERT_TRUE(hostile.Create("../../evil/"));
    EXPECT_EQ(std::filesystem::path(hostile.Path()).parent_path(), dir.Path());
    hostile.Remove();

    setenv("TMPDIR", (dir.Path() / "no-such-folder").c_str(), 1);
    EXPECT_EQ(TempFolder(), "/tmp");
    if (old)
        setenv("TMPDIR", saved.c_str(), 1);
    else
        unsetenv("TMPDIR");
}
