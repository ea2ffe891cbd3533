// The sun: a fixed direction (where the node's rotation turns the y axis)
// and, when the camera looks within 35 degrees of it, a corona round the
// sun's place on the screen and a chain of lens-flare sprites along the
// line from the sun through the screen centre. How much of the sun is
// hidden is measured with occlusion query pairs (TOcclusionPairs) on a
// small mesh at the sun's place, one frame late and without waiting for the
// GPU: the corona darkens and the flare sprites fade by the share hidden.
// In the editor it shows an arrow icon like a direction light's.
// Depends on the scene framework, the render device's queries, the mesh,
// texture and buffer caches and the light icon.
#pragma once

#include <array>

#include "engine/render/TBufferPool.h"
#include "engine/render/TOcclusionPairs.h"
#include "engine/render/TTextureManager.h"
#include "nodes/lights/TLightIcon.h"
#include "scene/TNode.h"
#include "scene/TNode_Desc.h"

class TNode_Sun : public TNode {
public:
    static constexpr const char* kTypeName = "Sun";
    static constexpr const char* kIconMesh = "arrow.EMD";
    static constexpr const char* kTextureFolder = "Data/Textures/Sun/";
    static constexpr const char* kTextureFiles[4] = {"corona.tga", "coronacircle.tga", "coronaringa.tga",
                                                     "coronaringa.tga"};
    static constexpr int kRenderLayer = 20;
    static constexpr float kDistance = 350;    // of the sun's place from the eye
    static constexpr float kTestHeight = 25;   // of the mesh the queries count

    struct FlareElement {
        float position;  // along the flare axis: 0 the screen centre, -1 the sun
        int texture;     // index into textures
        float size;      // fraction of the viewport height
        int r, g, b;     // 0..255
    };

    void Init() override;
    void WriteProperties(SceneWriter& w) override;
    void ReadProperties(const TiXmlElement* props) override;
    void Update(float dt) override;
    void Render() override;
    void Release() override;
    TNode_Desc* GetDesc() override;
    // The manipulator moves and turns the sun, as it does the direction light.
    void ApplyManipulator() override;
    void SyncManipulator() override;

    // Towards the sun: (0, 1, 0) turned by the rotation matrix.
    Vec3 Direction() const;
    // The corona's height (viewport fractions) at an angle from the view axis.
    float CoronaSizeAt(float degrees) const;
    // Where an element at position p along the axis is centred, with the sun
    // at screen point (sx, sy).
    static void ElementCentre(float p, float sx, float sy, float& cx, float& cy);

    float R = 0.2f, G = 0.2f, B = 0.2f;
    TLightIcon icon;
    TOcclusionPairs occlusion;
    TBufferRef quad = -1;
    std::array<TTextureRef, 4> textures;
    float coronaSize = 0.35f;
    float coronaGrow = 0.75f;
    float growAngle = 22;
    float maxAngle = 35;
    int coronaColor[3] = {230, 180, 55};
    std::array<FlareElement, 6> flare = {{{-0.75f, 3, 0.12f, 50, 30, 5},
                                          {-0.25f, 2, 0.17f, 128, 50, 50},
                                          {0.05f, 1, 0.21f, 64, 25, 25},
                                          {0.5f, 2, 0.17f, 128, 50, 50},
                                          {0.65f, 3, 0.12f, 60, 30, 60},
                                          {0.95f, 1, 0.15f, 50, 20, 35}}};

    // What the last Render found: the angle (degrees), whether it drew the
    // corona and flares, the sun's screen point and the visible share.
    float angle = 0;
    bool drawn = false;
    float screenX = 0, screenY = 0;
    float visibility = 1;
};

class TNode_Sun_Desc : public TNode_Desc {
public:
    static TNode_Sun_Desc& Instance();
    const char* GetTypeName() override { return TNode_Sun::kTypeName; }
    const char* GetCategory() override { return "Enviroment"; }
    bool HasScale() override { return false; }

protected:
    TNode* NewNode() override { return new TNode_Sun; }
    void CopyTypeFields(TNode* to, TNode* from) override;
};
