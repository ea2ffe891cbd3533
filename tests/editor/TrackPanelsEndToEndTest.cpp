// A camera flight made in the scene editor as a user makes it, with the
// real program and an input script: a camera track added, key points put
// down with P where the fly camera was flown to, the last one deleted with
// Y, the loop closed with T, the flight previewed with F12, a saver
// controller added and the scene saved as the project's Data/Scene.xml.
// The saver then plays the project (--data); the saved flight, run through
// the saver's controller, passes the keys where the editor put them, and the
// editor's preview of it films what the saver's film shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/TestUtil.h"
#include "editor/C_App.h"
#include "editor/TFlyCamera.h"
#include "engine/RunProgram.h"
#include "engine/TCamera.h"
#include "engine/mesh/TMeshManager.h"
#include "nodes/BuiltinTypes.h"
#include "nodes/TNode_SaverController.h"
#include "nodes/tracks/TNode_CameraTrack.h"
#include "nodes/tracks/TNode_Track.h"
#include "platform/ImageCodec.h"
#include "scene/TScene.h"
#include "scene/TypeTables.h"

namespace {
namespace fs = std::filesystem;

// The fly camera's start (the editor's initial camera).
const Vec3 kStart{-25.0f * std::cos(24 * kDegToRad), 1.5f + 25.0f * std::sin(24 * kDegToRad), 0};

// At 1024 x 768: the type panel's sheets 0 to 6 show; the right arrow of
// its tab strip brings "Cameras" (sheet 7) in. The type buttons count the
// types in table order: Model 2, SaverController 3, CameraTrack 17.
const char* const kFlight =
    "0.4 click NDPTabSheet0\n"
    "0.6 click NDP_Button2\n"        // a model ahead of the camera, to be seen
    "1.0 move 750 105\n"
    "1.1 click\n"
    "1.4 click NDPTabSheet7\n"
    "1.7 click NDP_Button17\n"       // the camera track: its first key at the eye
    "2.0 key Left Alt\n"             // fly mode
    "2.2 keydown W\n"
    "2.8 keyup W\n"
    "3.0 key P\n"                    // ahead
    "3.2 keydown D\n"
    "3.8 keyup D\n"
    "4.0 key P\n"                    // to the right
    "4.2 keydown S\n"
    "5.0 keyup S\n"
    "5.2 key P\n"                    // back
    "5.4 keydown A\n"
    "5.8 keyup A\n"
    "6.0 key P\n"
    "6.2 key Y\n"                    // that last one goes
    "6.4 key T\n"                    // the loop closes on the first key
    "6.6 key F12\n"                  // looked through
    "7.6 key F12\n"
    "7.8 key Left Alt\n"
    "8.0 click NDPTabSheet2\n"
    "8.3 click NDP_Button3\n";       // the saver controller

std::vector<Vec3> KeysOf(const TNode_CameraTrack& t) {
    std::vector<Vec3> keys;
    for (int i = 0; i < t.path.pointCount; i += 3) keys.push_back(TPath<TCameraPoint>::Pos(t.path.points[i]));
    return keys;
}

// Where a world point shows in the editor's view from the camera, in
// client pixels of a 1024 x 768 window.
struct Pixel {
    int x = 0, y = 0;
};
Pixel InView(const TFlyCamera& camera, const Vec3& p) {
    const Vec4 c = Vec4Transform({p.x, p.y, p.z, 1}, camera.View() * C_App::Projection());
    return {int(std::lround((c.x / c.w + 1) / 2 * 1024)), int(std::lround((1 - c.y / c.w) / 2 * 768))};
}

std::string Film(const fs::path& dir, int i) {
    char name[32];
    std::snprintf(name, sizeof name, "frame%05d.png", i);
    return (dir / name).string();
}

// The frames of a film, as A8R8G8B8 bytes.
std::vector<std::vector<uint8_t>> ReadFilm(const fs::path& dir) {
    std::vector<std::vector<uint8_t>> frames;
    for (int i = 0; fs::exists(Film(dir, i)); ++i) {
        const std::string png = ReadWholeFile(Film(dir, i));
        TImageData image;
        if (!DecodeImage(png.data(), png.size(), image)) break;
        frames.push_back(image.surfaces.at(0).at(0));
    }
    return frames;
}

// What a frame shows over its background (its most common colour): the
// two programs clear to colours of their own.
std::vector<bool> Shown(const std::vector<uint8_t>& px) {
    std::map<uint32_t, int> count;
    for (size_t i = 0; i + 3 < px.size(); i += 4)
        ++count[uint32_t(px[i]) | uint32_t(px[i + 1]) << 8 | uint32_t(px[i + 2]) << 16];
    uint32_t back = 0;
    int most = -1;
    for (const auto& [colour, n] : count)
        if (n > most) back = colour, most = n;
    std::vector<bool> shown(px.size() / 4);
    for (size_t i = 0; i < shown.size(); ++i)
        for (int c = 0; c < 3; ++c)
            if (std::abs(int(px[i * 4 + size_t(c)]) - int((back >> (8 * c)) & 0xFF)) > 24) shown[i] = true;
    return shown;
}

// Intersection over union of two masks; 1 for two empty ones.
float Overlap(const std::vector<bool>& a, const std::vector<bool>& b) {
    size_t both = 0, either = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        both += a[i] && b[i];
        either += a[i] || b[i];
    }
    return either ? float(both) / float(either) : 1.0f;
}
}  // namespace

