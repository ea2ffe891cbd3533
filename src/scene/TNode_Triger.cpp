/*
 * Sends a list of commands once per activation. Activate loads the countdown, Update runs it down
 * while the node is active and the scene plays, and on expiry the trigger switches itself off and
 * passes each record to SendCommand, which finds the node by name. The record list is edited
 * through the selection methods and saved and loaded as "command" elements.
 */
#include "scene/TNode_Triger.h"

#include <tinyxml.h>

#include "log/SceneWriter.h"
#include "platform/TextUtil.h"
#include "scene/NodeTypeIndex.h"
#include "scene/PropertyIO.h"
#include "scene/TScene.h"

namespace {
// Shared by writing and reading, so the element names agree; renaming one leaves parameters in
// saved scenes unread.
const char* const kParamNames[kCommandParamCount] = {"p1", "p2", "p3", "p4", "p5"};
}

void SendCommand(const char* target, const char* command, const TCommandParams params) {
    if (TNode* node = g_Scene.FindNode(target)) node->Command(command, kCommandParamCount, params);
}

const char* TargetListText(const char* target) { return target && target[0] ? target : "Not set"; }

TNode_Triger_Desc& TNode_Triger_Desc::Instance() {
    static TNode_Triger_Desc desc;
    return desc;
}

// selectedCommand is not copied: the clone keeps the -1 set by Init, with nothing selected.
void TNode_Triger_Desc::CopyTypeFields(TNode* to, TNode* from) {
    auto* t = static_cast<TNode_Triger*>(to);
    auto* f = static_cast<TNode_Triger*>(from);
    t->commands = f->commands;
    t->timeToSend = f->timeToSend;
    t->countdown = f->countdown;
}

TNode_Desc* TNode_Triger::GetDesc() { return &TNode_Triger_Desc::Instance(); }

void TNode_Triger::Init() {
    renderLayer = 0;
    dirty = 2;
    AddToTypeIndex(this, "Triger");
    selectedCommand = -1;
    timeToSend = 0;
    countdown = 0;
    activeOnStartUp = true;
}

void TNode_Triger::Release() { RemoveFromTypeIndex(this, "Triger"); }

// Switching on a trigger that is already active restarts its wait from the full timeToSend.
void TNode_Triger::Activate(bool on) {
    TNode::Activate(on);
    if (on) countdown = timeToSend;
}

void TNode_Triger::Update(float dt) {
    TNode::Update(dt);
    if (!active || !g_Scene.playing) return;
    countdown -= dt;
    if (countdown < 0) {
        countdown = 0;
        // Must come before SendCommands: a record may send "Activate" to this same trigger, and
        // switching off afterwards would cancel that. In this order a timeToSend of 2 gives a list
        // that repeats about every 2 seconds.
        Activate(false);
        SendCommands();
    }
}

void TNode_Triger::SendCommands() {
    // A command may switch this trigger on again or change the scene; work
    // on a copy so the list stays valid while it is being sent.
    const std::vector<CommandRecord> list = commands;
    for (const CommandRecord& r : list) SendCommand(r.target, r.command, r.params);
}

void TNode_Triger::AddCommand() {
    commands.emplace_back();
    selectedCommand = static_cast<int32_t>(commands.size()) - 1;
}

void TNode_Triger::DeleteSelectedCommand() {
    if (SelectedCommand()) commands.erase(commands.begin() + selectedCommand);
    selectedCommand = -1;
}

// Points into the vector, so adding or deleting a record can invalidate it.
CommandRecord* TNode_Triger::SelectedCommand() {
    if (selectedCommand < 0 || selectedCommand >= static_cast<int32_t>(commands.size())) return nullptr;
    return &commands[static_cast<size_t>(selectedCommand)];
}

void TNode_Triger::WriteProperties(SceneWriter& w) {
    w.WriteFloat(5, "TimeToSend", timeToSend);
    for (const CommandRecord& r : commands) {
        w.WriteIndented(5, "<command>\n");
        w.WriteString(6, "Node", r.target);
        w.WriteString(6, "command", r.command);
        for (int i = 0; i < kCommandParamCount; ++i) w.WriteString(6, kParamNames[i], r.params[i]);
        w.WriteIndented(5, "</command>\n");
    }
}

void TNode_Triger::ReadProperties(const TiXmlElement* props) {
    ReadFloat(props, "TimeToSend", timeToSend);
    commands.clear();
    for (const TiXmlElement* e = props->FirstChildElement("command"); e; e = e->NextSiblingElement("command")) {
        // A fresh record for each element, so no text carries over from the one before.
        CommandRecord r;
        ReadString(e, "Node", r.target);
        ReadString(e, "command", r.command);
        for (int i = 0; i < kCommandParamCount; ++i) ReadString(e, kParamNames[i], r.params[i]);
        commands.push_back(r);
    }
}

void TNode_Triger::ApplyManipulator() { TakeManipulatorTransform(false, false); }

void TNode_Triger::SyncManipulator() { GiveManipulatorTransform(false, false); }
