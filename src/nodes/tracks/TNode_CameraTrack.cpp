/*
 * Runs a camera along an editable path of curve segments and lets the editor pick, move and turn
 * its points. A successful edit ends in PathEdited, which rebuilds the path, puts the motion back
 * on segment 0 and then moves the manipulator to the selection. Update advances that motion in the
 * editor, and a preview copies it into the global g_Camera. A point and a look-at target share one
 * manipulator, and a selected target takes precedence. Points lie in steps of three: keys at 0, 3,
 * 6 and so on, with two tangent handles between neighbouring keys.
 */
#include "nodes/tracks/TNode_CameraTrack.h"

#include <tinyxml.h>

#include <cmath>

#include "log/SceneWriter.h"
#include "log/TLogFile.h"
#include "engine/Manipulator.h"
#include "engine/TCamera.h"
#include "engine/mesh/TMesh.h"
#include "engine/render/TRenderDevice.h"
#include "nodes/tracks/TPathDrawing.h"
#include "scene/NodeTypeIndex.h"
#include "scene/PropertyIO.h"
#include "scene/RenderLayerList.h"
#include "scene/TScene.h"

namespace {
constexpr const char* kIconMesh = "camera.EMD";
constexpr const char* kEditorMeshFolder = "Data/Editor/Meshes/";
constexpr float kIconHeight = 0.35f;

// Built for row vectors: m[2][3] passes the depth on to w for the perspective divide. The depth
// terms follow from planes at 0.05 and 300: 300 / 299.95 = 1.0001667, and that times -0.05 gives
// -0.0500083.
Matrix Projection(float m11, float m22) {
    Matrix m;
    m.m[0][0] = m11;
    m.m[1][1] = m22;
    m.m[2][2] = 1.0001667f;
    m.m[2][3] = 1.0f;
    m.m[3][2] = -0.0500083f;
    m.m[3][3] = 1.0f;  // kept at 1, as the stored scenes were tuned with it
    return m;
}
}  // namespace

// Each tangent takes half an angle in radians, and the second constant is three quarters of the
// first. The default FOV of 45 gives tan(22.5 degrees) = 0.414, so m11 = 2.414; the vertical half
// angle of 16.875 degrees gives m22 = 3.297.
Matrix CameraTrackProjection(float fov) {
    return Projection(1.0f / std::tan(fov * 0.017453292f / 2.0f), 1.0f / std::tan(fov * 0.01308997f / 2.0f));
}

// The half angles are 20.25 and 16.5 degrees. 33 is not three quarters of 40.5, so
// CameraTrackProjection(40.5) would not give this matrix.
Matrix EditorDefaultProjection() { return Projection(1.0f / std::tan(0.35342917f), 1.0f / std::tan(0.28797933f)); }

TNode_CameraTrack_Desc& TNode_CameraTrack_Desc::Instance() {
    static TNode_CameraTrack_Desc desc;
    return desc;
}

// Only the authored data and the selected point are copied. Motion, segments and lengths are
// worked out again by RebuildPath, so it has to come last.
void TNode_CameraTrack_Desc::CopyTypeFields(TNode* to, TNode* from) {
    auto* t = static_cast<TNode_CameraTrack*>(to);
    auto* f = static_cast<TNode_CameraTrack*>(from);
    t->path = f->path;
    t->selectedPoint = f->selectedPoint;
    t->FOV = f->FOV;
    t->RebuildPath();
}

TNode_Desc* TNode_CameraTrack::GetDesc() { return &TNode_CameraTrack_Desc::Instance(); }

Matrix TNode_CameraTrack::Projection() const { return CameraTrackProjection(FOV); }

void TNode_CameraTrack::Init() {
    renderLayer = 1;
    RegisterRender(this, RenderNodeCallback, nullptr, renderLayer);
    AddToTypeIndex(this, "CameraTrack");
    icon = g_Meshes.Load(kIconMesh, kEditorMeshFolder);
    // A new track is a single key where the editor's camera stands. One key makes no segment to
    // run along, so Update and SetPreview do nothing until a second key is added.
    path.pointCount = 1;
    TCameraPoint& p = path.points[0];
    p.x = g_Camera.xc;
    p.y = g_Camera.yc;
    p.z = g_Camera.zc;
    p.autoGenTangent = true;
    selectedPoint = 0;
    selectedTarget = -1;
    RebuildPath();
}

void TNode_CameraTrack::Release() {
    // The callback and argument are the ones given to RegisterRender in Init; keep the two calls
    // matched.
    UnregisterRender(this, RenderNodeCallback, nullptr);
    RemoveFromTypeIndex(this, "CameraTrack");
}

