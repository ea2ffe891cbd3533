// Counts and sizes a file declares never make a reader allocate far beyond
// what the file itself holds: small hostile fixtures built here are refused
// with one log line, before the memory they ask for is taken.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "RarTestUtil.h"
#include "log/TLogFile.h"
#include "common/AllocationPeak.h"
#include "common/TestUtil.h"
#include "engine/archive/TRarWriter.h"
#include "engine/files/DataFileLimits.h"
#include "engine/files/TByteReader.h"
#include "engine/files/ModelFileAccess.h"
#include "engine/mesh/EmdReader.h"
#include "engine/mesh/EsaReader.h"
#include "engine/mesh/TAnimGraph.h"
#include "platform/Crc32.h"

namespace {
constexpr size_t kMiB = size_t{1} << 20;

// Little-endian file images written field by field.
struct Bytes {
    std::vector<uint8_t> v;
    Bytes& Raw(const char* s, size_t n) {
        v.insert(v.end(), s, s + n);
        return *this;
    }
    Bytes& U16(uint16_t x) {
        v.push_back(uint8_t(x));
        v.push_back(uint8_t(x >> 8));
        return *this;
    }
    Bytes& I32(int32_t x) {
        for (int i = 0; i < 4; ++i) v.push_back(uint8_t(uint32_t(x) >> (8 * i)));
        return *this;
    }
    Bytes& Zeros(size_t n) {
        v.insert(v.end(), n, 0);
        return *this;
    }
};

// The log lines written while f ran.
std::vector<std::string> LoggedDuring(const std::function<void()>& f) {
    TempDir dir;
    g_Log.OpenLog(dir.File("log.txt").c_str());
    f();
    g_Log.CloseLog();
    std::vector<std::string> lines;
    std::istringstream in(ReadWholeFile(dir.File("log.txt")));
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line.find("Log started") == std::string::npos &&
            line.find("Log finished") == std::string::npos)
            lines.push_back(line);
    return lines;
}

// A run of a reader: whether it accepted the file, its log and the most
// memory it held at once.
struct ReaderRun {
    bool accepted = false;
    std::vector<std::string> log;
    size_t peak = 0;
};

ReaderRun Measure(const std::function<bool()>& read) {
    ReaderRun r;
    r.log = LoggedDuring([&] { r.peak = AllocationPeak::During([&] { r.accepted = read(); }); });
    return r;
}

void ExpectRefusedCheaply(const ReaderRun& r, const char* what, const char* logged, size_t fileBytes) {
    EXPECT_FALSE(r.accepted) << what;
    ASSERT_EQ(r.log.size(), 1u) << what;
    EXPECT_NE(r.log[0].find(logged), std::string::npos) << what << ": " << r.log[0];
    if (AllocationPeak::Available()) {
        EXPECT_LT(r.peak, fileBytes + kMiB) << what;
    }
}
}  // namespace

TEST(HostileCounts, EmdCountsNeedMemoryTheFileCannotDescribe) {
    const struct {
        const char* what;
        Bytes file;
        const char* logged;
    } cases[] = {
        // 65,535 materials of 12 bytes each (tiles and no textures): a 786 KB
        // file asking for eight texture slots a material, about 137 MB.
        {"materials",
         Bytes().Raw("emd", 4).U16(kEmdVersion305).U16(65535).Zeros(2).Zeros(65535 * 12).I32(0).I32(0),
         "65535 materials would take"},
        // 200,000 bones of the oldest version, 5 bytes each.
        {"bones", Bytes().Raw("emd", 4).U16(kEmdVersion300).U16(0).Zeros(2).I32(200000).Zeros(200000 * 5).I32(0),
         "bones need more memory"},
        // One object of 400,000 empty face groups, 12 bytes each.
        {"face groups",
         Bytes().Raw("emd", 4).U16(kEmdVersion305).U16(0).Zeros(2).I32(0).I32(1).Raw("o", 2).I32(0).I32(400000).Zeros(
             400000 * 12),
         "object needs more memory"},
    };
    for (const auto& c : cases) {
        TMeshData mesh;
        const ReaderRun r =
            Measure([&] { return DecodeEmd(c.file.v.data(), c.file.v.size(), "hostile.emd", "", mesh); });
        ExpectRefusedCheaply(r, c.what, c.logged, 0);
        EXPECT_TRUE(mesh.materials.empty() && mesh.bones.empty() && mesh.objects.empty()) << c.what;
    }
}

