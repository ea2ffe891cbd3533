// The Attach modifier's panel "IDD_GFXAttach": the model to follow (every
// other model of the scene), the locator of its mesh, whether the owner
// grows with it, and the offset reset (the button, or the H key over the
// 3-D view). A new target or locator keeps the owner where it stands.
// Depends on the Attach modifier, the model node and the GUI manager.
#pragma once

#include <string>
#include <vector>

#include "editor/panels/TNodePanel.h"

class TNode_GFX_Attach;

class TAttachPanel : public TNodePanel {
public:
    static constexpr const char* kDialog = "IDD_GFXAttach";
    // The first rows of the two lists: no target, the target's own frame.
    static constexpr const char* kNoTarget = "(none)";
    static constexpr const char* kOwnFrame = "(model's origin)";

    const char* TypeName() const override { return "Attach"; }
    void ShowPanel(TPanelContext& ctx, TNode& node, TNode_GFX* gfx, bool on) override;
    void RefreshPanel(TPanelContext& ctx, TNode& node, TNode_GFX* gfx) override;
    void OnPanelEvent(TPanelContext& ctx, TNode& node, TNode_GFX* gfx) override;
    void EditorUpdate(TPanelContext& ctx, TNode& node, TNode_GFX* gfx) override;

    // The names the target list offers for the owner: the models of the
    // type index but the owner, whose names fit the modifier's field.
    static std::vector<std::string> TargetNames(const TNode& owner);

private:
    void FillTargets(TNode_GFX_Attach& a);
    void FillLocators(TNode_GFX_Attach& a);

    std::vector<std::string> targets;  // row i + 1 of the target list
};