void TNode_CameraTrack::Render() {
    // Paths are an authoring aid: shown while selected, never in the saver,
    // and not while the editor looks through this camera.
    if (g_Scene.playing || !selected || previewing) return;
    DrawPathForEditor(path, lines, selectedPoint, selectedTarget);
    if (TMesh* mesh = g_Meshes.Get(icon.index)) {
        mesh->FitHeight(kIconHeight);
        // With row vectors the left factor acts first: pitch about X, then yaw about Y. A yaw of
        // 90 leaves the icon unturned about Y.
        mesh->SetRotationMatrix(MatrixRotationX(motion.pitch * kDegToRad) *
                                MatrixRotationY((motion.yaw - 90) * kDegToRad));
        mesh->SetPosition(motion.position.x, motion.position.y, motion.position.z);
        mesh->Draw();
    }
}

void TNode_CameraTrack::RebuildPath() {
    // The first pass supplies segmentCount, which ApplyAutoTangents needs to find the keys.
    path.Rebuild();
    // A path read again (undo, a reload) may be shorter than the selection.
    if (selectedPoint >= path.pointCount) selectedPoint = path.pointCount - 1;
    // A target can be selected only while its key exists and still has UseTPoint set. Dropping it
    // leaves selectedPoint alone, so after a target pick nothing is selected and SyncManipulator
    // hides the manipulator.
    if (selectedTarget >= path.pointCount || (selectedTarget >= 0 && !path.points[selectedTarget].UseTPoint))
        selectedTarget = -1;
    ApplyAutoTangents();
    path.Rebuild();  // handles moved: lengths change with them
    ResetMotion(0);
}

void TNode_CameraTrack::PathEdited() {
    // Rebuild first: it may correct the selection or move an automatic handle, and the manipulator
    // must show the result.
    RebuildPath();
    SyncManipulator();
}

bool TNode_CameraTrack::AddKey(const Vec3& eye) {
    if (!PathAddKey(path, selectedPoint, eye)) return false;
    // SyncManipulator looks at the target before the point, so a target left selected would keep
    // the manipulator away from the key.
    selectedTarget = -1;
    PathEdited();
    return true;
}

bool TNode_CameraTrack::DeleteSelectedKey() {
    if (!PathDeleteKey(path, selectedPoint)) return false;
    selectedTarget = -1;
    // Update does nothing below two points and Render draws nothing during a preview, so a preview
    // left on here would neither move nor show the path.
    if (path.pointCount < 2) previewing = false;
    PathEdited();
    return true;
}

bool TNode_CameraTrack::SetLooped(bool on) {
    if (!PathSetLooped(path, on, selectedPoint)) return false;
    PathEdited();
    return true;
}

bool TNode_CameraTrack::ToggleUseTarget() {
    if (!KeySelected()) return false;
    TCameraPoint& p = path.points[selectedPoint];
    // Switching off keeps tx, ty and tz in memory, so switching on again brings the same target
    // back. A save made in between leaves them out.
    p.UseTPoint = !p.UseTPoint;
    PathEdited();
    return true;
}

bool TNode_CameraTrack::SetTargetAt(const Vec3& eye) {
    if (!KeySelected() || !path.points[selectedPoint].UseTPoint) return false;
    TCameraPoint& p = path.points[selectedPoint];
    p.tx = eye.x, p.ty = eye.y, p.tz = eye.z;
    PathEdited();
    return true;
}

bool TNode_CameraTrack::ToggleAutoTangent() {
    if (!KeySelected()) return false;
    TCameraPoint& p = path.points[selectedPoint];
    p.autoGenTangent = !p.autoGenTangent;
    PathEdited();
    return true;
}

bool TNode_CameraTrack::SetPreview(bool on) {
    if (on == previewing || (on && path.pointCount < 2)) return false;
    previewing = on;
    if (on) {
        // The reset must precede the copy, or the camera would jump to wherever the editor's own
        // run had got to. Switching off leaves g_Camera where the preview took it.
        ResetMotion(0);
        MotionToCamera();
    }
    return true;
}

void TNode_CameraTrack::MotionToCamera() const {
    g_Camera.xc = motion.position.x;
    g_Camera.yc = motion.position.y;
    g_Camera.zc = motion.position.z;
    g_Camera.alpha = motion.yaw;
    g_Camera.betta = motion.pitch;
}

void TNode_CameraTrack::Start() { previewing = false; }

