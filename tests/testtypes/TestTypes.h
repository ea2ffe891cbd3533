// Node and modifier types that exist only in the tests: they exercise the
// framework the way real types do (value container, own properties, render
// registration, type index) and record what happens to them.
#pragma once

#include <string>
#include <vector>

#include "scene/TNode.h"
#include "scene/TNode_Desc.h"
#include "scene/TNode_GFX.h"
#include "scene/TNode_GFX_Desc.h"

// Everything the test types did, in order ("update:Name", "render:Name", ...).
std::vector<std::string>& TestEvents();

class TestObject : public TNode {
public:
    void Init() override;
    void WriteProperties(SceneWriter& w) override;
    void ReadProperties(const TiXmlElement* props) override;
    void Render() override;
    void Update(float dt) override;
    void Start() override;
    void Stop() override;
    // Records "cmd:<name>:<command>:<p1>" and passes the command on.
    void Command(const char* command, int count, const TCommandParams params) override;
    void Release() override;
    TNode_Desc* GetDesc() override;
    // The bounds below when hasBounds is set.
    bool WorldBounds(Vec3& lo, Vec3& hi) const override;
    bool DrawsOpaque() const override { return opaque; }

    bool opaque = false;  // says it draws only opaque geometry
    bool hasBounds = false;
    Vec3 boundsMin{}, boundsMax{};
    // Values exposed through the value container.
    bool flag = false;
    int32_t count = 3;
    float speed = 1.25f;
    char label[32] = "default";
    // A property of the type's own.
    char extra[64] = {};
};

class TestController : public TNode {
public:
    void Init() override;
    void Render() override;
    void Update(float dt) override;
    void Release() override;
    TNode_Desc* GetDesc() override;
};

class TestGFX : public TNode_GFX {
public:
    void Attach(TNode* node) override;
    void WriteProperties(SceneWriter& w) override;
    void ReadProperties(const TiXmlElement* props) override;
    void Update(float dt) override;
    void Render() override;
    void Start() override;
    void Stop() override;
    void Release() override;
    TNode_GFX_Desc* GetDesc() override;
    bool DrawsWithinOwner() const override { return withinOwner; }

    float strength = 0.5f;
    bool withinOwner = false;
};

// Registers the test types once: "TestObject", "TestController" (a scene
// controller without position) and the modifier "TestGFX" (compatible with
// "TestObject" only).
void RegisterTestTypes();
