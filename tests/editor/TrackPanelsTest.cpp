// The path panels as a user works them in the editor: a camera track built
// with P at the camera eye, a key deleted with Y, the loop closed with T,
// previewed with F12 through the track's own projection and saved; played
// by the saver controller from the saved file, the camera runs along the
// path the preview ran. Points picked in the view and dragged with the
// manipulator; typed values held to what the scene file keeps; the Track
// modifier's track list, trigger, turn and test run.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "EditorFixture.h"
#include "engine/TCamera.h"
#include "engine/render/TRenderDevice.h"
#include "nodes/TNode_SaverController.h"
#include "nodes/tracks/TNode_CameraTrack.h"
#include "nodes/tracks/TNode_GFX_Track.h"
#include "nodes/tracks/TNode_Track.h"
#include "platform/TextUtil.h"
#include "scene/TNode_GFX.h"
#include "scene/TypeTables.h"

namespace {
Vec3 CameraEye() { return {g_Camera.xc, g_Camera.yc, g_Camera.zc}; }

Vec3 PointAt(const TPath<TCameraPoint>& p, int i) { return TPath<TCameraPoint>::Pos(p.points[i]); }

bool SameMatrix(const Matrix& a, const Matrix& b) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (std::fabs(a.m[r][c] - b.m[r][c]) > 1e-6f) return false;
    return true;
}

// The distance from p to the nearest segment of a polyline.
float DistanceToPolyline(const Vec3& p, const std::vector<Vec3>& line) {
    float best = 1e30f;
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        const Vec3 a = line[i], d = line[i + 1] - a;
        const float len2 = Vec3Dot(d, d);
        const float t = len2 > 0 ? std::clamp(Vec3Dot(p - a, d) / len2, 0.0f, 1.0f) : 0.0f;
        best = std::min(best, Vec3Length(p - (a + d * t)));
    }
    return best;
}

// Where a world point shows in the view, as fractions of it.
bool OnScreen(const Vec3& p, float& x, float& y) {
    const Vec4 c = Vec4Transform({p.x, p.y, p.z, 1}, g_Device.GetView() * g_Device.GetProjection());
    if (c.w <= 0) return false;
    x = (c.x / c.w + 1) / 2, y = (1 - c.y / c.w) / 2;
    return x > 0 && x < 1 && y > 0 && y < 1;
}

class TrackPanels : public EditorTest {
protected:
    // The fly camera put somewhere, looking along +x and a little down.
    void FlyTo(const Vec3& at) {
        app->camera.position = at;
        app->camera.yaw = 0, app->camera.pitch = -10;
        Frame();
    }
    TNode_CameraTrack* NewCameraTrack() {
        AddNode("CameraTrack");
        return g_Scene.selectedNode ? dynamic_cast<TNode_CameraTrack*>(g_Scene.selectedNode) : nullptr;
    }
    // Clears an edit box and types text into it, then Enter.
    void TypeInto(const char* id, const std::string& text) {
        ClickOn(id);
        Key(DIK_END);
        for (size_t n = std::strlen(g_GUI.GetText(id)); n > 0; --n) Key(DIK_BACK);
        Type(text);
        Key(DIK_RETURN);
    }
};
}  // namespace

