#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "audio/AudioTestUtil.h"
#include "common/TestUtil.h"
#include "platform/TSoundDecoder.h"

TEST(SoundDecoder, DecodesEachFormatFromFileAndMemory) {
    TempDir dir;
    struct Case {
        const char* file;
        ToneFormat format;
        int channels;
    };
    const Case cases[] = {{"a.wav", ToneFormat::Wav, 1}, {"a.ogg", ToneFormat::Ogg, 2},
                          {"a.flac", ToneFormat::Flac, 1}, {"a.mp3", ToneFormat::Mp3, 1},
                          {"quad.wav", ToneFormat::Wav, 4}, {"a.rf64", ToneFormat::Rf64, 2},
                          {"a.aiff", ToneFormat::Aiff, 1}};
    for (const Case& c : cases) {
        std::string path = dir.File(c.file);
        if (!WriteTone(path, c.format, 0.25, 440, 0.5, c.channels, 22050)) {
            // libsndfile writes MP3 only when built with an encoder.
            ASSERT_EQ(c.format, ToneFormat::Mp3) << c.file;
            std::printf("no MP3 encoder here: the MP3 case is left out\n");
            continue;
        }
        std::string bytes = ReadBytes(path);
        for (bool fromMemory : {false, true}) {
            TSoundDecoder d;
            ASSERT_TRUE(fromMemory ? d.OpenMemory(bytes.data(), bytes.size()) : d.OpenFile(path.c_str())) << c.file;
            EXPECT_EQ(d.SampleRate(), 22050);
            EXPECT_EQ(d.Channels(), std::min(c.channels, 2));
            std::vector<int16_t> pcm;
            size_t frames = d.ReadAll(pcm, 1 << 20);
            // Lossy coders pad a little.
            EXPECT_NEAR(static_cast<double>(frames), 0.25 * 22050, 0.03 * 22050) << c.file;
            double peak = 0;
            for (int16_t v : pcm) peak = std::max(peak, std::fabs(v / 32768.0));
            EXPECT_NEAR(peak, 0.5, 0.1) << c.file;
            // Rewinding starts over; a cap stops early.
            ASSERT_TRUE(d.Rewind());
            EXPECT_EQ(d.ReadAll(pcm, 1000), 1000u);
        }
    }
}

TEST(SoundDecoder, RefusesBrokenInput) {
    TempDir dir;
    std::string path = dir.File("a.wav");
    ASSERT_TRUE(WriteTone(path, ToneFormat::Wav, 0.1, 440));
    std::string bytes = ReadBytes(path);
    TSoundDecoder d;
    EXPECT_FALSE(d.OpenFile(dir.File("missing.wav").c_str()));
    EXPECT_FALSE(d.OpenFile(""));
    EXPECT_FALSE(d.OpenMemory(nullptr, 10));
    EXPECT_FALSE(d.OpenMemory(bytes.data(), 0));
    EXPECT_FALSE(d.OpenMemory("not a sound file at all", 23));
    EXPECT_FALSE(d.OpenMemory(bytes.data(), 20));  // header cut short
    // Cut inside the data: what is there decodes.
    ASSERT_TRUE(d.OpenMemory(bytes.data(), bytes.size() / 2));
    std::vector<int16_t> pcm;
    EXPECT_LT(d.ReadAll(pcm, 1 << 20), 4410u);
    int16_t frames[8];
    d.Close();
    EXPECT_EQ(d.Read(frames, 4), 0u);
    // An implausible rate is refused.
    std::string slow = dir.File("slow.wav");
    ASSERT_TRUE(WriteTone(slow, ToneFormat::Wav, 0.1, 10, 0.5, 1, 100));
    EXPECT_FALSE(d.OpenFile(slow.c_str()));
}

