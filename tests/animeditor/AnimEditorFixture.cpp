/*
 * Reads back the whole render target to fetch one pixel; a fraction of 1.0 falls just outside and
 * gives 0.
 */
#include "animeditor/AnimEditorFixture.h"

#include "engine/render/TRenderDevice.h"
#include "platform/GfxDevice.h"

uint32_t AnimEditorTest::PixelAt(float fx, float fy) {
    std::vector<uint32_t> px;
    uint32_t w = 0, h = 0;
    g_Device.GetDevice()->ReadRenderTarget(px, w, h);
    const uint32_t x = uint32_t(fx * float(w)), y = uint32_t(fy * float(h));
    if (x >= w || y >= h || px.size() < size_t(w) * h) return 0;
    return px[size_t(y) * w + x];
}
