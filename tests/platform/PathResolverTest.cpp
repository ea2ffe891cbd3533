#include <gtest/gtest.h>

#include <unistd.h>

#include "common/TestUtil.h"
#include "platform/PathResolver.h"

TEST(PathResolver, AcceptsBothSeparatorsAndAnyCase) {
    TempDir dir;
    std::filesystem::create_directories(dir.Path() / "Data" / "Textures");
    WriteWholeFile(dir.File("Data/Textures/Rock.JPG"), "x");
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
    WriteWholeFile(dir.File("B.txt"), "2");
    ScopedCwd cwd(dir.Path());
    EXPECT_EQ(ResolvePath("b.txt"), "b.txt");
    EXPECT_EQ(ResolvePath("B.txt"), "B.txt");
    EXPECT_EQ(ResolvePath("b.TXT"), "B.txt");  // byte order decides between twins
}