TEST_F(TrackPanels, ACameraTrackBuiltWithTheKeysPlaysInTheSaverAlongThePreviewsPath) {
    const Vec3 eyes[5] = {{-20, 6, 0}, {0, 8, 20}, {20, 5, 10}, {25, 6, -15}, {0, 9, -30}};
    FlyTo(eyes[0]);
    TNode_CameraTrack* t = NewCameraTrack();
    ASSERT_TRUE(t);
    EXPECT_TRUE(g_GUI.IsWidgetShown("IDD_CameraTrack"));
    ASSERT_EQ(t->path.pointCount, 1);
    // A new track starts where the editor looks from.
    const Vec3 first = PointAt(t->path, 0);
    EXPECT_NEAR(first.x, eyes[0].x, 1e-4f);
    EXPECT_NEAR(first.z, eyes[0].z, 1e-4f);
    for (int i = 1; i < 5; ++i) {
        FlyTo(eyes[i]);
        Key(DIK_P);
        ASSERT_EQ(t->path.pointCount, 1 + 3 * i);
        EXPECT_EQ(t->selectedPoint, 3 * i) << "the new key is selected";
        const Vec3 k = PointAt(t->path, 3 * i);
        EXPECT_NEAR(Vec3Length(k - eyes[i]), 0.0f, 1e-4f) << i;
    }
    // Ctrl+P is the node panel's switch, not a key point.
    Key(DIK_P, {DIK_LCONTROL});
    EXPECT_EQ(t->path.pointCount, 13);
    Key(DIK_P, {DIK_LCONTROL});

    Key(DIK_Y);  // the last key goes
    ASSERT_EQ(t->path.pointCount, 10);
    EXPECT_EQ(t->selectedPoint, 9);
    Key(DIK_T);
    ASSERT_TRUE(t->path.loped);
    EXPECT_EQ(g_GUI.GetCheck("IDCT_Loop"), 1);
    EXPECT_EQ(t->selectedPoint, 0) << "the loop's last point is its first";
    EXPECT_NEAR(Vec3Length(PointAt(t->path, 9) - PointAt(t->path, 0)), 0.0f, 1e-5f);
    Shot("camera_track_panel");
    // The first key goes and the loop closes on the next; then four points
    // would be left, and a loop keeps seven.
    Key(DIK_Y);
    ASSERT_EQ(t->path.pointCount, 7);
    EXPECT_TRUE(t->path.loped);
    EXPECT_NEAR(Vec3Length(PointAt(t->path, 0) - eyes[1]), 0.0f, 1e-4f);
    EXPECT_NEAR(Vec3Length(PointAt(t->path, 6) - eyes[1]), 0.0f, 1e-4f);
    Key(DIK_Y);
    EXPECT_EQ(t->path.pointCount, 7);

    // The preview looks through the track as the saver does.
    Key(DIK_F12);
    ASSERT_TRUE(t->previewing);
    EXPECT_EQ(g_GUI.GetCheck("IDCT_Tst"), 1);
    std::vector<Vec3> preview;
    for (int i = 0; i < 40; ++i) {
        Frame();
        preview.push_back(CameraEye());
        ASSERT_TRUE(SameMatrix(g_Device.GetProjection(), CameraTrackProjection(t->FOV)));
        ASSERT_TRUE(SameMatrix(g_Device.GetView(), g_Camera.ViewMatrix()));
    }
    EXPECT_GT(Vec3Length(preview.back() - preview.front()), 1.0f) << "the preview moves along";
    EXPECT_FALSE(g_Scene.manipulator.visible) << "nothing of the editor's in the saver's view";
    Shot("camera_track_preview");
    ClickOn("IDCT_Tst");
    EXPECT_FALSE(t->previewing);
    Frame();
    EXPECT_TRUE(SameMatrix(g_Device.GetProjection(), C_App::Projection()));
    EXPECT_TRUE(g_Scene.manipulator.visible);

    // Saved, loaded and played by the saver controller.
    std::vector<Vec3> keys;
    for (int i = 0; i < t->path.pointCount; i += 3) keys.push_back(PointAt(t->path, i));
    const std::string path = dir.File("Data/Scenes/flight.xml");
    ScriptedFileAnswers::Push(path);
    ClickOn("IDCP_SaveAs");
    ASSERT_TRUE(std::filesystem::exists(path));
    g_Scene.SelectNode(nullptr);
    g_Scene.ClearScene();
    ASSERT_EQ(g_Scene.LoadScene(path.c_str()), 0);
    ASSERT_EQ(g_Scene.objects.size(), 1u);
    auto* loaded = dynamic_cast<TNode_CameraTrack*>(g_Scene.objects[0]);
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->path.loped);
    ASSERT_EQ(loaded->path.pointCount, 7);
    auto* controller = static_cast<TNode_SaverController*>(CreateNode("SaverController"));
    g_Scene.controllers.push_back(controller);
    g_Scene.Play();
    std::vector<Vec3> saver{CameraEye()};
    std::vector<float> nearestKey(keys.size(), 1e30f);
    for (int i = 0; i < 2400; ++i) {
        g_Scene.Update(1.0f / 240);
        saver.push_back(CameraEye());
        for (size_t k = 0; k < keys.size(); ++k) nearestKey[k] = std::min(nearestKey[k], Vec3Length(saver.back() - keys[k]));
    }
    EXPECT_TRUE(SameMatrix(controller->projection, CameraTrackProjection(loaded->FOV)));
    g_Scene.Stop();
    for (size_t k = 0; k < keys.size(); ++k) EXPECT_LT(nearestKey[k], 0.2f) << "the saver's camera passes key " << k;
    for (size_t i = 0; i < preview.size(); ++i)
        EXPECT_LT(DistanceToPolyline(preview[i], saver), 0.05f) << "preview sample " << i << " is off the saver's path";
}

