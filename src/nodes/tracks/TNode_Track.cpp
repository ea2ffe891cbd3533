/*
 * Keeps an editable Bezier path in a scene node and previews a cursor running along it. Edits
 * change the points through the functions of TPathEditing; PathEdited then recomputes the derived
 * lengths, restarts the cursor and copies the selected point back to the manipulator. Update moves
 * the cursor and Render draws it with the curve, both while the node is selected and the scene is
 * not playing. Code that writes path.points directly must call RebuildPath afterwards, because the
 * cursor relies on the segment count and lengths.
 */
#include "nodes/tracks/TNode_Track.h"

#include <tinyxml.h>

#include "log/SceneWriter.h"
#include "log/TLogFile.h"
#include "engine/Manipulator.h"
#include "engine/TCamera.h"
#include "engine/render/TRenderDevice.h"
#include "nodes/tracks/TPathDrawing.h"
#include "scene/NodeTypeIndex.h"
#include "scene/PropertyIO.h"
#include "scene/RenderLayerList.h"
#include "scene/TScene.h"

namespace {
constexpr float kMotionRadius = 0.35f;
constexpr uint32_t kMotionColour = 0xAAFFFF00;
}  // namespace

TNode_Track_Desc& TNode_Track_Desc::Instance() {
    static TNode_Track_Desc desc;
    return desc;
}

// The points are copied by value, so the two tracks can be edited apart. The motion and the line
// buffer reference are not copied here: RebuildPath places the copy's own cursor.
void TNode_Track_Desc::CopyTypeFields(TNode* to, TNode* from) {
    auto* t = static_cast<TNode_Track*>(to);
    auto* f = static_cast<TNode_Track*>(from);
    t->path = f->path;
    t->selectedPoint = f->selectedPoint;
    t->turnRate = f->turnRate;
    t->RebuildPath();
}

TNode_Desc* TNode_Track::GetDesc() { return &TNode_Track_Desc::Instance(); }

void TNode_Track::Init() {
    renderLayer = 1;
    RegisterRender(this, RenderNodeCallback, nullptr, renderLayer);
    AddToTypeIndex(this, "Track");
    // A new track is a single key without a segment; AddKey extends it from there, which is why
    // that key is selected.
    path.pointCount = 1;
    path.points[0].x = g_Camera.xc;
    path.points[0].y = g_Camera.yc;
    path.points[0].z = g_Camera.zc;
    selectedPoint = 0;
    RebuildPath();
}

void TNode_Track::Release() {
    UnregisterRender(this, RenderNodeCallback, nullptr);
    RemoveFromTypeIndex(this, "Track");
}

void TNode_Track::RebuildPath() {
    // Rebuild comes first because it limits pointCount and sets segmentCount, which the selection
    // check and ResetMotion then use. An empty path leaves selectedPoint at -1, which the
    // manipulator methods treat as no selection.
    path.Rebuild();
    // A path read again (undo, a reload) may be shorter than the selection.
    if (selectedPoint >= path.pointCount) selectedPoint = path.pointCount - 1;
    ResetMotion(0);
}

void TNode_Track::PathEdited() {
    RebuildPath();
    SyncManipulator();
}

bool TNode_Track::AddKey(const Vec3& eye) {
    if (!PathAddKey(path, selectedPoint, eye)) return false;
    PathEdited();
    return true;
}

bool TNode_Track::DeleteSelectedKey() {
    if (!PathDeleteKey(path, selectedPoint)) return false;
    PathEdited();
    return true;
}

bool TNode_Track::SetLooped(bool on) {
    if (!PathSetLooped(path, on, selectedPoint)) return false;
    PathEdited();
    return true;
}

std::vector<TPickCandidate> TNode_Track::PickCandidates() const {
    std::vector<TPickCandidate> c;
    // A loop's last point lies on point 0, so offering it would give two candidates for one spot.
    // A loop of 7 points yields ids 0 to 5.
    const int shown = path.loped && path.pointCount > 1 ? path.pointCount - 1 : path.pointCount;
    for (int i = 0; i < shown; ++i) c.push_back({i, TPath<TTrackPoint>::Pos(path.points[i])});
    return c;
}

