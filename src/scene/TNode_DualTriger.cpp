/*
 * Runs a repeating timer over a list of target names. Edited texts sit in the wide cmd buffers;
 * Start copies the parameters into the command-sized params1 and params2 and arms the countdown.
 * Update lets it run only while the node is active and the scene plays, and on expiry calls
 * SendCommands, which sends, sets the next wait and moves targetIndex on. Targets are kept by name
 * and looked up at each send, so a node may appear, vanish or be renamed in between.
 */
#include "scene/TNode_DualTriger.h"

#include <tinyxml.h>

#include <cstdio>
#include <cstring>

#include "log/SceneWriter.h"
#include "platform/TextUtil.h"
#include "scene/NodeTypeIndex.h"
#include "scene/PropertyIO.h"
#include "scene/TScene.h"
#include "scene/TValueContainer.h"

namespace {
// The twelve command texts and the two delays, edited in the value
// rollouts of the editor and stored as value elements.
class TDualTrigerValues : public TValueContainer {
public:
    // Adds, for each command, its name and then its five parameters (cmd1_name, cmd1_p1 to
    // cmd1_p5, then the same for cmd2), and last the two delays: 14 entries. BindValue must follow
    // the same order.
    void DeclareValues() override {
        for (int c = 1; c <= 2; ++c) {
            char name[32], group[32];
            std::snprintf(group, sizeof group, "Command %d", c);
            std::snprintf(name, sizeof name, "cmd%d_name", c);
            AddEntry(kString, name, group);
            for (int p = 1; p <= kCommandParamCount; ++p) {
                std::snprintf(name, sizeof name, "cmd%d_p%d", c, p);
                AddEntry(kString, name, group);
            }
        }
        AddEntry(kFloat, "delay1", "Delay");
        AddEntry(kFloat, "delay2", "Delay");
    }
    // Entries are matched to fields by the running index alone, so a value added to DeclareValues
    // needs its BindEntry at the same place here; otherwise the later entries bind to the wrong
    // fields.
    void BindValue(int& index) override {
        TValueContainer::BindValue(index);
        auto* n = static_cast<TNode_DualTriger*>(node);
        BindEntry(index, n->cmd1Name, kDualTextSize);
        for (auto& p : n->cmd1P) BindEntry(index, p, kDualTextSize);
        BindEntry(index, n->cmd2Name, kDualTextSize);
        for (auto& p : n->cmd2P) BindEntry(index, p, kDualTextSize);
        BindEntry(index, &n->delay1);
        BindEntry(index, &n->delay2);
    }
};
TDualTrigerValues g_DualTrigerValues;

// Command parameters hold 31 characters; longer texts are cut.
void CopyParams(TCommandParams& to, const char (&from)[kCommandParamCount][kDualTextSize]) {
    for (int i = 0; i < kCommandParamCount; ++i) CopyText(to[i], from[i]);
}
}  // namespace

TNode_DualTriger_Desc& TNode_DualTriger_Desc::Instance() {
    static TNode_DualTriger_Desc desc;
    return desc;
}

TValueContainer* TNode_DualTriger_Desc::GetValueContainer() { return &g_DualTrigerValues; }

// The running state (countdown, targetIndex, phase) is copied too, so a clone continues from the
// point its source has reached.
void TNode_DualTriger_Desc::CopyTypeFields(TNode* to, TNode* from) {
    auto* t = static_cast<TNode_DualTriger*>(to);
    auto* f = static_cast<TNode_DualTriger*>(from);
    std::memcpy(t->cmd1Name, f->cmd1Name, sizeof t->cmd1Name);
    std::memcpy(t->cmd1P, f->cmd1P, sizeof t->cmd1P);
    std::memcpy(t->cmd2Name, f->cmd2Name, sizeof t->cmd2Name);
    std::memcpy(t->cmd2P, f->cmd2P, sizeof t->cmd2P);
    std::memcpy(t->params1, f->params1, sizeof t->params1);
    std::memcpy(t->params2, f->params2, sizeof t->params2);
    t->delay1 = f->delay1;
    t->delay2 = f->delay2;
    t->targets = f->targets;
    t->selectedTarget = f->selectedTarget;
    t->countdown = f->countdown;
    t->targetIndex = f->targetIndex;
    t->phase = f->phase;
    t->sendBoth = f->sendBoth;
}