TEST_F(TrackPanels, PointsArePickedInTheViewAndAHandleDragKeepsItsPartnerOnTheLine) {
    AddNode("Track");
    auto* t = dynamic_cast<TNode_Track*>(g_Scene.selectedNode);
    ASSERT_TRUE(t);
    EXPECT_TRUE(g_GUI.IsWidgetShown("IDD_Track"));
    // Keys ahead of the camera, across the view, with handles along x.
    t->path.pointCount = 7;
    const Vec3 eye = app->camera.position, ahead = app->camera.Forward();
    for (int i = 0; i < 7; ++i) {
        const Vec3 p = eye + ahead * 25.0f + Vec3{0, 0, 1} * (float(i) * 3.0f - 9.0f);
        t->path.points[i] = {p.x, p.y, p.z, 2};
    }
    t->RebuildPath();
    Frame();

    // A click on handle 4 selects it; the speed box shows "0" and is read-only.
    float x = 0, y = 0;
    ASSERT_TRUE(OnScreen(TPath<TTrackPoint>::Pos(t->path.points[4]), x, y));
    Click(x, y);
    ASSERT_EQ(t->selectedPoint, 4);
    EXPECT_STREQ(g_GUI.GetText("IDTRK_ESP"), "0");
    Shot("track_panel");
    // Ctrl+click picks nodes, not points.
    ASSERT_TRUE(OnScreen(TPath<TTrackPoint>::Pos(t->path.points[2]), x, y));
    platform.OnKey(DIK_LCONTROL, true, ++keyTime);
    Frame();
    Click(x, y);
    platform.OnKey(DIK_LCONTROL, false, ++keyTime);
    Frame();
    EXPECT_EQ(t->selectedPoint, 4);

    // Dragging the manipulator's y handle moves the point up; its partner
    // (handle 2, across key 3) turns down onto the line, keeping its length.
    const Vec3 key = TPath<TTrackPoint>::Pos(t->path.points[3]);
    const float partnerLength = Vec3Length(TPath<TTrackPoint>::Pos(t->path.points[2]) - key);
    Manipulator::Segment segs[Manipulator::kAxisSegments];
    g_Scene.manipulator.AxisSegments(1, segs);
    ASSERT_TRUE(OnScreen((segs[8].a + segs[8].b) * 0.5f, x, y));
    MoveTo(x, y);
    ASSERT_TRUE(g_Scene.manipulator.IsEngaged());
    Button(0, true);
    for (int i = 1; i <= 5; ++i) MoveTo(x, y - 0.01f * float(i));
    Button(0, false);
    const Vec3 moved = TPath<TTrackPoint>::Pos(t->path.points[4]);
    EXPECT_GT(moved.y - key.y, 0.3f) << "the handle went up";
    EXPECT_EQ(t->selectedPoint, 4) << "a drag is no pick";
    const Vec3 partner = TPath<TTrackPoint>::Pos(t->path.points[2]);
    const Vec3 want = key + Vec3Normalize(key - moved) * partnerLength;
    EXPECT_NEAR(Vec3Length(partner - want), 0.0f, 1e-3f);

    // The key's speed, typed: the box takes unsigned reals, 0 becomes 0.01.
    ASSERT_TRUE(OnScreen(key, x, y));
    Click(x, y);
    ASSERT_EQ(t->selectedPoint, 3);
    EXPECT_STREQ(g_GUI.GetText("IDTRK_ESP"), "2.000");
    TypeInto("IDTRK_ESP", "0");
    EXPECT_FLOAT_EQ(t->path.points[3].Speed, 0.01f);
    TypeInto("IDTRK_ESP", "7.5");
    EXPECT_FLOAT_EQ(t->path.points[3].Speed, 7.5f);

    // The panel's buttons: the loop closes, a loop of seven points keeps its
    // keys, open again a key goes; a key added after key 3 is inserted.
    ClickOn("IDTRK_Loop");
    EXPECT_TRUE(t->path.loped);
    EXPECT_EQ(g_GUI.GetCheck("IDTRK_Loop"), 1);
    ClickOn("IDTRK_Del");
    EXPECT_EQ(t->path.pointCount, 7);
    ClickOn("IDTRK_Loop");
    EXPECT_FALSE(t->path.loped);
    EXPECT_EQ(g_GUI.GetCheck("IDTRK_Loop"), 0);
    ClickOn("IDTRK_Add");
    ASSERT_EQ(t->path.pointCount, 10);
    EXPECT_EQ(t->selectedPoint, 6) << "the new key after key 3";
    EXPECT_NEAR(Vec3Length(TPath<TTrackPoint>::Pos(t->path.points[6]) - app->camera.position), 0.0f, 1e-4f);
    ClickOn("IDTRK_Del");
    EXPECT_EQ(t->path.pointCount, 7);
}

