// velmor-tool terrain: a terrain node made from a grayscale height image,
// so that terrain shaped in any height-map program can come into a scene.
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
#include "nodes/terrain/TTerrainHeightImport.h"
#include "platform/MessageBox.h"
#include "platform/THeightImage.h"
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
    "                                         The result must read back or SCENE is left as it was;\n"
    "                                         a SCENE holding what this build cannot load is refused.\n"
    "  --name NAME       the node's name, which no node of SCENE may have (default\n"
    "                    \"Terrain\", or \"Terrain_N\" when that is taken)\n"
    "  --size WxD        extent in world units, 0.01 to 1e6 (default 120x120)\n"
    "  --height H        height of white; black is 0 (default 20)\n"
    "  --base B          height of black (default 0), e.g. negative for ground below water\n"
    "  --texture FILE    material 1, a file in Data/Textures/Terra/ (default none)\n"
    "  --out FILE        write here instead of SCENE\n";

// The whole text must be one finite number: "12" passes, while "", "12abc", "inf" and the
// overflowing "1e50" fail. The value in out is overwritten even on failure, so callers must not go
// on with it after false.
bool ParseFloat(const char* text, float& out) {
    char* end = nullptr;
    out = std::strtof(text, &end);
    return end && end != text && *end == '\0' && std::isfinite(out);
}

// The name asked for, which must be free; by default "Terrain", else the
// editor's "Terrain_N" with the first N from the number of objects on
// that no node of either list has.
bool PickName(const TScene& scene, const char* asked, bool byDefault, std::string& name) {
    if (!scene.FindNode(asked)) {
        name = asked;
        return true;
    }
    // A name the user chose is not altered, so a clash is an error for the caller to report.
    if (!byDefault) return false;
    // With 3 objects the first try is "Terrain_3"; if that is taken, "Terrain_4" follows. The loop
    // ends because a scene has finitely many nodes.
    for (size_t n = scene.objects.size();; ++n) {
        name = std::string(asked) + "_" + std::to_string(n);
        if (!scene.FindNode(name.c_str())) return true;
    }
}

// Only a regular file counts, though stat follows links, so a link to one counts too.
bool FileExists(const char* path) {
    struct stat st;
    return stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

// The target is untouched until the final rename: every earlier return leaves it as it was. The
// order is image, scene checks, new node, temporary file, read-back, rename.
int Import(const char* image, const char* scenePath, const char* out, const char* asked, bool defaultName,
           float sizeX, float sizeZ, float height, float base, const char* texture) {
    std::string why;
    int w = 0, h = 0;
    // The grid's heights, sampled before the scene is read: the picture
    // is let go first.
    std::vector<float> grey;
    int nx = 0, nz = 0;
    {
        THeightImage heights;
        if (!TTerrainHeightImport::Read(image, heights, why)) return ToolError("%s: %s", image, why.c_str());
        // The pixel size is kept for the closing message, since the image is gone after this
        // block.
        w = heights.Width();
        h = heights.Height();
        TTerrainHeightImport::GridSize(heights, nx, nz);
        grey = TTerrainHeightImport::Sample(heights, nx, nz);
    }

    RegisterBuiltinTypes();
    // Missing textures are normal here: the tool draws nothing.
    MessageBoxHandler quiet = SetMessageBoxHandler([](const char*, const char*, MessageBoxIcon) {});
    // Puts the former handler back on every return path. It is declared before the scene and so
    // destroyed after it, which keeps messages quiet while the scene is torn down.
    struct Restore {
        MessageBoxHandler& handler;
        ~Restore() { SetMessageBoxHandler(handler); }
    } restore{quiet};
    TScene scene;
    scene.Reset();
    const bool exists = FileExists(scenePath);
    // Stays empty when there is no file to load, so the checks on it below let a new scene
    // through.
    TSceneLoadReport report;
    if (exists && scene.LoadScene(scenePath, &report) != 0) return ToolError("%s: not a readable scene file", scenePath);
    // The scene is written again whole: what it holds that this build
    // cannot load would be lost, so it is refused as resave refuses it.
    if (!report.skippedNodeTypes.empty() || !report.skippedGFXTypes.empty())
        return ToolError("%s: not changed: it holds a %s of type \"%s\" that cannot be loaded and would be dropped",
                         scenePath, report.skippedNodeTypes.empty() ? "modifier" : "node",
                         (report.skippedNodeTypes.empty() ? report.skippedGFXTypes : report.skippedNodeTypes)[0].c_str());
    if (!report.lost.empty()) return ToolError("%s: not changed: %s", scenePath, report.lost[0].c_str());
    std::string name;
    if (!PickName(scene, asked, defaultName, name))
        return ToolError("%s: not changed: a node is already called \"%s\" (node names are unique)", scenePath, asked);

    // The cast is unchecked: it relies on kTypeName being registered for TNode_Terra, so
    // RegisterBuiltinTypes has to run before this.
    auto* terra = static_cast<TNode_Terra*>(CreateNode(TNode_Terra::kTypeName));
    terra->SetName(name.c_str());
    if (texture) terra->AddMaterial(texture);
    // Sizes the grid to the nx by nz vertices that grey was sampled for, so it has to come before
    // Apply. The scene does not hold the node yet, so this failure path must release and delete it
    // itself.
    if (!terra->ResizeGrid(nx, nz, sizeX, sizeZ)) {
        terra->Release();
        delete terra;
        return ToolError("%s: a terrain of %gx%g cannot be made", image, double(sizeX), double(sizeZ));
    }
    // Base comes before height here, the reverse of this function's own parameters; both are
    // floats, so a swap would compile unnoticed.
    TTerrainHeightImport::Apply(terra->grid, grey, base, height);
    terra->Rebuild();
    scene.objects.push_back(terra);

    // Written beside the target, read back, then put in place.
    std::string temp = std::string(out) + ".XXXXXX";
    // mkstemp replaces the X's in the string itself, so temp then holds the real name. Being in
    // the same folder as the target keeps the later rename within one file system.
    const int fd = mkstemp(temp.data());
    if (fd < 0) return ToolError("%s: cannot be written", out);
    close(fd);
    // mkstemp makes the file readable by its owner alone, and rename would carry that over to the
    // scene. The umask can only be read by setting it, hence the two calls; a mask of 022 gives
    // 0666 & ~022 = 0644.
    const mode_t mask = umask(0);
    umask(mask);
    chmod(temp.c_str(), 0666 & ~mask);
    scene.SaveScene(temp.c_str());
    std::string readBack;
    // Whether the save worked is judged here from the file itself. The second check runs only if
    // the first passes, and readBack supplies the reason printed on failure.
    const bool ok = SceneReadsBack(scene, temp.c_str(), readBack) && SceneReloadsSame(temp.c_str(), readBack);
    // Cleared only now because SceneReadsBack takes the scene in memory along with the file.
    scene.ClearScene();
    if (!ok) {
        unlink(temp.c_str());
        return ToolError("%s: not written: the saved scene does not read back (%s)", out, readBack.c_str());
    }
    // rename replaces an existing target in one step, so a reader sees either the old scene or the
    // new one. If it fails, the temporary file is removed so that none is left behind.
    if (std::rename(temp.c_str(), out) != 0) {
        unlink(temp.c_str());
        return ToolError("%s: cannot be written", out);
    }
    // The "new scene" note depends on SCENE, not on the --out file: an existing SCENE written to a
    // fresh --out file does not get it.
    std::printf("terrain \"%s\": %d x %d vertices over %g x %g from %s (%d x %d pixels)%s\n", name.c_str(), nx, nz,
                double(sizeX), double(sizeZ), image, w, h, exists ? "" : ", new scene");
    return 0;
}
}  // namespace

