// Finding, extracting and listing entries; damaged, truncated and hostile
// archives fail cleanly, and agree with libunarr where it reads them too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>

#include "RarTestUtil.h"
#include "UnarrOracle.h"
#include "engine/archive/RarFormat.h"
#include "engine/archive/TRarWriter.h"
#include "platform/Crc32.h"

namespace {

constexpr size_t kFirstHeader = 7 + 13;  // marker and main header of archives we write

std::string ToString(const std::vector<uint8_t>& v) { return std::string(reinterpret_cast<const char*>(v.data()), v.size()); }

std::string ShaderArchive(TRarWriter::Mode mode = TRarWriter::Mode::Stored) {
    TRarWriter w(mode);
    w.AddFile("Data\\Shaders\\Screen.vsh", BytesOf("#version 330 core\n"), 18, 0);
    w.AddFolder("Data\\Shaders\\Folder", 0);
    w.AddFile("Data\\Scene.xml", BytesOf("<scene/>"), 8, 0);
    return ToString(w.Bytes());
}

// Changes one byte of the first file header and fixes the header's checksum.
std::string PatchFirstHeader(std::string bytes, size_t field, uint8_t value) {
    bytes[kFirstHeader + field] = char(value);
    size_t headSize = uint8_t(bytes[kFirstHeader + 5]) | uint8_t(bytes[kFirstHeader + 6]) << 8;
    uint32_t crc = Crc32(bytes.data() + kFirstHeader + 2, headSize - 2);
    bytes[kFirstHeader] = char(crc);
    bytes[kFirstHeader + 1] = char(crc >> 8);
    return bytes;
}

bool Extract(const std::string& archive, const char* name, std::string* content = nullptr) {
    uint8_t* data = reinterpret_cast<uint8_t*>(1);
    size_t size = 99;
    bool ok = ExtractArchiveFile(&data, &size, name, ArchiveOf(archive), "");
    if (!ok) {
        EXPECT_EQ(data, nullptr);
        EXPECT_EQ(size, 0u);
        return false;
    }
    if (content) content->assign(reinterpret_cast<char*>(data), size);
    std::free(data);
    return true;
}

}  // namespace

TEST(MediaArchive, NamesMatchAcrossCaseAndSeparators) {
    struct Case {
        const char* requested;
        const char* stored;
        bool match;
    } cases[] = {
        {"data/shaders/screen.vsh", "Data\\Shaders\\Screen.vsh", true},
        {"Data_Shaders_Screen.vsh", "Data\\Shaders\\Screen.vsh", true},
        {"Data\\Shaders/SCREEN.VSH", "Data/Shaders\\Screen.vsh", true},
        {"Data\\Shaders\\Screen.vs", "Data\\Shaders\\Screen.vsh", false},
        {"\\Data\\Shaders\\Screen.vsh", "Data\\Shaders\\Screen.vsh", false},
        {"", "", true},
    };
    for (const Case& c : cases) EXPECT_EQ(ArchiveNamesMatch(c.requested, c.stored), c.match) << c.requested;
    std::string longName(600, 'a');
    EXPECT_FALSE(ArchiveNamesMatch(longName.c_str(), longName.c_str()));
}

TEST(MediaArchive, FindsEntriesByAnySpellingAndNeverReturnsAFolder) {
    std::string archive = ShaderArchive();
    std::string content;
    ASSERT_TRUE(Extract(archive, "data/shaders/screen.vsh", &content));
    EXPECT_EQ(content, "#version 330 core\n");
    ASSERT_TRUE(Extract(archive, "Data_Shaders_Screen.vsh", &content));
    EXPECT_TRUE(Extract(archive, "DATA\\SCENE.XML"));
    EXPECT_FALSE(Extract(archive, "Data\\Shaders\\Folder"));
    EXPECT_FALSE(Extract(archive, "Data\\Missing.txt"));
}

TEST(MediaArchive, TwoExtractionsGiveIndependentBuffers) {
    std::string archive = ShaderArchive();
    uint8_t *a = nullptr, *b = nullptr;
    size_t sa = 0, sb = 0;
    ASSERT_TRUE(ExtractArchiveFile(&a, &sa, "Data\\Scene.xml", ArchiveOf(archive), ""));
    ASSERT_TRUE(ExtractArchiveFile(&b, &sb, "Data\\Scene.xml", ArchiveOf(archive), ""));
    EXPECT_NE(a, b);
    a[0] = 'X';
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b), sb), "<scene/>");
    std::free(a);
    std::free(b);
}