TEST_F(TrackPanels, TypedValuesAreHeldToWhatTheSceneFileKeeps) {
    TNode_CameraTrack* t = NewCameraTrack();
    ASSERT_TRUE(t);
    FlyTo({10, 5, 10});
    Key(DIK_P);
    ASSERT_EQ(t->selectedPoint, 3);
    t->path.points[3].Speed = 0.1234567f;
    g_Scene.SelectNode(nullptr);
    g_Scene.SelectNode(t);
    Frames(2);
    EXPECT_FLOAT_EQ(t->path.points[3].Speed, 0.1234567f) << "showing the panel changes nothing";
    struct Case {
        const char* box;
        const char* typed;
        float want;
    } cases[] = {
        {"IDCT_EFOV", "200", 120.0f}, {"IDCT_EFOV", "1", 5.0f},   {"IDCT_EFOV", "60", 60.0f},
        {"IDCT_ERSP", "0", 0.01f},    {"IDCT_EFZ", "2.5", 2.5f},  {"IDCT_ESP", "99999999999", 1e6f},
    };
    for (const Case& c : cases) {
        TypeInto(c.box, c.typed);
        const TCameraPoint& p = t->path.points[3];
        const float got = std::strcmp(c.box, "IDCT_EFOV") == 0   ? t->FOV
                          : std::strcmp(c.box, "IDCT_ERSP") == 0 ? p.RotSpeed
                          : std::strcmp(c.box, "IDCT_EFZ") == 0  ? p.FreezeTime
                                                                 : p.Speed;
        EXPECT_FLOAT_EQ(got, c.want) << c.box << " " << c.typed;
    }
    EXPECT_STREQ(g_GUI.GetText("IDCT_EFOV"), "60.000");
    // A click in the view gives the keys back to the editing.
    Click(0.3f, 0.6f);
    const int points = t->path.pointCount;
    FlyTo({30, 5, 10});
    Key(DIK_P);
    EXPECT_EQ(t->path.pointCount, points + 3);
}

