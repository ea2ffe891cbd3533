/*
 * Carries the owner along a track node that several followers may share. Start finds the track by
 * name and remembers the owner's placement, Update moves the owner, and Stop puts its position
 * back. Each follower keeps its own motion and lends it to the track for the length of one Update,
 * so followers do not disturb each other's progress. A test run wraps the same calls and restores
 * the rotation as well.
 */
#include "nodes/tracks/TNode_GFX_Track.h"

#include <cstring>

#include "log/SceneWriter.h"
#include "nodes/FollowerTypes.h"
#include "nodes/tracks/TNode_Track.h"
#include "platform/TextUtil.h"
#include "scene/NodeTypeIndex.h"
#include "scene/PropertyIO.h"
#include "scene/TNode.h"
#include "scene/TScene.h"

TNode_GFX_Track_Desc::TNode_GFX_Track_Desc() {
    for (const char* type : kFollowerNodeTypes) AddCompatibleType(type);
}

TNode_GFX_Track_Desc& TNode_GFX_Track_Desc::Instance() {
    static TNode_GFX_Track_Desc desc;
    return desc;
}

TNode_GFX* TNode_GFX_Track_Desc::Clone(TNode_GFX* source) {
    auto* s = static_cast<TNode_GFX_Track*>(source);
    auto* g = new TNode_GFX_Track;
    CopyText(g->TrackName, s->TrackName);
    CopyText(g->TrigerName, s->TrigerName);
    g->Rotate = s->Rotate;
    return g;
}

TNode_GFX_Desc* TNode_GFX_Track::GetDesc() { return &TNode_GFX_Track_Desc::Instance(); }

Matrix TrackOrientation(float pitch, float yaw) {
    // About Z by -pitch, then about Y by yaw, for rotations that map +X to
    // (cos, -sin, 0) and (cos, 0, sin); in the row-vector matrices these are
    // the rotations by +pitch and by -yaw.
    return MatrixRotationZ(pitch * kDegToRad) * MatrixRotationY(-yaw * kDegToRad);
}

void TNode_GFX_Track::Attach(TNode* node) {
    TNode_GFX::Attach(node);
    TrackName[0] = TrigerName[0] = '\0';
    running = false;
    Rotate = 0;
}

void TNode_GFX_Track::WriteProperties(SceneWriter& w) {
    w.WriteString(5, "TrackName", TrackName);
    w.WriteString(5, "TrigerName", TrigerName);
    w.WriteFloat(5, "Rotate", Rotate);
}

void TNode_GFX_Track::ReadProperties(const TiXmlElement* props) {
    ReadString(props, "TrackName", TrackName);
    ReadString(props, "TrigerName", TrigerName);
    ReadFloat(props, "Rotate", Rotate);
}

void TNode_GFX_Track::Start() {
    // Ends a test run first, so that the placement saved below is the original one and not a point
    // along the track.
    if (testRun) StopTestRun();
    track = nullptr;
    if (std::vector<TNode*>* tracks = FindTypeIndex("Track")) {
        for (TNode* n : *tracks)
            if (std::strcmp(n->GetName(), TrackName) == 0) {
                track = static_cast<TNode_Track*>(n);
                break;
            }
    }
    if (!track || track->path.pointCount < 2 || !owner) {
        track = nullptr;
        return;
    }
    running = true;
    track->ResetMotion(0);
    motion = track->motion;
    savedPosition = owner->position;
    savedRotation = owner->rotation;
}

void TNode_GFX_Track::Update(float dt) {
    if (!running || !track) return;
    // Lend our cursor to the shared track for this update.
    track->motion = motion;
    // Cleared before the advance, so a set flag means that this very step reached the end and the
    // trigger is not fired again for an old one.
    track->motion.finished = false;
    track->turnRate = 12.5f;
    // During play an inactive owner holds its place on the track; in the editor it moves
    // regardless.
    if (owner->IsActive() || !g_Scene.playing) {
        track->AdvanceMotion(dt);
        // An empty name would find the nodes saved without one.
        if (track->motion.finished && TrigerName[0])
            if (TNode* target = g_Scene.FindNode(TrigerName)) target->Activate(true);
    }
    motion = track->motion;
    owner->position = motion.position;
    // Rotate turns the owner about Y on top of the path's direction: yaw 30 with Rotate 90 gives
    // 120 degrees.
    owner->rotation = TrackOrientation(motion.pitch, motion.yaw + Rotate);
    owner->dirty = 1;
    owner->Update(0);
}

void TNode_GFX_Track::Stop() {
    if (!running) return;
    running = false;
    owner->position = savedPosition;
    owner->dirty = 1;
    owner->Update(0);
}

bool TNode_GFX_Track::StartTestRun() {
    if (testRun) StopTestRun();
    Start();
    // Set only after Start, which would otherwise stop the run it is beginning; it stays false
    // when no usable track was found.
    testRun = running;
    return testRun;
}

void TNode_GFX_Track::StopTestRun() {
    if (!testRun) return;
    testRun = false;
    if (!running) return;
    Stop();
    // Stop restores only the position, so the rotation is put back here, followed by a second
    // update of the owner.
    owner->rotation = savedRotation;
    owner->dirty = 1;
    owner->Update(0);
}
