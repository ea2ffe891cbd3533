// The animation-graph editor driven in-process as a user drives it: the
// program's application (CAnimGraphEditor) on a real offscreen device in a
// scratch copy of the demo's Data tree (GUI, editor files, the figure's
// clips and graph), at 1024 x 768; input goes through the platform's input
// layer and one editor frame runs per step.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "animeditor/CAnimGraphEditor.h"
#include "common/TestUtil.h"
#include "engine/TInputDevices.h"
#include "gui/GUI_Manager.h"
#include "log/TLogFile.h"
#include "platform/InputKeys.h"
#include "platform/PlatformInput.h"
#include "platform/ScriptedFileAnswers.h"
#include "scene/TScene.h"

class AnimEditorTest : public ::testing::Test {
protected:
    static constexpr int kW = 1024, kH = 768;
    TempDir dir;
    ScopedCwd cwd{dir.Path()};
    std::unique_ptr<CAnimGraphEditor> app;
    PlatformInput& platform = PlatformInput::Get();
    static inline uint32_t clock = 9000000;
    uint32_t keyTime = 0;
    uint32_t frameStep = 1000;  // ms between frames: far apart, no double clicks

    void SetUp() override {
        const std::filesystem::path demo = std::filesystem::path(VELMOR_DEMO_DIR) / "Data";
        if (!std::filesystem::is_directory(demo / "Editor")) GTEST_SKIP() << "no demo data at " << demo;
        PinSoftwareGlDriver();
        setenv("ALSOFT_DRIVERS", "null", 1);
        // Recovery copies and recent graphs of the run's own.
        setenv("XDG_STATE_HOME", dir.File("state").c_str(), 1);
        std::filesystem::create_directories(dir.Path() / "Data");
        for (const char* sub : {"GUI", "Editor", "Shaders", "Anims", "Meshes"})
            std::filesystem::copy(demo / sub, dir.Path() / "Data" / sub, std::filesystem::copy_options::recursive);
        platform.Clear();
        ScriptedFileAnswers::Clear();
        ScriptedFileAnswers::SetScripted(true);
        clock += 1000000;
        g_GUI.SetClock([] { return clock; });
        app = std::make_unique<CAnimGraphEditor>();
        std::vector<std::string> args = {"velmor-animeditor", "--size", "1024x768", "--seconds", "0"};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        ASSERT_EQ(app->ParseCommandLine(int(argv.size()), argv.data()), -1);
        ASSERT_TRUE(app->CreateAppWindow());
        ASSERT_TRUE(app->InitDevice());
        app->SetupRenderStates();
        app->InitApp();
        g_Scene.Reset();
        g_Input.Create(app->Window(), false);
        app->running = app->active = true;
        Frame();
    }
    void TearDown() override {
        app.reset();
        g_Scene.ClearScene();
        ScriptedFileAnswers::Clear();
        ScriptedFileAnswers::SetScripted(false);
        platform.Clear();
        g_Log.CloseLog();
    }

    void Frame() {
        clock += frameStep;
        ASSERT_EQ(app->Frame(), D3D_OK);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    void MoveTo(float fx, float fy) {
        app->mouseNX = fx, app->mouseNY = fy;
        app->mouseX = fx * kW, app->mouseY = fy * kH;
        Frame();
    }
    void Button(int button, bool down) {
        platform.OnMouseButton(button, down);
        Frame();
    }
    void Click(float fx, float fy, int button = 0) {
        MoveTo(fx, fy);
        Button(button, true);
        if (button != 0) Frame();
        Button(button, false);
    }
    void DoubleClick(float fx, float fy) {
        MoveTo(fx, fy);
        frameStep = 40;
        Button(0, true);
        Button(0, false);
        Button(0, true);
        Button(0, false);
        frameStep = 1000;
        Frame();
    }
    // Press at (x0, y0), move in steps to (x1, y1), release.
    void Drag(float x0, float y0, float x1, float y1, int button = 0) {
        MoveTo(x0, y0);
        Button(button, true);
        Frame();
        for (int i = 1; i <= 5; ++i) MoveTo(x0 + (x1 - x0) * float(i) / 5, y0 + (y1 - y0) * float(i) / 5);
        Button(button, false);
        Frame();
    }
    // Both buttons held while the pointer moves by (dx, dy).
    void Pan(float x0, float y0, float dx, float dy) {
        MoveTo(x0, y0);
        platform.OnMouseButton(0, true);
        platform.OnMouseButton(1, true);
        Frame();
        Frame();
        for (int i = 1; i <= 4; ++i) MoveTo(x0 + dx * float(i) / 4, y0 + dy * float(i) / 4);
        platform.OnMouseButton(0, false);
        platform.OnMouseButton(1, false);
        Frame();
        Frame();
    }
    static bool Centre(const char* id, float& x, float& y) {
        Base_Widget* w = g_GUI.FindByID(id);
        if (!w) return false;
        const GUI_Rect r = w->ScreenRect(false);
        x = r.x + r.w / 2, y = r.y + r.h / 2;
        return true;
    }
    void ClickOn(const char* id) {
        float x = 0, y = 0;
        ASSERT_TRUE(Centre(id, x, y)) << id;
        Click(x, y);
        // Away again, so a second click on the same button is no double click.
        Frame();
    }
    void Key(uint8_t key, std::initializer_list<uint8_t> held = {}) {
        for (uint8_t k : held) platform.OnKey(k, true, ++keyTime);
        if (held.size()) Frame();
        platform.OnKey(key, true, ++keyTime);
        Frame();
        platform.OnKey(key, false, ++keyTime);
        Frame();
        for (uint8_t k : held) platform.OnKey(k, false, ++keyTime);
        if (held.size()) Frame();
    }
    void Ctrl(uint8_t key) { Key(key, {DIK_LCONTROL}); }
    // Where node i is drawn (its centre, with the pan).
    float NX(int i) const { return app->project.nodes[size_t(i)].x + app->viewX; }
    float NY(int i) const { return app->project.nodes[size_t(i)].y + app->viewY; }
    // Puts node i at a canvas point by dragging it there (it must be the
    // topmost node at its place).
    void Place(int i, float x, float y) { Drag(NX(i), NY(i), x, y); }
    // Every node from the middle of the view to its point, the last first
    // (new nodes lie on top of each other there).
    void PlaceAll(std::initializer_list<std::pair<float, float>> points) {
        std::vector<std::pair<float, float>> p(points);
        for (int i = int(p.size()) - 1; i >= 0; --i) Place(i, p[size_t(i)].first, p[size_t(i)].second);
    }
    // The pointer on the arrow zone of the link from node a to node b.
    void ArrowPoint(int a, int b, float& x, float& y) const {
        const float ax = NX(a), ay = NY(a), bx = NX(b), by = NY(b);
        const float len = std::sqrt((bx - ax) * (bx - ax) + (by - ay) * (by - ay));
        x = (ax + bx) / 2 + (bx - ax) / len * 0.015f;
        y = (ay + by) / 2 + (by - ay) / len * 0.015f;
    }
    // The frame's pixel at a point of the window (fractions), A8R8G8B8.
    uint32_t PixelAt(float fx, float fy);
    std::string Names() const {
        std::string s;
        for (const TAnimEditNode& n : app->project.nodes) s += std::string(s.empty() ? "" : ",") + n.name;
        return s;
    }
};
