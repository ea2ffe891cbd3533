// One EMD model: its decoded geometry, materials, skeleton and attachment
// points, the model transform (position, rotation in one of six orders,
// scale, centred on the mesh box), and the skinning palette filled from an
// attached animation graph.
//
// The device side (TMeshDraw.cpp) uploads the vertex and index lists to the
// buffer pool, loads the material textures and draws, with the fixed stage
// or inside an effect technique. A mesh loaded while there is no device
// decodes all the same and uploads on its first draw, so everything but
// drawing works without a device.
//
// Depends on the EMD decoder, the animation graph, the math helpers, the
// model file access and the render device with its texture, shader and
// buffer managers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/MathHelpers.h"
#include "engine/mesh/MeshData.h"
#include "engine/render/TShaderManager.h"

class TAnimGraph;

class TMesh {
public:
    static constexpr const char* kAnimSuffix = "_anim";
    // FitHeight's scale per unit of height for a model with no height.
    static constexpr float kFlatModelScale = 0.019996002f;

    TMesh();

    // Loads an EMD file. data is its image (the caller keeps it), or null to
    // read path from the disk. The folder part of path is where the material
    // textures are looked for first. A failure logs one line and leaves the
    // mesh empty.
    bool Load(const char* path, const std::vector<uint8_t>* data = nullptr);

    void SetPosition(float x, float y, float z);
    void SetRotation(float ax, float ay, float az);  // degrees
    void SetRotationOrder(int order);                // 0..5, see EulerToMatrix
    void SetRotationMatrix(const Matrix& m);
    void SetScale(float sx, float sy, float sz);
    // Uniform scale that makes the mesh box h units high.
    void FitHeight(float h);
    // Draws a mesh shared by several nodes at one node's matrix; the next
    // transform change computes the world matrix again.
    void SetWorldMatrix(const Matrix& m) { world = m; }

    // With a graph: computes its pose and copies the final bone matrices
    // into the palette (bones the graph lacks get the identity), then hands
    // the palette to the effect's "Bones" parameter when one is given.
    void UpdateAnimation(const TShaderRef* effect = nullptr);

    // Fixed-stage drawing at the mesh's world matrix: the groups that are
    // not blended, then the blended ones (the loader marks every group
    // blended, so models draw with alpha blending and their alpha test).
    void Draw();
    // The same two passes inside every pass of an effect technique, with the
    // palette reaching "Bones" first.
    void DrawWithEffect(const TShaderRef& effect, const char* technique);
    // Frees the material textures' device objects; loading them again
    // (LoadTextures) makes them anew from their files.
    void ReleaseTextures();
    // Loads every material texture, beside the mesh first, then from the
    // shared texture folder.
    void LoadTextures();
    // Builds the vertex and index buffers; false without a device.
    bool Upload();
    bool Uploaded() const { return uploaded; }
    // Attaches the graph (not owned; null detaches) and hands it the bind
    // and inverse bind matrices of the bones both have.
    void SetAnimGraph(TAnimGraph* graph);
    TAnimGraph* AnimGraph() const { return graph; }

    // World matrix of attachment point i (identity for an unknown index).
    Matrix GetAttachmentMatrix(int i);
    // One world-space box per object.
    std::vector<TBox> GetObjectBoxes() const;
    // Appends "_anim" to an effect name (within capacity) when a graph is attached.
    void AppendAnimSuffix(char* shaderName, size_t capacity) const;
    template <size_t N>
    void AppendAnimSuffix(char (&shaderName)[N]) const {
        AppendAnimSuffix(shaderName, N);
    }

    const TMeshData& Data() const { return data; }
    const std::vector<Matrix>& Palette() const { return palette; }
    const Matrix& World() const { return world; }
    const Matrix& ScaleCentre() const { return scaleCentre; }
    const Matrix& Rotation() const { return rotation; }
    Vec3 Position() const { return position; }
    Vec3 Scale() const { return scale; }

    // True when no group of the mesh can show blending when drawn now with
    // alpha following the texture or not (see CanShowBlend): the whole
    // draw is opaque.
    bool DrawsOpaque(bool alphaFollows) const;

    // Drawing options.
    // Set by a caller whose effect writes the texture's alpha times the
    // vertex colour's times the model's opacity (the fixed stage does so
    // with lighting off): groups whose alpha is then 1 everywhere draw
    // without blending or the alpha test, the same picture, cheaper.
    bool alphaFollowsTexture = false;
    bool alphaBlend = false;
    bool customAlphaRef = false;
    uint32_t alphaRef = 0;
    bool singleTexture = true;
    bool texturesEnabled = true;
    uint16_t trianglesDrawn = 0;

    static constexpr const char* kSharedTextureFolder = "Data\\Textures\\";
    static constexpr uint32_t kDrawAlphaRef = 20;

private:
    bool ReadyToDraw();
    // Whether blending the group, as it is drawn now, could differ from
    // drawing it plain: false when its alpha is 1 in every pixel (the mesh
    // not faded, alpha following the texture, opaque textures, opaque
    // vertex colours) and the alpha test passes alpha 1.
    bool CanShowBlend(size_t object, const TFaceGroup& g, bool alphaFollows) const;
    // Pass -1: blended groups that cannot show it, unblended and untested,
    // before the others. Pass 0: unblended groups; pass 1: blended ones.
    void DrawPass(int pass, const TShaderRef* effect);
    // Marks the groups of pass -1 for this draw.
    void ClassifyGroups(bool alphaFollows);
    void BeginPass(int pass);
    void EndPass(int pass);
    void BindMaterial(int material);
    void UpdateRotation();
    void UpdateWorld();

    TMeshData data;
    std::vector<Matrix> palette;
    TAnimGraph* graph = nullptr;
    TShaderParam bonesParam;  // "Bones" of the effect last drawn with

    Vec3 position;
    Vec3 angles;  // degrees
    int rotationOrder = 0;
    Matrix rotation;
    Vec3 scale{1, 1, 1};
    Matrix scaleCentre;
    Matrix world;
    bool uploaded = false;
    std::vector<uint8_t> opaqueColours;  // per object: every vertex colour has alpha 255
    std::vector<uint8_t> plainGroups;    // this draw's pass -1, one entry a group of every object
    bool anyPlainGroup = false;
};
