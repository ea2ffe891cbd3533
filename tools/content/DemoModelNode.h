// What the demo scene writes for a model: the properties of the "Model"
// node type (rotation rows, mesh file and folder, animation graph, effect,
// tint and alpha), so the generator does not have to load meshes, graphs
// or a device to write a scene. Written like every node, by the scene
// writer; never registered in the type table, so the programs read these
// nodes with the real type.
#pragma once

#include "scene/TNode.h"
#include "scene/TNode_Desc.h"

class TDemoModel : public TNode {
public:
    void WriteProperties(SceneWriter& w) override;
    TNode_Desc* GetDesc() override;

    char FileName[128] = "Sphere.EMD";
    char Path[128] = "Data/Meshes/";
    char AnimGraphName[128] = "";
    char Techique[64] = "Single";
    float R = 1, G = 1, B = 1, Alpha = 1, AlphaRef = 0.1f;
};

class TDemoModel_Desc : public TNode_Desc {
public:
    static TDemoModel_Desc& Instance();
    const char* GetTypeName() override { return "Model"; }

protected:
    TNode* NewNode() override { return new TDemoModel; }
};
