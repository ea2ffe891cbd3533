// A look at a glTF file (text or binary) before assimp reads it: what the
// reader would trip over is filled in as the format defines it, and what the
// reader drops and we apply ourselves is picked out. A skin without inverse
// bind matrices gets identity ones (the format's default, which assimp 5.2.5
// does not apply: it reads through the missing accessor); the texture
// transform of each material's colour texture is read. Depends on the JSON
// library only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A colour texture's coordinate transform: scaled, then turned by rotation
// radians, then offset, in the picture's own space (v down).
struct TTextureTransform {
    float offset[2] = {0, 0};
    float rotation = 0;
    float scale[2] = {1, 1};
};

struct TGltfPreflight {
    // The file's bytes with the skins completed; empty when nothing needed
    // filling in, so the file is read as it stands.
    std::vector<uint8_t> patched;
    int skinsCompleted = 0;
    // One entry a material of the file, in the file's order (assimp keeps
    // it): the transform its colour texture names, if any.
    std::vector<std::optional<TTextureTransform>> transforms;
};

// Looks at the bytes of a .gltf (binary: a .glb). Bytes that are not a
// glTF document it understands leave out empty: the reader then meets the
// file as it stands and refuses it itself.
void PreflightGltf(const std::vector<uint8_t>& bytes, bool binary, TGltfPreflight& out);

// Where a transform sends the texture coordinate (u, v).
void ApplyTextureTransform(const TTextureTransform& t, float& u, float& v);