TEST(MediaArchive, EmptyArchiveFindsNothing) {
    TMediaArchive none;
    uint8_t* data = nullptr;
    size_t size = 0;
    EXPECT_FALSE(ExtractArchiveFile(&data, &size, "Data\\Scene.xml", none, ""));
    TArchiveEntry* list = reinterpret_cast<TArchiveEntry*>(1);
    EXPECT_EQ(ListArchive(none, &list), 0);
    EXPECT_EQ(list, nullptr);
    // The test program carries no bundle, so its own resource is absent too.
    TMediaArchive own;
    LoadMediaArchive(own, 455);
    EXPECT_EQ(own.data, nullptr);
    EXPECT_EQ(own.size, 0u);
}

TEST(MediaArchive, RefusesWrongCrcVersionsAndEncryptedEntries) {
    std::string good = ShaderArchive();
    ASSERT_TRUE(Extract(good, "Data\\Shaders\\Screen.vsh"));

    std::string badData = good;
    size_t headSize = uint8_t(good[kFirstHeader + 5]);
    badData[kFirstHeader + headSize] ^= 1;  // first byte of the stored data
    EXPECT_FALSE(Extract(badData, "Data\\Shaders\\Screen.vsh"));

    EXPECT_FALSE(Extract(PatchFirstHeader(good, 24, 29), "Data\\Shaders\\Screen.vsh"));  // unpack version 2.9
    EXPECT_FALSE(Extract(PatchFirstHeader(good, 24, 12), "Data\\Shaders\\Screen.vsh"));
    EXPECT_TRUE(Extract(PatchFirstHeader(good, 24, 15), "Data\\Shaders\\Screen.vsh"));  // stored: any known version
    EXPECT_FALSE(Extract(PatchFirstHeader(good, 3, 0x80 | 0x04), "Data\\Shaders\\Screen.vsh"));  // encrypted
}

TEST(MediaArchive, HostileSizesNeverReadOutsideTheArchive) {
    std::string good = ShaderArchive();
    // Packed size (field 7..10) far beyond the archive, unpacked size huge.
    std::string big = PatchFirstHeader(PatchFirstHeader(good, 10, 0x7F), 14, 0x7F);
    EXPECT_FALSE(Extract(big, "Data\\Shaders\\Screen.vsh"));
    EXPECT_FALSE(Extract(big, "Data\\Scene.xml"));
    // A head size smaller than a block head, and one past the end.
    for (uint8_t size : {uint8_t(3), uint8_t(0xFF)}) {
        std::string bad = good;
        bad[kFirstHeader + 5] = char(size);
        bad[kFirstHeader + 6] = char(size == 3 ? 0 : 0xFF);
        EXPECT_FALSE(Extract(bad, "Data\\Scene.xml"));
        TArchiveEntry* list = nullptr;
        EXPECT_EQ(ListArchive(ArchiveOf(bad), &list), 0);
        FreeArchiveList(list);
    }
    // A name size past the header: the name is cut at the header's end.
    std::string longName = PatchFirstHeader(good, 27, 0x40);
    TArchiveEntry* list = nullptr;
    ASSERT_EQ(ListArchive(ArchiveOf(longName), &list), 3);
    EXPECT_STREQ(list->name, "Data\\Shaders\\Screen.vsh");
    FreeArchiveList(list);
    EXPECT_TRUE(Extract(longName, "Data\\Scene.xml"));
}

