// Graphic modifier: an object attached to a node that adds behaviour or
// drawing to it (attachment to a bone, lighting, shadows, decals, grass,
// reflections, motion along a track). Owned by its node; created through
// its descriptor (TNode_GFX_Desc).
#pragma once

class TNode;
class TNode_GFX_Desc;
class SceneWriter;
class Manipulator;
class TiXmlElement;

class TNode_GFX {
public:
    TNode_GFX() = default;
    virtual ~TNode_GFX() = default;
    TNode_GFX(const TNode_GFX&) = delete;
    TNode_GFX& operator=(const TNode_GFX&) = delete;

    virtual void SetSelected(bool on) { selected = on; }
    virtual void WriteProperties(SceneWriter&) {}
    virtual void ReadProperties(const TiXmlElement*) {}
    // Types store the owner, set defaults and register their draw callback.
    virtual void Attach(TNode* node) { owner = node; }
    virtual void Update(float) {}
    virtual void Render() {}
    // As TNode's: Render draws only opaque geometry.
    virtual bool DrawsOpaque() const { return false; }
    virtual void SetManipulator(Manipulator* m) { manipulator = m; }
    virtual void ApplyManipulator() {}
    virtual void SyncManipulator() {}
    virtual void OnPanelEvent() {}
    virtual void ShowPanel(bool) {}
    virtual void RefreshPanel() {}
    virtual void OnMouse(float, float, float, float, float, float, float) {}
    virtual void EditorUpdate() {}
    virtual void Start() {}
    virtual void Stop() {}
    virtual void Release() {}
    virtual TNode_GFX_Desc* GetDesc() { return nullptr; }
    // True when everything Render draws lies within the owner's WorldBounds:
    // the modifier is then skipped with its owner when out of view.
    virtual bool DrawsWithinOwner() const { return false; }

    Manipulator* manipulator = nullptr;
    TNode* owner = nullptr;
    bool selected = false;
};
