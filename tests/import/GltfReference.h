// A small glTF 2.0 reader of our own, apart from the importer and assimp:
// nodes, triangle primitives, skins and LINEAR/STEP animations of
// self-contained .gltf files (buffers as base64 data URIs). The import
// tests evaluate a file's skin and animation with it and compare the
// result with what our pose code makes of the imported files.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace gltf {

using Vec3d = std::array<double, 3>;
using Mat4d = std::array<double, 16>;  // column-major, column vectors, as glTF stores it

struct Primitive {
    int node = -1;  // the node that holds the mesh
    int skin = -1;
    std::vector<Vec3d> positions;
    std::vector<std::array<int, 4>> joints;
    std::vector<std::array<double, 4>> weights;
    std::vector<unsigned> indices;
};

struct Channel {
    int node = -1;
    std::string path;  // translation, rotation or scale
    std::vector<double> times;
    std::vector<double> values;  // 3 or 4 a key
    bool step = false;
};

struct Animation {
    std::vector<Channel> channels;
    double duration = 0;  // the last key's time
};

struct Node {
    int parent = -1;
    bool hasMatrix = false;
    Mat4d matrix{};
    Vec3d translation{0, 0, 0};
    std::array<double, 4> rotation{0, 0, 0, 1};
    Vec3d scale{1, 1, 1};
};

struct Skin {
    std::vector<int> joints;
    std::vector<Mat4d> inverseBind;
};

struct Model {
    std::vector<Node> nodes;
    std::vector<Primitive> primitives;  // in the order of a depth-first walk of the scene
    std::vector<Skin> skins;
    std::vector<Animation> animations;
};

// Reads a .gltf file; false (with *error) when it is not one this reader handles.
bool Load(const std::string& path, Model& model, std::string& error);

// World positions of a primitive's vertices with animation `animation`
// (-1: none) at `seconds`: skinned vertices by their joints, the others by
// their node.
std::vector<Vec3d> Evaluate(const Model& model, const Primitive& primitive, int animation, double seconds);

}  // namespace gltf
