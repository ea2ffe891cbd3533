/*
 * Checks the reading of INI text by the rules of the Win32 private profile calls. Most tests run
 * one shared text through the in-memory reader, which looks up a value, or lists sections or keys
 * when a name is null. The last test goes through a file path, and so through path resolution as
 * well. Results land in a caller's buffer of given size, and the returned count leaves out the
 * final zero.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/TestUtil.h"
#include "platform/ProfileFile.h"

namespace {

// Mixes a byte order mark, both line endings, a repeated key and a section repeated in another
// case, so that one text covers the odd forms.
const char kIni[] =
    "\xEF\xBB\xBF; comment line\n"
    "[Video]\r\n"
    "  Width = 1024  \r\n"
    "Title=\"  quoted  \"\n"
    "Single='x'\n"
    "Half=\"open\n"
    "Empty=\n"
    "NoEquals\n"
    "Width=second wins never\n"
    "[ audio ]\n"
    "Volume=80\n"
    "[VIDEO]\n"
    "Height=768\n";

std::string Read(const char* section, const char* key, const char* def, uint32_t size = 256) {
    // The string keeps a zero after its last character, so measuring the length below stays in
    // bounds even if the buffer is filled to the end.
    std::string out(size, '#');
    uint32_t n = ReadProfileString(kIni, sizeof kIni - 1, section, key, def, out.data(), size);
    EXPECT_EQ(n, std::strlen(out.c_str()));
    return out.c_str();
}

}  // namespace

TEST(ProfileFile, FollowsThePrivateProfileRules) {
    struct Case {
        const char* section;
        const char* key;
        const char* def;
        const char* expected;
    } cases[] = {
        {"Video", "Width", "0", "1024"},
        {"video", "WIDTH", "0", "1024"},           // case-insensitive section and key
        {"Video", "Title", "", "  quoted  "},      // blanks inside the quotes stay
        {"Video", "Single", "", "x"},
        {"Video", "Half", "", "\"open"},          // unmatched quote kept
        {"Video", "Empty", "dflt", ""},           // present but empty: not the default
        {"Video", "NoEquals", "dflt", "dflt"},
        {"Video", "Height", "dflt  ", "dflt"},    // a repeated section is not read; default loses trailing blanks
        {"Audio", "Volume", "0", "80"},           // blanks around the section name
        {"Missing", "Volume", "none", "none"},
        {"Video", "Missing", nullptr, ""},
    };
    // The first match wins: Width gives 1024 and not the later line, and Height sits under the
    // second [VIDEO], which is not reached. NoEquals has no equals sign and so is no key at all.
    for (const Case& c : cases) EXPECT_EQ(Read(c.section, c.key, c.def), c.expected) << c.section << "/" << c.key;
}

TEST(ProfileFile, NeverOverrunsTheCallersBuffer) {
    char out[8];
    std::memset(out, '#', sizeof out);
    // Five bytes hold four characters and the zero, so the quoted text is cut to two blanks and
    // "qu".
    EXPECT_EQ(ReadProfileString(kIni, sizeof kIni - 1, "Video", "Title", "", out, 5), 4u);
    EXPECT_STREQ(out, "  qu");
    EXPECT_EQ(out[5], '#');
    EXPECT_EQ(ReadProfileString(kIni, sizeof kIni - 1, "Video", "Width", "", out, 0), 0u);
    // With size 0 nothing may be written, so the blank from the call before is still there.
    EXPECT_EQ(out[0], ' ');
}

TEST(ProfileFile, ListsSectionsAndKeysAsZeroSeparatedLists) {
    char out[64];
    uint32_t n = ReadProfileString(kIni, sizeof kIni - 1, nullptr, nullptr, "", out, sizeof out);
    // Each name takes its length plus a zero: 6 + 6 + 6 = 18 is returned, and one more zero ends
    // the list, making 19 bytes.
    EXPECT_EQ(std::string(out, n + 1), std::string("Video\0audio\0VIDEO\0\0", 19));
    n = ReadProfileString(kIni, sizeof kIni - 1, "audio", nullptr, "", out, sizeof out);
    EXPECT_EQ(std::string(out, n + 1), std::string("Volume\0\0", 8));
    n = ReadProfileString(kIni, sizeof kIni - 1, nullptr, nullptr, "", out, 8);
    // A list that does not fit is cut to the size less two, here 8 - 2 = 6, because two zeros must
    // still end it.
    EXPECT_EQ(n, 6u);
    EXPECT_EQ(std::string(out, 8), std::string("Video\0\0\0", 8));
}

TEST(ProfileFile, ReadsFilesThroughTheResolverAndDefaultsWhenMissing) {
    TempDir dir;
    std::filesystem::create_directory(dir.Path() / "Cfg");
    WriteWholeFile(dir.File("Cfg/Video.ini"), "[Video]\nWidth=800\n");
    char out[32];
    // To the file system library a backslash is an ordinary character here, so splitting this path
    // is left to the resolver.
    std::string wrongCase = (dir.Path() / "cfg\\VIDEO.INI").string();
    GetPrivateProfileStringA("Video", "Width", "0", out, sizeof out, wrongCase.c_str());
    EXPECT_STREQ(out, "800");
    GetPrivateProfileStringA("Video", "Width", "640", out, sizeof out, dir.File("none.ini").c_str());
    EXPECT_STREQ(out, "640");
    // The default may be the output buffer itself.
    GetPrivateProfileStringA("Video", "Height", out, out, sizeof out, dir.File("none.ini").c_str());
    // The buffer still held 640 as the default, so clearing the output before reading the default
    // would have lost it.
    EXPECT_STREQ(out, "640");
}
