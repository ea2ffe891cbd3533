// Archives written by our writer read back through our reader and through
// libunarr, stored and compressed, solid and not.
#include <gtest/gtest.h>

#include <cstdlib>

#include "RarTestUtil.h"
#include "UnarrOracle.h"
#include "engine/archive/TRarWriter.h"

namespace {

struct Sample {
    std::string name;
    std::string content;
};

// The seeds are fixed, so each run packs the same bytes. Order matters: the copy of Scene.xml must
// come after the original for solid history to hold it.
std::vector<Sample> Samples() {
    std::vector<Sample> s = {
        {"Data\\cfg\\empty.txt", ""},
        {"Data\\cfg\\settings.txt", "[Saver]\nSpeed=3\n"},
        {"Data\\Textures\\noise.bin", SampleContent(0, 70000, 1)},
        {"Data\\Scene.xml", SampleContent(1, 300000, 2)},
        {"Data\\Meshes\\runs.emd", SampleContent(2, 200000, 3)},
        {"Data\\Scene copy.xml", SampleContent(1, 300000, 2)},  // repeats an earlier entry: solid history pays
    };
    // Sizes run through i * 37 % 900: 0 for i = 0, 37 for i = 1, and back to 25 for i = 25 (925 -
    // 900). This gives an empty file and many short ones, none longer than 899 bytes.
    for (int i = 0; i < 150; ++i)
        s.push_back({"Data\\Many\\f" + std::to_string(i) + ".txt", SampleContent(1, size_t(i * 37 % 900), uint32_t(i))});
    return s;
}

// Returns a copy of the writer's bytes, since the writer dies here. ArchiveOf only points into
// that string, so the caller must keep it alive while reading. The checks are EXPECT because
// ASSERT cannot be used in a function that returns a value.
std::string Build(TRarWriter::Mode mode, bool solid, const std::vector<Sample>& samples) {
    TRarWriter w(mode, solid);
    EXPECT_TRUE(w.AddFolder("Data", 0));
    for (const Sample& s : samples) EXPECT_TRUE(w.AddFile(s.name, BytesOf(s.content), s.content.size(), 0x5A2E6C21));
    return std::string(reinterpret_cast<const char*>(w.Bytes().data()), w.Bytes().size());
}

}  // namespace

TEST(RarRoundTrip, StoredAndCompressedSolidAndNotThroughOursAndUnarr) {
    const std::vector<Sample> samples = Samples();
    struct Variant {
        TRarWriter::Mode mode;
        bool solid;
    } variants[] = {{TRarWriter::Mode::Stored, false},
                    {TRarWriter::Mode::Stored, true},
                    {TRarWriter::Mode::Compressed, false},
                    {TRarWriter::Mode::Compressed, true}};
    // Indexed by the solid flag: 0 holds the size with separately packed entries, 1 the solid
    // size.
    size_t compressedSize[2] = {};
    for (const Variant& v : variants) {
        SCOPED_TRACE(std::string(v.mode == TRarWriter::Mode::Stored ? "stored" : "compressed") +
                     (v.solid ? " solid" : ""));
        std::string bytes = Build(v.mode, v.solid, samples);
        if (v.mode == TRarWriter::Mode::Compressed) compressedSize[v.solid] = bytes.size();

        // One by one, by name (in a solid archive each request decodes all
        // entries before it, so a sample of them is enough there).
        TMediaArchive archive = ArchiveOf(bytes);
        // With 156 samples, a step of 7 takes indices 0, 7 and so on to 154, which is 23 requests.
        for (size_t i = 0; i < samples.size(); i += v.solid ? 7 : 1) {
            const Sample& s = samples[i];
            uint8_t* data = nullptr;
            size_t size = 0;
            ASSERT_TRUE(ExtractArchiveFile(&data, &size, s.name.c_str(), archive, "")) << s.name;
            ASSERT_EQ(std::string(reinterpret_cast<char*>(data), size), s.content) << s.name;
            // The extracted buffer belongs to the caller and is released with free, not delete.
            std::free(data);
        }

        // All in one pass, and the same through libunarr.
        auto [ok, ours] = ExtractWithOurs(bytes);
        ASSERT_TRUE(ok);
        // Build also adds a folder entry, but ExtractWithOurs drops entries without data, so the
        // count must equal the samples alone. The empty files still have to arrive, with a
        // non-null pointer and size 0.
        ASSERT_EQ(ours.size(), samples.size());
        OracleResult theirs = ExtractWithUnarr(bytes);
        ASSERT_TRUE(theirs.ok);
        EXPECT_EQ(theirs.files, ours);
    }
    // The compressor must actually compress, and solid must use the repeated entry.
    size_t raw = 0;
    // Only file contents are summed, while the archive sizes include headers too, so the 60
    // percent limit has to cover those as well.
    for (const Sample& s : samples) raw += s.content.size();
    EXPECT_LT(compressedSize[0], raw * 6 / 10);
    EXPECT_LT(compressedSize[1], compressedSize[0] - 250000);
}

TEST(RarRoundTrip, ListingGivesHeadersInArchiveOrder) {
    TRarWriter w;
    // The slashes at the ends of these names are there to be trimmed: the listing must show
    // backslashes, with none leading or trailing.
    ASSERT_TRUE(w.AddFolder("Data/Shaders/", 0x11));
    ASSERT_TRUE(w.AddFile("/Data/Shaders/Screen.vsh", BytesOf("void main(){}"), 13, 0x22, 0x21));
    std::string bytes(reinterpret_cast<const char*>(w.Bytes().data()), w.Bytes().size());
    TArchiveEntry* list = nullptr;
    ASSERT_EQ(ListArchive(ArchiveOf(bytes), &list), 2);
    EXPECT_STREQ(list->name, "Data\\Shaders");
    // Bit 0x10 is the DOS directory attribute. It is masked out because other bits may be set
    // beside it.
    EXPECT_EQ(list->attributes & 0x10, 0x10u);
    const TArchiveEntry* f = list->next;
    EXPECT_STREQ(f->name, "Data\\Shaders\\Screen.vsh");
    EXPECT_EQ(f->nameLength, 23);
    EXPECT_EQ(f->unpackedSize, 13u);
    EXPECT_EQ(f->packedSize, 13u);
    EXPECT_EQ(f->fileTime, 0x22u);
    EXPECT_EQ(f->attributes, 0x21u);
    EXPECT_EQ(f->unpackVersion, 20);
    // Method 0x30 is plain storing in the RAR format, which is why the packed size above equals
    // the 13 unpacked bytes.
    EXPECT_EQ(f->method, 0x30);
    EXPECT_EQ(f->next, nullptr);
    // f points into this list, so the entries must be read before it is freed.
    FreeArchiveList(list);
}

TEST(RarRoundTrip, WriterRefusesNamesItCannotStore) {
    TRarWriter w;
    EXPECT_FALSE(w.AddFile("", nullptr, 0, 0));
    EXPECT_FALSE(w.AddFile("\\", nullptr, 0, 0));
    EXPECT_FALSE(w.AddFile(std::string(600, 'a'), nullptr, 0, 0));
    // The explicit length 3 keeps the zero byte inside the name; without it the string would end
    // after "a" and be an acceptable name.
    EXPECT_FALSE(w.AddFile(std::string("a\0b", 3), nullptr, 0, 0));
}