void TNode_CameraTrack::Update(float dt) {
    TNode::Update(dt);
    if (g_Scene.playing || path.pointCount < 2) return;
    if (!previewing && !selected) return;
    // The saver controller's step: advance, and start over on segment 0.
    AdvanceMotion(dt);
    // Starting over in the same frame, before the copy below, means that the camera is given the
    // start of the path and not its end.
    if (motion.finished) ResetMotion(0);
    if (previewing) MotionToCamera();
}

std::vector<TPickCandidate> TNode_CameraTrack::PickCandidates() const {
    std::vector<TPickCandidate> c;
    // A loop's last point stands for the same key as point 0, so it is left out: with 7 points,
    // indices 0 to 5 are offered.
    const int shown = path.loped && path.pointCount > 1 ? path.pointCount - 1 : path.pointCount;
    for (int i = 0; i < shown; ++i) {
        const TCameraPoint& p = path.points[i];
        if (!IsKeyPoint(i)) {
            // Automatic tangents are recomputed at each rebuild, so a handle of such a key is not
            // offered for dragging.
            const int key = KeyOfPoint(i);
            if (key < path.pointCount && path.points[key].autoGenTangent) continue;
        }
        c.push_back({i, TPath<TCameraPoint>::Pos(p)});
        // Key 3 offers its target as id 1003. Point and target ids stay apart only while point
        // indices are below kTargetPickId.
        if (IsKeyPoint(i) && p.UseTPoint) c.push_back({kTargetPickId + i, {p.tx, p.ty, p.tz}});
    }
    return c;
}

bool TNode_CameraTrack::PickPoint(const Matrix& viewProj, float x, float y) {
    const int id = PickCandidate(PickCandidates(), viewProj, x, y);
    if (id < 0) return false;
    if (id >= kTargetPickId) {
        // Picking sets one of the two selections and clears the other; id 1003 becomes target 3.
        selectedTarget = id - kTargetPickId;
        selectedPoint = -1;
    } else {
        selectedPoint = id;
        selectedTarget = -1;
    }
    SyncManipulator();
    return true;
}

void TNode_CameraTrack::ApplyManipulator() {
    if (!manipulator) return;
    Manipulator& m = *manipulator;
    if (selectedTarget >= 0 && selectedTarget < path.pointCount) {
        TCameraPoint& p = path.points[selectedTarget];
        // SyncManipulator stored these same floats, so an untouched manipulator compares equal.
        // Without the test each call would rebuild the path and throw the motion back to its
        // start.
        if (m.position.x != p.tx || m.position.y != p.ty || m.position.z != p.tz) {
            p.tx = m.position.x, p.ty = m.position.y, p.tz = m.position.z;
            PathEdited();
        }
        m.orientation = Matrix();
        return;
    }
    if (selectedPoint < 0 || selectedPoint >= path.pointCount) return;
    const TCameraPoint& p = path.points[selectedPoint];
    bool changed = false;
    if (m.position.x != p.x || m.position.y != p.y || m.position.z != p.z) {
        PathMovePoint(path, selectedPoint, m.position);
        changed = true;
    }
    // The orientation is a turn since the last call, not the key's absolute rotation. It goes back
    // to identity once used, or the same turn would be applied again. On a handle the turn is
    // simply dropped.
    if (!(m.orientation == Matrix())) {
        if (KeySelected()) PathTurnKey(path, selectedPoint, m.orientation);
        m.orientation = Matrix();
        changed = true;
    }
    if (changed) PathEdited();
}

void TNode_CameraTrack::SyncManipulator() {
    if (!manipulator) return;
    Manipulator& m = *manipulator;
    m.orientation = Matrix();
    m.scale = {1, 1, 1};
    if (selectedTarget >= 0 && selectedTarget < path.pointCount) {
        const TCameraPoint& p = path.points[selectedTarget];
        m.position = {p.tx, p.ty, p.tz};
        m.visible = true;
    } else if (selectedPoint >= 0 && selectedPoint < path.pointCount) {
        m.position = TPath<TCameraPoint>::Pos(path.points[selectedPoint]);
        m.visible = true;
    } else {
        m.visible = false;
    }
}

