#include "engine/render/TOcclusionPairs.h"

#include <iterator>

#include "engine/render/TRenderDevice.h"

bool TOcclusionPairs::Create() {
    Release();
    // A first query tells whether the device has them at all.
    const int probe = g_Device.CreateOcclusionQuery();
    available = probe >= 0;
    g_Device.ReleaseOcclusionQuery(probe);
    if (available)
        for (auto& p : queries)
            for (int& q : p) q = g_Device.CreateOcclusionQuery();
    pair = 0;
    total = visible = 0;
    readings = 0;
    return available;
}

void TOcclusionPairs::Release() {
    for (auto& p : queries)
        for (int& q : p) {
            if (q >= 0) g_Device.ReleaseOcclusionQuery(q);
            q = -1;
        }
    available = false;
}

void TOcclusionPairs::Measure(const std::function<void()>& drawShape) {
    if (!available) return;
    // The counting draws show nothing, so they leave every state they touch
    // as they found it.
    const D3DRENDERSTATETYPE kept[] = {D3DRS_ZENABLE,          D3DRS_ZWRITEENABLE,    D3DRS_COLORWRITEENABLE,
                                       D3DRS_ALPHABLENDENABLE, D3DRS_ALPHATESTENABLE, D3DRS_ALPHAREF,
                                       D3DRS_SRCBLEND,         D3DRS_DESTBLEND};
    uint32_t saved[std::size(kept)];
    for (size_t i = 0; i < std::size(kept); ++i) saved[i] = g_Device.GetRenderState(kept[i]);

    g_Device.SetRenderState(D3DRS_ZENABLE, 0);
    g_Device.SetRenderState(D3DRS_ZWRITEENABLE, 0);
    g_Device.SetRenderState(D3DRS_COLORWRITEENABLE, 0);
    g_Device.BeginQuery(queries[pair][0]);
    drawShape();
    g_Device.EndQuery(queries[pair][0]);
    g_Device.SetRenderState(D3DRS_ZENABLE, 1);
    g_Device.SetRenderState(D3DRS_ZWRITEENABLE, 0);
    g_Device.BeginQuery(queries[pair][1]);
    drawShape();
    g_Device.EndQuery(queries[pair][1]);

    for (size_t i = 0; i < std::size(kept); ++i) g_Device.SetRenderState(kept[i], saved[i]);

    // The other pair was issued a measurement ago: its counts are nearly
    // always there already. When the GPU lags further, the last counts
    // stand rather than the frame waiting; both come from one pair, so the
    // passing count never belongs to another measurement than the whole.
    // Never issued yet, a pair counts nothing.
    pair ^= 1;
    uint32_t whole = 0, passing = 0;
    if (g_Device.TryGetQueryResult(queries[pair][1], &passing) &&
        g_Device.TryGetQueryResult(queries[pair][0], &whole)) {
        total = whole;
        visible = passing;
        ++readings;
    }
}
