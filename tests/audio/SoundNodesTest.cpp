/*
 * Tests the music and sound nodes from their descriptors, defaults, cloning and scene file through
 * to the sound they make. The playback tests write short tones to a temporary folder, give a node
 * their paths and drive it through Start, Activate, Update and Stop, in that order. They close
 * g_Sound before reading the recorded output, then judge it by audible segments, zero-crossing
 * rate and level. Nodes live in the fixture's own scene, while the playing flag, audio, camera and
 * view are globals that TearDown resets.
 */
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cstring>
#include <string>

#include "audio/AudioTestUtil.h"
#include "audio/TNode_Music.h"
#include "log/TLogFile.h"
#include "audio/TNode_Sound.h"
#include "common/TestUtil.h"
#include "engine/TCamera.h"
#include "engine/render/TRenderDevice.h"
#include "nodes/BuiltinTypes.h"
#include "platform/MessageBox.h"
#include "scene/NodeTypeIndex.h"
#include "scene/TNode_Desc.h"
#include "scene/TScene.h"
#include "scene/TypeTables.h"

namespace {
// Owns the scene that nodes are added to and collects message box texts in a list. Each test gets
// a new fixture object, so both start empty.
class SoundNodes : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterBuiltinTypes(); }
    // The editor's icon mesh is not here: its warning is noted, not shown.
    void SetUp() override {
        previousBox = SetMessageBoxHandler([this](const char* text, const char*, MessageBoxIcon) {
            boxes.push_back(text);
        });
    }
    void TearDown() override {
        // The handler set in SetUp captures this, so it must be replaced before the fixture is
        // destroyed.
        SetMessageBoxHandler(previousBox);
        scene.ClearScene();
        g_Scene.playing = false;
        g_Scene.showAllIcons = false;
        g_Sound.CloseAudio();
        g_Camera = TCamera();
        g_Device.SetView(Matrix());
    }
    // The type string and T must name the same class, since static_cast does not check it. The
    // node joins scene.objects and is left to ClearScene in TearDown.
    template <class T>
    T* Add(const char* type, const char* name) {
        auto* n = static_cast<T*>(CreateNode(type));
        n->SetName(name);
        scene.objects.push_back(n);
        return n;
    }

    TempDir dir;
    TScene scene;
    MessageBoxHandler previousBox;
    std::vector<std::string> boxes;
};

// The node's properties as the scene file holds them.
void ReadFrom(TNode* node, const std::string& properties) {
    TiXmlDocument doc;
    doc.Parse(("<Properties>" + properties + "</Properties>").c_str());
    // A failed ASSERT returns from this helper only; the calling test goes on, with the node's
    // properties unread.
    ASSERT_FALSE(doc.Error());
    node->ReadProperties(doc.FirstChildElement("Properties"));
}
}  // namespace

TEST_F(SoundNodes, DescriptorsAnswerAndCloseTheTypeTable) {
    struct Case {
        const char* type;
        const char* caption;
        const char* panel;
        bool position;
    };
    const Case cases[] = {{"Music", "Music", "Data\\Editor\\Node GUI\\Music_GUI.txt", false},
                          {"Sound", "SFX", "Data\\Editor\\Node GUI\\Sound_GUI.txt", true}};
    for (const Case& c : cases) {
        TNode_Desc* d = FindNodeDesc(c.type);
        ASSERT_NE(d, nullptr) << c.type;
        EXPECT_STREQ(d->GetCategory(), "Sound");
        EXPECT_STREQ(d->GetButtonCaption(), c.caption);
        EXPECT_STREQ(d->GetPanelFile(), c.panel);
        EXPECT_STREQ(d->GetKind(), "GeomObj");
        EXPECT_TRUE(d->IsCloneable());
        EXPECT_FALSE(d->IsVisibleWhenPlaying());
        EXPECT_EQ(d->HasPosition(), c.position);
        EXPECT_FALSE(d->HasScale());
        EXPECT_FALSE(d->HasRotationMatrix());
    }
    // Music then Sound, together; later types join the table after them.
    const int n = GetNodeDescCount();
    int music = -1;
    for (int i = 0; i < n; ++i)
        if (std::string(GetNodeDesc(i)->GetTypeName()) == "Music") music = i;
    ASSERT_GE(music, 0);
    ASSERT_LT(music + 1, n);
    EXPECT_STREQ(GetNodeDesc(music + 1)->GetTypeName(), "Sound");
}

