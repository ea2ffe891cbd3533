/*
 * Checks the packing of typed, numbered resources onto the end of a program file and their reading
 * back. The writer takes a program, an output path and a list of resources; the bundle object then
 * opens the result, finds entries by type and id, and tells how long the program part is. A
 * program without a bundle opens well with no entries, whereas a damaged or absent file fails to
 * open.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "common/TestUtil.h"
#include "platform/TResourceBundle.h"

namespace {

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

}  // namespace

TEST(ResourceBundle, WritesReadsAndReplacesABundle) {
    TempDir dir;
    std::string program = dir.File("prog");
    WriteWholeFile(program, "#!/bin/sh\necho program\n");
    // The mode is set so that the check further down can show it carried over to the bundled copy.
    chmod(program.c_str(), 0755);

    TResourceBundle plain;
    ASSERT_TRUE(plain.Open(program));
    EXPECT_TRUE(plain.Entries().empty());
    // The two script lines are 10 and 13 bytes, so with no bundle the program size is the whole
    // file.
    EXPECT_EQ(plain.ProgramSize(), 23u);

    std::string error;
    std::vector<TResourceData> first = {{kResourceTypeMediaData, kResourceIdMediaData, Bytes("Rar!archive")},
                                        {kResourceTypeIcon, kResourceIdIcon, Bytes("icon")},
                                        {"EMPTY", 7, {}}};
    ASSERT_TRUE(WriteBundledExecutable(program, dir.File("one"), first, error)) << error;
    TResourceBundle one;
    ASSERT_TRUE(one.Open(dir.File("one")));
    ASSERT_EQ(one.Entries().size(), 3u);
    const TResourceBundle::Entry* media = one.Find("mediadata", 455);
    ASSERT_NE(media, nullptr);
    // The data carries its own size and need not end in a zero, so the string is built from both.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(media->data), media->size), "Rar!archive");
    EXPECT_EQ(one.Find("MEDIADATA", 456), nullptr);
    // An empty resource is still found: size 0 differs from the null returned for an unknown type
    // or id.
    EXPECT_EQ(one.Find("EMPTY", 7)->size, 0u);
    EXPECT_EQ(one.ProgramSize(), 23u);
    struct stat st;
    ASSERT_EQ(stat(dir.File("one").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);

    // Bundling the bundled program again replaces the old bundle.
    ASSERT_TRUE(WriteBundledExecutable(dir.File("one"), dir.File("two"), {{"ICON", 224, Bytes("new")}}, error));
    TResourceBundle two;
    ASSERT_TRUE(two.Open(dir.File("two")));
    ASSERT_EQ(two.Entries().size(), 1u);
    // Still the length of the bare script, so the old bundle was not taken as part of the program.
    EXPECT_EQ(two.ProgramSize(), 23u);
    EXPECT_EQ(ReadWholeFile(dir.File("two")).substr(0, 23), ReadWholeFile(program));

    EXPECT_FALSE(WriteBundledExecutable(program, dir.File("bad"), {{"A_TYPE_NAME_TOO_LONG", 1, {}}}, error));
    // A refused resource list must leave no output file behind.
    EXPECT_FALSE(std::filesystem::exists(dir.File("bad")));
}

TEST(ResourceBundle, DamagedTrailersAreRejectedWithoutReadingOutside) {
    TempDir dir;
    std::string program = dir.File("prog");
    WriteWholeFile(program, std::string(100, 'p'));
    std::string error;
    ASSERT_TRUE(WriteBundledExecutable(program, dir.File("b"), {{"ICON", 224, Bytes("abc")}}, error));
    std::string good = ReadWholeFile(dir.File("b"));
    // The file ends in a 32-byte trailer, and the single 40-byte directory record lies right
    // before it.
    size_t trailer = good.size() - 32;
    // Count, bundle start, directory offset, and a record's offset and size.
    for (size_t at : {trailer + 12, trailer + 16, trailer + 24, trailer + 28, trailer - 40 + 24, trailer - 40 + 32}) {
        std::string bad = good;
        // In a little-endian number the fourth byte weighs 2^24, so 0x7F there makes at least
        // 0x7F000000, far past the end of this small file.
        bad[at + 3] = char(0x7F);
        WriteWholeFile(dir.File("bad"), bad);
        TResourceBundle b;
        EXPECT_FALSE(b.Open(dir.File("bad"))) << at;
        EXPECT_TRUE(b.Entries().empty());
    }
    TResourceBundle missing;
    EXPECT_FALSE(missing.Open(dir.File("none")));
}

TEST(ResourceBundle, OwnProgramHasNoBundle) {
    EXPECT_EQ(OwnResources().Find(kResourceTypeMediaData, kResourceIdMediaData), nullptr);
    // Shows that the running program's file was really read; a failed open could also explain the
    // missing entry above.
    EXPECT_GT(OwnResources().ProgramSize(), 0u);
}
