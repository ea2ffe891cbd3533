// Archives made by the original archiver: every entry of expect.txt must
// extract with the listed CRC, or fail where the entry is encrypted.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "common/TestUtil.h"
#include "engine/archive/TMediaArchive.h"
#include "platform/Crc32.h"

namespace {

// One line of expect.txt. The crc field holds eight lowercase hex digits, or FAIL for an entry
// that must not extract.
struct Expectation {
    std::string archive, entry, crc;
};

// Fields are separated by tabs. A line with fewer than three is skipped, and a file that cannot be
// opened gives an empty list, which the test rejects.
std::vector<Expectation> ReadExpectations(const std::filesystem::path& dir) {
    std::vector<Expectation> list;
    std::ifstream in(dir / "expect.txt");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        Expectation e;
        if (std::getline(fields, e.archive, '\t') && std::getline(fields, e.entry, '\t') &&
            std::getline(fields, e.crc, '\t'))
            list.push_back(e);
    }
    return list;
}

// The stored name expect.txt means: it gives some names without their
// folder, and "(unicode name)" for the one that is not plain ASCII.
std::string StoredName(const TMediaArchive& archive, const std::string& wanted) {
    TArchiveEntry* list = nullptr;
    ListArchive(archive, &list);
    std::string found;
    for (TArchiveEntry* e = list; e; e = e->next) {
        std::string name = e->name;
        bool nonAscii = false;
        for (unsigned char c : name) nonAscii |= c >= 0x80 || c == '?';  // the 8-bit form may stand in with "?"
        // A name without its folder matches only after a backslash, so "a.txt" finds "Data\a.txt"
        // but not "xa.txt". The size check comes first because the subtraction would wrap round
        // for shorter names. If several entries match, the last one wins.
        if (wanted == "(unicode name)" ? nonAscii
                                       : name == wanted || (name.size() > wanted.size() &&
                                                            name.compare(name.size() - wanted.size() - 1,
                                                                         std::string::npos, "\\" + wanted) == 0))
            found = name;
    }
    // The name was copied into a string, so the list can be freed before returning. No match
    // returns an empty string.
    FreeArchiveList(list);
    return found;
}

}  // namespace

TEST(MediaArchiveSharedData, EveryEntryExtractsWithItsCrcOrFailsWhenEncrypted) {
    std::filesystem::path dir = SharedTestData("rar");
    if (dir.empty()) GTEST_SKIP() << "shared RAR test data absent";
    std::vector<Expectation> expectations = ReadExpectations(dir);
    ASSERT_FALSE(expectations.empty());
    for (const Expectation& x : expectations) {
        SCOPED_TRACE(x.archive + " / " + x.entry);
        std::string bytes = ReadWholeFile((dir / x.archive).string());
        ASSERT_FALSE(bytes.empty());
        TMediaArchive archive;
        // The archive only points into bytes, which must therefore live until extraction is done.
        archive.data = reinterpret_cast<const uint8_t*>(bytes.data());
        archive.size = bytes.size();
        std::string name = StoredName(archive, x.entry);
        ASSERT_FALSE(name.empty());
        uint8_t* data = nullptr;
        size_t size = 0;
        bool ok = ExtractArchiveFile(&data, &size, name.c_str(), archive, "");
        if (x.crc == "FAIL") {
            // A failed extraction must leave a null pointer and size 0, so there is nothing to
            // free on this path.
            EXPECT_FALSE(ok);
            EXPECT_EQ(data, nullptr);
            EXPECT_EQ(size, 0u);
            continue;
        }
        ASSERT_TRUE(ok);
        char hex[16];
        // Padding to eight digits matters because the comparison is on text: 0x1a2b must become
        // "00001a2b".
        std::snprintf(hex, sizeof hex, "%08x", Crc32(data, size));
        EXPECT_EQ(hex, x.crc);
        std::free(data);
    }
}

TEST(MediaArchiveSharedData, ExpectedContentsMatchByteForByte) {
    std::filesystem::path dir = SharedTestData("rar");
    if (dir.empty()) GTEST_SKIP() << "shared RAR test data absent";
    struct Case {
        const char* archive;
        const char* entry;
        const char* expected;
    } cases[] = {
        {"BoatModernEnglish-audio-text-unpack20.rar", "BoatModernEnglish.wav", "BoatModernEnglish.wav"},
        {"BoatModernEnglish-regular-unpack15-win.rar", "boatmodernenglish.WAV", "BoatModernEnglish.wav"},
        {"test_v2.rar", "pMM.bin", "etalon.bin"},
    };
    // The requested name may differ in case from the stored one, and the expected file may have
    // another name altogether, as with pMM.bin and etalon.bin.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.archive);
        std::string bytes = ReadWholeFile((dir / c.archive).string());
        std::string expected = ReadWholeFile((dir / "expected" / c.expected).string());
        TMediaArchive archive{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 0};
        uint8_t* data = nullptr;
        size_t size = 0;
        ASSERT_TRUE(ExtractArchiveFile(&data, &size, c.entry, archive, ""));
        // The string is built with an explicit size, so zero bytes inside binary data do not cut
        // the comparison short.
        EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size), expected);
        // The caller owns the extracted buffer and releases it with free, not delete.
        std::free(data);
    }
}
