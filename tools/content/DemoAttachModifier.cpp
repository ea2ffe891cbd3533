/*
 * Writes the attach modifier's four fields as named properties and hands out its descriptor, one
 * shared object built on first use.
 */
#include "DemoAttachModifier.h"

#include "app/SceneWriter.h"

void TDemoAttach::WriteProperties(SceneWriter& w) {
    w.WriteString(5, "AttachName", AttachName);
    w.WriteInt(5, "LocatorIndex", LocatorIndex);
    w.WriteMatrix(5, "Offset", Offset);
    w.WriteBool(5, "AttachSize", AttachSize);
}

TNode_GFX_Desc* TDemoAttach::GetDesc() { return &TDemoAttach_Desc::Instance(); }

TDemoAttach_Desc& TDemoAttach_Desc::Instance() {
    static TDemoAttach_Desc desc;
    return desc;
}