TEST(TrackPanelsEndToEnd, AFlightMadeWithTheKeysIsSavedAndFlownByTheSaver) {
    const fs::path demo = fs::path(VELMOR_DEMO_DIR) / "Data";
    if (!fs::is_directory(demo / "Editor")) GTEST_SKIP() << "no demo data at " << demo;
    TempDir project;
    fs::copy(demo, project.Path() / "Data", fs::copy_options::recursive);
    fs::remove(project.File("Data/Scene.xml"));
    const std::string scene = project.File("Data/Scene.xml");
    WriteWholeFile(project.File("flight.txt"), std::string(kFlight) + "8.6 file " + scene + "\n" +
                                                   "8.6 click IDCP_SaveAs\n"
                                                   "9.2 close\n");
    const int editor = RunProgram({VELMOR_EDITOR, "--seconds", "60", "--size", "1024x768", "--script", "flight.txt",
                                   "--data", project.Path().string()},
                                  project.Path().string(), project.File("editor.out"), {"ALSOFT_DRIVERS=null"});
    ASSERT_EQ(editor, 0) << ReadWholeFile(project.File("editor.out.err"));
    ASSERT_TRUE(fs::exists(scene)) << ReadWholeFile(project.File("editor.out.err"));

    // The flight as saved: keys where the camera was flown to.
    RegisterBuiltinTypes();
    ASSERT_EQ(g_Scene.LoadScene(scene.c_str()), 0);
    TNode_CameraTrack* track = nullptr;
    TNode_SaverController* controller = nullptr;
    for (TNode* n : g_Scene.objects)
        if (auto* t = dynamic_cast<TNode_CameraTrack*>(n)) track = t;
    for (TNode* n : g_Scene.controllers)
        if (auto* c = dynamic_cast<TNode_SaverController*>(n)) controller = c;
    ASSERT_TRUE(track);
    ASSERT_TRUE(controller);
    const std::string trackName = track->GetName();
    EXPECT_TRUE(track->path.loped);
    ASSERT_EQ(track->path.pointCount, 10) << "five keys made, one deleted";
    const std::vector<Vec3> keys = KeysOf(*track);
    EXPECT_LT(Vec3Length(keys[0] - kStart), 1e-3f) << "the first key is where the editor started";
    EXPECT_LT(Vec3Length(keys[3] - keys[0]), 1e-5f) << "the loop ends on its first key";
    // W flies along the view (down 24 degrees), D sideways along -z.
    const Vec3 ahead = keys[1] - keys[0], aside = keys[2] - keys[1];
    EXPECT_GT(ahead.x, 2.0f);
    EXPECT_LT(ahead.y, -1.0f);
    EXPECT_NEAR(ahead.z, 0.0f, 1e-3f);
    EXPECT_LT(aside.z, -2.0f);
    EXPECT_NEAR(aside.x, 0.0f, 1e-3f);

    // Through the saver's controller, the camera passes every key in order.
    g_Scene.Play();
    std::vector<float> nearest(keys.size(), 1e30f);
    std::vector<int> when(keys.size(), -1);
    for (int i = 0; i < 4000; ++i) {
        g_Scene.Update(1.0f / 200);
        const Vec3 eye{g_Camera.xc, g_Camera.yc, g_Camera.zc};
        for (size_t k = 0; k < keys.size(); ++k) {
            const float d = Vec3Length(eye - keys[k]);
            if (d < nearest[k]) nearest[k] = d, when[k] = i;
        }
    }
    const Matrix projection = controller->projection;
    g_Scene.Stop();
    g_Scene.ClearScene();
    g_Meshes.Clear();
    for (size_t k = 0; k < 3; ++k) EXPECT_LT(nearest[k], 0.25f) << "key " << k;
    EXPECT_LT(when[1], when[2]) << "the keys in the order they were made";
    EXPECT_FLOAT_EQ(projection.m[0][0], CameraTrackProjection(45.0f).m[0][0]);

    // The saver plays the project: its film shows the model from a moving
    // camera.
    TempDir run;
    const int saver = RunProgram({VELMOR_SAVER, "--capture", "film", "--seconds", "3", "--size", "160x120",
                                  "--clock", "off", "--log", "--data", project.Path().string()},
                                 run.Path().string(), run.File("saver.out"), {"ALSOFT_DRIVERS=null"});
    ASSERT_EQ(saver, 0) << ReadWholeFile(run.File("saver.out.err"));
    const std::vector<std::vector<uint8_t>> frames = ReadFilm(run.Path() / "film");
    ASSERT_GE(frames.size(), 50u);
    // Past the loading picture, pictures of the model and pictures without
    // it come and go as the camera flies round its loop.
    std::vector<std::vector<uint8_t>> distinct;
    for (size_t i = 5; i < frames.size(); ++i)
        if (std::find(distinct.begin(), distinct.end(), frames[i]) == distinct.end()) distinct.push_back(frames[i]);
    EXPECT_GE(distinct.size(), 5u);

    // The editor's preview of the saved flight, filmed in fly mode (no GUI,
    // no pointer), shows the pictures the saver's film shows, frame for
    // frame: the same path, the same projection and field of view.
    char preview[1024];
    std::snprintf(preview, sizeof preview,
                  "0.4 file %s\n"
                  "0.4 click IDCP_Load\n"
                  "0.8 click IDCP_NodeList\n"
                  "1.1 select IDNL_LIST %s\n"
                  "1.4 click IDNL_Sel\n"
                  "1.8 key Left Alt\n"
                  "2.0 key F12\n"
                  "4.6 close\n",
                  scene.c_str(), trackName.c_str());
    WriteWholeFile(project.File("preview.txt"), preview);
    const int previewed = RunProgram({VELMOR_EDITOR, "--capture", "efilm", "--seconds", "5", "--size", "160x120",
                                      "--script", "preview.txt", "--data", project.Path().string()},
                                     project.Path().string(), project.File("preview.out"), {"ALSOFT_DRIVERS=null"});
    ASSERT_EQ(previewed, 0) << ReadWholeFile(project.File("preview.out.err"));
    const auto editorFilm = ReadFilm(project.Path() / "efilm");
    ASSERT_GE(editorFilm.size(), 90u);
    std::vector<std::vector<bool>> seen, saved;
    for (const auto& f : editorFilm) seen.push_back(Shown(f));
    for (const auto& f : frames) saved.push_back(Shown(f));
    // The F12 frame is near 2 s (frame 50); the saver's scene starts after
    // its loading picture. The best pairing of the two starts, judged on
    // the frames where either film shows something.
    constexpr int kCompared = 50;
    float best = 0;
    int shownFrames = 0;
    for (int e = 44; e <= 56; ++e)
        for (int v = 0; v <= 8; ++v) {
            if (e + kCompared > int(seen.size()) || v + kCompared > int(saved.size())) continue;
            float sum = 0;
            int withModel = 0;
            for (int n = 0; n < kCompared; ++n) {
                const auto& a = seen[size_t(e + n)];
                const auto& b = saved[size_t(v + n)];
                if (std::count(a.begin(), a.end(), true) + std::count(b.begin(), b.end(), true) <= 20) continue;
                sum += Overlap(a, b);
                ++withModel;
            }
            if (withModel >= 3 && sum / float(withModel) > best) best = sum / float(withModel), shownFrames = withModel;
        }
    EXPECT_GT(best, 0.9f) << "the preview's pictures are not the saver's (" << shownFrames << " frames with the model)";
    EXPECT_GE(shownFrames, 3) << "the model is seen in some of the frames compared";
}

