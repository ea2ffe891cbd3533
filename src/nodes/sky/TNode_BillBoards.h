// A cloud of glowing sprites (stars, lamps, sparkles): each billboard is a
// textured square facing the camera with its own place, size and
// brightness, all of them written into one buffer and drawn with one call,
// added to the picture. The whole cloud fades in on "appear" and out on
// "vanish". Billboards sit in the node's frame: turned by its rotation
// (set only in the editor, not stored) and moved by its position.
// Depends on the scene framework, the texture cache and the buffer pool.
#pragma once

#include <vector>

#include "engine/render/TBufferPool.h"
#include "engine/render/TTextureManager.h"
#include "scene/TNode.h"
#include "scene/TNode_Desc.h"

class TNode_BillBoards : public TNode {
public:
    static constexpr const char* kTypeName = "BillBoards";
    static constexpr const char* kTextureFolder = "Data/Textures/";
    static constexpr const char* kDefaultTexture = "particle.jpg";
    static constexpr int kRenderLayer = 11;
    static constexpr int kVerticesPerBillboard = 6;
    // A file asking for more is cut here: one buffer holds them all.
    static constexpr size_t kMaxBillboards = 20000;

    struct Billboard {
        float x = 0, y = 0, z = 0;  // in the node's frame
        float size = 1;             // edge length
        float power = 1;            // brightness factor
    };

    void Init() override;
    void WriteProperties(SceneWriter& w) override;
    void ReadProperties(const TiXmlElement* props) override;
    void Update(float dt) override;
    void Render() override;
    void Start() override;
    void Stop() override;
    // "appear" / "vanish" with a duration in seconds; the rest go to the base.
    void Command(const char* command, int count, const TCommandParams params) override;
    void Release() override;
    TNode_Desc* GetDesc() override;
    // With a billboard selected the manipulator moves it; else the node.
    void ApplyManipulator() override;
    void SyncManipulator() override;

    // Editing of the cloud (the editor's panel calls these). A new
    // billboard goes `kAddDistance` units ahead of the eye along the view
    // direction of yaw / pitch (degrees), in the node's frame, size 1 and
    // power 1, and becomes the selection; its index, or -1 when the list
    // is full.
    static constexpr float kAddDistance = 7.0f;
    int AddBillboardAhead(const Vec3& eye, float yawDegrees, float pitchDegrees);
    // The selected billboard removed (later ones move up), nothing selected.
    bool DeleteSelected();
    // The selection one back / on, wrapping; from none, Previous gives the
    // last and Next the first. Nothing happens to an empty list.
    void SelectPrevious();
    void SelectNext();
    // Every other billboard takes the selected one's size and power; false
    // (nothing changes) without a selection.
    bool ApplySelectedToOthers();
    // The nearest billboard whose square, as the editor sees it through
    // viewProjection, holds the pointer (screen fractions, y down); -1 for none.
    int PickBillboard(const Matrix& viewProjection, float px, float py) const;
    Billboard* Selected();

    void LoadTexture();
    // Makes the buffer hold every billboard.
    void ResizeBuffer();
    Vec3 WorldPosition(const Billboard& b) const;
    // The vertex colour of a billboard at the present overall brightness.
    uint32_t ColourOf(const Billboard& b) const;
    // Squares written by the last Render.
    int LastDrawn() const { return lastDrawn; }

    std::vector<Billboard> billboards;
    char TexName[128] = "particle.jpg";
    TTextureRef texture;
    float init_overall_power = 1;
    float targetPower = 1, currentPower = 1;
    float powerRate = 1;
    int selectedBillboard = -1;
    TBufferRef vertices = -1;

private:
    size_t bufferCapacity = 0;  // billboards the buffer holds
    int lastDrawn = 0;
};

class TNode_BillBoards_Desc : public TNode_Desc {
public:
    static TNode_BillBoards_Desc& Instance();
    const char* GetTypeName() override { return TNode_BillBoards::kTypeName; }
    bool IsCloneable() override { return false; }
    bool HasScale() override { return false; }

protected:
    TNode* NewNode() override { return new TNode_BillBoards; }
};
