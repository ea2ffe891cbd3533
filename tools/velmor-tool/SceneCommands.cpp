// velmor-tool scene info FILE | scene resave IN OUT
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "ToolCommands.h"
#include "engine/TCamera.h"
#include "nodes/BuiltinTypes.h"
#include "scene/TNode_Desc.h"
#include "scene/TNode_GFX_Desc.h"
#include "scene/TScene.h"

namespace {
const char kUsage[] =
    "usage: velmor-tool scene info FILE       camera, folders, nodes per list and type, skipped types\n"
    "       velmor-tool scene resave IN OUT   load a scene file and write it again\n";

bool Load(TScene& scene, const char* path, TSceneLoadReport* report) {
    RegisterBuiltinTypes();
    scene.Reset();
    return scene.LoadScene(path, report) == 0;
}

void PrintList(const char* title, const std::vector<TNode*>& list) {
    std::map<std::string, int> perType;
    int modifiers = 0;
    for (TNode* n : list) {
        ++perType[n->GetDesc() ? n->GetDesc()->GetTypeName() : "?"];
        modifiers += static_cast<int>(n->gfx.size());
    }
    std::printf("%s: %zu nodes, %d modifiers\n", title, list.size(), modifiers);
    for (const auto& [type, count] : perType) std::printf("  %-26s %d\n", type.c_str(), count);
}

int Info(const char* path) {
    TScene scene;
    TSceneLoadReport report;
    if (!Load(scene, path, &report)) return ToolError("%s: not a readable scene file", path);
    std::printf("camera: eye (%g, %g, %g), yaw %g, pitch %g\n", g_Camera.xc, g_Camera.yc, g_Camera.zc,
                g_Camera.alpha, g_Camera.betta);
    std::printf("folders: %zu (folder index %d)\n", scene.folders.size(), scene.folderIndex);
    for (const TSceneFolder& f : scene.folders) std::printf("  %s%s\n", f.path, f.state ? " (open)" : "");
    PrintList("objects", scene.objects);
    PrintList("controllers", scene.controllers);
    std::map<std::string, int> skipped;
    for (const std::string& t : report.skippedNodeTypes) ++skipped[t];
    for (const std::string& t : report.skippedGFXTypes) ++skipped["modifier " + t];
    if (!skipped.empty()) {
        std::printf("skipped (unknown or incompatible types):\n");
        for (const auto& [type, count] : skipped) std::printf("  %-26s %d\n", type.c_str(), count);
    }
    return 0;
}

int Resave(const char* in, const char* out) {
    TScene scene;
    if (!Load(scene, in, nullptr)) return ToolError("%s: not a readable scene file", in);
    if (FILE* f = std::fopen(out, "w")) {
        std::fclose(f);
    } else {
        return ToolError("%s: cannot be written", out);
    }
    scene.SaveScene(out);
    return 0;
}
}  // namespace

int SceneCommand(int argc, char** argv) {
    if (argc < 2 || IsHelpFlag(argv[1])) {
        std::fputs(kUsage, argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    const char* cmd = argv[1];
    if (argc > 2 && IsHelpFlag(argv[2])) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (std::strcmp(cmd, "info") == 0) {
        if (argc != 3) return ToolError("scene info needs exactly one FILE");
        return Info(argv[2]);
    }
    if (std::strcmp(cmd, "resave") == 0) {
        if (argc != 4) return ToolError("scene resave needs IN and OUT");
        return Resave(argv[2], argv[3]);
    }
    return ToolError("unknown scene command '%s' (try velmor-tool scene --help)", cmd);
}
