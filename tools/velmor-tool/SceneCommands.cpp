// velmor-tool scene info FILE | scene resave [--drop-unknown] IN OUT | scene check FILE
#include <sys/stat.h>
#include <unistd.h>
#include <tinyxml.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "ToolCommands.h"
#include "engine/mesh/AnimGraphFile.h"
#include "engine/files/DataPaths.h"
#include "engine/mesh/EmdReader.h"
#include "engine/render/IflList.h"
#include "engine/files/ModelFileAccess.h"
#include "engine/files/PropertyIO.h"
#include "engine/TCamera.h"
#include "engine/mesh/TMesh.h"
#include "nodes/BuiltinTypes.h"
#include "nodes/lights/TLightIcon.h"
#include "nodes/lights/TNode_AmbientLight.h"
#include "nodes/lights/TNode_DirectionLight.h"
#include "nodes/lights/TNode_GFX_PL_Flare.h"
#include "nodes/lights/TNode_GFX_PerPixelLighting.h"
#include "nodes/TNode_Model.h"
#include "nodes/particles/TNode_ParticaleEmmiter.h"
#include "nodes/lights/TNode_PointLight.h"
#include "nodes/sky/TNode_BillBoards.h"
#include "nodes/sky/TNode_SkyBox.h"
#include "nodes/sky/TNode_Sun.h"
#include "nodes/water/TNode_FlatOcean.h"
#include "nodes/water/TNode_Ocean.h"
#include "nodes/terrain/TNode_GFX_GlobalTerraShadow.h"
#include "nodes/terrain/TNode_GFX_TerraDecal.h"
#include "nodes/terrain/TNode_GFX_TerraGrass.h"
#include "nodes/terrain/TNode_Terra.h"
#include "platform/MessageBox.h"
#include "platform/PathResolver.h"
#include "platform/TextUtil.h"
#include "scene/SceneReadBack.h"
#include "scene/TNode_Desc.h"
#include "scene/TNode_GFX_Desc.h"
#include "scene/TScene.h"

