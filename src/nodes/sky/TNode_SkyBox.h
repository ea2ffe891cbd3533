// Six textured faces round the camera that turn with it but never move
// with it, drawn first in every frame without depth so everything else
// covers them: the sky. Each face has its own texture from the sky-box
// texture folder; a missing one draws the face white.
// Depends on the scene framework, the texture cache and the buffer pool.
#pragma once

#include "engine/render/TBufferPool.h"
#include "engine/render/TTextureManager.h"
#include "scene/TNode.h"
#include "scene/TNode_Desc.h"

class TNode_SkyBox : public TNode {
public:
    static constexpr const char* kTypeName = "SkyBox";
    static constexpr const char* kTextureFolder = "Data/Textures/SkyBox/";
    static constexpr int kRenderLayer = -14;
    static constexpr int kSides = 6;  // Front, Back, Right, Left, Up, Down
    static constexpr int kSets = 10;
    static constexpr int kFileNameSize = 120;
    static constexpr int kVertices = 36;
    static constexpr const char* kSideNames[kSides] = {"Front", "Back", "Right", "Left", "Up", "Down"};

    struct Side {
        TTextureRef texture;
        char file[kFileNameSize] = "Not Loaded";
    };

    void Init() override;
    void WriteProperties(SceneWriter& w) override;
    void ReadProperties(const TiXmlElement* props) override;
    void Render() override;
    void Release() override;
    TNode_Desc* GetDesc() override;

    // Names the side's file and loads it from the texture folder.
    void LoadSide(int side, const char* file);
    // The world transform the box is drawn with under a projection: the
    // identity, or a shrinking that keeps the box inside a finite far plane
    // (the editor's view clips at 300, the box reaches 1600).
    static Matrix ShrinkToProjection(const Matrix& projection);
    // The first of the six vertices of a side's face.
    static int FirstVertex(int side);

    Side sides[kSets][kSides];
    int currentSet = 0;
    int setCount = 1;
    int selectedSide = 0;
    TBufferRef vertices = -1;

private:
    void FillVertices();
};

class TNode_SkyBox_Desc : public TNode_Desc {
public:
    static TNode_SkyBox_Desc& Instance();
    const char* GetTypeName() override { return TNode_SkyBox::kTypeName; }
    const char* GetCategory() override { return "Enviroment"; }
    bool HasPosition() override { return false; }
    bool HasScale() override { return false; }

protected:
    TNode* NewNode() override { return new TNode_SkyBox; }
    void CopyTypeFields(TNode* to, TNode* from) override;
};