TEST_F(SoundNodes, DefaultsIndexAndClone) {
    auto* m = Add<TNode_Music>("Music", "M");
    auto* s = Add<TNode_Sound>("Sound", "S");
    EXPECT_FLOAT_EQ(m->volume, 1.0f);
    EXPECT_EQ(m->startStream, -1);
    EXPECT_EQ(m->loopStream, -1);
    EXPECT_TRUE(s->is3D);
    EXPECT_FLOAT_EQ(s->distance, 30.0f);
    EXPECT_FLOAT_EQ(s->distToFall, 10.0f);
    EXPECT_FALSE(s->looped);
    EXPECT_EQ(s->sample, -1);
    // The speaker icon comes through the mesh cache.
    EXPECT_STREQ(s->speakerMesh.name, "speaker.EMD");
    EXPECT_STREQ(s->speakerMesh.folder, "Data/Editor/Meshes/");
    // The mesh file is missing here, yet the cache still gives the node an entry, so the index is
    // not negative. The single warning below is what tells of the missing file.
    EXPECT_GE(s->speakerMesh.index, 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("speaker.EMD"), std::string::npos);
    // Music and Sound nodes share the SFX index. The list is live: the same pointer shows 2 nodes
    // here and 4 once both are cloned.
    auto* list = FindTypeIndex("SFX");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->size(), 2u);

    std::strcpy(m->loopFile, "Data\\Sound\\loop.ogg");
    m->loopStream = 7;
    m->volume = 0.25f;
    s->looped = true;
    s->sample = 3;
    std::strcpy(s->soundFile, "Data\\Sound\\bird.wav");
    auto* mc = static_cast<TNode_Music*>(CloneNode(m));
    auto* sc = static_cast<TNode_Sound*>(CloneNode(s));
    scene.objects.push_back(mc);
    scene.objects.push_back(sc);
    EXPECT_STREQ(mc->loopFile, m->loopFile);
    EXPECT_EQ(mc->loopStream, 7);
    EXPECT_FLOAT_EQ(mc->volume, 0.25f);
    EXPECT_TRUE(sc->looped);
    EXPECT_EQ(sc->sample, 3);
    // Sample 3 is a number set by hand with no sound loaded behind it, so both nodes drop it
    // before TearDown clears them.
    sc->sample = -1;  // the sample belongs to the original
    s->sample = -1;
    EXPECT_STREQ(sc->soundFile, s->soundFile);
    EXPECT_EQ(list->size(), 4u);
}