void TNode_CameraTrack::ApplyAutoTangents() {
    const int segs = path.segmentCount;
    if (segs < 1) return;
    auto pos = [&](int i) { return TPath<TCameraPoint>::Pos(path.points[i]); };
    auto set = [&](int i, const Vec3& v) {
        path.points[i].x = v.x;
        path.points[i].y = v.y;
        path.points[i].z = v.z;
    };
    if (segs == 1) {
        // A single segment has no neighbours to take a direction from, so its handles start on the
        // straight line, 0.33 of its length from each end. For keys at 0 and 10 on one axis they
        // land at 3.3 and 6.7.
        Vec3 a = pos(0), b = pos(3);
        Vec3 d = Vec3Normalize(b - a);
        float l = Vec3Length(b - a) * 0.33f;
        if (path.points[3].autoGenTangent) set(2, b - d * l);
        if (path.points[0].autoGenTangent) set(1, a + d * l);
    } else {
        for (int i = 0; i < segs; ++i) {
            if (!path.points[3 * i].autoGenTangent) continue;
            Vec3 k = pos(3 * i), n = pos(3 * i + 3);
            // Key 0 takes the last key but one as its predecessor, because in a loop the last key
            // coincides with it. With 3 segments its neighbours are points 6 and 3, and its
            // handles are points 8 and 1.
            Vec3 v = pos(i == 0 ? 3 * (segs - 1) : 3 * i - 3);
            // Both handles lie on one line parallel to the chord between the neighbours, so the
            // path has no corner at the key. Each length uses the distance on its own side:
            // neighbours at 0 and 9 around a key at 3 give handles at 2.01 and 4.98.
            Vec3 d = Vec3Normalize(n - v);
            set(3 * i + 1, k + d * (Vec3Length(n - k) * 0.33f));
            set(i == 0 ? 3 * segs - 1 : 3 * i - 1, k - d * (Vec3Length(v - k) * 0.33f));
        }
    }
    // The ends of an open path have one neighbour each, so an automatic end handle goes 0.85 of
    // the way to the next handle. The order counts with one segment, where the second line reads
    // what the first wrote: 3.3 and 6.7 from above become 5.695 and then 6.341.
    if (!path.loped) {
        if (path.points[0].autoGenTangent) set(1, pos(0) + (pos(2) - pos(0)) * 0.85f);
        int last = 3 * segs;
        if (path.points[last].autoGenTangent) set(last - 1, pos(last) + (pos(last - 2) - pos(last)) * 0.85f);
    }
}

void TNode_CameraTrack::WriteProperties(SceneWriter& w) {
    w.WriteBool(5, "Loped", path.loped);
    w.WriteFloat(5, "FOV", FOV);
    // Handles are written as points too, which preserves those placed by hand. No count is stored;
    // the reader counts the Point elements.
    for (int i = 0; i < path.pointCount; ++i) {
        const TCameraPoint& p = path.points[i];
        w.WriteIndented(5, "<Point>\n");
        w.WriteFloat(6, "x", p.x);
        w.WriteFloat(6, "y", p.y);
        w.WriteFloat(6, "z", p.z);
        w.WriteBool(6, "UseTPoint", p.UseTPoint);
        if (p.UseTPoint) {
            w.WriteFloat(6, "tx", p.tx);
            w.WriteFloat(6, "ty", p.ty);
            w.WriteFloat(6, "tz", p.tz);
        }
        w.WriteFloat(6, "Speed", p.Speed);
        w.WriteFloat(6, "FreezeTime", p.FreezeTime);
        w.WriteFloat(6, "RotSpeed", p.RotSpeed);
        w.WriteBool(6, "autoGenTangent", p.autoGenTangent);
        w.WriteIndented(5, "</Point>\n");
    }
}

void TNode_CameraTrack::ReadProperties(const TiXmlElement* props) {
    int32_t loped = 0;
    if (ReadInt(props, "Loped", loped)) path.loped = loped == 1;
    ReadFloat(props, "FOV", FOV);
    int count = 0;
    for (const TiXmlElement* e = props->FirstChildElement("Point"); e; e = e->NextSiblingElement("Point")) {
        if (count == kMaxPathPoints) {
            g_Log.WriteLine("CameraTrack %s: more than %d points, the rest ignored", name, kMaxPathPoints);
            break;
        }
        // A fresh point for each element, so a value missing from the scene gets its default and
        // not that of the point before.
        TCameraPoint p;
        ReadFloat(e, "x", p.x);
        ReadFloat(e, "y", p.y);
        ReadFloat(e, "z", p.z);
        ReadBool(e, "UseTPoint", p.UseTPoint);
        ReadFloat(e, "tx", p.tx);
        ReadFloat(e, "ty", p.ty);
        ReadFloat(e, "tz", p.tz);
        ReadFloat(e, "Speed", p.Speed);
        ReadFloat(e, "FreezeTime", p.FreezeTime);
        ReadFloat(e, "RotSpeed", p.RotSpeed);
        ReadBool(e, "autoGenTangent", p.autoGenTangent);
        path.points[count++] = p;
    }
    // With no Point elements the present path stays, since a track is expected to have at least
    // one point.
    if (count > 0) path.pointCount = static_cast<uint16_t>(count);
    RebuildPath();
}
