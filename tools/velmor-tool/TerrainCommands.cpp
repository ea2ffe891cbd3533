// velmor-tool terrain: a terrain node made from a grayscale height image,
// so that terrain shaped in any height-map program can come into a scene.
#include <stb_image.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ToolCommands.h"
#include "engine/files/ModelFileAccess.h"
#include "nodes/BuiltinTypes.h"
#include "nodes/terrain/TNode_Terra.h"
#include "platform/MessageBox.h"
#include "platform/TextUtil.h"
#include "scene/SceneReadBack.h"
#include "scene/TScene.h"
#include "scene/TypeTables.h"

namespace {
const char kUsage[] =
    "usage: velmor-tool terrain import [options] IMAGE SCENE\n"
    "                                         add a terrain made from a grayscale height image\n"
    "                                         (PNG, 8 or 16 bits; colour is read as its grey) to\n"
    "                                         SCENE, or make SCENE with it when it does not exist.\n"
    "                                         Each pixel is one vertex: the image's top row is the\n"
    "                                         terrain's far (+z) edge. Images wider or taller than\n"
    "                                         257 pixels are sampled down to 257 vertices a side.\n"
    "                                         The result must read back or SCENE is left as it was.\n"
    "  --name NAME       the node's name (default \"Terrain\")\n"
    "  --size WxD        extent in world units (default 120x120)\n"
    "  --height H        height of white; black is 0 (default 20)\n"
    "  --base B          height of black (default 0), e.g. negative for ground below water\n"
    "  --texture FILE    material 1, a file in Data/Textures/Terra/ (default none)\n"
    "  --out FILE        write here instead of SCENE\n";

bool ParseFloat(const char* text, float& out) {
    char* end = nullptr;
    out = std::strtof(text, &end);
    return end && end != text && *end == '\0' && std::isfinite(out);
}

// The image as grey levels 0..1, row by row; false with a reason.
bool ReadHeights(const char* path, int& w, int& h, std::vector<float>& grey, std::string& why) {
    std::vector<uint8_t> bytes;
    if (!ReadModelFile(path, bytes)) {
        why = "cannot be read";
        return false;
    }
    int channels = 0;
    if (bytes.size() > size_t(INT32_MAX) ||
        !stbi_info_from_memory(bytes.data(), int(bytes.size()), &w, &h, &channels)) {
        why = "not an image this tool reads";
        return false;
    }
    if (w < 2 || h < 2 || w > 16384 || h > 16384) {
        why = "image must be 2 to 16384 pixels a side";
        return false;
    }
    stbi_us* px = stbi_load_16_from_memory(bytes.data(), int(bytes.size()), &w, &h, &channels, 1);
    if (!px) {
        why = stbi_failure_reason() ? stbi_failure_reason() : "cannot be decoded";
        return false;
    }
    grey.resize(size_t(w) * size_t(h));
    for (size_t k = 0; k < grey.size(); ++k) grey[k] = float(px[k]) / 65535.0f;
    stbi_image_free(px);
    return true;
}

// Bilinear sample of the grey image at fractions (u, v) of its extent.
float Sample(const std::vector<float>& grey, int w, int h, float u, float v) {
    const float x = u * float(w - 1), y = v * float(h - 1);
    const int x0 = std::min(int(x), w - 2), y0 = std::min(int(y), h - 2);
    const float tx = x - float(x0), ty = y - float(y0);
    const auto at = [&](int a, int b) { return grey[size_t(b) * size_t(w) + size_t(a)]; };
    return (at(x0, y0) * (1 - tx) + at(x0 + 1, y0) * tx) * (1 - ty) +
           (at(x0, y0 + 1) * (1 - tx) + at(x0 + 1, y0 + 1) * tx) * ty;
}

bool FileExists(const char* path) {
    struct stat st;
    return stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

int Import(const char* image, const char* scenePath, const char* out, const char* name, float sizeX, float sizeZ,
           float height, float base, const char* texture) {
    int w = 0, h = 0;
    std::vector<float> grey;
    std::string why;
    if (!ReadHeights(image, w, h, grey, why)) return ToolError("%s: %s", image, why.c_str());

    RegisterBuiltinTypes();
    // Missing textures are normal here: the tool draws nothing.
    MessageBoxHandler quiet = SetMessageBoxHandler([](const char*, const char*, MessageBoxIcon) {});
    TScene scene;
    scene.Reset();
    const bool exists = FileExists(scenePath);
    if (exists && scene.LoadScene(scenePath, nullptr) != 0) {
        SetMessageBoxHandler(quiet);
        return ToolError("%s: not a readable scene file", scenePath);
    }
    auto* terra = static_cast<TNode_Terra*>(CreateNode(TNode_Terra::kTypeName));
    terra->SetName(name);
    if (texture) terra->AddMaterial(texture);
    const int nx = std::min(w, TTerrainGrid::kMaxSide), nz = std::min(h, TTerrainGrid::kMaxSide);
    if (!terra->ResizeGrid(nx, nz, sizeX, sizeZ)) {
        terra->Release();
        delete terra;
        SetMessageBoxHandler(quiet);
        return ToolError("%s: a terrain of %gx%g cannot be made", image, double(sizeX), double(sizeZ));
    }
    for (int i = 0; i < nz; ++i)
        for (int j = 0; j < nx; ++j) {
            const float g = Sample(grey, w, h, float(j) / float(nx - 1), float(i) / float(nz - 1));
            terra->grid.At(j, i).Height = TTerrainGrid::SaneHeight(base + g * height);
        }
    terra->Rebuild();
    scene.objects.push_back(terra);

    // Written beside the target, read back, then put in place.
    std::string temp = std::string(out) + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) {
        SetMessageBoxHandler(quiet);
        return ToolError("%s: cannot be written", out);
    }
    close(fd);
    const mode_t mask = umask(0);
    umask(mask);
    chmod(temp.c_str(), 0666 & ~mask);
    scene.SaveScene(temp.c_str());
    std::string readBack;
    const bool ok = SceneReadsBack(scene, temp.c_str(), readBack);
    scene.ClearScene();
    SetMessageBoxHandler(quiet);
    if (!ok) {
        unlink(temp.c_str());
        return ToolError("%s: not written: the saved scene does not read back (%s)", out, readBack.c_str());
    }
    if (std::rename(temp.c_str(), out) != 0) {
        unlink(temp.c_str());
        return ToolError("%s: cannot be written", out);
    }
    std::printf("terrain \"%s\": %d x %d vertices over %g x %g from %s (%d x %d pixels)%s\n", name, nx, nz,
                double(sizeX), double(sizeZ), image, w, h, exists ? "" : ", new scene");
    return 0;
}
}  // namespace

