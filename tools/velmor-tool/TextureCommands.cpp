// velmor-tool texture info FILE... | shaders check DIR
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ToolCommands.h"
#include "log/TLogFile.h"
#include "engine/files/ModelFileAccess.h"
#include "engine/render/TRenderDevice.h"
#include "engine/render/TShaderManager.h"
#include "platform/ImageCodec.h"
#include "platform/PlatformWindow.h"
#include "platform/TextUtil.h"

namespace {
// Reports on image files and test-compiles a folder of shaders, printing the results on standard
// output. The two entry points at the bottom check the arguments, then hand over to TextureInfo or
// ShadersCheck, whose result becomes the exit code: 0 when everything passed, 1 through ToolError
// when something failed, 2 for a wrong command line. Each image is judged by itself, while the
// shader check first has to set up a window and the global device, which its compiles share.
const char kTextureUsage[] =
    "usage: velmor-tool texture info FILE...   format, size, mip levels and kind of image files\n"
    "                                          (BMP, JPG, PNG, TGA, DDS)\n";
const char kShaderUsage[] =
    "usage: velmor-tool shaders check DIR   compiles every .vsh, .psh and .fx file of the folder\n"
    "                                       offscreen and lists the failures with the compiler's\n"
    "                                       messages; exit code 1 when any fails\n";

const char* FormatName(uint32_t f) {
    switch (f) {
        case ImageFormat::R8G8B8: return "R8G8B8";
        case ImageFormat::A8R8G8B8: return "A8R8G8B8";
        case ImageFormat::X8R8G8B8: return "X8R8G8B8";
        case ImageFormat::R5G6B5: return "R5G6B5";
        case ImageFormat::X1R5G5B5: return "X1R5G5B5";
        case ImageFormat::A1R5G5B5: return "A1R5G5B5";
        case ImageFormat::A4R4G4B4: return "A4R4G4B4";
        case ImageFormat::A8B8G8R8: return "A8B8G8R8";
        case ImageFormat::X8B8G8R8: return "X8B8G8R8";
        case ImageFormat::L8: return "L8";
        case ImageFormat::DXT1: return "DXT1";
        case ImageFormat::DXT2: return "DXT2";
        case ImageFormat::DXT3: return "DXT3";
        case ImageFormat::DXT4: return "DXT4";
        case ImageFormat::DXT5: return "DXT5";
        default: return "unknown";
    }
}

int TextureInfo(int count, char** files) {
    int failed = 0;
    for (int i = 0; i < count; ++i) {
        std::vector<uint8_t> bytes;
        TImageInfo info;
        std::string why = "cannot be read";
        // A file that cannot be read keeps the default text, while ReadImageInfo gets the string
        // so that it can put its own reason there. Either failure is counted and the loop goes on,
        // so one bad file does not hide the results of the rest.
        if (!ReadModelFile(files[i], bytes) || !ReadImageInfo(bytes.data(), bytes.size(), info, &why)) {
            std::printf("%s: %s\n", files[i], why.c_str());
            ++failed;
            continue;
        }
        const char* kind = info.kind == TImageKind::Cube ? "cube map" : info.kind == TImageKind::Volume ? "volume" : "texture";
        std::printf("%s: %s, %u x %u", files[i], FormatName(info.format), info.width, info.height);
        if (info.kind == TImageKind::Volume) std::printf(" x %u", info.depth);
        std::printf(", %u mip level%s, %s\n", info.mipLevels, info.mipLevels == 1 ? "" : "s", kind);
    }
    // Standard output may be buffered, so it is flushed before ToolError writes the summary to
    // standard error; otherwise the summary could appear ahead of the file lines.
    std::fflush(stdout);
    return failed ? ToolError("%d of %d files are not readable images", failed, count) : 0;
}

// The length test keeps the pointer arithmetic inside the name: "a.fx" has 4 characters and
// compares from offset 1, while a bare ".fx" is turned down.
bool IsEffectFile(const std::string& name) {
    return name.size() > 3 && EqualsNoCase(name.c_str() + name.size() - 3, ".fx");
}

int ShadersCheck(const char* folder) {
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) return ToolError("%s: not a folder", folder);
    // No display is needed: the programs compile on an offscreen context.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    g_Log.SetEnabled(false);
    auto window = PlatformWindow::Create("velmor-tool", 0, 0, 64, 64, PlatformWindow::kCaption, nullptr);
    if (!window || g_Device.CreateDirect3D() != D3D_OK) return ToolError("no graphics device to compile with");
    g_Device.Windowed = 1;
    if (g_Device.CreateDevice(window.get()) != 0) return ToolError("no graphics device to compile with");
    int failed = 0, total = 0;
    {
        // The inner block destroys the manager before g_Device.Release() below, so its cleanup
        // runs while the device still exists.
        TShaderManager shaders;
        failed = shaders.LoadFolder(folder);
        // Effects that fail have no entry; programs that fail keep theirs.
        int failedEffects = 0;
        for (const TShaderFailure& f : shaders.Failures()) {
            std::printf("%s: failed\n%s\n", f.file.c_str(), f.message.c_str());
            if (IsEffectFile(f.file)) ++failedEffects;
        }
        // Failed effects are added back because EffectCount() leaves them out. With 3 vertex
        // shaders, 2 pixel shaders, 1 loaded effect and 1 failed one the total is 7, and the
        // report reads "6 of 7".
        total = shaders.VertexShaderCount() + shaders.PixelShaderCount() + shaders.EffectCount() + failedEffects;
    }
    g_Device.Release();
    std::printf("%d of %d shader files compiled\n", total - failed, total);
    std::fflush(stdout);
    return failed ? ToolError("%d shader file%s did not compile", failed, failed == 1 ? "" : "s") : 0;
}
}  // namespace

int TextureCommand(int argc, char** argv) {
    if (argc >= 2 && IsHelpFlag(argv[1])) {
        std::fputs(kTextureUsage, stdout);
        return 0;
    }
    if (argc < 3 || std::strcmp(argv[1], "info") != 0) {
        std::fputs(kTextureUsage, stderr);
        return 2;
    }
    // argv[0] is the group name and argv[1] is "info", so "texture info a.png b.dds" arrives with
    // argc 4 and passes on 2 files.
    return TextureInfo(argc - 2, argv + 2);
}

int ShadersCommand(int argc, char** argv) {
    if (argc >= 2 && IsHelpFlag(argv[1])) {
        std::fputs(kShaderUsage, stdout);
        return 0;
    }
    if (argc != 3 || std::strcmp(argv[1], "check") != 0) {
        std::fputs(kShaderUsage, stderr);
        return 2;
    }
    return ShadersCheck(argv[2]);
}