int TerrainCommand(int argc, char** argv) {
    if (argc < 2 || IsHelpFlag(argv[1])) {
        std::fputs(kUsage, argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    // Mistakes in the command line's form return 2 here and in the loop below, whatever ToolError
    // itself returns.
    if (std::strcmp(argv[1], "import") != 0) {
        ToolError("terrain: unknown command \"%s\"", argv[1]);
        return 2;
    }
    const char* name = "Terrain";
    bool defaultName = true;
    const char* texture = nullptr;
    const char* out = nullptr;
    float sizeX = TTerrainGrid::kDefaultSize, sizeZ = TTerrainGrid::kDefaultSize, height = 20, base = 0;
    std::vector<const char*> files;
    // Options and files may be mixed in any order; what is not an option is collected as a file.
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (IsHelpFlag(argv[i])) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        // Checked once for all options with a value, so that each argv[++i] below stays within
        // argc.
        const bool valued = a == "--name" || a == "--size" || a == "--height" || a == "--base" || a == "--texture" ||
                            a == "--out";
        if (valued && i + 1 >= argc) {
            ToolError("terrain import: %s needs a value", a.c_str());
            return 2;
        }
        if (a == "--name") {
            name = argv[++i];
            // Set even for "--name Terrain": a name given outright is refused when taken, not
            // numbered.
            defaultName = false;
        } else if (a == "--texture") {
            texture = argv[++i];
        } else if (a == "--out") {
            out = argv[++i];
        } else if (a == "--height" || a == "--base") {
            // The value is consumed before the test for a leading dash, so "--base -5" works. The
            // limit applies to both signs.
            float& v = a == "--height" ? height : base;
            if (!ParseFloat(argv[++i], v) || std::fabs(v) > TTerrainGrid::kMaxHeight) {
                ToolError("terrain import: %s takes a number", a.c_str());
                return 2;
            }
        } else if (a == "--size") {
            const std::string v = argv[++i];
            // Split at the first x: "200x80" gives "200" and "80". "120" has no x and is refused
            // before substr is reached, and "1x2x3" fails because "2x3" is not one number. The
            // image is not read yet, so a 2 by 2 grid stands in while Acceptable judges the
            // extents.
            const size_t x = v.find_first_of("xX");
            if (x == std::string::npos || !ParseFloat(v.substr(0, x).c_str(), sizeX) ||
                !ParseFloat(v.substr(x + 1).c_str(), sizeZ) ||
                !TTerrainGrid::Acceptable(2, 2, sizeX, sizeZ, nullptr)) {
                ToolError("terrain import: --size takes WxD, sizes from 0.01 to 1e6");
                return 2;
            }
        } else if (a.size() > 1 && a[0] == '-') {
            // A lone "-" is not taken for an option and lands among the files.
            ToolError("terrain import: unknown option %s", a.c_str());
            return 2;
        } else {
            files.push_back(argv[i]);
        }
    }
    // The order matters: the first is IMAGE, the second SCENE.
    if (files.size() != 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // The >= keeps room for the closing zero: a size of 32 would allow 31 characters. The same
    // holds for the texture name below, where sizeof only measures the array and creates no
    // material.
    if (std::strlen(name) >= size_t(kNodeNameSize)) return ToolError("terrain import: --name is too long");
    if (texture && std::strlen(texture) >= sizeof(TTerraMaterial{}.TexName))
        return ToolError("terrain import: --texture is too long");
    // Without --out the result replaces SCENE itself.
    return Import(files[0], files[1], out ? out : files[1], name, defaultName, sizeX, sizeZ, height, base, texture);
}
