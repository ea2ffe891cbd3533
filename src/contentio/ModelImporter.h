// Models from outside tools (glTF, FBX, OBJ, Collada and whatever else the
// Open Asset Import Library reads) turned into our own formats: one EMD mesh
// with its bones and locators, one ESA clip an animation, a starter
// animation graph and the textures the materials name. Everything is
// converted to the engine's conventions on the way: left-handed, y up,
// clockwise front faces, texture rows top first, the file's units times the
// chosen scale. Depends on the model writers, the image codec, assimp and
// the JSON library (glTF files are looked at before assimp reads them).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/mesh/AnimClip.h"
#include "engine/mesh/AnimGraphFile.h"
#include "engine/mesh/MeshData.h"

// Bones the "_anim" effects' palette holds.
constexpr int kSkinningPaletteBones = 64;
// Milliseconds between two keys of an imported clip.
constexpr int kImportFrameMs = 33;

struct TImportOptions {
    std::string name;        // base name of the files written; empty: the model file's stem
    float scale = 1;         // on top of the file's own units
    char up = 0;             // 'y' or 'z' when the file does not say (0: as the importer reads it)
    int maxBones = kSkinningPaletteBones;
    // Processor seconds the read may take (the wall clock allows twice as
    // many): a model that takes longer is refused as too slow to read.
    int seconds = 600;
};

struct TImportedClip {
    std::string name;  // as the file names it, or made up when it names none
    std::string file;  // NAME_<clip>.esa
    TEsaClip clip;
};

// A texture to write into the Textures folder: the file's own bytes when
// the engine reads its format, else pixels (0xAARRGGBB, rows top first)
// written as PNG.
struct TImportedTexture {
    std::string file;
    std::vector<uint8_t> bytes;
    std::vector<uint32_t> argb;
    uint32_t width = 0, height = 0;
    std::string origin;  // where it came from, for the summary
};

struct TImportedModel {
    std::string name;
    TMeshData mesh;
    std::vector<TImportedClip> clips;
    TAnimGraphFile graph;
    std::vector<TImportedTexture> textures;
    std::vector<std::string> warnings;
    int meshes = 0;  // meshes of the file that became objects
    size_t vertices = 0, triangles = 0;
};

// Reads the model file and converts it. False, with a one-line *error, when
// the file cannot be read, holds no triangles or needs more bones than
// options.maxBones (or the palette) allows. The file is read in a child
// process: assimp crashes, aborts or runs out of time or memory on some
// damaged (and a few legal) files, and such a file is refused like any
// unreadable one while the caller (the tool, the editor) carries on.
bool ImportModel(const std::string& path, const TImportOptions& options, TImportedModel& out, std::string& error);

// The same read in this process, with nothing to catch a crash of the
// reader and no time limit: what the child process runs.
bool ImportModelInProcess(const std::string& path, const TImportOptions& options, TImportedModel& out,
                          std::string& error);

// The starter graph of a model from its clips: one looped node a clip, the
// first one starting, links to every other clip on the clip's name.
void BuildStarterGraph(TImportedModel& model);

// Writes DIR/Meshes/NAME.emd with the graph NAME.eap beside it (the model
// node looks for its graph in its mesh's folder), DIR/Anims/NAME_<clip>.esa
// and DIR/Textures/<texture>, making the folders. The graph names its clips
// in "\Data\Anims\", so DIR is meant to be a scene's Data folder. No file
// the folder holds is overwritten: a model name taken there (by its mesh,
// graph or a clip file) and a texture name taken by another picture get a
// number (NAME_2), a texture already there with the same picture is
// shared; model says what was written, with a warning a renaming. False,
// with a one-line *error, when a file cannot be written.
bool WriteImportedModel(TImportedModel& model, const std::string& dir, std::string& error);

// The one-screen summary: the model's name, meshes, vertices, triangles,
// bones, locators, clips with their durations, textures; then the
// warnings, one a line.
std::string ImportSummary(const TImportedModel& model);
