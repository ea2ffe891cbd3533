// Base class of every scene object. A node is created only through its
// type's descriptor (TNode_Desc), belongs to one of the scene manager's
// lists, and owns its graphic modifiers (TNode_GFX). What a type owns beyond
// the base fields is freed in its Release, which the owner calls before
// deleting the node.
// Depends on the math module and the text writer.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Math3D.h"

class TNode_Desc;
class TNode_GFX;
class SceneWriter;
class Manipulator;
class TiXmlElement;

constexpr int kNodeNameSize = 256;      // node names, type names, tree paths
constexpr int kCommandParamCount = 5;   // parameters of one command
constexpr int kCommandParamSize = 32;   // characters per parameter, with the terminator

using TCommandParams = char[kCommandParamCount][kCommandParamSize];

class TNode {
public:
    TNode() = default;
    virtual ~TNode() = default;
    TNode(const TNode&) = delete;
    TNode& operator=(const TNode&) = delete;

    virtual void SetSelected(bool on) { selected = on; }
    virtual void Init() {}
    virtual void WriteProperties(SceneWriter&) {}
    virtual void ReadProperties(const TiXmlElement*) {}
    virtual void Render() {}
    // True when Render draws only opaque geometry (no pixel of it blends):
    // a render layer draws such entries before its others.
    virtual bool DrawsOpaque() const { return false; }
    virtual void RenderGFX();
    virtual void Update(float dt);
    virtual const char* GetName() const { return name; }
    virtual void SetName(const char* text);
    virtual const char* GetTreePath() const { return treePath; }
    virtual void SetTreePath(const char* text);
    virtual void Show(bool on) { shown = on; }
    virtual bool IsShown() const { return shown; }
    virtual void Activate(bool on) { active = on; }
    virtual bool IsActive() const { return active; }
    virtual void SetManipulator(Manipulator* m) { manipulator = m; }
    virtual void ApplyManipulator() {}
    virtual void SyncManipulator() {}
    virtual void OnPanelEvent() {}
    virtual void ShowPanel(bool) {}
    virtual void RefreshPanel() {}
    virtual void OnMouse(float, float, float, float, float, float, float) {}
    virtual void EditorUpdate() {}
    virtual void SetPosition(float x, float y, float z);
    // Note the sign: dy is subtracted, as the editor's drag expects.
    virtual void Move(float dx, float dy, float dz);
    // Degrees; multiplies X, then Y, then Z onto the current rotation.
    virtual void Rotate(float ax, float ay, float az);
    // Uniform step by the first non-zero of the three, at least 0.01.
    virtual void Scale(float x, float y, float z);
    virtual void Start() {}
    virtual void Stop() {}
    // Handles "Show", "Hide", "Activate", "Deactivate" (any letter case);
    // types handle their own names first and pass the rest here.
    virtual void Command(const char* command, int count, const TCommandParams params);
    virtual void Release() {}
    virtual TNode_Desc* GetDesc() { return nullptr; }
    // A world-space box holding all that Render draws, so the scene can
    // skip the node when the camera cannot see it. False (the default) when
    // the type cannot tell: the node is then always drawn.
    virtual bool WorldBounds(Vec3& /*lo*/, Vec3& /*hi*/) const { return false; }

    // What the node types' ApplyManipulator / SyncManipulator share: the
    // position (and the rotation matrix, the scale) copied from or to the
    // attached manipulator. A node that may not move (a modifier drives it)
    // takes nothing and hides the manipulator.
    void TakeManipulatorTransform(bool withRotation, bool withScale);
    void GiveManipulatorTransform(bool withRotation, bool withScale);

    int32_t renderLayer = 0;
    Manipulator* manipulator = nullptr;
    bool activeOnStartUp = true;
    bool showOnStartUp = true;
    bool shown = true;
    bool active = false;
    Vec3 position{0, 0, 0};
    Matrix localMatrix;
    Vec3 scale{1, 1, 1};
    Matrix rotation;
    // Frames in which the type still re-applies its transform; every
    // transform change sets it to 2.
    int32_t dirty = 2;
    char treePath[kNodeNameSize] = {};
    char name[kNodeNameSize] = {};
    bool meshOption = true;
    bool hasSelectionBox = true;
    Vec3 boxMax{0.5f, 0.5f, 0.5f};
    Vec3 boxMin{-0.5f, -0.5f, -0.5f};
    Matrix world;
    bool hiddenInEditor = false;
    bool movable = true;
    bool selected = false;
    std::vector<TNode*> children;
    std::vector<TNode_GFX*> gfx;
};