TEST_F(SoundNodes, PropertiesRoundTripThroughTheSceneFile) {
    auto* m = Add<TNode_Music>("Music", "Tune");
    std::strcpy(m->startFile, "Data\\Sound\\intro.ogg");
    std::strcpy(m->loopFile, "Data\\Sound\\loop.ogg");
    m->volume = 0.75f;
    auto* s = Add<TNode_Sound>("Sound", "Bird");
    s->SetPosition(1, 2, 3);
    std::strcpy(s->soundFile, "Data\\Sound\\bird.wav");
    s->is3D = false;
    s->looped = true;
    s->distance = 40;
    s->distToFall = 12.5f;
    s->volume = 0.5f;
    std::string path = dir.File("scene.xml");
    scene.SaveScene(path.c_str());

    std::string text = ReadWholeFile(path);
    // Gives the first place a tag occurs in the file, so comparing two results checks the order in
    // which tags are written. The searched text includes values: floats have six decimals and
    // flags are 0 or 1.
    auto at = [&](const char* what) { return text.find(what); };
    EXPECT_LT(at("<Start val=\"Data\\Sound\\intro.ogg\">"), at("<Loop val="));
    EXPECT_LT(at("<Loop val="), at("<Volume val=\"0.750000\">"));
    const char* soundOrder[] = {"<SFX val=", "<SND3D val=\"0\">", "<Looped val=\"1\">", "<Distance val=\"40.000000\">",
                                "<DistToFall val=\"12.500000\">", "<Volume val=\"0.500000\">"};
    for (size_t i = 1; i < std::size(soundOrder); ++i) EXPECT_LT(at(soundOrder[i - 1]), at(soundOrder[i]));
    EXPECT_NE(at("          <SFX val="), std::string::npos);  // indent level 5

    TScene loaded;
    ASSERT_EQ(loaded.LoadScene(path.c_str()), 0);
    auto* m2 = static_cast<TNode_Music*>(loaded.FindNode("Tune"));
    auto* s2 = static_cast<TNode_Sound*>(loaded.FindNode("Bird"));
    ASSERT_TRUE(m2 && s2);
    EXPECT_STREQ(m2->startFile, m->startFile);
    EXPECT_STREQ(m2->loopFile, m->loopFile);
    EXPECT_FLOAT_EQ(m2->volume, 0.75f);
    EXPECT_EQ(m2->startStream, -1);  // sound is off in this test
    EXPECT_STREQ(s2->soundFile, s->soundFile);
    EXPECT_FALSE(s2->is3D);
    EXPECT_TRUE(s2->looped);
    EXPECT_FLOAT_EQ(s2->distance, 40);
    EXPECT_FLOAT_EQ(s2->distToFall, 12.5f);
    EXPECT_FLOAT_EQ(s2->volume, 0.5f);
    EXPECT_FLOAT_EQ(s2->position.y, 2);
    // The first x tag after Tune's name is also the first one after Bird's, so none lies between
    // them, where the music node's properties are.
    EXPECT_EQ(text.find("<x val", text.find("Tune")), text.find("<x val", text.find("Bird")));  // music: no x/y/z
}

TEST_F(SoundNodes, DistanceFallOff) {
    auto* s = Add<TNode_Sound>("Sound", "S");
    struct Case {
        float distance, fall, d, factor;
    };
    // The factor is 1 up to distToFall, falls in a straight line to 0 at distance and stays 0
    // beyond: for 30 and 10, d = 25 gives (30 - 25) / (30 - 10) = 0.25. When the two ranges are
    // equal, or distToFall is the larger, there is no slope, and the factor drops from 1 to 0 just
    // past distToFall.
    const Case cases[] = {
        {30, 10, 0, 1},    {30, 10, 10, 1},      {30, 10, 20, 0.5f}, {30, 10, 25, 0.25f},
        {30, 10, 30, 0},   {30, 10, 30.5f, 0},   {10, 10, 10, 1},    {10, 10, 10.01f, 0},
        {5, 10, 7, 1},     {5, 10, 11, 0},
    };
    for (const Case& c : cases) {
        s->distance = c.distance;
        s->distToFall = c.fall;
        EXPECT_FLOAT_EQ(s->DistanceFactor(c.d), c.factor) << c.distance << " " << c.fall << " " << c.d;
    }
}

TEST_F(SoundNodes, ReadingASoundRecordsItsFileForTheExport) {
    if (AudioNoDeviceRun()) GTEST_SKIP();
    std::string tone = dir.File("bird.wav");
    ASSERT_TRUE(WriteTone(tone, ToneFormat::Wav, 0.1, 440));
    ASSERT_TRUE(g_Sound.InitAudio(nullptr));
    const int before = g_Sound.GetSampleCount();
    auto* s = Add<TNode_Sound>("Sound", "S");
    ReadFrom(s, "<SFX val=\"" + tone + "\"/><SND3D val=\"0\"/>");
    ASSERT_EQ(g_Sound.GetSampleCount(), before + 1);
    // Reading the properties leaves the file's name in the sample table even though the sound is
    // unloaded again, and the node holds no sample of its own.
    EXPECT_STREQ(g_Sound.GetSampleName(before), tone.c_str());
    EXPECT_FALSE(g_Sound.samples[before].loaded);  // let go again
    EXPECT_EQ(s->sample, -1);
    EXPECT_FALSE(s->is3D);
}

