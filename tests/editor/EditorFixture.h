// The scene editor driven in-process as a user drives it: the program's
// application (C_App) on a real offscreen device in a scratch copy of the
// demo's Data tree, at 1024 x 768; input goes through the platform's input
// layer (key and button events, wheel notches, mouse movement) and one
// editor frame runs per step. Widgets are found by their GUI ID and the
// pointer is put on their centre, as the window system's pointer would be.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "log/TLogFile.h"
#include "common/TestUtil.h"
#include "editor/C_App.h"
#include "engine/TInputDevices.h"
#include "engine/mesh/TMeshManager.h"
#include "gui/GUI_Manager.h"
#include "platform/InputKeys.h"
#include "platform/PlatformInput.h"
#include "platform/ScriptedFileAnswers.h"
#include "scene/TScene.h"

class EditorTest : public ::testing::Test {
protected:
    static constexpr int kW = 1024, kH = 768;
    TempDir dir;
    ScopedCwd cwd{dir.Path()};
    std::unique_ptr<C_App> app;
    PlatformInput& platform = PlatformInput::Get();
    static inline uint32_t clock = 5000000;
    uint32_t keyTime = 0;

    void SetUp() override {
        const std::filesystem::path demo = std::filesystem::path(VELMOR_DEMO_DIR) / "Data";
        if (!std::filesystem::is_directory(demo / "Editor")) GTEST_SKIP() << "no demo data at " << demo;
        PinSoftwareGlDriver();
        setenv("ALSOFT_DRIVERS", "null", 1);
        // Recovery copies and recent scenes stay in the test's own folder.
        setenv("XDG_STATE_HOME", dir.File("state").c_str(), 1);
        std::filesystem::create_directories(dir.Path() / "Data");
        for (const char* sub : {"GUI", "Editor", "Shaders"})
            std::filesystem::copy(demo / sub, dir.Path() / "Data" / sub, std::filesystem::copy_options::recursive);
        std::filesystem::create_directories(dir.Path() / "Data" / "Scenes");
        platform.Clear();
        ScriptedFileAnswers::Clear();
        ScriptedFileAnswers::SetScripted(true);
        clock += 1000000;
        g_GUI.SetClock([] { return clock; });
        app = std::make_unique<C_App>();
        std::vector<std::string> args = {"velmor-editor", "--size", "1024x768", "--seconds", "0"};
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
        // The program makes one device a run; the tests one a case.
        g_Meshes.Clear();
        g_Scene.ClearScene();
        g_Scene.folders.clear();
        g_Scene.playing = false;
        ScriptedFileAnswers::Clear();
        ScriptedFileAnswers::SetScripted(false);
        platform.Clear();
        g_Log.CloseLog();
    }

    void Frame() {
        clock += 1000;  // frames far apart: no double clicks
        ASSERT_EQ(app->Frame(), D3D_OK);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    // The pointer to a point of the window (fractions), as a mouse move would put it.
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
        // Held over two frames, as a hand holds it (the GUI sees a right
        // press only from the second frame on).
        if (button != 0) Frame();
        Button(button, false);
    }
    static bool Centre(const char* id, float& x, float& y) {
        Base_Widget* w = g_GUI.FindByID(id);
        if (!w) return false;
        const GUI_Rect r = w->ScreenRect(false);
        x = r.x + r.w / 2, y = r.y + r.h / 2;
        return true;
    }
    void ClickOn(const char* id, int button = 0) {
        float x = 0, y = 0;
        ASSERT_TRUE(Centre(id, x, y)) << id;
        Click(x, y, button);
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
    // A project made by velmor-tool new-project, its Data laid over the
    // test's, and its starter scene loaded through Ctrl+L.
    void LoadStarterProject() {
        const std::string command = std::string(VELMOR_TOOL) + " new-project proj > /dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
        std::filesystem::copy(dir.Path() / "proj" / "Data", dir.Path() / "Data",
                              std::filesystem::copy_options::recursive | std::filesystem::copy_options::skip_existing);
        ScriptedFileAnswers::Push(dir.File("Data/Scenes/starter.xml"));
        Key(DIK_L, {DIK_LCONTROL});
    }
    // Characters typed one key at a time (digits, letters, '.', '-').
    void Type(const std::string& text) {
        for (char c : text) {
            const std::string name(1, c);
            const uint8_t k = PlatformInput::KeyFromName(name.c_str());
            ASSERT_NE(k, 0) << c;
            Key(k);
        }
    }
    // Moves the pointer down from (x, y0) in small steps until done() says so.
    bool MoveDownUntil(float x, float y0, float y1, const std::function<bool()>& done) {
        for (float y = y0; y < y1; y += 0.004f) {
            MoveTo(x, y);
            if (done()) return true;
        }
        return false;
    }
    // With VELMOR_EDITOR_SHOTS set to a folder, the frame as NAME.png there
    // (for looking at the panels).
    void Shot(const char* name);
    // The type button that makes nodes of a type: its sheet made current, then clicked.
    void AddNode(const char* typeName);
    // Picks an entry of a combo box: open, move over the entry, press again.
    void ChooseInCombo(const char* id, const char* entry);
    // Clicks the row of a tree list whose text is given.
    void ClickTreeRow(const char* id, const std::string& text);
};
