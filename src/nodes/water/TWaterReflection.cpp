/*
 * Draws the nodes listed under kIndexName into an off-screen target through a mirrored view, then
 * goes back to the former target, view and viewport. Create has to succeed first, since Render
 * returns at once without a device or a loaded colour target. MirroredView and ClipSpacePlane
 * prepare the pass, and DrawsWithPrograms picks the form of the clip plane for each node.
 */
#include "nodes/water/TWaterReflection.h"

#include <cstring>
#include <vector>

#include "engine/render/TRenderDevice.h"
#include "engine/render/TShaderManager.h"
#include "nodes/particles/TNode_ParticaleModelEmmiter.h"
#include "scene/NodeTypeIndex.h"
#include "scene/TNode_Desc.h"
#include "scene/TScene.h"

void TWaterReflection::Create(bool reuseDepth) {
    if (!g_Device.GetDevice()) return;
    depth = g_Textures.Create(kSize, kSize, TK_DepthSurface, D3DFMT_D24S8, reuseDepth);
    colour = g_Textures.Create(kSize, kSize, TK_RenderTarget, D3DFMT_A8R8G8B8, false);
}

// The reflection stands on the left, so points are mirrored in world space before the view is
// applied.
Matrix TWaterReflection::MirroredView(const Matrix& view) { return MatrixReflect(Plane{0, 1, 0, 0}) * view; }

Plane TWaterReflection::ClipSpacePlane(const Plane& p, const Matrix& mirroredView, const Matrix& projection) {
    Matrix inv;
    if (!MatrixInverse(inv, mirroredView * projection)) return p;
    // A plane goes through the inverse transpose of the matrix that moves points. With no inverse
    // the plane is returned unchanged.
    return PlaneTransform(p, MatrixTranspose(inv));
}

bool TWaterReflection::DrawsWithPrograms(TNode* node) {
    TNode_Desc* desc = node->GetDesc();
    const char* type = desc ? desc->GetTypeName() : "";
    if (std::strcmp(type, "Model") == 0 || std::strcmp(type, "Terrain") == 0) return true;
    // A model emitter draws copies of its model, or stand-in spheres on the
    // fixed stage when it has none.
    if (std::strcmp(type, "ParticaleModelEmmiter") == 0 || std::strcmp(type, "ParticaleModelBoxEmmiter") == 0)
        return static_cast<TNode_ParticaleModelEmmiter*>(node)->Template() != nullptr;
    return false;
}

void TWaterReflection::Render(uint32_t clearColour, float planeY, bool reflectionPassFlag) {
    // Cleared before the early return, so a pass that could not run reports 0 nodes.
    lastDrawn = 0;
    GfxDevice* dev = g_Device.GetDevice();
    if (!dev || !g_Textures.IsLoaded(colour.index)) return;
    // Read before the target changes, because GfxDevice::SetRenderTarget sets the viewport to the
    // whole new target.
    const GfxViewport viewport = g_Device.GetViewport();
    g_Textures.PushRenderTarget();
    g_Textures.SetRenderTarget(colour, 0, depth);
    g_Device.SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    g_Device.SetRenderState(D3DRS_ZENABLE, 1);
    g_Device.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, clearColour, 1.0f, 0);
    // The mirror turns every triangle round.
    g_Device.SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    if (reflectionPassFlag) g_Shaders.SetReflectionPass(true);

    const Matrix view = g_Device.GetView();
    const Matrix mirrored = MirroredView(view);
    const Plane world = PlaneFromPointNormal({0, planeY, 0}, {0, 1, 0});
    const Plane clip = ClipSpacePlane(world, mirrored, g_Device.GetProjection());
    dev->SetClipPlane(0, &world.a);
    g_Device.SetRenderState(D3DRS_CLIPPLANEENABLE, 1);
    g_Device.SetView(mirrored);

    if (std::vector<TNode*>* list = FindTypeIndex(kIndexName)) {
        for (TNode* node : *list) {
            // Set again for each node, since the list can mix both kinds.
            dev->SetClipPlane(0, DrawsWithPrograms(node) ? &clip.a : &world.a);
            RenderNodeOnly(node, true);
            ++lastDrawn;
        }
    }

    g_Device.SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
    g_Device.SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    if (reflectionPassFlag) g_Shaders.SetReflectionPass(false);
    g_Device.SetView(view);
    g_Textures.PopRenderTarget();
    // This must follow the return to the old target, which resets the viewport.
    g_Device.SetViewport(viewport.X, viewport.Y, viewport.Width, viewport.Height);
}