// A sound file whose framing sends the codec library into a loop: the
// scene loads without it, with one log line for each node that names it.
TEST_F(SoundNodes, ASceneWhoseSoundFileLiesAboutItsSizeLoadsWithoutIt) {
    if (AudioNoDeviceRun()) GTEST_SKIP();
    const std::string hostile = dir.File("hang.wav");
    WriteWholeFile(hostile, ReadBytes(std::string(VELMOR_SOURCE_DIR) + "/fuzz/corpus/sound/list-chunk-past-end.wav"));
    const std::string tone = dir.File("tone.ogg");
    ASSERT_TRUE(WriteTone(tone, ToneFormat::Ogg, 0.2, 440));
    const std::string path = dir.File("scene.xml");
    // Bird names the broken file as its sample and Tune names it as its intro, so both ways of
    // loading meet it. Tune's loop is a good file, to show that one failure does not stop the next
    // load.
    WriteWholeFile(path, "<?xml version=\"1.0\"?>\n<Scene><SceneObjects>"
                         "<Node><Name val=\"Bird\"/><Type val=\"Sound\"/><Properties><SFX val=\"" + hostile +
                         "\"/></Properties></Node>"
                         "<Node><Name val=\"Tune\"/><Type val=\"Music\"/><Properties><Start val=\"" + hostile +
                         "\"/><Loop val=\"" + tone + "\"/></Properties></Node>"
                         "</SceneObjects></Scene>\n");
    const std::string log = dir.File("log.txt");
    g_Log.OpenLog(log.c_str());
    ASSERT_TRUE(g_Sound.InitAudio(nullptr));
    TScene loaded;
    ASSERT_EQ(loaded.LoadScene(path.c_str()), 0);
    g_Log.CloseLog();
    auto* bird = dynamic_cast<TNode_Sound*>(loaded.FindNode("Bird"));
    auto* tune = dynamic_cast<TNode_Music*>(loaded.FindNode("Tune"));
    ASSERT_TRUE(bird && tune);
    EXPECT_STREQ(bird->soundFile, hostile.c_str());
    EXPECT_EQ(bird->sample, -1);
    // A stream that failed to load still has its entry in the table, with loaded false, unlike the
    // sample, whose index stays -1.
    EXPECT_FALSE(g_Sound.streams[static_cast<size_t>(tune->startStream)].loaded);
    EXPECT_TRUE(g_Sound.streams[static_cast<size_t>(tune->loopStream)].loaded);
    const std::string text = ReadWholeFile(log);
    for (const char* line : {"Sound: cannot load sample ", "Sound: cannot load stream "}) {
        // A RIFF header takes 12 bytes, so the first chunk starts at byte 12. The second search
        // begins one character after the match and must find nothing, which proves a single line
        // for each kind of message.
        const size_t at = text.find(line + hostile + ": 'LIST' chunk at byte 12 claims");
        EXPECT_NE(at, std::string::npos) << text;
        EXPECT_EQ(text.find(line + hostile, at + 1), std::string::npos) << text;
    }
    loaded.ClearScene();
}