int TerrainCommand(int argc, char** argv) {
    if (argc < 2 || IsHelpFlag(argv[1])) {
        std::fputs(kUsage, argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    if (std::strcmp(argv[1], "import") != 0) {
        ToolError("terrain: unknown command \"%s\"", argv[1]);
        return 2;
    }
    const char* name = "Terrain";
    const char* texture = nullptr;
    const char* out = nullptr;
    float sizeX = TTerrainGrid::kDefaultSize, sizeZ = TTerrainGrid::kDefaultSize, height = 20, base = 0;
    std::vector<const char*> files;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (IsHelpFlag(argv[i])) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        const bool valued = a == "--name" || a == "--size" || a == "--height" || a == "--base" || a == "--texture" ||
                            a == "--out";
        if (valued && i + 1 >= argc) {
            ToolError("terrain import: %s needs a value", a.c_str());
            return 2;
        }
        if (a == "--name") {
            name = argv[++i];
        } else if (a == "--texture") {
            texture = argv[++i];
        } else if (a == "--out") {
            out = argv[++i];
        } else if (a == "--height" || a == "--base") {
            float& v = a == "--height" ? height : base;
            if (!ParseFloat(argv[++i], v) || std::fabs(v) > TTerrainGrid::kMaxHeight) {
                ToolError("terrain import: %s takes a number", a.c_str());
                return 2;
            }
        } else if (a == "--size") {
            const std::string v = argv[++i];
            const size_t x = v.find_first_of("xX");
            if (x == std::string::npos || !ParseFloat(v.substr(0, x).c_str(), sizeX) ||
                !ParseFloat(v.substr(x + 1).c_str(), sizeZ) ||
                !TTerrainGrid::Acceptable(2, 2, sizeX, sizeZ, nullptr)) {
                ToolError("terrain import: --size takes WxD, positive sizes up to 1e6");
                return 2;
            }
        } else if (a.size() > 1 && a[0] == '-') {
            ToolError("terrain import: unknown option %s", a.c_str());
            return 2;
        } else {
            files.push_back(argv[i]);
        }
    }
    if (files.size() != 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (std::strlen(name) >= size_t(kNodeNameSize)) return ToolError("terrain import: --name is too long");
    if (texture && std::strlen(texture) >= sizeof(TTerraMaterial{}.TexName))
        return ToolError("terrain import: --texture is too long");
    return Import(files[0], files[1], out ? out : files[1], name, sizeX, sizeZ, height, base, texture);
}
