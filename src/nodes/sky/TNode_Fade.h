// A colour over the whole screen whose opacity rises on "appear" and falls
// on "vanish": the scene's fade-in, fade-out and flash. Drawn last, as two
// screen passes: the picture is scaled by (1 - opacity), then the colour
// added with weight opacity. The colour travels through the type's value
// container ("R", "G", "B"). In the editor the fade shows at full opacity,
// and only while selected.
// Depends on the scene framework, the render device and the buffer pool.
#pragma once

#include "engine/render/TBufferPool.h"
#include "scene/TNode.h"
#include "scene/TNode_Desc.h"

class TNode_Fade : public TNode {
public:
    static constexpr const char* kTypeName = "Fade";
    static constexpr int kRenderLayer = 22;
    // Shorter durations are raised to this, so the fade never divides by 0.
    static constexpr float kShortestFade = 0.01f;

    void Init() override;
    void ReadProperties(const TiXmlElement* props) override;
    void Update(float dt) override;
    void Render() override;
    void Start() override;
    void Stop() override;
    // "appear" / "vanish" with a duration in seconds; the rest go to the base.
    void Command(const char* command, int count, const TCommandParams params) override;
    void Release() override;
    TNode_Desc* GetDesc() override;
    // The manipulator moves the node (it draws over the whole screen, so
    // only its icon-less place changes).
    void ApplyManipulator() override;
    // The colour held to 0..1 as the scene file's reader holds it (a value
    // that is not a number becomes 1); true when something changed.
    bool BoundColour();

    // The fade colour as the screen pass writes it, with this alpha.
    uint32_t ColourWithAlpha(uint32_t alpha) const;

    float R = 1, G = 1, B = 1;
    float fadeRate = 1;
    float opacity = 0;
    bool appearing = false;
    TBufferRef quad = -1;
};

class TNode_Fade_Desc : public TNode_Desc {
public:
    static TNode_Fade_Desc& Instance();
    const char* GetTypeName() override { return TNode_Fade::kTypeName; }
    const char* GetCategory() override { return "PostProcess"; }
    const char* GetValuePanelName() override { return "IDD_Fade"; }
    bool IsCloneable() override { return false; }
    bool HasPosition() override { return false; }
    bool HasScale() override { return false; }
    TValueContainer* GetValueContainer() override;

protected:
    TNode* NewNode() override { return new TNode_Fade; }
};