namespace {
// Reports on a scene file, rewrites it, or checks the files it names. Info and Resave load the
// scene into a TScene through Load and work from the TSceneLoadReport that comes with it. Check
// instead parses the XML itself and creates no nodes: CheckNodes walks both node lists, and the
// functions for the node types build the paths to be loaded and pass them to one TSceneCheck,
// which remembers what was seen and prints what is wrong. CheckNames then looks for repeated
// names, and Check turns both results into the closing message.
const char kUsage[] =
    "usage: velmor-tool scene info [--root DIR] FILE\n"
    "                                         camera, folders, nodes per list and type, skipped types;\n"
    "                                         the scene's files are read from DIR as check reads them\n"
    "       velmor-tool scene resave [--drop-unknown] IN OUT\n"
    "                                         load a scene file and write it again; the\n"
    "                                         result must read back or OUT is left as it was.\n"
    "                                         A scene holding nodes or modifiers this build\n"
    "                                         cannot load (unknown or incompatible types) is\n"
    "                                         refused (exit 1), since they would be lost;\n"
    "                                         --drop-unknown writes it without them and names\n"
    "                                         them on standard error. A scene whose values a\n"
    "                                         reader had to drop or change is refused too\n"
    "       velmor-tool scene check [--root DIR] FILE\n"
    "                                         list node names used more than once, and\n"
    "                                         every file the scene names that is missing or\n"
    "                                         unreadable: meshes, their textures, animation graphs\n"
    "                                         and their clips, effects, music and sounds. Paths are\n"
    "                                         read from DIR, by default the folder holding the\n"
    "                                         scene's Data folder (or the current folder)\n";

// Types must be registered before the scene is read, since nodes are created from them; what
// cannot be created is noted in report. False means the file could not be loaded at all, while a
// load that skipped nodes still gives true.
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

// The folder that holds Data/: the one above the scene's folder when that
// is called Data, else the current folder.
std::string DataRoot(const char* scenePath) {
    char folder[4096];
    FolderPart(scenePath, folder);
    std::string f = folder;
    while (!f.empty() && IsPathSeparator(f.back())) f.pop_back();
    const size_t cut = f.find_last_of("/\\");
    const std::string last = cut == std::string::npos ? f : f.substr(cut + 1);
    if (!EqualsNoCase(last.c_str(), "Data")) return ".";
    // "/p/Data/a.xml" gives "/p" and "Data/a.xml" gives ".". A cut at 0 means that Data lies
    // directly under the file system's root, where substr would give an empty string.
    return cut == std::string::npos ? "." : cut == 0 ? "/" : f.substr(0, cut);
}

// Loads as the engine does, from the scene's Data root, wherever the tool
// was started; a warning the loaders give for each node naming a missing
// file is said once per file.
int Info(const char* path, const char* rootOption) {
    std::error_code ec;
    // Made absolute before the change of folder below, which would otherwise give a relative path
    // another meaning.
    const std::string scenePath = std::filesystem::absolute(path, ec).string();
    const std::string root = rootOption ? rootOption : DataRoot(scenePath.c_str());
    const std::filesystem::path previous = std::filesystem::current_path(ec);
    if (chdir(root.c_str()) != 0) return ToolError("%s: cannot enter %s", path, root.c_str());
    std::set<std::string> said;
    // The loaders' messages are printed instead of shown in a box. The handler holds a reference
    // to said, so the earlier handler must be set again before said goes out of scope; that is
    // done right after the load, whether it succeeded or not.
    MessageBoxHandler quiet = SetMessageBoxHandler([&said](const char* text, const char* caption, MessageBoxIcon) {
        const std::string line = std::string(caption ? caption : "") + " " + (text ? text : "");
        if (said.insert(line).second) std::fprintf(stderr, "velmor-tool: %s\n", line.c_str());
    });
    TScene scene;
    TSceneLoadReport report;
    const bool loaded = Load(scene, scenePath.c_str(), &report);
    SetMessageBoxHandler(quiet);
    // Put back before the first return that follows the load, so that the process ends this call
    // in the folder it began in.
    std::filesystem::current_path(previous, ec);
    if (!loaded) return ToolError("%s: not a readable scene file", path);
    // Loading leaves the scene's camera in the global g_Camera, not in the scene object.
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
    if (!report.lost.empty()) {
        std::printf("not kept as the file gives it (resave refuses the scene):\n");
        for (const std::string& what : report.lost) std::printf("  %s\n", what.c_str());
    }
    return 0;
}

// "1 node of type \"Loader\", 2 modifiers of type \"Glow\"": what a load passed over.
std::string DescribeSkipped(const TSceneLoadReport& report) {
    // Two maps keep the order stable: nodes first, then modifiers, each sorted by type. The text
    // is empty when nothing was skipped, which Resave uses as its test.
    std::map<std::string, int> nodes, modifiers;
    for (const std::string& t : report.skippedNodeTypes) ++nodes[t];
    for (const std::string& t : report.skippedGFXTypes) ++modifiers[t];
    std::string text;
    auto add = [&](const std::map<std::string, int>& counts, const char* one, const char* many) {
        for (const auto& [type, count] : counts) {
            if (!text.empty()) text += ", ";
            text += std::to_string(count) + (count == 1 ? one : many) + " of type \"" + type + "\"";
        }
    };
    add(nodes, " node", " nodes");
    add(modifiers, " modifier", " modifiers");
    return text;
}

// Writes the scene beside out under a temporary name, checks that it reads
// back and only then puts it in place, so a failed save never replaces the
// file (out may be the input itself).
int Resave(const char* in, const char* out, bool dropUnknown) {
    TScene scene;
    TSceneLoadReport report;
    if (!Load(scene, in, &report)) return ToolError("%s: not a readable scene file", in);
    const std::string skipped = DescribeSkipped(report);
    if (!skipped.empty() && !dropUnknown)
        return ToolError("%s: not resaved: %s could not be loaded and would be dropped "
                         "(--drop-unknown resaves without them)",
                         in, skipped.c_str());
    // Refused even with --drop-unknown, which covers skipped types only. The first loss is named
    // and the rest are counted: three losses end in "(and 2 more)". The string built for that
    // lives until ToolError has returned, so its c_str() holds.
    if (!report.lost.empty())
        return ToolError("%s: not resaved: %s%s", in, report.lost[0].c_str(),
                         report.lost.size() > 1 ? (" (and " + std::to_string(report.lost.size() - 1) + " more)").c_str()
                                                : "");
    // Made beside out because rename can replace a file in one step only within one file system.
    // mkstemp turns the six X's into a name not in use and creates the file; the descriptor is
    // closed because SaveScene takes the path.
    std::string temp = std::string(out) + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) return ToolError("%s: cannot be written", out);
    close(fd);
    // mkstemp makes the file accessible to its owner only, and rename would carry that over to
    // out. umask gives the mask only by setting a new one, so it is set and put back at once; with
    // a mask of 022 the file gets 0644.
    const mode_t mask = umask(0);
    umask(mask);
    chmod(temp.c_str(), 0666 & ~mask);
    scene.SaveScene(temp.c_str());
    std::string why;
    // The file on disk decides whether the save worked: it is read back before the rename, and on
    // failure it is removed and out stays as it was.
    if (!SceneReadsBack(scene, temp.c_str(), why) || !SceneReloadsSame(temp.c_str(), why)) {
        unlink(temp.c_str());
        return ToolError("%s: not written: the saved scene does not read back (%s)", out, why.c_str());
    }
    if (std::rename(temp.c_str(), out) != 0) {
        unlink(temp.c_str());
        return ToolError("%s: cannot be written", out);
    }
    // Said only once the new file is in place, so a refused or failed resave does not claim that
    // something was dropped.
    if (!skipped.empty()) std::fprintf(stderr, "velmor-tool: %s: dropped %s\n", in, skipped.c_str());
    return 0;
}

