#include "editor/C_App.h"

#include <cmath>

#include "engine/TCamera.h"
#include "engine/render/TPostProcess.h"
#include "engine/render/TRenderDevice.h"
#include "scene/TScene.h"

namespace {
constexpr uint32_t kBackground = 0xFF404040;
}

void C_App::SetupRenderStates() {
    g_Device.SetRenderState(D3DRS_LIGHTING, 0);
    g_Device.SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    for (uint32_t s = 0; s < 4; ++s) {
        g_Device.SetSamplerState(s, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        g_Device.SetSamplerState(s, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    }
    // The editor's perspective: 45 degrees high, the window's aspect.
    const float aspect = viewportHeight > 0 ? viewportWidth / viewportHeight : 4.0f / 3.0f;
    g_Device.SetProjection(MatrixPerspectiveFovLH(0.785398f, aspect, 0.1f, 3000.0f));
}

void C_App::InitApp() {
    g_Camera.xc = 0;
    g_Camera.yc = 5;
    g_Camera.zc = -20;
    g_Camera.alpha = 90;
    g_Camera.betta = -10;
    g_PostProcess.AddBlurChain("Data/Shaders");
}

void C_App::Update(float) { g_Device.SetView(g_Camera.ViewMatrix()); }

void C_App::RenderFrame() {
    if (postProcess) g_PostProcess.BeginCapture();
    g_Device.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0);
    g_Device.BeginScene();
    g_Scene.RenderPass(true);
    if (postProcess) {
        g_PostProcess.ApplyFilters();
        g_PostProcess.Composite();
    }
    // The GUI and the pointer are drawn here once the GUI manager joins.
    g_Device.EndScene();
    PresentFrame();
}
