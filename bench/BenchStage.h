// The offscreen device, the managers and a scratch working folder that the
// rendering benchmarks share, made once per program. prepare runs in the
// scratch folder before the device exists (data files the bench needs).
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>

#include "engine/mesh/TMeshManager.h"
#include "engine/render/TBufferPool.h"
#include "engine/render/TRenderDevice.h"
#include "engine/render/TShaderManager.h"
#include "engine/render/TTextureManager.h"
#include "nodes/BuiltinTypes.h"
#include "platform/MessageBox.h"
#include "platform/PlatformWindow.h"
#include "scene/TScene.h"

// Construction builds up the global device, managers and scene, and destruction takes them down
// again. The flag ready turns true only as the last step, so callers must test it before they
// draw: a failed scratch folder, window or device returns early and leaves it false. The
// destructor runs its full teardown in either case. The object changes the process's working
// folder, so relative paths resolve inside the scratch folder while it lives.
struct BenchStage {
    std::unique_ptr<PlatformWindow> window;
    std::filesystem::path folder;
    bool ready = false;

    BenchStage(const char* name, int width, int height, const std::function<void()>& prepare = {},
               bool keepWindowGeometry = false) {
        SetMessageBoxHandler([](const char*, const char*, MessageBoxIcon) {});
        RegisterBuiltinTypes();
        // mkdtemp overwrites the six X characters in place, hence the writable string; on failure
        // folder stays empty and the destructor removes nothing.
        std::string templ = std::string("/tmp/velmor-bench-") + name + "-XXXXXX";
        if (!mkdtemp(templ.data())) return;
        folder = templ;
        std::filesystem::current_path(folder);
        if (prepare) prepare();
        // The final 0 keeps a video driver already chosen in the environment.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        window = PlatformWindow::Create("bench", 0, 0, width, height, PlatformWindow::kCaption, nullptr);
        g_Device.Windowed = 1;
        g_Device.KeepWindowGeometry = keepWindowGeometry;
        if (!window || g_Device.CreateDirect3D() != D3D_OK || g_Device.CreateDevice(window.get()) != 0) return;
        g_Textures.Init(D3DFMT_X8R8G8B8, window.get());
        g_Buffers.Init(window.get());
        g_Shaders.Clear();
        g_Shaders.LoadFolder(VELMOR_SOURCE_DIR "/data/Shaders/");
        g_Scene.Reset();
        ready = true;
    }
    // The device goes after the scene and managers, and its window after it; leaving the folder
    // comes before deleting it.
    ~BenchStage() {
        g_Scene.ClearScene();
        g_Meshes.Clear();
        g_Textures.ReleaseAll();
        g_Shaders.Clear();
        g_Device.Release();
        window.reset();
        std::error_code ec;
        std::filesystem::current_path("/", ec);
        if (!folder.empty()) std::filesystem::remove_all(folder, ec);
    }
    BenchStage(const BenchStage&) = delete;
    BenchStage& operator=(const BenchStage&) = delete;
};
