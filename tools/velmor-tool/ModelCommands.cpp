// velmor-tool emd info FILE | esa info FILE | eap info FILE
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ToolCommands.h"
#include "engine/mesh/AnimGraphFile.h"
#include "engine/mesh/EmdReader.h"
#include "engine/mesh/EsaReader.h"
#include "engine/files/ModelFileAccess.h"

namespace {
// Prints the contents of EMD, ESA and EAP files as text on stdout. The three commands at the end
// share InfoGroup, which checks the arguments and then calls the info function it was handed with
// the file path. Each info function reads the whole file into memory, decodes it into a structure
// and prints from that structure, so a file that fails to decode yields an error and no partial
// listing.
const char kEmdUsage[] =
    "usage: velmor-tool emd info FILE   version, materials, bones, attachment points, objects and boxes\n";
const char kEsaUsage[] = "usage: velmor-tool esa info FILE   clip length, frame duration, bones and their keys\n";
const char kEapUsage[] = "usage: velmor-tool eap info FILE   start node, nodes with their links, clips\n";

void PrintBox(const char* indent, const Vec3& lo, const Vec3& hi) {
    std::printf("%sbox (%g, %g, %g) - (%g, %g, %g)\n", indent, lo.x, lo.y, lo.z, hi.x, hi.y, hi.z);
}

// Lists the mesh from its materials down to its objects, each object followed by its own box, and
// ends with the box of the whole mesh, printed without indent.
int EmdInfo(const char* path) {
    std::vector<uint8_t> bytes;
    if (!ReadModelFile(path, bytes)) return ToolError("%s: cannot be read", path);
    TMeshData mesh;
    // Starts as an empty string so that the %s in the error message has a valid pointer even if
    // the decoder sets no reason.
    const char* reason = "";
    if (!DecodeEmd(bytes.data(), bytes.size(), path, "", mesh, &reason))
        return ToolError("%s: not a readable EMD file: %s", path, reason);
    std::printf("version: 0x%x\n", mesh.version);
    std::printf("materials: %zu\n", mesh.materials.size());
    for (size_t i = 0; i < mesh.materials.size(); ++i) {
        const TMeshMaterial& m = mesh.materials[i];
        std::printf("  %zu: tile %d %d, %d textures:", i, m.tileU, m.tileV, m.textureCount);
        // textureCount, not the extent of the textures array, decides how many names are printed.
        for (int t = 0; t < m.textureCount; ++t) std::printf(" \"%s\"", m.textures[t].name);
        std::printf("\n");
    }
    std::printf("bones: %zu\n", mesh.bones.size());
    for (size_t i = 0; i < mesh.bones.size(); ++i)
        std::printf("  %zu: %s (parent %d)\n", i, mesh.bones[i].name, mesh.bones[i].parent);
    std::printf("attachment points: %zu\n", mesh.attachments.size());
    for (const TMeshAttachment& a : mesh.attachments) std::printf("  %s (bone %d)\n", a.name, a.bone);
    std::printf("objects: %zu\n", mesh.objects.size());
    for (const TMeshObject& o : mesh.objects) {
        // The triangle total is not read from the object but summed over its face groups: groups
        // of 10 and 6 triangles print as "16 triangles in 2 groups".
        size_t triangles = 0;
        for (const TFaceGroup& g : o.groups) triangles += static_cast<size_t>(g.triangleCount);
        std::printf("  %s: %zu source vertices, %d vertices, %zu triangles in %zu groups\n", o.name,
                    o.sourceVertices.size(), o.UniqueCount(), triangles, o.groups.size());
        PrintBox("    ", o.boxMin, o.boxMax);
    }
    PrintBox("", mesh.boxMin, mesh.boxMax);
    return 0;
}

int EsaInfo(const char* path) {
    std::vector<uint8_t> bytes;
    if (!ReadModelFile(path, bytes)) return ToolError("%s: cannot be read", path);
    TEsaClip clip;
    const char* reason = "";
    if (!DecodeEsa(bytes.data(), bytes.size(), -1, path, clip, &reason))
        return ToolError("%s: not a readable ESA file: %s", path, reason);
    // The version shown is the constant kEsaVersion, not a value taken from the clip. The bone
    // count is the one the clip declares, which can exceed the number of tracks decoded.
    std::printf("version: 0x%x\nlength: %d ms\nframe duration: %d ms\nbones: %d\n", kEsaVersion, clip.length,
                clip.frameDuration, clip.boneCount);
    for (size_t i = 0; i < clip.tracks.size(); ++i) {
        const TEsaTrack& t = clip.tracks[i];
        std::printf("  %zu: %s (parent %d): %zu position keys, %zu rotation keys\n", i, t.boneName, t.parent,
                    t.keys.positions.size(), t.keys.rotations.size());
    }
    // Checked after the listing, so a file cut short still shows the tracks that were decoded
    // before the command fails: with 20 bones declared and 12 tracks present, 12 lines come first,
    // then the error. The cast keeps the comparison signed; against a size_t, a negative boneCount
    // would turn into a huge number.
    if (static_cast<int64_t>(clip.tracks.size()) < clip.boneCount)
        return ToolError("%s: file ends after %zu of %d tracks", path, clip.tracks.size(), clip.boneCount);
    return 0;
}

// Prints the start node, then each node with its outgoing links, then the clips with their
// indexes.
int EapInfo(const char* path) {
    std::vector<uint8_t> bytes;
    if (!ReadModelFile(path, bytes)) return ToolError("%s: cannot be read", path);
    TAnimGraphFile graph;
    const char* reason = "";
    // This decoder takes the file as a string, so the bytes are copied into one; building it from
    // the iterator pair keeps zero bytes as well.
    if (!DecodeAnimGraph(std::string(bytes.begin(), bytes.end()), path, graph, &reason))
        return ToolError("%s: not a readable animation graph: %s", path, reason);
    std::printf("start node: %s\nnodes: %zu\n", graph.startNode, graph.nodes.size());
    for (const TAnimGraphFileNode& entry : graph.nodes) {
        const TAnimNode& n = entry.node;
        // The flags are appended only when set, so a node that is looped and has logic reads "clip
        // 3, looped, logic, default link 0, 2 links".
        std::printf("  %s: clip %d%s%s%s, default link %d, %zu links\n", n.name, n.clip, n.looped ? ", looped" : "",
                    n.logic ? ", logic" : "", n.randomLinkMove ? ", random link" : "", n.defaultLink, n.links.size());
        for (const TAnimLink& l : n.links)
            std::printf("    -> %s on \"%s\", blend %.3f s\n", l.target, l.command, static_cast<double>(l.blendTime));
    }
    std::printf("clips: %zu\n", graph.clips.size());
    // Path and name are printed back to back, so any separator between them has to be part of the
    // stored strings.
    for (size_t i = 0; i < graph.clips.size(); ++i)
        std::printf("  %zu: %s%s\n", i, graph.clips[i].path, graph.clips[i].name);
    return 0;
}

// One "info FILE" subcommand group.
int InfoGroup(int argc, char** argv, const char* usage, int (*info)(const char*)) {
    // Help is accepted in place of "info" or right after it. The argc tests come first in each
    // condition, so argv is not read past its end. Calling with no arguments prints the same
    // usage, but to stderr and with status 2 instead of 0.
    if (argc < 2 || IsHelpFlag(argv[1]) || (argc > 2 && IsHelpFlag(argv[2]))) {
        std::fputs(usage, argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    if (std::strcmp(argv[1], "info") != 0)
        return ToolError("unknown %s command '%s' (try velmor-tool %s --help)", argv[0], argv[1], argv[0]);
    // argv[0] is the group's own name, as the messages use it, so a valid call has exactly three
    // entries, such as "emd", "info" and the file.
    if (argc != 3) return ToolError("%s info needs exactly one FILE", argv[0]);
    return info(argv[2]);
}
}  // namespace

int EmdCommand(int argc, char** argv) { return InfoGroup(argc, argv, kEmdUsage, EmdInfo); }
int EsaCommand(int argc, char** argv) { return InfoGroup(argc, argv, kEsaUsage, EsaInfo); }
int EapCommand(int argc, char** argv) { return InfoGroup(argc, argv, kEapUsage, EapInfo); }
