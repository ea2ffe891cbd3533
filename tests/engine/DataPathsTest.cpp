/*
 * Checks the string helpers that split and trim data paths, which accept both slash directions and
 * write into a character array of the caller. The expected values fix where separators end up and
 * that long results are cut to fit the array.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/files/DataPaths.h"

// The folder keeps its closing separator, so folder plus file name gives the path back, except for
// "\a.txt", whose folder comes out empty. The first component never carries a separator.
TEST(DataPaths, PartsOfPaths) {
    struct Case {
        const char* path;
        const char* fileName;
        const char* folder;
        const char* first;
    } cases[] = {
        {"a\\b\\c.txt", "c.txt", "a\\b\\", "a"},
        {"Data/Meshes/a.EMD", "a.EMD", "Data/Meshes/", "Data"},
        {"\\a.txt", "a.txt", "", ""},
        {"plain.txt", "plain.txt", "", "plain.txt"},
        {"mixed/b\\", "", "mixed/b\\", "mixed"},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        char out[64];
        FileNamePart(c.path, out);
        EXPECT_STREQ(out, c.fileName) << c.path;
        FolderPart(c.path, out);
        EXPECT_STREQ(out, c.folder) << c.path;
        FirstPathComponent(c.path, out);
        EXPECT_STREQ(out, c.first) << c.path;
    }
}

TEST(DataPaths, PrefixTextAndCuttingToTheBuffer) {
    char out[64];
    PathAfterPrefix("Data\\", "Data\\Meshes\\a.EMD", out);
    EXPECT_STREQ(out, "Meshes\\a.EMD");
    PathAfterPrefix("Data\\Meshes\\a.EMD", "Data\\Meshes\\a.EMD", out);
    EXPECT_STREQ(out, "");
    PathAfterPrefix("XXXX\\", "Data\\x", out);  // the prefix is not compared
    EXPECT_STREQ(out, "x");

    char small[4];
    // No size is passed, yet four bytes hold three characters and the terminator: "longname.txt"
    // becomes "lon".
    FileNamePart("dir\\longname.txt", small);
    EXPECT_STREQ(small, "lon");
    FolderPart("abcdef\\x", small);
    EXPECT_STREQ(small, "abc");

    char text[] = "\\Data";
    DropFirstChar(text);
    EXPECT_STREQ(text, "Data");
    // An empty string must stay as it is, with nothing moved from beyond its terminator.
    char empty[] = "";
    DropFirstChar(empty);
    EXPECT_STREQ(empty, "");

    EXPECT_TRUE(ContainsText("Data\\Shaders\\a.fx", "Shaders"));
    EXPECT_FALSE(ContainsText("Shaders", "Shaders"));  // must be strictly longer
    EXPECT_FALSE(ContainsText("Data", "Shaders"));
}
