// The panel of the two model emitter types ("IDD_ParticaleModelEmmiter",
// "IDD_ParticaleModelBoxEmmiter"): one slider per spawn value with its
// value beside it, and the list of the scene's Model nodes to take the
// particles' shape from.
#pragma once

#include <string>
#include <vector>

#include "editor/panels/TNodePanel.h"

struct TParticleSpawn;

class TModelEmitterPanel : public TNodePanel {
public:
    // prefix: "IDPRMD" or "IDPRMDB".
    TModelEmitterPanel(const char* typeName, const char* prefix);
    const char* TypeName() const override { return type.c_str(); }
    void ShowPanel(TPanelContext& ctx, TNode& node, TNode_GFX* gfx, bool on) override;
    void RefreshPanel(TPanelContext& ctx, TNode& node, TNode_GFX* gfx) override;
    void OnPanelEvent(TPanelContext& ctx, TNode& node, TNode_GFX* gfx) override;

    // One slider: its ID suffix, its range, the value from a position and
    // the position from the value (truncated).
    struct Slider {
        const char* suffix;
        int range;
        void (*set)(TParticleSpawn& s, int pos);
        int (*pos)(const TParticleSpawn& s);
        // The value as the static beside the slider shows it.
        void (*text)(const TParticleSpawn& s, char* out, size_t size);
    };
    static const std::vector<Slider>& Sliders();

private:
    void FillModels(TNode& node);
    std::string type, prefix, dialog, list;
    std::vector<std::string> listed;  // the model names the list shows
    std::string missingFor;           // a model name already said to be missing
};
