/*
 * Writes a model node's rotation and plain fields as named properties, and gives its nodes one
 * shared descriptor that reports their type as "Model".
 */
#include "DemoModelNode.h"

#include "app/SceneWriter.h"

void TDemoModel::WriteProperties(SceneWriter& w) {
    static const char* const kCells[3][3] = {{"m11", "m12", "m13"}, {"m21", "m22", "m23"}, {"m31", "m32", "m33"}};
    // Adding 0.0f turns -0.0f into 0.0f and alters no other number; relaxed floating-point build
    // options may drop it.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) w.WriteFloat(5, kCells[r][c], rotation.m[r][c] + 0.0f);  // no "-0.000000"
    w.WriteString(5, "FileName", FileName);
    w.WriteString(5, "Path", Path);
    w.WriteString(5, "AnimGraphName", AnimGraphName);
    w.WriteString(5, "Techique", Techique);
    w.WriteFloat(5, "R", R);
    w.WriteFloat(5, "G", G);
    w.WriteFloat(5, "B", B);
    w.WriteFloat(5, "Alpha", Alpha);
    w.WriteFloat(5, "AlphaRef", AlphaRef);
}

TNode_Desc* TDemoModel::GetDesc() { return &TDemoModel_Desc::Instance(); }

TDemoModel_Desc& TDemoModel_Desc::Instance() {
    // Built on the first call, so GetDesc does not depend on the order in which statics are
    // initialised.
    static TDemoModel_Desc desc;
    return desc;
}