TEST(HostileCounts, EsaTracksAndBonesStayWithinTheFilesBudget) {
    // Empty tracks: a one-byte name, a parent and two key counts of 0.
    auto clip = [](int tracks) {
        Bytes b;
        b.Raw("esa", 4).U16(kEsaVersion).I32(1000).I32(100).I32(tracks);
        for (int i = 0; i < tracks; ++i) b.Zeros(1).I32(-1).I32(0).I32(0);
        return b.v;
    };
    const std::vector<uint8_t> many = clip(200000);  // 2.6 MB
    TEsaClip decoded;
    const ReaderRun r = Measure([&] { return DecodeEsa(many.data(), many.size(), -1, "hostile.esa", decoded); });
    ExpectRefusedCheaply(r, "tracks", "200000 tracks need more memory", 0);
    EXPECT_TRUE(decoded.tracks.empty());

    // Few enough tracks to decode, too many bones for a skeleton: a bone in
    // memory is about 35 times its empty track.
    const std::vector<uint8_t> skeleton = clip(10000);  // 130 KB
    TAnimGraph graph;
    const ReaderRun s = Measure([&] { return graph.LoadSkeleton("hostile.esa", &skeleton); });
    ExpectRefusedCheaply(s, "skeleton", "10000 bones need more memory", DecodeBudget(skeleton.size()));
    EXPECT_TRUE(graph.bones.empty());

    // A real skeleton is nowhere near the budget.
    const std::vector<uint8_t> small = clip(300);
    EXPECT_TRUE(graph.LoadSkeleton("small.esa", &small));
    EXPECT_EQ(graph.bones.size(), 300u);
}

// The archive and the disk refuse the same sizes: a data file one byte over
// the limit loads neither way, and the archive refuses before sizing a
// buffer after the entry's claim.
TEST(HostileCounts, ArchiveEntriesAndDiskFilesShareOneLimit) {
    // Text packs a few times smaller: the packed bytes still make the claim
    // below plausible to the decoder (at most 4096 times the packed size).
    const std::string content = SampleContent(1, 600000, 7);
    TRarWriter w(TRarWriter::Mode::Compressed);
    w.AddFile("Data\\big.bin", BytesOf(content), content.size(), 0);
    std::string archive(reinterpret_cast<const char*>(w.Bytes().data()), w.Bytes().size());
    // The first file header follows the marker and main header; its unpacked
    // size is the four bytes from 11 on. Claim the limit plus one byte.
    constexpr size_t kFirstHeader = 7 + 13;
    const uint32_t claim = uint32_t(kMaxDataFileBytes + 1);
    for (int i = 0; i < 4; ++i) archive[kFirstHeader + 11 + i] = char(claim >> (8 * i));
    const size_t headSize = uint8_t(archive[kFirstHeader + 5]) | uint8_t(archive[kFirstHeader + 6]) << 8;
    const uint32_t crc = Crc32(archive.data() + kFirstHeader + 2, headSize - 2);
    archive[kFirstHeader] = char(crc);
    archive[kFirstHeader + 1] = char(crc >> 8);

    uint8_t* data = nullptr;
    size_t size = 0;
    const ReaderRun r =
        Measure([&] { return ExtractArchiveFile(&data, &size, "Data\\big.bin", ArchiveOf(archive), ""); });
    ExpectRefusedCheaply(r, "archive entry", "entry too large", archive.size());
    EXPECT_EQ(data, nullptr);

    TempDir dir;
    const std::string path = dir.File("big.bin");
    WriteWholeFile(path, "");
    ASSERT_EQ(truncate(path.c_str(), off_t(kMaxDataFileBytes + 1)), 0);  // sparse: nothing is written
    std::vector<uint8_t> bytes;
    size_t peak = AllocationPeak::During([&] { EXPECT_FALSE(ReadModelFile(path.c_str(), bytes)); });
    if (AllocationPeak::Available()) {
        EXPECT_LT(peak, kMiB);
    }
}