namespace {
std::string Le32(uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(v >> (8 * i));
    return s;
}
std::string Be32(uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(v >> (24 - 8 * i));
    return s;
}
// A chunk as it should be: id, size, data, a pad byte after an odd size.
std::string Chunk(const char* id, const std::string& data) {
    return std::string(id, 4) + Le32(static_cast<uint32_t>(data.size())) + data + std::string(data.size() & 1, '\0');
}
std::string Riff(const std::string& chunks) {
    return "RIFF" + Le32(static_cast<uint32_t>(chunks.size() + 4)) + "WAVE" + chunks;
}
// 16-bit mono at 8000 Hz: fmt and data of a short tone.
std::string Fmt() {
    const char fmt[] = {1, 0, 1, 0, 0x40, 0x1F, 0, 0, static_cast<char>(0x80), 0x3E, 0, 0, 2, 0, 16, 0};
    return Chunk("fmt ", std::string(fmt, sizeof fmt));
}
std::string Data(size_t frames = 800) {
    std::string pcm;
    for (size_t i = 0; i < frames; ++i) pcm += (i / 10) % 2 ? std::string("\x00\x20", 2) : std::string("\x00\xE0", 2);
    return Chunk("data", pcm);
}
// An ID3v2.3 tag with a syncsafe size.
std::string Id3(uint32_t size) {
    std::string s = "ID3\x03";
    s += std::string(2, '\0');
    for (int shift = 21; shift >= 0; shift -= 7) s += static_cast<char>((size >> shift) & 0x7F);
    return s;
}
// A FLAC metadata block header: last flag, type, 24-bit length.
std::string FlacBlock(bool last, int type, uint32_t length) {
    std::string s(1, static_cast<char>((last ? 0x80 : 0) | type));
    return s + Be32(length).substr(1);
}
}  // namespace

