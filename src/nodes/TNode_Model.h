// The scene's ordinary visible object: one EMD mesh from the mesh cache,
// optionally animated by its own animation graph, drawn through a named
// effect, tinted by a colour and faded in and out by commands. The node's
// scale is the model's height.
#pragma once

#include <memory>

#include "engine/mesh/TMeshManager.h"
#include "engine/render/TShaderManager.h"
#include "scene/TNode.h"
#include "scene/TNode_Desc.h"

class TAnimGraph;
class TMesh;

class TNode_Model : public TNode {
public:
    static constexpr const char* kDefaultMesh = "Sphere.EMD";
    static constexpr const char* kEditorMeshFolder = "Data/Editor/Meshes/";
    static constexpr const char* kMeshFolder = "Data/Meshes/";
    static constexpr const char* kDefaultEffect = "Single";
    static constexpr const char* kTechnique = "RenderEMD";
    // Models fainter than this are not drawn at all.
    static constexpr float kInvisibleAlpha = 0.05f;

    TNode_Model();
    ~TNode_Model() override;

    void Init() override;
    void WriteProperties(SceneWriter& w) override;
    void ReadProperties(const TiXmlElement* props) override;
    void Update(float dt) override;
    void Render() override;
    bool DrawsOpaque() const override;
    void Start() override;
    void Stop() override;
    void Command(const char* command, int count, const TCommandParams params) override;
    void Release() override;
    TNode_Desc* GetDesc() override;
    // The editor's manipulator moves the node: position, rotation and scale.
    void ApplyManipulator() override;
    void SyncManipulator() override;
    // The mesh's box where the model stands; none for an animated model,
    // whose pose may reach out of the mesh's box.
    bool WorldBounds(Vec3& lo, Vec3& hi) const override;

    // The loaded mesh of the slot, or null.
    TMesh* Mesh() const;
    // The shipped model effects (Single, Unlit, DynamicLighting and their
    // animated forms) write the texture's alpha times the vertex colour's
    // times "Color"'s: the mesh may draw their opaque groups unblended.
    static bool EffectAlphaFollowsTexture(const char* effectName);
    // Loads name from folder into the slot.
    void LoadMesh(const char* name, const char* folder);
    // Replaces the graph with a new one read from AnimGraphName (none when
    // the name is empty or the mesh is missing) and gives it to the mesh.
    void LoadAnimGraph();
    TAnimGraph* AnimGraph() const { return animGraph.get(); }

    TMeshRef mesh;
    char AnimGraphName[128] = {};
    float R = 1, G = 1, B = 1;
    float Alpha = 1;
    float AlphaRef = 0.1f;
    float fadeSpeed = 1;  // per second
    float targetAlpha = 1;
    float savedAlpha = 1;
    char Techique[64] = "Single";

private:
    // The effect a draw uses and the handles of the parameters it sets,
    // found again only when the effect's name or the effect list changes.
    struct EffectHandles {
        char name[sizeof Techique + 8] = "";
        uint64_t generation = 0;
        TShaderRef effect;
        bool alphaFollowsTexture = false;  // the effect's alpha is texture x vertex colour x Color
        TShaderParam colour, eye, wvp, rotation, world, view, invView;
    };

    void PlaceMesh(TMesh& m);
    const EffectHandles& ResolveEffect(TMesh& m);

    EffectHandles handles;
    std::unique_ptr<TAnimGraph> animGraph;
    // Whether world places the slot's mesh (an Update ran since it loaded).
    bool placed = false;
};

class TNode_Model_Desc : public TNode_Desc {
public:
    static TNode_Model_Desc& Instance();
    const char* GetTypeName() override { return "Model"; }
    const char* GetButtonCaption() override { return "Model"; }

protected:
    TNode* NewNode() override { return new TNode_Model; }
    void CopyTypeFields(TNode* to, TNode* from) override;
};
