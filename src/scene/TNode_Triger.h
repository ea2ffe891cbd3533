// A trigger that sends a list of commands once, a set time after it was
// switched on. Switching it on again (for example by an "Activate" command
// from another trigger, or from its own list) sends the list again.
#pragma once

#include <vector>

#include "scene/TNode.h"
#include "scene/TNode_Desc.h"

constexpr int kTargetNameSize = 64;

struct CommandRecord {
    char target[kTargetNameSize] = {};
    char command[kCommandParamSize] = {};
    TCommandParams params = {};
};

// Sends one command to the node of that name in g_Scene; nothing when no
// node has it.
void SendCommand(const char* target, const char* command, const TCommandParams params);

// How the editor's lists show a target name: "Not set" for an empty one.
const char* TargetListText(const char* target);

class TNode_Triger : public TNode {
public:
    void Init() override;
    void Update(float dt) override;
    void Activate(bool on) override;
    void WriteProperties(SceneWriter& w) override;
    void ReadProperties(const TiXmlElement* props) override;
    void Release() override;
    TNode_Desc* GetDesc() override;
    // The editor's manipulator moves the node: position only.
    void ApplyManipulator() override;
    void SyncManipulator() override;

    void SendCommands();

    // The editor's list edits: an empty record appended and selected; the
    // selected record removed, leaving nothing selected. The selected
    // record, or null when the selection is none or out of the list.
    void AddCommand();
    void DeleteSelectedCommand();
    CommandRecord* SelectedCommand();

    std::vector<CommandRecord> commands;
    int32_t selectedCommand = -1;
    float timeToSend = 0;
    float countdown = 0;
};

class TNode_Triger_Desc : public TNode_Desc {
public:
    static TNode_Triger_Desc& Instance();
    const char* GetTypeName() override { return "Triger"; }
    const char* GetCategory() override { return "Logic"; }
    const char* GetButtonCaption() override { return "Triger"; }
    bool HasScale() override { return false; }
    bool IsVisibleWhenPlaying() override { return false; }

protected:
    TNode* NewNode() override { return new TNode_Triger; }
    void CopyTypeFields(TNode* to, TNode* from) override;
};