// Framing that claims more than the file or list holding it, or lists the
// codec library would walk backwards: it loops on such a file (those with
// a list never return from its open) or reads far past what is there.
TEST(SoundDecoder, RefusesFramingThatRunsPastItsBounds) {
    const std::string listPastEnd =
        ReadBytes(std::string(VELMOR_SOURCE_DIR) + "/fuzz/corpus/sound/list-chunk-past-end.wav");
    ASSERT_EQ(listPastEnd.size(), 158u);
    const std::string wrappingEntry = "INFO" "ISFT" + Le32(0xFFFFFFF7u) + std::string(24, '\xFF');
    const std::string backwards = "\xF7\xFF\xFF\xFF" + Le32(8) + std::string(8, '\x01');
    TempDir dir;
    std::string flac = dir.File("a.flac");
    ASSERT_TRUE(WriteTone(flac, ToneFormat::Flac, 0.1, 440));
    std::string flacBytes = ReadBytes(flac);
    std::string ogg = dir.File("a.ogg");
    ASSERT_TRUE(WriteTone(ogg, ToneFormat::Ogg, 0.1, 440));
    std::string oggBytes = ReadBytes(ogg);
    std::string aiff = dir.File("a.aiff");
    ASSERT_TRUE(WriteTone(aiff, ToneFormat::Aiff, 0.1, 440));
    std::string aiffBytes = ReadBytes(aiff);

    struct Case {
        const char* what;
        std::string bytes;
        const char* problem;  // part of the reason given
    };
    const Case cases[] = {
        {"LIST chunk past the end", listPastEnd, "'LIST' chunk at byte 12"},
        {"list entry past its list", Riff(Fmt() + Chunk("LIST", wrappingEntry) + Data()), "'ISFT' entry of a list"},
        {"LIST past the end after the data",
         Riff(Fmt() + Data() + "LIST" + Le32(0xFFFF0000u) + wrappingEntry), "'LIST' chunk"},
        // The library reads these lists' entries as sizes past the list.
        {"an entry of a list of an unknown type", Riff(Fmt() + Chunk("LIST", "abcd" + backwards) + Data()),
         "runs past the list"},
        {"an INFO marker inside an INFO list", Riff(Fmt() + Chunk("LIST", "INFOINFO" + Le32(8) + backwards.substr(0, 8)) + Data()),
         "runs past the list"},
        // The library leaves a list at a "data" inside it and reads on from there.
        {"a list behind a data marker in a list",
         Riff(Fmt() + Chunk("LIST", "INFOdata" + Le32(0) + Chunk("LIST", "abcd" + backwards)) + Data()),
         "runs past the list"},
        // The library pads the odd entry and reads the next one a byte late,
        // as an entry that runs past the list.
        {"an odd list entry without its pad byte",
         Riff(Fmt() + Chunk("LIST", "INFO" + Chunk("INAM", "odd").substr(0, 11) + Chunk("ISFT", "tool")) + Data()),
         "an entry of the list at byte 36 runs past the list"},
        // Found by fuzzing: lists the library leaves somewhere past their end.
        {"a list the library leaves four bytes past its end",
         ReadBytes(std::string(VELMOR_SOURCE_DIR) + "/fuzz/corpus/sound/resync-onto-backward-chunk.wav"),
         "an entry of the list at byte 12 runs past the list"},
        {"lists that lead the library astray",
         ReadBytes(std::string(VELMOR_SOURCE_DIR) + "/fuzz/corpus/sound/list-entry-past-its-list.wav"),
         "an entry of the list at byte 12 runs past the list"},
        {"unknown chunk past the end", Riff(Fmt() + "junk" + Le32(5000) + "xy" + Data()), "'junk' chunk"},
        {"fmt chunk past the end", Riff("fmt " + Le32(0x7FFFFFF0u) + std::string(16, '\x01')), "'fmt ' chunk"},
        {"ID3 tag past the end", Id3(100000) + std::string(200, '\xFF'), "ID3 tag"},
        {"ID3 size not syncsafe", "ID3\x03" + std::string(2, '\0') + "\x7F\xFF\x7F\x7F" + std::string(20, '\0'),
         "syncsafe"},
        {"FLAC block past the end", flacBytes.substr(0, 42) + FlacBlock(true, 4, 0xFFFFFF) + flacBytes.substr(46),
         "FLAC metadata block"},
        {"FLAC block of type 127", flacBytes.substr(0, 42) + FlacBlock(true, 127, 4) + flacBytes.substr(46),
         "type 127"},
        {"FLAC without stream info first", "fLaC" + FlacBlock(true, 4, 8) + std::string(8, 'x'), "stream info"},
        {"Ogg page of an unknown version", oggBytes.substr(0, 4) + "\x01" + oggBytes.substr(5), "unknown version"},
        {"AIFF chunk past the end",
         aiffBytes.substr(0, 12) + "COMT" + Be32(0x10000000u) + "\x00\x01" + aiffBytes.substr(12), "'COMT' chunk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TSoundDecoder d;
        EXPECT_FALSE(d.OpenMemory(c.bytes.data(), c.bytes.size()));
        EXPECT_NE(d.Problem().find(c.problem), std::string::npos) << d.Problem();
        // From the disk the same.
        std::string path = dir.File("hostile.snd");
        WriteWholeFile(path, c.bytes);
        EXPECT_FALSE(d.OpenFile(path.c_str()));
        EXPECT_NE(d.Problem().find(c.problem), std::string::npos) << d.Problem();
    }
}

// What writers do that is not a lie: the walk lets it through.
TEST(SoundDecoder, KeepsFilesWhoseFramingHolds) {
    TempDir dir;
    std::string aiff = dir.File("a.aiff");
    ASSERT_TRUE(WriteTone(aiff, ToneFormat::Aiff, 0.1, 440));
    std::string aiffBytes = ReadBytes(aiff);
    std::string ogg = dir.File("a.ogg");
    ASSERT_TRUE(WriteTone(ogg, ToneFormat::Ogg, 2.0, 440));
    std::string oggBytes = ReadBytes(ogg);
    const std::string info = "INFO" + Chunk("INAM", "odd") + Chunk("ISFT", "tool");
    struct Case {
        const char* what;
        std::string bytes;
        size_t frames;  // 0: some; kOpens: what it decodes is the library's affair
    };
    constexpr size_t kOpens = ~size_t{0};
    const Case cases[] = {
        {"plain", Riff(Fmt() + Data()), 800},
        {"an INFO list with an odd entry", Riff(Fmt() + Chunk("LIST", info) + Data()), 800},
        {"data cut short", Riff(Fmt() + Data()).substr(0, 44 + 600), 300},
        {"a RIFF size that is wrong", "RIFF" + Le32(8) + "WAVE" + Fmt() + Data(), 800},
        {"bytes after the data", Riff(Fmt() + Data()) + std::string(3, '\0'), 800},
        // The library counts the tag into the data's length.
        {"an ID3 tag in front", Id3(20) + std::string(20, '\0') + Riff(Fmt() + Data()), 0},
        {"a last Ogg page cut short", oggBytes.substr(0, oggBytes.size() - 10), kOpens},
        {"bytes between Ogg pages", oggBytes.substr(0, 58) + std::string(64, 'j') + oggBytes.substr(58), kOpens},
        {"an AIFF cut in its sound data", aiffBytes.substr(0, aiffBytes.size() - 100), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TSoundDecoder d;
        ASSERT_TRUE(d.OpenMemory(c.bytes.data(), c.bytes.size())) << d.Problem();
        EXPECT_TRUE(d.Problem().empty());
        std::vector<int16_t> pcm;
        size_t frames = d.ReadAll(pcm, 1 << 20);
        if (c.frames == kOpens) continue;
        if (c.frames)
            EXPECT_EQ(frames, c.frames);
        else
            EXPECT_GT(frames, 0u);
    }
}