bool TNode_Track::PickPoint(const Matrix& viewProj, float x, float y) {
    const int id = PickCandidate(PickCandidates(), viewProj, x, y);
    if (id < 0) return false;
    selectedPoint = id;
    SyncManipulator();
    return true;
}

void TNode_Track::ApplyManipulator() {
    if (!manipulator) return;
    if (selectedPoint < 0 || selectedPoint >= path.pointCount) {
        TakeManipulatorTransform(false, false);
        return;
    }
    Manipulator& m = *manipulator;
    const TTrackPoint& p = path.points[selectedPoint];
    bool changed = false;
    // SyncManipulator stores the point's exact coordinates, so an untouched manipulator compares
    // equal. Without this test every call would rebuild the path and send the preview back to its
    // start.
    if (m.position.x != p.x || m.position.y != p.y || m.position.z != p.z) {
        PathMovePoint(path, selectedPoint, m.position);
        changed = true;
    }
    // The orientation is a turn since the last call, not a lasting state: it is applied once and
    // set back to identity, or the key would go on turning. A handle has no rotation, so its turn
    // is dropped. The move comes first, so the key turns about its new place.
    if (!(m.orientation == Matrix())) {
        if (KeySelected()) PathTurnKey(path, selectedPoint, m.orientation);
        m.orientation = Matrix();
        changed = true;
    }
    if (changed) PathEdited();
}

void TNode_Track::SyncManipulator() {
    if (!manipulator) return;
    if (selectedPoint < 0 || selectedPoint >= path.pointCount) {
        GiveManipulatorTransform(false, false);
        return;
    }
    manipulator->position = TPath<TTrackPoint>::Pos(path.points[selectedPoint]);
    manipulator->orientation = Matrix();
    manipulator->scale = {1, 1, 1};
    manipulator->visible = true;
}

void TNode_Track::Update(float dt) {
    TNode::Update(dt);
    if (!selected || g_Scene.playing || path.pointCount < 2) return;
    AdvanceMotion(dt);
    // With 2 or 3 points there is no segment, so AdvanceMotion reports finished at once and the
    // cursor stays on point 0.
    if (motion.finished) ResetMotion(0);
}

void TNode_Track::Render() {
    // Paths are an authoring aid: shown while selected, never in the saver.
    if (g_Scene.playing || !selected) return;
    DrawPathForEditor(path, lines, selectedPoint);
    g_Device.DrawSphere(motion.position.x, motion.position.y, motion.position.z, kMotionRadius, kMotionColour);
}

void TNode_Track::WriteProperties(SceneWriter& w) {
    w.WriteBool(5, "Loped", path.loped);
    // Points carry no index: their order in the file alone decides which are keys and which are
    // handles.
    for (int i = 0; i < path.pointCount; ++i) {
        const TTrackPoint& p = path.points[i];
        w.WriteIndented(5, "<Point>\n");
        w.WriteFloat(6, "x", p.x);
        w.WriteFloat(6, "y", p.y);
        w.WriteFloat(6, "z", p.z);
        w.WriteFloat(6, "Speed", p.Speed);
        w.WriteIndented(5, "</Point>\n");
    }
}

void TNode_Track::ReadProperties(const TiXmlElement* props) {
    int32_t loped = 0;
    if (ReadInt(props, "Loped", loped)) path.loped = loped == 1;
    int count = 0;
    for (const TiXmlElement* e = props->FirstChildElement("Point"); e; e = e->NextSiblingElement("Point")) {
        if (count == kMaxPathPoints) {
            g_Log.WriteLine("Track %s: more than %d points, the rest ignored", name, kMaxPathPoints);
            break;
        }
        TTrackPoint p;
        ReadFloat(e, "x", p.x);
        ReadFloat(e, "y", p.y);
        ReadFloat(e, "z", p.z);
        ReadFloat(e, "Speed", p.Speed);
        path.points[count++] = p;
    }
    // Without any Point element the present points stay, such as the single key from Init.
    if (count > 0) path.pointCount = static_cast<uint16_t>(count);
    RebuildPath();
}
