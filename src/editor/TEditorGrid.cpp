/*
 * Builds the ground grid once as a line list and draws it from a vertex buffer. Build has to run
 * before Draw, which does nothing without lines or a buffer.
 */
#include "editor/TEditorGrid.h"

#include "engine/render/TRenderDevice.h"
#include "engine/render/TShaderManager.h"

namespace {
struct LineVertex {
    float x, y, z;
    float nx, ny, nz;
    uint32_t colour;
    float u, v;
};
static_assert(sizeof(LineVertex) == 36, "the static layout is 36 bytes");
}  // namespace

void TEditorGrid::Build() {
    lines.clear();
    // Each i gives one line along z and one along x: -7 to 7 makes 15 * 2 = 30 lines, or 60
    // vertices.
    for (int i = -kHalf; i <= kHalf; ++i) {
        const uint32_t c = i == 0 ? kCentreColour : kLineColour;
        const float f = float(i), e = float(kHalf);
        lines.push_back({{f, 0, -e}, {f, 0, e}, c});
        lines.push_back({{-e, 0, f}, {e, 0, f}, c});
    }
    // Without a device the lines are still there for Lines().
    if (!g_Device.GetDevice()) return;
    g_Buffers.CreateVertexBuffer(buffer, VF_Static, uint32_t(lines.size() * 2));
    auto* v = static_cast<LineVertex*>(g_Buffers.Lock(buffer));
    if (!v) return;
    for (const Line& l : lines) {
        *v++ = {l.a.x, l.a.y, l.a.z, 0, 1, 0, l.colour, 0, 0};
        *v++ = {l.b.x, l.b.y, l.b.z, 0, 1, 0, l.colour, 0, 0};
    }
    g_Buffers.Unlock(buffer);
}

void TEditorGrid::Draw() {
    if (buffer < 0 || lines.empty()) return;
    g_Device.SetWorld(Matrix());
    g_Device.SetTexture(0, nullptr);
    g_Shaders.SetShaders(nullptr, nullptr);
    g_Buffers.Bind(0, buffer);
    // The count is in lines, not vertices.
    g_Device.DrawPrimitive(D3DPT_LINELIST, 0, uint32_t(lines.size()));
}