constexpr const char* kShaderFolder = "Data/Shaders/";

// Collects the files a scene names, each once, and what is wrong with them.
class TSceneCheck {
public:
    explicit TSceneCheck(std::string root) : root(std::move(root)) {}

    // Records a data path (from the root); true when it is a readable file.
    bool Need(const std::string& path, const std::string& namedBy) {
        // The set decides whether to report, but the return value does not depend on it: a missing
        // file named by ten nodes is printed once, with the first of them, yet each call returns
        // false so that its caller does not try to open it.
        const bool ok = Exists(path);
        if (seen.insert(Key(path)).second && !ok) Report("missing", path, namedBy);
        return ok;
    }
    // The data path on disk, through the engine's resolver.
    std::string OnDisk(const std::string& path) const { return ResolvePath((root + "/" + path).c_str()); }
    // stat follows links, and the test for a regular file makes a folder of that name count as
    // missing. Nothing is recorded, so a caller can try a place without the file being counted.
    bool Exists(const std::string& path) const {
        struct stat st;
        return stat(OnDisk(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
    }
    // Each call adds one to problems. Callers report a file as unreadable only after Need found it
    // and FirstLook was true, so a path adds at most one and problems stays within Count().
    void Report(const char* what, const std::string& path, const std::string& namedBy) {
        std::printf("%s: %s (%s)\n", what, path.c_str(), namedBy.c_str());
        ++problems;
    }
    // True the first time a file is to be opened and looked into.
    bool FirstLook(const std::string& path) { return looked.insert(Key(path)).second; }
    size_t Count() const { return seen.size(); }
    int problems = 0;

private:
    // Files differ only by their path from the root, not by case or separator.
    static std::string Key(const std::string& path) {
        // "Data\Mesh\A.emd" and "data/mesh/a.EMD" both become "data/mesh/a.emd". The cast to
        // unsigned char is needed because tolower is undefined for negative values other than EOF.
        std::string k;
        for (char c : path) k += IsPathSeparator(c) ? '/' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return k;
    }
    std::string root;
    // Two sets, because a path may be named first by a caller that only needs the file to exist
    // and later by one that also reads it.
    std::set<std::string> seen, looked;
};

// A null props or an absent property gives fallback, so callers pass the default that should then
// apply. An empty string from PropertyValue is kept as it is, which is why callers test for
// empty() themselves.
std::string Value(const TiXmlElement* props, const char* name, const char* fallback) {
    const char* v = props ? PropertyValue(props, name) : nullptr;
    return v ? v : fallback;
}

// A texture file; an animated list also needs its frames, beside the list.
void CheckTextureFile(TSceneCheck& check, const std::string& path, const std::string& namedBy) {
    if (!check.Need(path, namedBy) || !check.FirstLook(path)) return;
    if (path.size() < 4 || !EqualsNoCase(path.c_str() + path.size() - 4, ".ifl")) return;
    std::vector<uint8_t> text;
    if (!ReadModelFile(check.OnDisk(path).c_str(), text)) return;
    char folder[512];
    FolderPart(path.c_str(), folder);
    // Frame names are relative to the list: a frame "f1.tga" of "Data/Textures/fire.ifl" is looked
    // for as "Data/Textures/f1.tga". Frames go to Need, not back into this function, so a list is
    // not followed into another list.
    for (const TIflRecord& r : ParseIflList(reinterpret_cast<const char*>(text.data()), text.size()))
        check.Need(folder + std::string(r.name), "frame of " + path);
}

// A texture of a mesh: beside the mesh, else in the shared texture folder.
void CheckTexture(TSceneCheck& check, const std::string& name, const std::string& meshPath) {
    if (name.empty() || name == "none") return;
    char folder[512];
    FolderPart(meshPath.c_str(), folder);
    std::string path = folder + name;
    // Exists records nothing, so a failed try beside the mesh leaves no report; a texture found in
    // neither place is reported under the shared folder.
    if (!check.Exists(path)) path = TMesh::kSharedTextureFolder + name;
    CheckTextureFile(check, path, "texture of " + meshPath);
}

// Several models may share a graph; it is decoded on the first visit, and its clips are only
// tested for being there, not decoded. A graph that cannot be read or decoded is reported and its
// clips are left alone.
void CheckGraph(TSceneCheck& check, const std::string& path, const std::string& namedBy) {
    if (!check.Need(path, namedBy) || !check.FirstLook(path)) return;
    std::vector<uint8_t> text;
    TAnimGraphFile graph;
    if (!ReadModelFile(check.OnDisk(path).c_str(), text) ||
        !DecodeAnimGraph(std::string(text.begin(), text.end()), path.c_str(), graph)) {
        check.Report("unreadable", path, namedBy);
        return;
    }
    for (const TAnimGraphFileClip& clip : graph.clips) {
        // Clip folders begin with a separator and are meant from the root.
        std::string clipPath = std::string(clip.path) + clip.name;
        if (!clipPath.empty() && IsPathSeparator(clipPath[0])) clipPath.erase(0, 1);
        check.Need(clipPath, "clip of " + path);
    }
}

void CheckModel(TSceneCheck& check, const std::string& node, const TiXmlElement* props) {
    // Either part may be left out of the file and is then replaced by a default from TNode_Model,
    // so a node with no properties is checked for the default mesh.
    const std::string meshPath = Value(props, "Path", TNode_Model::kMeshFolder) + Value(props, "FileName", TNode_Model::kDefaultMesh);
    if (check.Need(meshPath, node) && check.FirstLook(meshPath)) {
        std::vector<uint8_t> bytes;
        TMeshData mesh;
        if (ReadModelFile(check.OnDisk(meshPath).c_str(), bytes) &&
            DecodeEmd(bytes.data(), bytes.size(), meshPath.c_str(), "", mesh)) {
            for (const TMeshMaterial& m : mesh.materials)
                for (int i = 0; i < m.textureCount; ++i) CheckTexture(check, m.textures[i].name, meshPath);
        } else {
            check.Report("unreadable", meshPath, node);
        }
    }
    // The graph and the effect are checked even when the mesh is missing, so one run shows them
    // all. The graph is looked for under kMeshFolder, whatever Path says.
    const std::string graph = Value(props, "AnimGraphName", "");
    if (!graph.empty()) CheckGraph(check, TNode_Model::kMeshFolder + graph, node);
    // An animated mesh draws with the effect's "_anim" variant.
    const std::string effect = kShaderFolder + Value(props, "Techique", TNode_Model::kDefaultEffect);
    check.Need(effect + ".fx", node);
    if (!graph.empty()) check.Need(effect + TMesh::kAnimSuffix + ".fx", node);
}

// What a node's modifiers load: the lit model's effect, the flare's
// texture and its occlusion-test sphere.
void CheckModifiers(TSceneCheck& check, const std::string& who, const TiXmlElement* node,
                    const TiXmlElement* nodeProps) {
    for (const TiXmlElement* g = node->FirstChildElement("GFX"); g; g = g->NextSiblingElement("GFX")) {
        const std::string type = Value(g, "Type", "");
        const TiXmlElement* props = g->FirstChildElement("Properties");
        const std::string by = type + " on " + who;
        if (type == TNode_GFX_PerPixelLighting::kTypeName) {
            const std::string effect = std::string(kShaderFolder) + TNode_GFX_PerPixelLighting::kEffect;
            check.Need(effect + ".fx", by);
            // Whether the node is animated is a property of the node and not of the modifier,
            // hence nodeProps.
            if (!Value(nodeProps, "AnimGraphName", "").empty()) check.Need(effect + TMesh::kAnimSuffix + ".fx", by);
        } else if (type == TNode_GFX_PL_Flare::kTypeName) {
            const std::string texture = Value(props, "TexName", TNode_GFX_PL_Flare::kDefaultTexture);
            if (!texture.empty() && texture != "none") check.Need(TNode_GFX_PL_Flare::kTextureFolder + texture, by);
            check.Need(std::string(TNode_GFX_PL_Flare::kTestMeshFolder) + TNode_GFX_PL_Flare::kTestMesh, by);
        }
    }
}

// What the water loads: its effect and the normal-map generator's, the
// cube map, and the foam list (Ocean) or the plane's texture (FlatOcean)
// with their frames.
void CheckWater(TSceneCheck& check, const std::string& type, const std::string& who, const TiXmlElement* props) {
    const bool ocean = type == TNode_Ocean::kTypeName;
    check.Need(std::string(kShaderFolder) + (ocean ? TNode_Ocean::kEffect : TNode_FlatOcean::kEffect) + ".fx", who);
    check.Need(std::string(kShaderFolder) + TNormalMapGenerator::kEffect + ".fx", who);
    const std::string cube = Value(props, "cubeTexName", TNode_Ocean::kDefaultCube);
    if (!cube.empty()) check.Need(TNode_Ocean::kTextureFolder + cube, who);
    if (!ocean) {
        CheckTextureFile(check, std::string(TNode_FlatOcean::kWaterFolder) + TNode_FlatOcean::kWaterTexture, who);
        return;
    }
    const std::string foam = Value(props, "wtsplashTexName", TNode_Ocean::kDefaultFoam);
    if (foam.empty()) return;
    // The default foam list has a folder constant of its own; any other name is looked for in
    // kTextureFolder. Since the names are compared, a scene that writes the default's name out
    // gets the same result as one that leaves it out.
    const char* folder = foam == TNode_Ocean::kDefaultFoam ? TNode_Ocean::kDefaultFoamFolder : TNode_Ocean::kTextureFolder;
    CheckTextureFile(check, folder + foam, who);
}

// The terrain's effect, black material and material textures; its decals'
// and grass layers' textures and the grass program.
void CheckTerrain(TSceneCheck& check, const std::string& who, const TiXmlElement* node, const TiXmlElement* props) {
    const std::string effect = std::string(kShaderFolder) + TNode_Terra::kEffect + ".fx";
    check.Need(effect, who);
    check.Need(std::string(TNode_Terra::kTextureFolder) + TNode_Terra::kBlackTexture, who);
    // Goes through the children of parent called element, of which there are none when parent is
    // null. A child without TexName counts as "none" and is passed over, as is one with an empty
    // name.
    const auto each = [&](const TiXmlElement* parent, const char* element, const char* folder, const std::string& by) {
        for (const TiXmlElement* e = parent ? parent->FirstChildElement(element) : nullptr; e;
             e = e->NextSiblingElement(element)) {
            const std::string texture = Value(e, "TexName", "none");
            if (!texture.empty() && !EqualsNoCase(texture.c_str(), "none")) CheckTextureFile(check, folder + texture, by);
        }
    };
    each(props, "Material", TNode_Terra::kTextureFolder, who);
    // These modifiers are looked at here rather than in CheckModifiers, which also runs for the
    // terrain node but has no case for them.
    for (const TiXmlElement* g = node->FirstChildElement("GFX"); g; g = g->NextSiblingElement("GFX")) {
        const std::string type = Value(g, "Type", "");
        const std::string by = type + " on " + who;
        const TiXmlElement* gprops = g->FirstChildElement("Properties");
        if (type == TNode_GFX_TerraDecal::kTypeName || type == TNode_GFX_GlobalTerraShadow::kTypeName)
            check.Need(effect, by);
        if (type == TNode_GFX_TerraDecal::kTypeName) each(gprops, "Decal", TNode_GFX_TerraDecal::kTextureFolder, by);
        if (type == TNode_GFX_TerraGrass::kTypeName) {
            check.Need(std::string(kShaderFolder) + TNode_GFX_TerraGrass::kVertexProgram + ".vsh", by);
            each(gprops, "Grass", TNode_GFX_TerraGrass::kTextureFolder, by);
        }
    }
}

// Handles one list and accepts null for a section the scene lacks. A type without a branch here is
// passed over in silence, though its modifiers are still checked, so a new node type that loads
// files needs a branch with the paths its loader uses.
void CheckNodes(TSceneCheck& check, const TiXmlElement* list) {
    for (const TiXmlElement* n = list ? list->FirstChildElement("Node") : nullptr; n;
         n = n->NextSiblingElement("Node")) {
        const std::string type = Value(n, "Type", "");
        const TiXmlElement* props = n->FirstChildElement("Properties");
        const std::string who = type + " \"" + Value(n, "Name", "") + "\"";
        // For properties that hold a whole path from the root; an empty or absent one names no
        // file.
        auto need = [&](const char* property) {
            const std::string file = Value(props, property, "");
            if (!file.empty()) check.Need(file, who);
        };
        if (type == "Model") {
            CheckModel(check, who, props);
        } else if (type == TNode_AmbientLight::kTypeName) {
            check.Need(std::string(TLightIcon::kFolder) + TNode_AmbientLight::kIconMesh, who);
        } else if (type == TNode_DirectionLight::kTypeName) {
            check.Need(std::string(TLightIcon::kFolder) + TNode_DirectionLight::kIconMesh, who);
        } else if (type == TNode_PointLight::kTypeName) {
            check.Need(std::string(TLightIcon::kFolder) + TNode_PointLight::kIconMesh, who);
        } else if (type == TNode_SkyBox::kTypeName) {
            // Every "Side" names a face's texture; "Not Loaded" is a face without one.
            for (const TiXmlElement* side = props ? props->FirstChildElement("Side") : nullptr; side;
                 side = side->NextSiblingElement("Side")) {
                const char* file = side->Attribute("val");
                if (file && *file && std::string(file) != "Not Loaded")
                    CheckTextureFile(check, TNode_SkyBox::kTextureFolder + std::string(file), who);
            }
        } else if (type == TNode_Sun::kTypeName) {
            check.Need(std::string(TLightIcon::kFolder) + TNode_Sun::kIconMesh, who);
            for (const char* file : TNode_Sun::kTextureFiles)
                CheckTextureFile(check, TNode_Sun::kTextureFolder + std::string(file), who);
        } else if (type == TNode_BillBoards::kTypeName) {
            const std::string texture = Value(props, "TexName", TNode_BillBoards::kDefaultTexture);
            if (!texture.empty() && !EqualsNoCase(texture.c_str(), "none"))
                CheckTextureFile(check, TNode_BillBoards::kTextureFolder + texture, who);
        } else if (type == TNode_Terra::kTypeName) {
            CheckTerrain(check, who, n, props);
        } else if (type == "Music") {
            need("Start");
            need("Loop");
        } else if (type == "Sound") {
            need("SFX");
        } else if (type == "ParticaleEmmiter" || type == "ParticaleBoxEmmiter" || type == "ParticaleModelEmmiter" ||
                   type == "ParticaleModelBoxEmmiter") {
            // Every emitter loads its icon; sprite emitters name a texture.
            check.Need(std::string(TParticleEmitter::kEditorMeshFolder) + TParticleEmitter::kIconMesh, who);
            // TexName is read only for the two sprite types; the two model emitters need just the
            // icon here.
            if (type == "ParticaleEmmiter" || type == "ParticaleBoxEmmiter") {
                const std::string texture = Value(props, "TexName", TNode_ParticaleEmmiter::kDefaultTexture);
                if (!texture.empty() && !EqualsNoCase(texture.c_str(), "none"))
                    CheckTextureFile(check, TNode_ParticaleEmmiter::kTextureFolder + texture, who);
            }
        } else if (type == TNode_Ocean::kTypeName || type == TNode_FlatOcean::kTypeName) {
            CheckWater(check, type, who, props);
        }
        // Outside the chain of types, so modifiers are checked whatever the node's type.
        CheckModifiers(check, who, n, props);
    }
}

// Commands find nodes by name, so each names one node: every name used
// by more than one node of either list is listed, with its count. The
// names are compared as the reader stores them.
int CheckNames(const TiXmlElement* scene) {
    // Both sections share one map, so an object and a controller of the same name count as a
    // duplicate. order keeps the names in the order of first use, which the sorted map does not.
    std::map<std::string, int> uses;
    std::vector<std::string> order;
    for (const char* section : {"SceneObjects", "SceneControllers"}) {
        const TiXmlElement* list = scene->FirstChildElement(section);
        for (const TiXmlElement* n = list ? list->FirstChildElement("Node") : nullptr; n;
             n = n->NextSiblingElement("Node")) {
            char name[kNodeNameSize] = {};
            ReadString(n, "Name", name);
            if (uses[name]++ == 0) order.push_back(name);
        }
    }
    // Counts names, not nodes: three nodes "A" and two nodes "B" give 2.
    int duplicates = 0;
    for (const std::string& name : order)
        if (uses[name] > 1) {
            std::printf("duplicate name: \"%s\" (%d nodes)\n", name.c_str(), uses[name]);
            ++duplicates;
        }
    return duplicates;
}

// Works on the parsed text, so nodes of a type this build cannot create are still walked and take
// part in the name check.
int Check(const char* path, const char* rootOption) {
    std::vector<uint8_t> bytes;
    if (!ReadModelFile(path, bytes)) return ToolError("%s: cannot be read", path);
    const std::string text(bytes.begin(), bytes.end());
    TiXmlDocument doc;
    const TiXmlElement* scene = ParseXmlText(doc, text) ? doc.FirstChildElement("Scene") : nullptr;
    if (!scene) return ToolError("%s: not a readable scene file", path);
    TSceneCheck check(rootOption ? rootOption : DataRoot(path));
    CheckNodes(check, scene->FirstChildElement("SceneObjects"));
    CheckNodes(check, scene->FirstChildElement("SceneControllers"));
    const int duplicates = CheckNames(scene);
    // stdout may be buffered; flushing puts the listed problems ahead of the closing message.
    std::fflush(stdout);
    // Repeated names take the closing message first and only mention bad files, which are already
    // listed above it by then; either kind ends in ToolError.
    if (duplicates)
        return ToolError("%d node names of %s are used more than once%s", duplicates, path,
                         check.problems ? ", and files it names are missing or unreadable" : "");
    if (check.problems)
        return ToolError("%d of %zu files named by %s are missing or unreadable", check.problems, check.Count(), path);
    std::printf("all %zu referenced files exist\n", check.Count());
    return 0;
}
}  // namespace

// argv[0] is the word before the subcommand, so a plain "scene info FILE" has argc 3 and one with
// --root DIR has 5. Options are accepted only right after the subcommand.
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
        if (argc == 5 && std::strcmp(argv[2], "--root") == 0) return Info(argv[4], argv[3]);
        if (argc != 3) return ToolError("scene info needs one FILE (and optionally --root DIR first)");
        return Info(argv[2], nullptr);
    }
    if (std::strcmp(cmd, "resave") == 0) {
        const bool drop = argc == 5 && std::strcmp(argv[2], "--drop-unknown") == 0;
        if (argc != 4 && !drop) return ToolError("scene resave needs IN and OUT (and optionally --drop-unknown first)");
        return Resave(argv[argc - 2], argv[argc - 1], drop);
    }
    if (std::strcmp(cmd, "check") == 0) {
        if (argc == 5 && std::strcmp(argv[2], "--root") == 0) return Check(argv[4], argv[3]);
        if (argc != 3) return ToolError("scene check needs one FILE (and optionally --root DIR first)");
        return Check(argv[2], nullptr);
    }
    return ToolError("unknown scene command '%s' (try velmor-tool scene --help)", cmd);
}
