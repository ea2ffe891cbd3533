/*
 * Implements three scene types for tests, two nodes and a modifier, whose overrides append short
 * text events to one shared list that a test can read back in order. A descriptor object per type
 * creates instances, and for the object and the modifier also copies their data. RegisterTestTypes
 * hands the descriptors to the framework, and each GetDesc leads back to the same object. Init or
 * Attach registers an instance for rendering, and Release undoes that with the same callback
 * arguments.
 */
#include "testtypes/TestTypes.h"

#include "log/SceneWriter.h"
#include "platform/TextUtil.h"
#include "scene/NodeTypeIndex.h"
#include "engine/files/PropertyIO.h"
#include "scene/RenderLayerList.h"
#include "scene/SceneReadLoss.h"
#include "scene/TValueContainer.h"
#include "scene/TypeTables.h"

// The list is built on the first call and lives until the program ends. Callers get a reference to
// it, so events pile up across tests until someone clears it.
std::vector<std::string>& TestEvents() {
    static std::vector<std::string> events;
    return events;
}

namespace {
void Record(const char* what, const char* who) { TestEvents().push_back(std::string(what) + ":" + who); }

// One class per value, each binding its base's values first, the way
// containers chain.
class TFlagValueContainer : public TValueContainer {
public:
    // The order here must match BindValue: Flag then Count, with the derived container's Speed and
    // Label after them.
    void DeclareValues() override {
        AddEntry(kBool, "Flag", "Switches", "IDC_Flag");
        AddEntry(kInt, "Count", "Numbers", "IDC_Count");
    }
    void BindValue(int& index) override {
        // One index is passed by reference through the whole chain, so the base has to bind before
        // this class does.
        TValueContainer::BindValue(index);
        // The cast is unchecked, so this container may only serve a TestObject.
        auto* n = static_cast<TestObject*>(node);
        BindEntry(index, &n->flag);
        BindEntry(index, &n->count);
    }
};
class TSpeedValueContainer : public TFlagValueContainer {
public:
    void DeclareValues() override {
        TFlagValueContainer::DeclareValues();
        AddEntry(kFloat, "Speed", "Numbers", "IDC_Speed");
        AddEntry(kString, "Label", "Texts", "IDC_Label");
    }
    void BindValue(int& index) override {
        TFlagValueContainer::BindValue(index);
        auto* n = static_cast<TestObject*>(node);
        BindEntry(index, &n->speed);
        // label is an array member, so sizeof gives its full 32 bytes, not the size of a pointer.
        BindEntry(index, n->label, sizeof n->label);
    }
};

class TestObject_Desc : public TNode_Desc {
public:
    const char* GetTypeName() override { return "TestObject"; }
    bool HasRotationMatrix() override { return true; }
    TValueContainer* GetValueContainer() override { return &values; }

protected:
    TNode* NewNode() override { return new TestObject; }
    // Both casts rely on the nodes being TestObjects. A new value or property that should survive
    // copying has to be added here by hand.
    void CopyTypeFields(TNode* to, TNode* from) override {
        auto* t = static_cast<TestObject*>(to);
        auto* f = static_cast<TestObject*>(from);
        t->flag = f->flag;
        t->count = f->count;
        t->speed = f->speed;
        CopyText(t->label, f->label);
        CopyText(t->extra, f->extra);
    }

private:
    TSpeedValueContainer values;
};

class TestController_Desc : public TNode_Desc {
public:
    const char* GetTypeName() override { return "TestController"; }
    const char* GetKind() override { return "SceneController"; }
    bool HasPosition() override { return false; }
    bool HasScale() override { return false; }
    bool IsVisibleWhenPlaying() override { return false; }

protected:
    TNode* NewNode() override { return new TestController; }
};

class TestGFX_Desc : public TNode_GFX_Desc {
public:
    TestGFX_Desc() { AddCompatibleType("TestObject"); }
    const char* GetTypeName() override { return "TestGFX"; }
    TNode_GFX* Create() override { return new TestGFX; }
    TNode_GFX* Clone(TNode_GFX* source) override {
        auto* g = new TestGFX;
        g->strength = static_cast<TestGFX*>(source)->strength;
        return g;
    }
};

// These live as long as the program, so the pointers given out by GetDesc and RegisterTestTypes
// need no freeing.
TestObject_Desc g_TestObjectDesc;
TestController_Desc g_TestControllerDesc;
TestGFX_Desc g_TestGFXDesc;
}  // namespace