TNode_Desc* TNode_DualTriger::GetDesc() { return &TNode_DualTriger_Desc::Instance(); }

void TNode_DualTriger::Init() {
    renderLayer = 0;
    dirty = 2;
    // Registers under the same key as TNode_Triger, so an entry found there may be of either
    // class. Release must use this key too.
    AddToTypeIndex(this, "Triger");
    countdown = 0;
    selectedTarget = -1;
    activeOnStartUp = true;
    delay1 = delay2 = 1.0f;
    sendBoth = true;
}

void TNode_DualTriger::Release() { RemoveFromTypeIndex(this, "Triger"); }

// Parameters are taken once, here: later edits to cmd1P or cmd2P are not sent until the next
// Start. The command names are read at each send instead.
void TNode_DualTriger::Start() {
    countdown = delay1;
    targetIndex = 0;
    phase = 0;
    CopyParams(params1, cmd1P);
    CopyParams(params2, cmd2P);
}

void TNode_DualTriger::Update(float dt) {
    TNode::Update(dt);
    if (!active || !g_Scene.playing) return;
    countdown -= dt;
    if (countdown < 0) {
        // Drops the overshoot: with delay1 at 1.0 and steps of 0.3, the fourth update reaches -0.2
        // and sends, and the next wait is again the full delay. With no targets SendCommands sets
        // no delay, so zero makes the next update try again.
        countdown = 0;
        SendCommands();
    }
}

void TNode_DualTriger::SendCommands() {
    const int count = static_cast<int>(targets.size());
    if (count == 0) return;
    if (targetIndex < 0 || targetIndex >= count) targetIndex = 0;  // the list may have shrunk
    // With targets A, B, C the rounds are A and B, B and C, C and A, delay1 apart; delay2 plays no
    // part. A single target has no neighbour, so it takes the alternating path below even with
    // sendBoth on.
    if (sendBoth && count >= 2) {
        int next = targetIndex == count - 1 ? 0 : targetIndex + 1;
        SendCommand(targets[targetIndex].data(), cmd1Name, params1);
        SendCommand(targets[next].data(), cmd2Name, params2);
        countdown = delay1;
        targetIndex = next;
        return;
    }
    // Both commands go to one target before the index moves: first to A, wait delay2, second to A,
    // wait delay1, first to B. After the last target the index wraps to 0.
    if (phase == 0) {
        SendCommand(targets[targetIndex].data(), cmd1Name, params1);
        countdown = delay2;
    } else {
        SendCommand(targets[targetIndex].data(), cmd2Name, params2);
        countdown = delay1;
        targetIndex = targetIndex == count - 1 ? 0 : targetIndex + 1;
    }
    phase = 1 - phase;
}

void TNode_DualTriger::AddTarget() {
    targets.emplace_back();
    selectedTarget = static_cast<int32_t>(targets.size()) - 1;
}

void TNode_DualTriger::DeleteSelectedTarget() {
    if (SelectedTarget()) targets.erase(targets.begin() + selectedTarget);
    selectedTarget = -1;
}

// The pointer leads into the vector's storage, so adding or deleting a target can invalidate it;
// fetch it again after a list edit.
char* TNode_DualTriger::SelectedTarget() {
    if (selectedTarget < 0 || selectedTarget >= static_cast<int32_t>(targets.size())) return nullptr;
    return targets[static_cast<size_t>(selectedTarget)].data();
}

void TNode_DualTriger::WriteProperties(SceneWriter& w) {
    for (const auto& t : targets) {
        w.WriteIndented(5, "<command>\n");
        w.WriteString(6, "Node", t.data());
        w.WriteIndented(5, "</command>\n");
    }
    w.WriteBool(5, "SendBothCmd", sendBoth);
}

// Replaces the whole list. selectedTarget is left alone; the range check in SelectedTarget covers
// a list that came back shorter.
void TNode_DualTriger::ReadProperties(const TiXmlElement* props) {
    targets.clear();
    for (const TiXmlElement* e = props->FirstChildElement("command"); e; e = e->NextSiblingElement("command")) {
        std::array<char, kTargetNameSize> t{};
        ReadString(e, "Node", t.data(), t.size());
        targets.push_back(t);
    }
    ReadBool(props, "SendBothCmd", sendBoth);
}