TEST_F(TrackPanels, TheTrackModifierListsTheTracksAndRunsItsOwnerAlongOne) {
    AddNode("Track");
    AddNode("Track");
    auto* second = static_cast<TNode_Track*>(g_Scene.objects[1]);
    second->path.pointCount = 4;
    for (int i = 0; i < 4; ++i) second->path.points[i] = {float(i) * 10, 0, 0, 2};
    second->RebuildPath();
    AddNode("Model");
    TNode* model = g_Scene.objects[2];
    model->SetPosition(3, 4, 5);
    ChooseInCombo("IDNE_GFXSel", "Track");
    auto* g = dynamic_cast<TNode_GFX_Track*>(g_Scene.selectedGFX);
    ASSERT_TRUE(g);
    EXPECT_TRUE(g_GUI.IsWidgetShown("IDD_GFXTrack"));
    Shot("track_modifier_panel");
    EXPECT_FALSE(g_GUI.IsWidgetShown("IDD_Track"));
    // Every track, in type-index order; no name chosen yet, no row selected.
    ASSERT_EQ(g_GUI.GetCount("IDGFTRName"), 2);
    EXPECT_STREQ(g_GUI.GetString("IDGFTRName", 0), "Track_0");
    EXPECT_STREQ(g_GUI.GetString("IDGFTRName", 1), "Track_1");
    EXPECT_EQ(g_GUI.GetCurSel("IDGFTRName"), -1);

    // A saved name shows as the selected row.
    CopyText(g->TrackName, "Track_1");
    g_Scene.SelectNode(model, g);
    EXPECT_EQ(g_GUI.GetCurSel("IDGFTRName"), 1);
    g_GUI.SetCurSel("IDGFTRName", 0);
    g_GUI.SetLastCommand("IDGFTRName", 9);
    g_Scene.EditorDialogs();
    EXPECT_STREQ(g->TrackName, "Track_0");
    g_GUI.SetCurSel("IDGFTRName", 1);
    g_GUI.SetLastCommand("IDGFTRName", 9);
    g_Scene.EditorDialogs();
    EXPECT_STREQ(g->TrackName, "Track_1");

    TypeInto("IDGFTRTrg", "door");
    EXPECT_STREQ(g->TrigerName, "door");
    float x = 0, y = 0;
    ASSERT_TRUE(Centre("IDGFTRRot", x, y));
    const GUI_Rect r = g_GUI.FindByID("IDGFTRRot")->ScreenRect(false);
    Click(r.x + r.w - 0.002f, y);  // near the end: nearly a full turn
    EXPECT_GE(g_GUI.GetPos("IDGFTRRot"), 95);
    EXPECT_FLOAT_EQ(g->Rotate, float(g_GUI.GetPos("IDGFTRRot")) * 3.6f);
    // A turn read from a file beyond the slider's range stays as it is.
    g->Rotate = -90;
    Frames(2);
    EXPECT_FLOAT_EQ(g->Rotate, -90.0f);
    EXPECT_EQ(g_GUI.GetPos("IDGFTRRot"), 0);

    // The test run moves the model along; stopped, it is back.
    ClickOn("IDGFTR_Tst");
    ASSERT_TRUE(g->testRun);
    Frames(10);
    EXPECT_GT(std::fabs(model->position.y - 4), 1.0f);
    ClickOn("IDGFTR_Tst");
    EXPECT_FALSE(g->testRun);
    EXPECT_NEAR(model->position.x, 3, 1e-5f);
    EXPECT_NEAR(model->position.y, 4, 1e-5f);
    // Leaving the modifier stops a run too.
    ClickOn("IDGFTR_Tst");
    ASSERT_TRUE(g->testRun);
    Frames(3);
    g_Scene.SelectNode(nullptr);
    EXPECT_FALSE(g->testRun);
    EXPECT_NEAR(model->position.z, 5, 1e-5f);
}

TEST_F(TrackPanels, RELookAtATargetAndOSwitchesTheTangents) {
    TNode_CameraTrack* t = NewCameraTrack();
    ASSERT_TRUE(t);
    FlyTo({10, 5, 10});
    Key(DIK_P);
    FlyTo({20, 5, -10});
    Key(DIK_P);
    ASSERT_EQ(t->selectedPoint, 6);
    Key(DIK_E);
    EXPECT_FALSE(t->path.points[6].UseTPoint) << "E needs the target switched on";
    Key(DIK_R);
    EXPECT_TRUE(t->path.points[6].UseTPoint);
    EXPECT_EQ(g_GUI.GetCheck("IDCT_UseTPt"), 1);
    FlyTo({0, 30, 0});
    Key(DIK_E);
    EXPECT_FLOAT_EQ(t->path.points[6].ty, 30.0f);
    // Ctrl+E is the scale mode, not the target.
    FlyTo({0, 40, 0});
    Key(DIK_E, {DIK_LCONTROL});
    EXPECT_FLOAT_EQ(t->path.points[6].ty, 30.0f);
    EXPECT_EQ(app->editing.TransformMode(), 3);
    Key(DIK_Q, {DIK_LCONTROL});

    // Tangents by hand: the handles keep where they are when the path changes.
    ASSERT_TRUE(t->path.points[3].autoGenTangent);
    Key(DIK_O);  // of key 6
    EXPECT_FALSE(t->path.points[6].autoGenTangent);
    EXPECT_EQ(g_GUI.GetCheck("IDCT_AutoTangent"), 0);
    ClickOn("IDCT_AutoTangent");
    EXPECT_TRUE(t->path.points[6].autoGenTangent);
    ClickOn("IDCT_UseTPt");
    EXPECT_FALSE(t->path.points[6].UseTPoint);
    // No key selected (a handle): the switches show off and do nothing.
    t->selectedPoint = 5;
    Frame();
    EXPECT_EQ(g_GUI.GetCheck("IDCT_AutoTangent"), 0);
    Key(DIK_R);
    EXPECT_FALSE(t->path.points[6].UseTPoint);
    EXPECT_STREQ(g_GUI.GetText("IDCT_ESP"), "0");
}
