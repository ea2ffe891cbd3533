// The GUI on a real device and the real input path: a flat test skin and a
// block font written into a scratch Data tree (each glyph a solid block as
// wide as its width-table entry, each skin element a solid colour), the
// platform's input state fed with mouse moves, buttons, wheel and keys,
// read by g_Input once a frame, the cursor following the mouse deltas.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "log/TLogFile.h"
#include "common/PixelCheck.h"
#include "common/TestUtil.h"
#include "engine/TInputDevices.h"
#include "engine/render/TBufferPool.h"
#include "engine/render/TRenderDevice.h"
#include "engine/render/TShaderManager.h"
#include "engine/render/TTextureManager.h"
#include "fixtures/TestDevice.h"
#include "gui/GUI_Manager.h"
#include "platform/PlatformInput.h"
#include "platform/PlatformWindow.h"

// The test skin's colour of element e (opaque, distinct).
inline uint32_t SkinColour(int e) {
    return 0xFF000000u | uint32_t((e * 53) % 200 + 40) << 16 | uint32_t((e * 97) % 200 + 40) << 8 |
           uint32_t((e * 29) % 200 + 40);
}
// Width-table entry of glyph g in the test font (the file holds width - 2).
inline int TestGlyphWidth(int g) { return 8 + (g % 5) * 4; }

inline void WriteTga(const std::string& path, int w, int h, const std::vector<uint32_t>& argb) {
    std::ofstream f(path, std::ios::binary);
    uint8_t header[18] = {0, 0, 2};
    header[12] = uint8_t(w), header[13] = uint8_t(w >> 8), header[14] = uint8_t(h), header[15] = uint8_t(h >> 8);
    header[16] = 32;
    header[17] = 0x28;  // top-left origin, 8 alpha bits
    f.write(reinterpret_cast<char*>(header), 18);
    for (uint32_t p : argb) {
        const uint8_t bgra[4] = {uint8_t(p), uint8_t(p >> 8), uint8_t(p >> 16), uint8_t(p >> 24)};
        f.write(reinterpret_cast<const char*>(bgra), 4);
    }
}

class GuiTest : public ::testing::Test {
protected:
    static constexpr int kW = 256, kH = 192;
    TempDir dir;
    ScopedCwd cwd{dir.Path()};
    std::unique_ptr<PlatformWindow> window;
    PlatformInput& platform = PlatformInput::Get();
    int cursorX = 0, cursorY = 0;
    // g_GUI remembers its last press time across tests: the clock only runs forward.
    static inline uint32_t clock = 100000;
    uint32_t keyTime = 0, frameStep = 1000;