TEST(MediaArchive, TruncatedArchivesFailCleanlyAtEveryLength) {
    for (TRarWriter::Mode mode : {TRarWriter::Mode::Stored, TRarWriter::Mode::Compressed}) {
        TRarWriter w(mode, true);
        std::string a = SampleContent(1, 3000, 5), b = SampleContent(2, 2000, 6);
        w.AddFile("a.txt", BytesOf(a), a.size(), 0);
        w.AddFile("b.txt", BytesOf(b), b.size(), 0);
        std::string full = ToString(w.Bytes());
        for (size_t cut = 0; cut < full.size(); ++cut) {
            std::string part = full.substr(0, cut);
            // Heap copy so that any read past the cut is caught.
            std::vector<char> exact(part.begin(), part.end());
            TMediaArchive archive{reinterpret_cast<const uint8_t*>(exact.data()), exact.size(), 0};
            uint8_t* data = nullptr;
            size_t size = 0;
            EXPECT_FALSE(ExtractArchiveFile(&data, &size, "b.txt", archive, "")) << cut;
            TArchiveEntry* list = nullptr;
            ListArchive(archive, &list);
            FreeArchiveList(list);
        }
    }
}

TEST(MediaArchive, CorruptedCompressedArchivesAgreeWithUnarr) {
    TRarWriter w(TRarWriter::Mode::Compressed, true);
    std::string a = SampleContent(1, 6000, 9), b = SampleContent(2, 4000, 10), c = SampleContent(0, 500, 11);
    w.AddFile("Data\\a.txt", BytesOf(a), a.size(), 0);
    w.AddFile("Data\\b.bin", BytesOf(b), b.size(), 0);
    w.AddFile("Data\\c.bin", BytesOf(c), c.size(), 0);
    const std::string good = ToString(w.Bytes());
    std::mt19937 rng(1234);
    int bothFailed = 0;
    for (int trial = 0; trial < 300; ++trial) {
        std::string bad = good;
        std::string where;
        for (int n = 1 + int(rng() % 3); n > 0; --n) {
            size_t at = kFirstHeader + rng() % (bad.size() - kFirstHeader);
            bad[at] ^= char(1 + rng() % 255);
            where += std::to_string(at) + " ";
        }
        auto [ok, ours] = ExtractWithOurs(bad);
        OracleResult theirs = ExtractWithUnarr(bad);
        EXPECT_EQ(ok, theirs.ok) << trial << " at " << where;
        // A reader may stop at the first bad entry; what both did extract must agree.
        size_t common = std::min(ours.size(), theirs.files.size());
        if (ok && theirs.ok) {
            EXPECT_EQ(ours.size(), theirs.files.size()) << trial;
        }
        for (size_t i = 0; i < common; ++i) {
            EXPECT_TRUE(ours[i].second == theirs.files[i].second) << trial << " entry " << i;
            // libunarr shows non-ASCII names in UTF-8, we keep the stored bytes.
            bool ascii = std::all_of(ours[i].first.begin(), ours[i].first.end(), [](char c) { return c > 0; });
            if (ascii) {
                EXPECT_EQ(ours[i].first, theirs.files[i].first) << trial;
            }
        }
        bothFailed += !ok && !theirs.ok;
    }
    EXPECT_GT(bothFailed, 100);
}

TEST(MediaArchive, SolidArchiveMixingGenerationsStaysInBounds) {
    TRarWriter w(TRarWriter::Mode::Compressed, true);
    std::string a = SampleContent(1, 20000, 21), b = SampleContent(1, 20000, 22);
    w.AddFile("a.txt", BytesOf(a), a.size(), 0);
    w.AddFile("b.txt", BytesOf(b), b.size(), 0);
    std::string bytes = ToString(w.Bytes());
    // Second entry: claim RAR 1.5 compression for RAR 2.0 data.
    size_t second = kFirstHeader + 32 + 5 + (uint8_t(bytes[kFirstHeader + 7]) | uint8_t(bytes[kFirstHeader + 8]) << 8);
    ASSERT_EQ(uint8_t(bytes[second + 2]), 0x74);
    bytes[second + 24] = 15;
    EXPECT_TRUE(Extract(bytes, "a.txt"));
    EXPECT_FALSE(Extract(bytes, "b.txt"));
}

