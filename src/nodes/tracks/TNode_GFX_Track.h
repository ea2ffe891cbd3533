// Modifier that moves its owner along a named track, turns it along the
// direction of travel, and activates a named node each time the path has
// been run through. Several modifiers may share one track: each keeps its
// own cursor and lends it to the track only during its own update.
#pragma once

#include "nodes/tracks/TPath.h"
#include "scene/TNode_GFX.h"
#include "scene/TNode_GFX_Desc.h"

class TNode_Track;

class TNode_GFX_Track : public TNode_GFX {
public:
    void WriteProperties(SceneWriter& w) override;
    void ReadProperties(const TiXmlElement* props) override;
    void Attach(TNode* node) override;
    void Update(float dt) override;
    // A test run of the editor ends before play begins, so the run starts
    // from the owner's own place.
    void Start() override;
    void Stop() override;
    TNode_GFX_Desc* GetDesc() override;

    // The editor's test run: Start, and Stop giving the owner back its
    // place and its rotation. False when nothing changed (no track to run).
    bool StartTestRun();
    void StopTestRun();
    bool testRun = false;

    TNode_Track* track = nullptr;  // not owned
    char TrackName[128] = {};
    char TrigerName[128] = {};
    bool running = false;
    TPathMotion motion;
    float Rotate = 0;  // degrees added to the yaw
    Vec3 savedPosition{0, 0, 0};
    Matrix savedRotation;
};

// The rotation that turns local +X into the direction of the given pitch
// and yaw (degrees).
Matrix TrackOrientation(float pitch, float yaw);

class TNode_GFX_Track_Desc : public TNode_GFX_Desc {
public:
    TNode_GFX_Track_Desc();
    static TNode_GFX_Track_Desc& Instance();
    const char* GetTypeName() override { return "Track"; }
    const char* GetPanelFile() override { return "Data\\Editor\\Node GUI\\GFX_Track_GUI.txt"; }
    TNode_GFX* Create() override { return new TNode_GFX_Track; }
    TNode_GFX* Clone(TNode_GFX* source) override;
};