TEST_F(SoundNodes, MusicPlaysItsIntroThenKeepsLooping) {
    if (AudioNoDeviceRun()) GTEST_SKIP();
    std::string intro = dir.File("intro.wav"), loop = dir.File("loop.ogg");
    ASSERT_TRUE(WriteTone(intro, ToneFormat::Wav, 0.2, 440));
    ASSERT_TRUE(WriteTone(loop, ToneFormat::Ogg, 0.2, 1000));
    ASSERT_TRUE(g_Sound.InitAudio(nullptr));
    auto* m = Add<TNode_Music>("Music", "M");
    ReadFrom(m, "<Start val=\"" + intro + "\"/><Loop val=\"" + loop + "\"/>");
    ASSERT_GE(m->startStream, 0);
    ASSERT_GE(m->loopStream, 0);
    g_Scene.playing = true;
    m->Start();
    // With an intro there is no fade: the gain is full from the start.
    EXPECT_FLOAT_EQ(m->gain, 1.0f);
    m->Activate(true);
    for (int i = 0; i < 35; ++i) {
        SleepSeconds(0.02);
        m->Update(0.02f);
    }
    m->Activate(false);  // deactivating leaves it playing
    SleepSeconds(0.1);
    m->Stop();
    SleepSeconds(0.1);
    g_Sound.CloseAudio();

    Recording r = ReadRecording(AudioOutputFile());
    auto segs = AudibleSegments(r);
    ASSERT_EQ(segs.size(), 1u);  // no gap between intro and loop
    const Segment& s = segs[0];
    // The intro and a single pass of the loop would last 0.4 s, so more than 0.6 s shows that the
    // loop repeats.
    EXPECT_GT(s.Length(), 0.6);  // three times the loop's length
    // A plain tone crosses zero twice in each period, so 440 Hz gives 880 crossings a second. This
    // window stays within the 0.2 s intro and the next one starts after it.
    EXPECT_NEAR(r.CrossingRate(s.start + 0.03, s.start + 0.17), 880, 90);    // 440 Hz
    EXPECT_NEAR(r.CrossingRate(s.start + 0.25, s.end - 0.03), 2000, 200);  // 1000 Hz
}

TEST_F(SoundNodes, MusicWhoseIntroCannotLoadStartsItsLoop) {
    if (AudioNoDeviceRun()) GTEST_SKIP();
    const std::string broken = dir.File("broken.wav");
    WriteWholeFile(broken, "RIFF....WAVE but no sound in it");
    // Two ways to fail: a file with no usable contents and one that does not exist. Each pass
    // opens and closes audio itself, so it is judged on a recording of its own.
    for (const std::string& intro : {broken, dir.File("missing.wav")}) {
        // A loop of its own each time: the stream table keeps closed streams.
        const std::string loop = dir.File("loop" + std::to_string(g_Sound.GetStreamCount()) + ".ogg");
        ASSERT_TRUE(WriteTone(loop, ToneFormat::Ogg, 0.2, 1000));
        ASSERT_TRUE(g_Sound.InitAudio(nullptr));
        auto* m = Add<TNode_Music>("Music", "M");
        ReadFrom(m, "<Start val=\"" + intro + "\"/><Loop val=\"" + loop + "\"/>");
        ASSERT_GE(m->loopStream, 0);
        g_Scene.playing = true;
        m->Start();
        m->Activate(true);
        for (int i = 0; i < 3; ++i) {
            m->Update(1.0f);  // any fade is over after two seconds
            SleepSeconds(0.15);
        }
        m->Stop();
        SleepSeconds(0.05);
        g_Sound.CloseAudio();
        scene.ClearScene();

        Recording r = ReadRecording(AudioOutputFile());
        auto segs = AudibleSegments(r);
        ASSERT_EQ(segs.size(), 1u) << intro;
        EXPECT_GT(segs[0].Length(), 0.3) << intro;
        EXPECT_NEAR(r.CrossingRate(segs[0].start + 0.03, segs[0].end - 0.03), 2000, 200) << intro;
    }
}