void TestObject::Init() {
    renderLayer = 5;
    RegisterRender(this, RenderNodeCallback, nullptr, renderLayer);
    AddToTypeIndex(this, "TestObject");
}
void TestObject::WriteProperties(SceneWriter& w) { w.WriteString(5, "Extra", extra); }
void TestObject::ReadProperties(const TiXmlElement* props) { ReadString(props, "Extra", extra); }
void TestObject::Render() { Record("render", name); }
// Without hasBounds, lo and hi are left untouched, so callers must check the result first.
bool TestObject::WorldBounds(Vec3& lo, Vec3& hi) const {
    if (!hasBounds) return false;
    lo = boundsMin;
    hi = boundsMax;
    return true;
}
void TestObject::Update(float dt) {
    TNode::Update(dt);
    Record("update", name);
}
void TestObject::Start() { Record("start", name); }
void TestObject::Stop() { Record("stop", name); }
void TestObject::Command(const char* command, int count, const TCommandParams params) {
    // Recorded before the base class handles the command, so it precedes any events that handling
    // causes. A node "Box" given "go" with first parameter "7" yields "cmd:Box:go:7".
    TestEvents().push_back(std::string("cmd:") + name + ":" + command + ":" + params[0]);
    TNode::Command(command, count, params);
}
void TestObject::Release() {
    UnregisterRender(this, RenderNodeCallback, nullptr);
    RemoveFromTypeIndex(this, "TestObject");
    Record("release", name);
}
TNode_Desc* TestObject::GetDesc() { return &g_TestObjectDesc; }

void TestController::Init() {
    // Unlike TestObject, this type never enters the type index, so its Release only has the render
    // registration to undo.
    renderLayer = -1;
    RegisterRender(this, RenderNodeCallback, nullptr, renderLayer);
}
void TestController::Render() { Record("render", name); }
void TestController::Update(float dt) {
    TNode::Update(dt);
    Record("update", name);
}
void TestController::Release() {
    UnregisterRender(this, RenderNodeCallback, nullptr);
    Record("release", name);
}
TNode_Desc* TestController::GetDesc() { return &g_TestControllerDesc; }

void TestGFX::Attach(TNode* node) {
    TNode_GFX::Attach(node);
    // The modifier's callback goes in the second callback slot and the node slot stays null, the
    // reverse of the node types; Release must pass the same pair.
    RegisterRender(this, nullptr, RenderGFXCallback, 10);
}
void TestGFX::WriteProperties(SceneWriter& w) { w.WriteFloat(6, "Strength", strength); }
void TestGFX::ReadProperties(const TiXmlElement* props) {
    ReadFloat(props, "Strength", strength);
    // What a reader that cannot keep its file does, on request.
    if (PropertyValue(props, "Lose")) NoteReadLoss(PropertyValue(props, "Lose"));
    // The two requests are independent: with both properties present, the loss is noted first and
    // then the read is refused, each with its property's value as the argument.
    if (PropertyValue(props, "Refuse")) RefuseRead(PropertyValue(props, "Refuse"));
}
void TestGFX::Update(float) { Record("gfxupdate", owner->name); }
void TestGFX::Render() { Record("gfxrender", owner->name); }
void TestGFX::Start() { Record("gfxstart", owner->name); }
void TestGFX::Stop() { Record("gfxstop", owner->name); }
void TestGFX::Release() {
    UnregisterRender(this, nullptr, RenderGFXCallback);
    // Reads the owner's name, so the owner must still exist when the modifier is released.
    Record("gfxrelease", owner->name);
}
TNode_GFX_Desc* TestGFX::GetDesc() { return &g_TestGFXDesc; }

void RegisterTestTypes() {
    RegisterNodeDesc(&g_TestObjectDesc);
    RegisterNodeDesc(&g_TestControllerDesc);
    RegisterGFXDesc(&g_TestGFXDesc);
}
