/*
 * Runs a full-screen colour fade: Command picks a direction and a rate, Update moves opacity by
 * that rate, and Render turns opacity into two blended passes over the picture. Start and Stop
 * both return to opacity 0 and falling, so in play nothing shows until an "appear" command. The
 * colour enters through the value container and ReadProperties then brings it into range. Outside
 * play Update holds opacity at 1 whatever was commanded.
 */
#include "nodes/sky/TNode_Fade.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "log/TLogFile.h"
#include "engine/render/TRenderDevice.h"
#include "engine/render/TTextureManager.h"
#include "nodes/sky/TSpriteStates.h"
#include "platform/TextUtil.h"
#include "scene/RenderLayerList.h"
#include "scene/TScene.h"
#include "scene/TValueContainer.h"

namespace {
class TFadeValues : public TValueContainer {
public:
    void DeclareValues() override {
        AddEntry(kFloat, "R", "Color");
        AddEntry(kFloat, "G", "Color");
        AddEntry(kFloat, "B", "Color");
    }
    // The base class takes its indices first, then the fields follow in the order DeclareValues
    // adds them. Changing one order alone would tie a name to another channel.
    void BindValue(int& index) override {
        TValueContainer::BindValue(index);
        auto* n = static_cast<TNode_Fade*>(node);
        BindEntry(index, &n->R);
        BindEntry(index, &n->G);
        BindEntry(index, &n->B);
    }
};
TFadeValues g_FadeValues;
}  // namespace

TNode_Fade_Desc& TNode_Fade_Desc::Instance() {
    static TNode_Fade_Desc desc;
    return desc;
}

// One container serves the whole type; BindValue points it at the fields of whichever node it
// currently holds.
TValueContainer* TNode_Fade_Desc::GetValueContainer() { return &g_FadeValues; }

TNode_Desc* TNode_Fade::GetDesc() { return &TNode_Fade_Desc::Instance(); }

void TNode_Fade::Init() {
    renderLayer = kRenderLayer;
    RegisterRender(this, RenderNodeCallback, nullptr, renderLayer);
    R = G = B = 1;
    fadeRate = 1;
    position = {0, 0, 0};
    opacity = 0;
    appearing = false;
    // Without a device yet (tools writing scenes), the first draw makes it.
    if (g_Device.GetDevice()) g_Buffers.CreateVertexBuffer(quad, VF_Screen, TBufferPool::kQuadVertices);
    dirty = 2;
}

void TNode_Fade::Release() { UnregisterRender(this, RenderNodeCallback, nullptr); }

bool TNode_Fade::BoundColour() {
    bool changed = false;
    for (float* field : {&R, &G, &B}) {
        if (std::isfinite(*field) && *field >= 0 && *field <= 1) continue;
        *field = std::isfinite(*field) ? std::clamp(*field, 0.0f, 1.0f) : 1.0f;
        changed = true;
    }
    return changed;
}

void TNode_Fade::ApplyManipulator() {
    TakeManipulatorTransform(false, false);
    dirty = 1;
    // A step of 0 leaves opacity unchanged in play and sets it to 1 in the editor.
    Update(0);
}

// The colour came through the value container just before, unchecked.
void TNode_Fade::ReadProperties(const TiXmlElement*) {
    std::string refused;
    // The names are gathered before BoundColour runs, because afterwards the bad values are gone.
    for (auto [field, label] : {std::pair{&R, "R"}, std::pair{&G, "G"}, std::pair{&B, "B"}})
        if (!(std::isfinite(*field) && *field >= 0 && *field <= 1)) refused += std::string(refused.empty() ? "" : ", ") + label;
    BoundColour();
    if (!refused.empty())
        g_Log.WriteLine("%s \"%s\": colour outside 0..1 changed: %s", kTypeName, name, refused.c_str());
}

void TNode_Fade::Start() {
    opacity = 0;
    appearing = false;
}

void TNode_Fade::Stop() { Start(); }

void TNode_Fade::Command(const char* command, int count, const TCommandParams params) {
    const bool appear = EqualsNoCase(command, "appear");
    if (!appear && !EqualsNoCase(command, "vanish")) {
        TNode::Command(command, count, params);
        return;
    }
    // Without a duration the command is dropped and the current fade goes on.
    if (count <= 0 || !params || params[0][0] == '\0') return;
    float seconds = 0;
    if (std::sscanf(params[0], "%f", &seconds) != 1) seconds = 0;
    // Not-a-number fails the comparison too.
    if (!(seconds >= kShortestFade)) seconds = kShortestFade;
    appearing = appear;
    // Opacity keeps its value, so a reversal starts where the fade stands. "appear" with "2" gives
    // rate 0.5: two seconds from 0, one second from 0.5.
    fadeRate = 1.0f / seconds;
}

void TNode_Fade::Update(float dt) {
    if (!g_Scene.playing) {
        opacity = 1;  // the editor shows the colour itself
        return;
    }
    // Held at the end it moves towards: 0.9 with rate 2 and dt 0.1 would reach 1.1 and stops at 1.
    opacity = appearing ? std::min(1.0f, opacity + dt * fadeRate) : std::max(0.0f, opacity - dt * fadeRate);
}

// Packed as alpha, red, green, blue from the top byte. Alpha must already be 0..255: R 1, G 0.5, B
// 0 with alpha 128 gives 0x80FF7F00.
uint32_t TNode_Fade::ColourWithAlpha(uint32_t alpha) const {
    return alpha << 24 | TSpriteStates::Byte(R) << 16 | TSpriteStates::Byte(G) << 8 | TSpriteStates::Byte(B);
}

void TNode_Fade::Render() {
    if (!(opacity > 0) || (!selected && !g_Scene.playing) || !g_Device.GetDevice()) return;
    if (quad < 0) g_Buffers.CreateVertexBuffer(quad, VF_Screen, TBufferPool::kQuadVertices);
    const uint32_t alpha = TSpriteStates::Byte(opacity);
    // Lives to the end of Render, so the blend factors set below are put back on return.
    TSpriteStates states(false);
    g_Textures.Bind(0, TTextureRef());
    // Darkening: the picture times (1 - opacity).
    g_Buffers.WriteScreenQuad(quad, 0, 0, 1, 1, alpha << 24 | 0xFFFFFF, 0, 0, 1, 1, 0.75f);
    // A zero source factor discards the quad's white; its alpha alone has an effect here.
    g_Device.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
    g_Device.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    g_Buffers.Bind(0, quad);
    g_Device.DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    // The colour added with weight opacity.
    g_Buffers.WriteScreenQuad(quad, 0, 0, 1, 1, ColourWithAlpha(alpha), 0, 0, 1, 1, 0.75f);
    g_Device.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    g_Device.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    g_Device.DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
}
