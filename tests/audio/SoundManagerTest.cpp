/*
 * Checks the sound manager by ear, so to speak: tones are played in real time into a file, and the
 * stretches of sound in that file are counted, timed and compared in level. A fixture test writes
 * its tones, opens the output, plays with sleeps in between, then closes the output and measures.
 * The sleeps are part of the test, since they leave the silence that separates one sound from the
 * next. Further tests look at the manager's records, names and log lines, at sounds read from an
 * archive, and at a manager that was never started or found no device.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "log/TLogFile.h"
#include "audio/AudioTestUtil.h"
#include "audio/TSoundManager.h"
#include "engine/archive/TMediaArchive.h"
#include "engine/archive/TRarWriter.h"
#include "common/TestUtil.h"

namespace {
// Plays through the wave writer; each test opens the output, plays, closes
// it and measures what was written.
class SoundOutput : public ::testing::Test {
protected:
    // A skip here leaves out the test body, but gtest still calls TearDown, so CloseAudio also
    // runs on a manager that was not opened. The volume outlives the temporary backend object, so
    // it is put back to 100 in case an earlier test changed it.
    void SetUp() override {
        if (AudioNoDeviceRun()) GTEST_SKIP() << "no audio device in this run";
        TAudioBackend().SetVolume(100);
    }
    // Covers tests that end early at a failed ASSERT; after Finish this is a second close.
    void TearDown() override { sound.CloseAudio(); }

    void Open() { ASSERT_TRUE(sound.InitAudio(nullptr)); }
    // The wave file is complete only once the device has closed, so closing comes before reading.
    // Whatever still plays at this point is cut off.
    Recording Finish() {
        sound.CloseAudio();
        return ReadRecording(AudioOutputFile());
    }
    std::string Tone(const char* name, double seconds, double hz = 440, ToneFormat format = ToneFormat::Wav) {
        std::string path = dir.File(name);
        EXPECT_TRUE(WriteTone(path, format, seconds, hz));
        return path;
    }
    // Level of a segment without its edges.
    static double Level(const Recording& r, const Segment& s, int channel = -1) {
        // Trims 20 ms at each end so that a boundary falling in silence or in a fade does not
        // lower the average. A 0.15 s segment is measured over 0.11 s; one shorter than 0.04 s
        // would give 0.
        return r.Rms(s.start + 0.02, s.end - 0.02, channel);
    }

    TempDir dir;
    // Declared after dir and therefore destroyed before it, so the manager goes first and the
    // directory of its files last.
    TSoundManager sound;
};
}  // namespace

// The short tone runs out by itself 0.2 s into a 0.4 s sleep, which leaves about 0.2 s of silence
// before the long one. The long one is stopped some 0.2 s in; its bounds are wide because sleeps
// and mixing are not exact.
TEST_F(SoundOutput, SampleIsAudibleForItsLengthAndStopCutsItShort) {
    std::string shortTone = Tone("short.wav", 0.2), longTone = Tone("long.wav", 0.8);
    Open();
    int a = sound.LoadSample(shortTone.c_str(), 0);
    int b = sound.LoadSample(longTone.c_str(), 0);
    sound.PlaySample(a, false);
    SleepSeconds(0.4);
    sound.PlaySample(b, false);
    SleepSeconds(0.2);
    sound.StopSample(b);
    SleepSeconds(0.2);
    Recording r = Finish();
    auto segs = AudibleSegments(r);
    // Fatal, because the lines below index both segments.
    ASSERT_EQ(segs.size(), 2u);
    EXPECT_NEAR(segs[0].Length(), 0.2, 0.03);
    EXPECT_GT(Level(r, segs[0]), 0.1);
    EXPECT_GT(segs[1].Length(), 0.1);
    EXPECT_LT(segs[1].Length(), 0.45);
}

TEST_F(SoundOutput, PlayingASampleThatStillPlaysDoesNotRestartIt) {
    std::string tone = Tone("tone.wav", 0.6);
    Open();
    int s = sound.LoadSample(tone.c_str(), 0);
    sound.PlaySample(s, false);
    SleepSeconds(0.2);
    sound.PlaySample(s, false);  // a restart would make it 0.8 s
    // Reaches 0.9 s after the first play, past the 0.8 s at which a restarted tone would end, so a
    // restart would show in the length.
    SleepSeconds(0.7);
    auto segs = AudibleSegments(Finish());
    ASSERT_EQ(segs.size(), 1u);
    EXPECT_NEAR(segs[0].Length(), 0.6, 0.05);
}

TEST_F(SoundOutput, MasterMusicAndEffectVolumesScaleTheLevel) {
    // Set before Open, because InitAudio takes the current output volume as the system volume that
    // later master volumes are a percentage of.
    TAudioBackend().SetVolume(80);  // the user's output volume
    std::string tone = Tone("tone.wav", 0.15);
    Open();
    EXPECT_EQ(sound.systemVolume, 80u);
    EXPECT_EQ(sound.volume, 80);
    int s = sound.LoadSample(tone.c_str(), 0);
    int m = sound.LoadStream(tone.c_str(), 0);
    // Gaps wide enough that a mixer running late on a busy machine cannot
    // close them.
    auto pause = [] { SleepSeconds(0.4); };

    sound.PlaySample(s, false);  // reference: output at 80
    pause();
    sound.SetMasterVolume(50);  // 50 % of 80
    EXPECT_EQ(sound.volume, 40);
    EXPECT_EQ(TAudioBackend().GetVolume(), 40);
    sound.PlaySample(s, false);
    pause();
    // Puts the output back to 80, so that the next sound is halved by the effects volume alone.
    sound.SetMasterVolume(100);
    sound.SetEffectsVolume(50);
    sound.PlaySample(s, false);
    pause();
    sound.PlayStream(m, false);  // streams ignore the effects volume
    pause();
    sound.SetMusicVolume(25);
    sound.PlayStream(m, false);
    pause();
    EXPECT_EQ(sound.musicVolume, 25);
    EXPECT_EQ(sound.effectsVolume, 50);

    Recording r = Finish();
    // Holds only after Finish: closing the audio is what restores the volume found at the start.
    EXPECT_EQ(TAudioBackend().GetVolume(), 80);  // the user's volume is back
    EXPECT_EQ(sound.volume, 80);
    auto segs = AudibleSegments(r);
    ASSERT_EQ(segs.size(), 5u);
    const double ref = Level(r, segs[0]);
    // In the order played: the reference, master at 50, effects at 50, a stream that the effects
    // volume leaves alone, and a stream with music at 25. Dividing by the reference cancels the
    // tone's own amplitude and the output's gain.
    const double expected[] = {1.0, 0.5, 0.5, 1.0, 0.25};
    for (size_t i = 0; i < 5; ++i) EXPECT_NEAR(Level(r, segs[i]) / ref, expected[i], 0.06) << "segment " << i;
}

TEST_F(SoundOutput, ThreeDSoundIsLouderOnItsSide) {
    std::string tone = Tone("tone.wav", 0.2);
    Open();
    int s = sound.LoadSample(tone.c_str(), kAudioSample3D);
    const float sides[] = {1.0f, -1.0f};  // right, then left
    for (float x : sides) {
        sound.PlaySample(s, false);
        // The position is given after the play call, so this also covers moving a sample that is
        // already playing.
        sound.SetSample3DPosition(s, x, 0, 0, 0, 0, 0);
        EXPECT_FLOAT_EQ(sound.samples[s].position[0], x);
        SleepSeconds(0.45);
    }
    Recording r = Finish();
    auto segs = AudibleSegments(r);
    ASSERT_EQ(segs.size(), 2u);
    // Rms gives 0 for a channel that is not there, so the comparisons below mean something only in
    // stereo.
    ASSERT_EQ(r.channels, 2);
    // Channel 1 is the right one, where x = 1 puts the sound; the second segment is the mirror
    // image.
    EXPECT_GT(Level(r, segs[0], 1), 2 * Level(r, segs[0], 0));
    EXPECT_GT(Level(r, segs[1], 0), 2 * Level(r, segs[1], 1));
}

// A 0.15 s tone looped for 0.6 s must sound for more than three of its lengths. The passes must
// also join with less than 0.05 s of silence, or AudibleSegments would count more than two
// segments. The second play shows that looping does not stick to the stream.
TEST_F(SoundOutput, LoopingStreamPlaysPastItsLengthAndAPlainOneEnds) {
    std::string tone = Tone("tone.ogg", 0.15, 440, ToneFormat::Ogg);
    Open();
    int m = sound.LoadStream(tone.c_str(), 0);
    sound.PlayStream(m, true);
    SleepSeconds(0.6);
    sound.StopStream(m);
    SleepSeconds(0.3);
    sound.PlayStream(m, false);
    SleepSeconds(0.4);
    auto segs = AudibleSegments(Finish());
    ASSERT_EQ(segs.size(), 2u);
    EXPECT_GT(segs[0].Length(), 0.45);
    EXPECT_NEAR(segs[1].Length(), 0.15, 0.04);
}

TEST_F(SoundOutput, EveryFormatDecodesFromFileAndMemory) {
    struct Case {
        const char* file;
        ToneFormat format;
    };
    const Case cases[] = {{"t.wav", ToneFormat::Wav}, {"t.ogg", ToneFormat::Ogg}, {"t.flac", ToneFormat::Flac},
                          {"t.mp3", ToneFormat::Mp3}};
    // Runs in step with bytes: a format that cannot be written goes into neither, so index i means
    // the same format in both.
    std::vector<const Case*> written;
    std::vector<std::string> bytes;
    for (const Case& c : cases) {
        std::string path = dir.File(c.file);
        if (!WriteTone(path, c.format, 0.1, 440)) {
            // libsndfile writes MP3 only when built with an encoder.
            ASSERT_EQ(c.format, ToneFormat::Mp3) << c.file;
            std::printf("no MP3 encoder here: the MP3 case is left out\n");
            continue;
        }
        written.push_back(&c);
        bytes.push_back(ReadBytes(path));
    }
    Open();
    for (size_t i = 0; i < written.size(); ++i) {
        const char* file = written[i]->file;
        int s = sound.LoadSample(dir.File(file).c_str(), 0);
        int fromMemory = sound.LoadSampleFromMemory(bytes[i].data(), static_cast<uint32_t>(bytes[i].size()), 0);
        // A stream opened from memory reads the caller's block while it plays, so bytes must stay
        // unchanged until Finish.
        int m = sound.LoadStreamFromMemory(bytes[i].data(), static_cast<uint32_t>(bytes[i].size()), 0);
        ASSERT_GE(s, 0);
        EXPECT_TRUE(sound.samples[s].loaded) << file;
        EXPECT_TRUE(sound.samples[fromMemory].loaded) << file;
        EXPECT_STREQ(sound.GetSampleName(fromMemory), "Sample");
        EXPECT_STREQ(sound.GetStreamName(m), "Stream");
        // Of the three loaded, the sample from the file and the stream from memory are played, so
        // both ways of loading are heard for each format.
        sound.PlaySample(s, false);
        SleepSeconds(0.35);
        sound.PlayStream(m, false);
        SleepSeconds(0.35);
    }
    auto segs = AudibleSegments(Finish());
    // Two sounds per format written: 8 with MP3, 6 without.
    EXPECT_EQ(segs.size(), 2 * written.size());
    for (const Segment& s : segs) EXPECT_GT(s.Length(), 0.07);
}

TEST_F(SoundOutput, SampleCopiesItsDataAStreamDecodesAsItPlays) {
    std::string wav = ReadBytes(Tone("tone.wav", 0.15));
    const size_t kHeader = 44;  // the PCM data follows a plain WAV header
    // Two separate copies, so that each can be overwritten without touching the other's data.
    std::string forSample = wav, forStream = wav;
    Open();
    int s = sound.LoadSampleFromMemory(forSample.data(), static_cast<uint32_t>(forSample.size()), 0);
    int m = sound.LoadStreamFromMemory(forStream.data(), static_cast<uint32_t>(forStream.size()), 0);
    ASSERT_TRUE(sound.samples[s].loaded);
    ASSERT_TRUE(sound.streams[m].loaded);
    // Silence both blocks: the sample has its own copy, the stream has not
    // decoded anything yet.
    std::fill(forSample.begin() + kHeader, forSample.end(), '\0');
    // The header stays intact and zero is silence in 16-bit PCM, so the stream still plays, but
    // inaudibly. The one segment expected below is therefore the sample's.
    std::fill(forStream.begin() + kHeader, forStream.end(), '\0');
    sound.PlaySample(s, false);
    SleepSeconds(0.3);
    sound.PlayStream(m, false);
    SleepSeconds(0.3);
    auto segs = AudibleSegments(Finish());
    ASSERT_EQ(segs.size(), 1u);
    EXPECT_NEAR(segs[0].Length(), 0.15, 0.03);
}

TEST_F(SoundOutput, SampleDefaultsTakeOnlyValuesInRange) {
    std::string tone = Tone("tone.wav", 0.15);
    Open();
    int s = sound.LoadSample(tone.c_str(), 0);
    struct Case {
        int freq, volume, pan;
        uint32_t expectFreq, expectVolume;
        int expectPan;
    };
    // Each row starts from what the row before left behind, so the order matters. The fourth takes
    // 22050 but refuses volume 101, and the next two therefore still expect 22050 and 50. An
    // argument of -1 means keep, for pan as well: the first row leaves pan at 0, although -100 is
    // accepted later. The last row returns to 44100, 50 and 0.
    const Case cases[] = {
        {-1, 50, -1, 44100, 50, 0},      // only the volume
        {99, -1, -1, 44100, 50, 0},      // below 100 Hz: kept
        {100001, -1, -1, 44100, 50, 0},  // above 100000 Hz: kept
        {22050, 101, -1, 22050, 50, 0},  // frequency taken, volume 101 kept
        {-1, -1, -100, 22050, 50, -100},
        {-1, -1, 101, 22050, 50, -100},
        {44100, 0, 100, 44100, 0, 100},
        {-1, 50, 0, 44100, 50, 0},
    };
    for (const Case& c : cases) {
        sound.SetSampleDefaults(s, c.freq, c.volume, c.pan);
        TSampleInfo info;
        ASSERT_TRUE(sound.GetSampleDefaults(s, info));
        EXPECT_EQ(info.freq, c.expectFreq) << c.freq << " " << c.volume << " " << c.pan;
        EXPECT_EQ(info.volume, c.expectVolume) << c.freq << " " << c.volume << " " << c.pan;
        EXPECT_EQ(info.pan, c.expectPan) << c.freq << " " << c.volume << " " << c.pan;
    }
    // Channels made afterwards play at half volume.
    sound.SetSampleDefaults(s, -1, 100, -1);
    sound.PlaySample(s, false);
    // Long enough for the 0.15 s tone to end; a sample still playing would not be started anew and
    // would not pick up the new default.
    SleepSeconds(0.4);
    sound.SetSampleDefaults(s, -1, 50, -1);
    sound.PlaySample(s, false);
    SleepSeconds(0.4);
    Recording r = Finish();
    auto segs = AudibleSegments(r);
    ASSERT_EQ(segs.size(), 2u);
    EXPECT_NEAR(Level(r, segs[1]) / Level(r, segs[0]), 0.5, 0.05);
}

TEST_F(SoundOutput, StreamsAreSharedByPathSamplesAreNot) {
    std::string tone = Tone("tone.wav", 0.1);
    TempDir other;
    // Makes the temporary directory the current one, so that the relative names below are looked
    // up in it.
    ScopedCwd cwd(dir.Path());
    Open();
    int m1 = sound.LoadStream(tone.c_str(), 0);
    // The path alone decides: other flags still give the existing stream.
    int m2 = sound.LoadStream(tone.c_str(), kAudioLoop);
    EXPECT_EQ(m1, m2);
    EXPECT_EQ(sound.GetStreamCount(), 1);
    int s1 = sound.LoadSample(tone.c_str(), 0);
    int s2 = sound.LoadSample(tone.c_str(), 0);
    EXPECT_NE(s1, s2);
    EXPECT_EQ(sound.GetSampleCount(), 2);
    EXPECT_STREQ(sound.GetSampleName(s2), tone.c_str());

    // Scene files name files with '\' and in any letter case.
    std::filesystem::create_directories(dir.Path() / "Data" / "Sound");
    ASSERT_TRUE(WriteTone(dir.File("Data/Sound/x.wav"), ToneFormat::Wav, 0.1, 440));
    int winPath = sound.LoadSample("data\\SOUND\\X.wav", 0);
    EXPECT_TRUE(sound.samples[winPath].loaded);
    EXPECT_STREQ(sound.GetSampleName(winPath), "data\\SOUND\\X.wav");

    // Files that fail to load still get their records (and names).
    int missing = sound.LoadSample("missing.wav", 0);
    // Records are numbered in order of loading: the two tones took 0 and 1, the file with the
    // Windows path 2.
    ASSERT_EQ(missing, 3);
    EXPECT_FALSE(sound.samples[missing].loaded);
    int missingStream = sound.LoadStream("missing.ogg", 0);
    // A stream that failed is found again by its path too, so asking again adds no second record.
    EXPECT_EQ(sound.LoadStream("missing.ogg", 0), missingStream);
    EXPECT_FALSE(sound.streams[missingStream].loaded);
    EXPECT_STREQ(sound.GetStreamName(missingStream), "missing.ogg");
    sound.PlaySample(missing, false);  // silently nothing
    sound.PlayStream(missingStream, false);

    // A freed sample keeps its record; the caller's index is cleared.
    int freed = s1;
    sound.FreeSample(freed);
    EXPECT_EQ(freed, -1);
    // Two tones, the Windows path and the missing file; freeing has not shortened the table, so
    // the other indices stay valid.
    EXPECT_EQ(sound.GetSampleCount(), 4);
    EXPECT_FALSE(sound.samples[s1].loaded);
    sound.PlaySample(s1, false);

    // Indices outside the tables are ignored.
    for (int bad : {-1, 99}) {
        sound.PlaySample(bad, true);
        sound.StopSample(bad);
        sound.SetSampleAttributes(bad, 1000, 50, 0);
        sound.PlayStream(bad, true);
        sound.SetStreamAttributes(bad, -1, 50, -1);
        EXPECT_STREQ(sound.GetSampleName(bad), "");
    }
}

TEST_F(SoundOutput, PackedModeReadsTheArchiveAndAMissingPathGivesNoRecord) {
    TRarWriter writer(TRarWriter::Mode::Compressed);
    const std::string hit = ReadBytes(Tone("tone.wav", 0.12));
    const std::string tune = ReadBytes(Tone("tone.ogg", 0.12, 440, ToneFormat::Ogg));
    ASSERT_TRUE(writer.AddFile("Data\\Sound\\hit.wav", reinterpret_cast<const uint8_t*>(hit.data()), hit.size(), 0));
    ASSERT_TRUE(writer.AddFile("Data\\Sound\\tune.ogg", reinterpret_cast<const uint8_t*>(tune.data()), tune.size(), 0));
    // Held by pointer so that the block can be freed in the middle of the test; the archive only
    // points into it.
    auto bytes = std::make_unique<std::vector<uint8_t>>(writer.Bytes());
    TMediaArchive archive;
    archive.data = bytes->data();
    archive.size = bytes->size();

    sound.IsPacked = true;
    Open();
    // This test program carries no archive of its own: nothing is in it.
    EXPECT_EQ(sound.LoadSample("Data\\Sound\\hit.wav", 0), -1);
    EXPECT_EQ(sound.LoadStream("Data\\Sound\\tune.ogg", 0), -1);
    EXPECT_EQ(sound.GetSampleCount(), 0);
    EXPECT_EQ(sound.GetStreamCount(), 0);

    // The archive is captured by reference and read at each load, so it and its bytes must exist
    // until the last load is done.
    sound.SetPackedReader([&](const char* path, std::vector<uint8_t>& out) {
        return TSoundManager::ReadFromArchive(archive, path, out);
    });
    EXPECT_EQ(sound.LoadSample("Data\\Sound\\none.wav", 0), -1);
    EXPECT_EQ(sound.LoadStream("Data\\Sound\\none.ogg", kAudioLoop), -1);
    EXPECT_EQ(sound.GetSampleCount(), 0);
    EXPECT_EQ(sound.GetStreamCount(), 0);

    // Archive names match without regard to case or separator.
    int s = sound.LoadSample("data/sound/HIT.WAV", 0);
    int m = sound.LoadStream("Data\\Sound\\tune.ogg", 0);
    ASSERT_GE(s, 0);
    ASSERT_GE(m, 0);
    EXPECT_TRUE(sound.samples[s].loaded);
    EXPECT_TRUE(sound.streams[m].loaded);
    // Packed sounds go by the same fixed names as sounds loaded from memory, not by their archive
    // path.
    EXPECT_STREQ(sound.GetSampleName(s), "Sample");
    EXPECT_STREQ(sound.GetStreamName(m), "Stream");
    // From here on nothing may read the archive. A packed stream differs in this from
    // LoadStreamFromMemory, where the caller's block stays in use.
    bytes.reset();  // the manager holds what it plays
    sound.PlaySample(s, false);
    SleepSeconds(0.4);
    sound.PlayStream(m, false);
    SleepSeconds(0.4);
    auto segs = AudibleSegments(Finish());
    ASSERT_EQ(segs.size(), 2u);
    EXPECT_NEAR(segs[0].Length(), 0.12, 0.03);
    EXPECT_NEAR(segs[1].Length(), 0.12, 0.03);
}

// A packed sound the decoder refuses: one log line that names its path in
// the archive and why, and a record that is not loaded.
TEST_F(SoundOutput, APackedSoundThatCannotBeReadIsLoggedByItsPath) {
    const std::string hostile =
        ReadBytes(std::string(VELMOR_SOURCE_DIR) + "/fuzz/corpus/sound/list-chunk-past-end.wav");
    TRarWriter writer;
    ASSERT_TRUE(writer.AddFile("Data\\Sound\\bad.wav", reinterpret_cast<const uint8_t*>(hostile.data()),
                               hostile.size(), 0));
    const std::vector<uint8_t> bytes = writer.Bytes();
    TMediaArchive archive;
    archive.data = bytes.data();
    archive.size = bytes.size();
    sound.IsPacked = true;
    sound.SetPackedReader([&](const char* path, std::vector<uint8_t>& out) {
        return TSoundManager::ReadFromArchive(archive, path, out);
    });
    const std::string log = dir.File("log.txt");
    g_Log.OpenLog(log.c_str());
    Open();
    int s = sound.LoadSample("Data\\Sound\\bad.wav", 0);
    int m = sound.LoadStream("Data\\Sound\\bad.wav", 0);
    // Closed before the file is read back, so that both lines have been written out.
    g_Log.CloseLog();
    // The path was found and only decoding failed, so there are records, unlike for a path the
    // archive does not have.
    ASSERT_GE(s, 0);
    ASSERT_GE(m, 0);
    EXPECT_FALSE(sound.samples[s].loaded);
    EXPECT_FALSE(sound.streams[m].loaded);
    const std::string text = ReadWholeFile(log);
    // The text after the path is the decoder's own reason, expected for the sample and the stream
    // alike.
    for (const char* line : {"Sound: cannot load sample Data\\Sound\\bad.wav: 'LIST' chunk at byte 12 claims",
                             "Sound: cannot load stream Data\\Sound\\bad.wav: 'LIST' chunk at byte 12 claims"})
        EXPECT_NE(text.find(line), std::string::npos) << text;
    EXPECT_EQ(text.find("cannot decode"), std::string::npos) << text;
}

// Does not use the fixture, so it runs with or without a device. Loads give -1, volume setters
// leave the 100 they found, and no call adds a record.
TEST(SoundManagerDisabled, EveryOperationIsSilent) {
    TSoundManager sound;  // never started
    std::string bytes(64, 'x');
    EXPECT_EQ(sound.LoadSample("a.wav", 0), -1);
    EXPECT_EQ(sound.LoadStream("a.ogg", 0), -1);
    EXPECT_EQ(sound.LoadSampleFromMemory(bytes.data(), 64, 0), -1);
    EXPECT_EQ(sound.LoadStreamFromMemory(bytes.data(), 64, 0), -1);
    sound.SetMasterVolume(50);
    sound.SetMusicVolume(10);
    sound.SetEffectsVolume(10);
    EXPECT_EQ(sound.volume, 100);
    EXPECT_EQ(sound.musicVolume, 100);
    EXPECT_EQ(sound.effectsVolume, 100);
    // Zero would be a valid index if anything were loaded. FreeSample leaves it alone here, while
    // a running manager sets it to -1.
    int index = 0;
    sound.PlaySample(index, true);
    sound.SetSampleDefaults(index, -1, 50, -1);
    sound.SetSample3DPosition(index, 1, 0, 0, 0, 0, 0);
    sound.FreeSample(index);
    EXPECT_EQ(index, 0);
    sound.PlayStream(0, true);
    sound.CloseAudio();
    EXPECT_EQ(sound.GetSampleCount(), 0);
    EXPECT_EQ(sound.GetStreamCount(), 0);
    EXPECT_FALSE(sound.enabled);
}

// The counterpart of the fixture's skip: it runs only where those tests do not, with the null
// driver configured, and expects InitAudio to fail and leave the manager as if never started.
TEST(AudioNoDevice, ManagerStaysDisabled) {
    if (!AudioNoDeviceRun()) GTEST_SKIP() << "runs as the audio_no_device test";
    TSoundManager sound;
    EXPECT_FALSE(sound.InitAudio(nullptr));
    EXPECT_FALSE(sound.enabled);
    EXPECT_EQ(sound.LoadSample("a.wav", 0), -1);
    EXPECT_EQ(sound.LoadStream("a.ogg", 0), -1);
    sound.CloseAudio();
}
