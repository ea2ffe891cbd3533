/*
 * Checks how a requested path, written with either slash and in any case, is turned into the
 * spelling found on disk. Each test builds a small tree in temporary folders, makes one of them
 * the working directory and compares the resolved text with the expected text. Relative requests
 * therefore depend on the working directory, and the last test also depends on a fallback root
 * that stays set between calls until it is cleared.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include "common/TestUtil.h"
#include "platform/PathResolver.h"

TEST(PathResolver, AcceptsBothSeparatorsAndAnyCase) {
    TempDir dir;
    std::filesystem::create_directories(dir.Path() / "Data" / "Textures");
    WriteWholeFile(dir.File("Data/Textures/Rock.JPG"), "x");
    // Declared after the folder, so it is destroyed first and the working directory is left before
    // the folder object goes.
    ScopedCwd cwd(dir.Path());
    struct Case {
        const char* request;
        const char* expected;
    } cases[] = {
        {"Data/Textures/Rock.JPG", "Data/Textures/Rock.JPG"},
        {"Data\\Textures\\Rock.JPG", "Data/Textures/Rock.JPG"},
        {"data\\TEXTURES\\rock.jpg", "Data/Textures/Rock.JPG"},
        {"./data//textures/ROCK.jpg", "./Data/Textures/Rock.JPG"},
        {"DATA\\Textures\\New.png", "Data/Textures/New.png"},  // a file to be created keeps its name
        {"data\\missing\\Rock.jpg", "Data/missing/Rock.jpg"},
    };
    // Matching goes folder by folder. In data\missing\Rock.jpg the first part is corrected to
    // Data, then nothing matches, so the rest keeps the spelling of the request. A leading ./
    // stays while a doubled slash becomes one.
    for (const Case& c : cases) EXPECT_EQ(ResolvePath(c.request), c.expected) << c.request;
    std::string absolute = (dir.Path() / "DATA/textures/rock.jpg").string();
    EXPECT_EQ(ResolvePath(absolute.c_str()), (dir.Path() / "Data/Textures/Rock.JPG").string());
    FILE* f = OpenDataFile("DATA\\TEXTURES\\ROCK.JPG", "rb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_EQ(ResolvePath(nullptr), "");
}

TEST(PathResolver, PrefersAnExactMatchAndIsStableAmongCaseTwins) {
    TempDir dir;
    WriteWholeFile(dir.File("b.txt"), "1");
    // The twins need a file system that tells case apart; elsewhere this write would land in the
    // first file.
    WriteWholeFile(dir.File("B.txt"), "2");
    ScopedCwd cwd(dir.Path());
    EXPECT_EQ(ResolvePath("b.txt"), "b.txt");
    EXPECT_EQ(ResolvePath("B.txt"), "B.txt");
    // The request equals neither name, so both are candidates. B is 0x42 and b is 0x62, so B.txt
    // comes first whatever order the folder lists them in.
    EXPECT_EQ(ResolvePath("b.TXT"), "B.txt");  // byte order decides between twins
}

TEST(PathResolver, TheFallbackTreeServesOnlyItsFoldersAndOnlyWhatIsMissingHere) {
    TempDir project, installed;
    std::filesystem::create_directories(project.Path() / "Data" / "GUI");
    std::filesystem::create_directories(installed.Path() / "Data" / "GUI");
    std::filesystem::create_directories(installed.Path() / "Data" / "Shaders");
    std::filesystem::create_directories(installed.Path() / "Data" / "Scenes");
    WriteWholeFile(project.File("Data/GUI/Skin.txt"), "own");
    WriteWholeFile(installed.File("Data/GUI/Skin.txt"), "installed");
    WriteWholeFile(installed.File("Data/GUI/Font.tga"), "installed");
    WriteWholeFile(installed.File("Data/Shaders/Screen.vsh"), "installed");
    WriteWholeFile(installed.File("Data/Scenes/scene.xml"), "installed");
    ScopedCwd cwd(project.Path());
    // The folder names end in a slash, which is what keeps Data/GUIDE/x.txt from counting as part
    // of Data/GUI.
    SetFallbackDataRoot(installed.Path().string(), {"Data/GUI/", "Data/Shaders/"});
    const std::string there = installed.Path().string();
    struct Case {
        const char* request;
        std::string expected;
    } cases[] = {
        {"Data/GUI/Skin.txt", "Data/GUI/Skin.txt"},                   // the project's own wins
        {"Data\\GUI\\Font.tga", there + "/Data/GUI/Font.tga"},        // missing here
        {"Data//gui//FONT.TGA", there + "/Data/GUI/Font.tga"},        // separators and case as ever
        {"Data/Shaders", there + "/Data/Shaders"},                    // the folder itself
        {"Data/Scenes/scene.xml", "Data/Scenes/scene.xml"},           // not one of the folders
        {"Data/GUI/../Scenes/scene.xml", "Data/GUI/../Scenes/scene.xml"},  // no way out of them
        {"Data/GUIDE/x.txt", "Data/GUIDE/x.txt"},
        {"Data/GUI/New.txt", "Data/GUI/New.txt"},                     // missing in both: made here
    };
    for (const Case& c : cases) EXPECT_EQ(ResolvePath(c.request), c.expected) << c.request;
    // The root outlives this test's folders unless it is cleared, and later tests in the same
    // process would resolve against it. The font exists in the installed tree alone, so getting
    // the request back unchanged shows that the fallback is off.
    SetFallbackDataRoot("", {});
    EXPECT_EQ(ResolvePath("Data/GUI/Font.tga"), "Data/GUI/Font.tga");
}
