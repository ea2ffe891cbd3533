// An application on the editors' core that records its hooks, run in a
// scratch folder that holds the shipped effects (Data/Shaders), offscreen
// at a small size; for tests of the core's frame, loop and device loss.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/ICore.h"
#include "common/TestUtil.h"
#include "engine/render/TRenderDevice.h"
#include "platform/GfxDevice.h"
#include "scene/TNode.h"

// Everything the recording application and node saw, in order.
inline std::vector<std::string>& Hooks() {
    static std::vector<std::string> hooks;
    return hooks;
}

class RecordingCore : public ICore {
public:
    static constexpr uint32_t kClearColour = 0xFF3060A0;
    void SetupRenderStates() override { Hooks().push_back("SetupRenderStates"); }
    void InitApp() override { Hooks().push_back("InitApp"); }
    void OnDeviceLost() override { Hooks().push_back("OnDeviceLost"); }
    void OnDeviceRestored() override { Hooks().push_back("OnDeviceRestored"); }
    void HandleKeys() override { Hooks().push_back("HandleKeys"); }
    void HandleMouse() override { Hooks().push_back("HandleMouse"); }
    void HandleDialogs() override { Hooks().push_back("HandleDialogs"); }
    void RefreshDialogs() override { Hooks().push_back("RefreshDialogs"); }
    void Update(float dtMs) override {
        Hooks().push_back("Update");
        lastDtMs = dtMs;
    }
    void RenderFrame() override {
        Hooks().push_back("RenderFrame");
        g_Device.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClearColour, 1.0f, 0);
        g_Device.BeginScene();
        g_Device.EndScene();
        PresentFrame();
        ++framesDrawn;
    }
    void Shutdown() override { Hooks().push_back("Shutdown"); }
    float lastDtMs = -1;
    // Read by a test's other thread.
    std::atomic<int> framesDrawn{0};

protected:
    const char* ProgramName() const override { return "test-core"; }
    const char* Description() const override { return "A recording application"; }
    void GuiMouse() override { Hooks().push_back("GuiMouse"); }
    void GuiKeys() override { Hooks().push_back("GuiKeys"); }
};

// A node that records the editor calls it gets.
class RecordingNode : public TNode {
public:
    void Update(float dt) override {
        Hooks().push_back("node:Update");
        TNode::Update(dt);
    }
    void OnMouse(float, float, float, float, float, float, float) override { Hooks().push_back("node:OnMouse"); }
    void EditorUpdate() override { Hooks().push_back("node:EditorUpdate"); }
    void RefreshPanel() override { Hooks().push_back("node:RefreshPanel"); }
};

class CoreTest : public ::testing::Test {
protected:
    TempDir dir;
    ScopedCwd cwd{dir.Path()};

    void SetUp() override {
        PinSoftwareGlDriver();
        // No sound card is needed (nor the sound server's client library).
        setenv("ALSOFT_DRIVERS", "null", 1);
        std::filesystem::create_directories(dir.File("Data"));
        std::filesystem::copy(std::filesystem::path(VELMOR_SOURCE_DIR) / "data" / "Shaders", dir.File("Data/Shaders"),
                              std::filesystem::copy_options::recursive);
        Hooks().clear();
    }

    // The command line of the core (after the program's name).
    static int Parse(ICore& core, std::vector<std::string> args) {
        args.insert(args.begin(), "test-core");
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        return core.ParseCommandLine(int(argv.size()), argv.data());
    }
};
