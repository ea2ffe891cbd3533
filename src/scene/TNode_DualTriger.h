// A trigger that walks a list of target nodes and sends them two commands
// in turn, for ever: either both at once to two neighbouring targets, or
// one after the other to the same target, with two delays.
#pragma once

#include <array>
#include <vector>

#include "scene/TNode.h"
#include "scene/TNode_Desc.h"
#include "scene/TNode_Triger.h"

constexpr int kDualTextSize = 256;

class TNode_DualTriger : public TNode {
public:
    void Init() override;
    void Update(float dt) override;
    void Start() override;
    void WriteProperties(SceneWriter& w) override;
    void ReadProperties(const TiXmlElement* props) override;
    void Release() override;
    TNode_Desc* GetDesc() override;

    void SendCommands();

    // The editor's list edits, as the Triger's: an empty target appended
    // and selected; the selected one removed, leaving nothing selected.
    void AddTarget();
    void DeleteSelectedTarget();
    // The selected target's name buffer, or null.
    char* SelectedTarget();

    char cmd1Name[kDualTextSize] = {};
    char cmd1P[kCommandParamCount][kDualTextSize] = {};
    char cmd2Name[kDualTextSize] = {};
    char cmd2P[kCommandParamCount][kDualTextSize] = {};
    float delay1 = 1.0f;
    float delay2 = 1.0f;
    TCommandParams params1 = {};
    TCommandParams params2 = {};
    std::vector<std::array<char, kTargetNameSize>> targets;
    int32_t selectedTarget = -1;
    float countdown = 0;
    int32_t targetIndex = 0;
    int32_t phase = 0;  // 0: the first command is next, 1: the second
    bool sendBoth = true;
};

class TNode_DualTriger_Desc : public TNode_Desc {
public:
    static TNode_DualTriger_Desc& Instance();
    const char* GetTypeName() override { return "DualTriger"; }
    const char* GetCategory() override { return "Logic"; }
    const char* GetButtonCaption() override { return "DualTriger"; }
    bool HasPosition() override { return false; }
    bool HasScale() override { return false; }
    bool IsVisibleWhenPlaying() override { return false; }
    const char* GetValuePanelName() override { return "IDD_DualTriger"; }
    TValueContainer* GetValueContainer() override;

protected:
    TNode* NewNode() override { return new TNode_DualTriger; }
    void CopyTypeFields(TNode* to, TNode* from) override;
};