// A track's handle picked by its place in the view and dragged up with the
// manipulator's y handle: the handle across its key turns down onto the
// line through the key, keeping its length; the saved file holds it so.
TEST(TrackPanelsEndToEnd, AHandlePickedInTheViewAndDraggedKeepsItsPartnerOnTheLine) {
    const fs::path demo = fs::path(VELMOR_DEMO_DIR) / "Data";
    if (!fs::is_directory(demo / "Editor")) GTEST_SKIP() << "no demo data at " << demo;
    TempDir project;
    fs::copy(demo, project.Path() / "Data", fs::copy_options::recursive);
    const std::string start = project.File("rail.xml"), after = project.File("moved.xml");

    // The scene: one track of three keys along x, seen from in front.
    RegisterBuiltinTypes();
    g_Camera.xc = 0, g_Camera.yc = 8, g_Camera.zc = -30, g_Camera.alpha = 90, g_Camera.betta = -5;
    auto* rail = static_cast<TNode_Track*>(CreateNode("Track"));
    rail->SetName("Rail");
    rail->path.pointCount = 7;
    for (int i = 0; i < 7; ++i) {
        const int key = KeyOfPoint(i);
        const float x = float(key) * 10.0f / 3.0f - 10.0f + (i % 3 == 1 ? 3.0f : i % 3 == 2 ? -3.0f : 0.0f);
        rail->path.points[i] = {x, 5, 0, 2};
    }
    rail->RebuildPath();
    g_Scene.objects.push_back(rail);
    ASSERT_EQ(g_Scene.SaveScene(start.c_str()), 0);
    g_Scene.ClearScene();

    TFlyCamera camera;
    camera.position = {0, 8, -30};
    camera.yaw = 90, camera.pitch = -5;
    const Vec3 handle{3, 5, 0}, key{0, 5, 0};
    const Pixel pick = InView(camera, handle);
    // The manipulator's y handle, about two thirds up its shaft.
    const Vec4 clip = Vec4Transform({handle.x, handle.y, handle.z, 1}, camera.View() * C_App::Projection());
    const float size = std::fabs(0.1f * (clip.z + 1));
    const Pixel grab = InView(camera, handle + Vec3{0, size * 8.5f / 8, 0});
    char lines[512];
    std::snprintf(lines, sizeof lines,
                  "0.4 file %s\n"
                  "0.4 click IDCP_Load\n"
                  "1.0 click IDCP_NodeList\n"
                  "1.3 select IDNL_LIST Rail\n"
                  "1.6 click IDNL_Sel\n"
                  "2.0 move %d %d\n"
                  "2.1 click\n"
                  "2.5 move %d %d\n"
                  "2.7 drag %d %d %d %d\n"
                  "3.5 file %s\n"
                  "3.5 click IDCP_SaveAs\n"
                  "4.0 close\n",
                  start.c_str(), pick.x, pick.y, grab.x, grab.y, grab.x, grab.y, grab.x, grab.y - 60, after.c_str());
    WriteWholeFile(project.File("drag.txt"), lines);
    const int editor = RunProgram({VELMOR_EDITOR, "--seconds", "60", "--size", "1024x768", "--script", "drag.txt",
                                   "--data", project.Path().string()},
                                  project.Path().string(), project.File("editor.out"), {"ALSOFT_DRIVERS=null"});
    ASSERT_EQ(editor, 0) << ReadWholeFile(project.File("editor.out.err"));
    ASSERT_TRUE(fs::exists(after)) << ReadWholeFile(project.File("editor.out.err"));

    ASSERT_EQ(g_Scene.LoadScene(after.c_str()), 0);
    ASSERT_EQ(g_Scene.objects.size(), 1u);
    auto* moved = dynamic_cast<TNode_Track*>(g_Scene.objects[0]);
    ASSERT_TRUE(moved);
    ASSERT_EQ(moved->path.pointCount, 7);
    const Vec3 h = TPath<TTrackPoint>::Pos(moved->path.points[4]);
    const Vec3 partner = TPath<TTrackPoint>::Pos(moved->path.points[2]);
    g_Scene.ClearScene();
    g_Meshes.Clear();
    EXPECT_GT(h.y - handle.y, 0.5f) << "the picked handle went up";
    EXPECT_NEAR(h.z, 0.0f, 1e-3f);
    const Vec3 want = key + Vec3Normalize(key - h) * 3.0f;
    EXPECT_LT(Vec3Length(partner - want), 1e-3f) << partner.x << " " << partner.y << " " << partner.z;
}