TEST(MediaArchive, ReadsHeadersWithSixtyFourBitSizes) {
    // One stored entry written by hand with the large-size flag: the high
    // halves of both sizes follow the fixed part, before the name.
    auto build = [](uint32_t highPacked, uint32_t highUnpacked) {
        std::string content = "big";
        std::string name = "Data\\big.bin";
        std::vector<uint8_t> v(rar::kMarker, rar::kMarker + 7);
        const uint8_t mainHead[13] = {0, 0, 0x73, 0, 0, 13, 0, 0, 0, 0, 0, 0, 0};
        v.insert(v.end(), mainHead, mainHead + 13);
        auto put32 = [&](uint32_t x) {
            for (int i = 0; i < 4; ++i) v.push_back(uint8_t(x >> (8 * i)));
        };
        size_t head = v.size();
        uint16_t headSize = uint16_t(32 + 8 + name.size());
        v.insert(v.end(), {0, 0, 0x74, 0x00, 0x81, uint8_t(headSize), uint8_t(headSize >> 8)});
        put32(uint32_t(content.size()));
        put32(uint32_t(content.size()));
        v.push_back(rar::kHostWin32);
        put32(Crc32(content.data(), content.size()));
        put32(0);
        v.push_back(20);
        v.push_back(rar::kMethodStored);
        v.push_back(uint8_t(name.size()));
        v.push_back(0);
        put32(0x20);
        put32(highPacked);
        put32(highUnpacked);
        v.insert(v.end(), name.begin(), name.end());
        uint32_t crc = Crc32(v.data() + head + 2, headSize - 2);
        v[head] = uint8_t(crc);
        v[head + 1] = uint8_t(crc >> 8);
        v.insert(v.end(), content.begin(), content.end());
        return ToString(v);
    };
    std::string content;
    ASSERT_TRUE(Extract(build(0, 0), "data/BIG.bin", &content));
    EXPECT_EQ(content, "big");
    EXPECT_FALSE(Extract(build(1, 1), "data/BIG.bin"));  // 4 GiB + 3 bytes of data are not there
    EXPECT_FALSE(Extract(build(0, 1), "data/BIG.bin"));  // stored sizes must agree
}

// One archive object serves many requests in any order, as the saver's
// loaders make them: a solid stream is decoded forward once and files it
// passes are kept for later, a file asked for again starts the stream over,
// a file shadowed by an earlier one of the same name is never returned, and
// one damaged file does not take the others with it.
TEST(MediaArchive, IndexedRequestsInAnyOrderFromOneArchive) {
    for (bool solid : {false, true}) {
        SCOPED_TRACE(solid ? "solid" : "plain");
        TRarWriter w(TRarWriter::Mode::Compressed, solid);
        std::vector<std::string> contents;
        for (int i = 0; i < 6; ++i) {
            contents.push_back(SampleContent(i % 3, 5000 + 700 * i, 40 + i));
            w.AddFile(("Data\\f" + std::to_string(i) + ".txt").c_str(), BytesOf(contents.back()),
                      contents.back().size(), 0);
        }
        w.AddFile("data/F2.TXT", BytesOf(contents[0]), contents[0].size(), 0);  // shadowed by f2
        const std::string bytes = ToString(w.Bytes());
        const TMediaArchive archive = ArchiveOf(bytes);
        for (int i : {4, 1, 5, 2, 0, 3, 4, 2}) {
            uint8_t* data = nullptr;
            size_t size = 0;
            ASSERT_TRUE(ExtractArchiveFile(&data, &size, ("data/F" + std::to_string(i) + ".txt").c_str(), archive, ""))
                << i;
            EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size), contents[size_t(i)]) << i;
            std::free(data);
        }
        EXPECT_NE(archive.index, nullptr);
    }
}

TEST(MediaArchive, IndexedSolidArchiveKeepsGoingPastADamagedFile) {
    TRarWriter w(TRarWriter::Mode::Stored, true);
    const std::string a = SampleContent(1, 3000, 51), b = SampleContent(1, 3000, 52);
    w.AddFile("a.txt", BytesOf(a), a.size(), 0);
    w.AddFile("b.txt", BytesOf(b), b.size(), 0);
    std::string bytes = ToString(w.Bytes());
    bytes[bytes.find(a.substr(100, 40)) + 5] ^= 0x20;  // a's data no longer matches its CRC
    const TMediaArchive archive = ArchiveOf(bytes);
    std::string got;
    uint8_t* data = nullptr;
    size_t size = 0;
    ASSERT_TRUE(ExtractArchiveFile(&data, &size, "b.txt", archive, ""));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size), b);
    std::free(data);
    EXPECT_FALSE(ExtractArchiveFile(&data, &size, "a.txt", archive, ""));
    EXPECT_EQ(data, nullptr);
}