    static void WriteTestData() {
        std::filesystem::create_directories("Data/GUI");
        // Skin: every element one solid 8 x 8 block, stretched (type 0), no margins.
        std::vector<uint32_t> skin(512 * 512, 0);
        std::string text = "49\n";
        for (int e = 0; e < 49; ++e) {
            const int x0 = (e % 32) * 16, y0 = (e / 32) * 16;
            for (int y = 0; y < 12; ++y)
                for (int x = 0; x < 12; ++x) skin[size_t(y0 + y) * 512 + size_t(x0 + x)] = SkinColour(e);
            // Pieces sized as a small control would be at 1024 x 768.
            text += "0 0 0 0 0 " + std::to_string(x0 + 2) + " " + std::to_string(y0 + 2) + " " +
                    std::to_string(x0 + 10) + " " + std::to_string(y0 + 10) + "\n";
        }
        WriteTga("Data/GUI/gui_skin.tga", 512, 512, skin);
        std::ofstream("Data/GUI/Skin.txt") << text;
        // Font: glyph g a white block of its width, centred in its 32 x 32 cell.
        std::vector<uint32_t> font(512 * 256, 0x00FFFFFF);
        std::string widths;
        for (int g = 0; g < 128; ++g) {
            const int w = TestGlyphWidth(g), cx = (g % 16) * 32 + 16, cy = (g / 16) * 32;
            if (g != 0)  // the space stays empty
                for (int y = 0; y < 32; ++y)
                    for (int x = cx - w / 2; x < cx + w / 2; ++x) font[size_t(cy + y) * 512 + size_t(x)] = 0xFFFFFFFF;
            widths += std::to_string(g) + "=" + std::to_string(w - 2) + "\r\n";
        }
        WriteTga("Data/GUI/Font.tga", 512, 256, font);
        std::ofstream("Data/GUI/FontWidth.ini") << widths;
    }

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(CreateTestDevice(kW, kH, dir.File("Log.txt"), window));
        g_Textures.Init(D3DFMT_X8R8G8B8, window.get());
        g_Buffers.Init(window.get());
        ASSERT_TRUE(g_Input.Create(window.get(), false));
        platform.Clear();
        WriteTestData();
        clock += 100000;
        g_GUI.SetClock([] { return clock; });
        g_GUI.InitGUI();
        cursorX = cursorY = 0;
        Frame();
    }
    void TearDown() override {
        g_GUI.DestroyChildren();
        g_GUI.SetModalChild(nullptr);
        g_Input.Release();
        platform.Clear();
        g_Textures.ReleaseAll();
        g_Device.Release();
        window.reset();
        g_Log.CloseLog();
    }

    float CursorX() const { return (float(cursorX) + 0.5f) / kW; }
    float CursorY() const { return (float(cursorY) + 0.5f) / kH; }
    // One frame of the editor loop's GUI part.
    void Frame() {
        clock += frameStep;  // frames far apart: no double clicks unless a test says so
        g_Input.ReadMouse();
        g_Input.ReadKeyboard();
        cursorX += int(g_Input.MouseDeltaX());
        cursorY += int(g_Input.MouseDeltaY());
        g_GUI.ProcessMouse(CursorX(), CursorY(), true);
        g_GUI.ProcessKeys();
    }
    void MoveTo(float fx, float fy) {
        platform.OnMouseMove(int(fx * kW) - cursorX, int(fy * kH) - cursorY);
        Frame();
    }
    void Press() {
        platform.OnMouseButton(0, true);
        Frame();
    }
    void Release() {
        platform.OnMouseButton(0, false);
        Frame();
    }
    void Click(float fx, float fy) {
        MoveTo(fx, fy);
        Press();
        Release();
    }
    void Wheel(int notches) {
        platform.OnWheel(120 * notches);
        Frame();
    }
    void Key(uint8_t key, std::initializer_list<uint8_t> held = {}) {
        // Held keys go down a frame earlier, as fingers do, and come up a frame later.
        for (uint8_t k : held) platform.OnKey(k, true, ++keyTime);
        if (held.size()) Frame();
        platform.OnKey(key, true, ++keyTime);
        platform.OnKey(key, false, ++keyTime);
        Frame();
        for (uint8_t k : held) platform.OnKey(k, false, ++keyTime);
        if (held.size()) Frame();
    }
    // The centre of a widget in screen fractions.
    static void Centre(const char* id, float& x, float& y) {
        Base_Widget* w = g_GUI.FindByID(id);
        ASSERT_TRUE(w) << id;
        const GUI_Rect r = w->ScreenRect(false);
        x = r.x + r.w / 2;
        y = r.y + r.h / 2;
    }
    void ClickOn(const char* id) {
        float x = 0, y = 0;
        Centre(id, x, y);
        Click(x, y);
    }
    std::vector<uint32_t> Render() {
        g_Device.SetViewport(0, 0, kW, kH);
        g_Device.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        g_GUI.RenderGUI();
        std::vector<uint32_t> px, out;
        uint32_t w = 0, h = 0;
        g_Device.GetDevice()->ReadRenderTarget(px, w, h);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) out.push_back(px[size_t(y) * w + size_t(x)]);
        return out;
    }
    static uint32_t At(const std::vector<uint32_t>& px, float fx, float fy) {
        return px[size_t(int(fy * kH)) * kW + size_t(int(fx * kW))];
    }
    // A window with one widget of a kind, shown, for tests of one control.
    Base_Widget* Dialog(const char* id = "DLG") {
        Base_Widget* d = g_GUI.AddWindow(id, 0.1f, 0.1f, 0.8f, 0.8f);
        d->Show();
        return d;
    }
};
