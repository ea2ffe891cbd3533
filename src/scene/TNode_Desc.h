// Descriptor of a node type: its name, editor category and caption, which
// transform parts it stores, and the factory that creates its nodes. One
// stateless singleton per type, registered in the node type table
// (TypeTables.h) by the registration file of the built-in types.
#pragma once

#include "scene/TNode.h"

class TValueContainer;

class TNode_Desc {
public:
    virtual ~TNode_Desc() = default;

    virtual bool IsCloneable() { return true; }
    virtual const char* GetTypeName() = 0;
    // "GeomObj" for objects, "SceneController" for controllers.
    virtual const char* GetKind() { return "GeomObj"; }
    virtual bool IsVisibleWhenPlaying() { return true; }
    virtual bool HasPosition() { return true; }
    virtual bool HasScale() { return true; }
    virtual bool HasRotationMatrix() { return false; }
    // "Data\Editor\Node GUI\<type>_GUI.txt"
    virtual const char* GetPanelFile();
    virtual const char* GetValuePanelName() { return ""; }
    virtual const char* GetCategory() { return "Geometry"; }
    virtual const char* GetButtonCaption() { return GetTypeName(); }
    // A new node of the type with its Init run; owned by the caller.
    virtual TNode* Create();
    // A new node with every base field of source copied (but its modifiers),
    // then the type's own fields. Owned by the caller.
    virtual TNode* Clone(TNode* source);
    virtual TValueContainer* GetValueContainer() { return nullptr; }

protected:
    // The bare node, constructed but not initialised.
    virtual TNode* NewNode() = 0;
    // Copies the type's own fields for Clone; base fields are done already.
    virtual void CopyTypeFields(TNode* /*to*/, TNode* /*from*/) {}

private:
    char panelFile[kNodeNameSize + 64] = {};
};

// Copies every base field of one node to another, but the modifier list.
void CopyNodeBaseFields(TNode& to, const TNode& from);