TEST_F(SoundNodes, LoopWithoutIntroFadesInOverTwoSeconds) {
    if (AudioNoDeviceRun()) GTEST_SKIP();
    std::string loop = dir.File("loop.wav");
    ASSERT_TRUE(WriteTone(loop, ToneFormat::Wav, 0.1, 440));
    ASSERT_TRUE(g_Sound.InitAudio(nullptr));
    auto* m = Add<TNode_Music>("Music", "M");
    ReadFrom(m, "<Loop val=\"" + loop + "\"/>");
    g_Scene.playing = true;
    m->Start();
    // Without an intro the loop starts silent, and each Update adds half its seconds to the gain:
    // 0, 0.5, 1, then held at 1.
    EXPECT_FLOAT_EQ(m->gain, 0.0f);
    m->Activate(true);
    SleepSeconds(0.2);  // silent
    m->Update(1.0f);
    EXPECT_FLOAT_EQ(m->gain, 0.5f);
    SleepSeconds(0.3);
    m->Update(1.0f);
    EXPECT_FLOAT_EQ(m->gain, 1.0f);
    SleepSeconds(0.3);
    m->Update(1.0f);
    EXPECT_FLOAT_EQ(m->gain, 1.0f);
    m->Stop();
    SleepSeconds(0.05);
    g_Sound.CloseAudio();

    Recording r = ReadRecording(AudioOutputFile());
    auto segs = AudibleSegments(r);
    ASSERT_EQ(segs.size(), 1u);
    const Segment& s = segs[0];
    EXPECT_GT(s.Length(), 0.5);
    // The first 0.3 s play at gain 0.5 and the rest at 1, so the level near the start is half the
    // level near the end. The silent 0.2 s before the first Update are not part of the segment.
    EXPECT_NEAR(r.Rms(s.start + 0.05, s.start + 0.25) / r.Rms(s.end - 0.25, s.end - 0.05), 0.5, 0.05);
}

TEST_F(SoundNodes, PlacedSoundsPanAndFallOffFlatOnesDoNot) {
    if (AudioNoDeviceRun()) GTEST_SKIP();
    std::string tone = dir.File("tone.wav");
    ASSERT_TRUE(WriteTone(tone, ToneFormat::Wav, 0.2, 440));
    ASSERT_TRUE(g_Sound.InitAudio(nullptr));
    // The camera at the origin looks along +x; its right is -z. The frame
    // draws (and listens) with the view made from it.
    g_Camera = TCamera();
    g_Device.SetView(g_Camera.ViewMatrix());
    // The path is written straight into the node instead of being read from XML. activeOnStartUp
    // is off so that each sound begins at its own Activate below, one after another.
    auto make = [&](const char* name, float z, bool is3D) {
        auto* s = Add<TNode_Sound>("Sound", name);
        std::strcpy(s->soundFile, tone.c_str());
        s->SetPosition(0, 0, z);
        s->is3D = is3D;
        s->activeOnStartUp = false;
        return s;
    };
    // With the default ranges of 30 and 10, the distances 5, 50 and 20 give factors 1, 0 and 0.5.
    // The flat sound also stands to the right of the camera, so a centred result shows that its
    // position is ignored.
    TNode_Sound* sounds[] = {make("right", -5, true), make("far", 50, true), make("left", 20, true),
                             make("flat", -20, false)};
    sounds[3]->volume = 0.5f;
    // What the scene manager does when play starts, for these nodes.
    g_Scene.playing = true;
    for (TNode_Sound* s : sounds) s->Start();
    for (TNode_Sound* s : sounds) {
        s->Activate(true);
        s->Update(0.0f);
        // The tone lasts 0.2 s, so waiting 0.45 s leaves a silent gap that splits the recording
        // into one segment for each audible sound.
        SleepSeconds(0.45);
    }
    for (TNode_Sound* s : sounds) {
        s->Activate(false);
        s->Stop();
        EXPECT_EQ(s->sample, -1);
    }
    g_Sound.CloseAudio();

    Recording r = ReadRecording(AudioOutputFile());
    auto segs = AudibleSegments(r);
    ASSERT_EQ(segs.size(), 3u);  // the far one is silent
    // Channel 0 is left and 1 is right. Cutting 0.02 s from both ends keeps the edges of the tone
    // out of the level.
    auto level = [&](const Segment& s, int ch) { return r.Rms(s.start + 0.02, s.end - 0.02, ch); };
    EXPECT_GT(level(segs[0], 1), 2 * level(segs[0], 0));  // right
    EXPECT_GT(level(segs[1], 0), 2 * level(segs[1], 1));  // left, 20 away: half volume
    EXPECT_NEAR(level(segs[1], 0) / level(segs[0], 1), 0.5, 0.06);
    EXPECT_NEAR(level(segs[2], 0) / level(segs[2], 1), 1.0, 0.05);  // flat: centred
}
