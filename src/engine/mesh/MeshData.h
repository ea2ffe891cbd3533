// The CPU-side description of an EMD mesh: what the file holds (materials,
// bones, attachment points, objects with their source vertices and face
// groups) and what the decoder derives from it (unique corners, skinned
// vertex records, 16-bit index lists, boxes). Uploading it to the device is a
// separate step, so the decoder runs and is tested without a device.
// Depends on the math module.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Math3D.h"

constexpr uint16_t kEmdVersion300 = 0x300;
constexpr uint16_t kEmdVersion303 = 0x303;
constexpr uint16_t kEmdVersion305 = 0x305;
constexpr uint16_t kEmdVersion306 = 0x306;

constexpr int kMaxMaterialTextures = 8;
constexpr int kMeshResourceNameLength = 128;  // texture names and folders, bone and attachment names
constexpr int kMeshObjectNameLength = 64;
constexpr int kMaxMeshObjects = 9950;        // objects past this many are not read
constexpr int kMaxObjectCorners = 65536;     // 16-bit indices address one object's vertices
constexpr int kMaxVertexInfluences = 4;      // bone weights a vertex keeps

// One vertex of the skinned layout (64 bytes): position, four blend
// weights, four bone indices as bytes (first in the lowest byte), normal,
// colour (A8R8G8B8), two texture-coordinate pairs.
struct TSkinnedVertex {
    float position[3];
    float weights[4];
    uint8_t bones[4];
    float normal[3];
    uint32_t colour;
    float uv0[2];
    float uv1[2];
};
static_assert(sizeof(TSkinnedVertex) == 64, "skinned vertex layout is 64 bytes");

// A texture a material names. index is the texture cache's handle once the
// texture manager has loaded it (-1 = none).
struct TMeshTextureSlot {
    char name[kMeshResourceNameLength] = "";
    char folder[kMeshResourceNameLength] = "";
    int index = -1;
};

struct TMeshMaterial {
    int textureCount = 0;
    TMeshTextureSlot textures[kMaxMaterialTextures];
    int32_t tileU = 0;
    int32_t tileV = 0;
};

struct TMeshBone {
    char name[kMeshResourceNameLength] = "";
    int32_t parent = -1;
    Quat rotation;     // as stored (identity for the oldest version)
    Vec3 position;
    Matrix bind;       // rotation with the position as translation
    Matrix inverseBind;
};

struct TMeshAttachment {
    char name[kMeshResourceNameLength] = "";
    int32_t bone = -1;
    Quat rotation;
    Vec3 position;
    Matrix local;
};

struct TBoneWeight {
    int32_t bone = 0;
    float weight = 0;
};

// One distinct combination of a source vertex's attributes used by a
// triangle corner; -1 where the vertex has no such texture-coordinate set.
struct TMeshCorner {
    int32_t normal = 0;
    int32_t uv0 = -1;
    int32_t uv1 = -1;
    bool operator==(const TMeshCorner&) const = default;
};

struct TSourceVertex {
    Vec3 position;
    std::vector<TBoneWeight> weights;
    std::vector<Vec3> normals;
    std::vector<std::vector<Vec2>> uvSets;
    std::vector<TMeshCorner> corners;  // built at load, in first-use order
};

struct TFaceGroup {
    int32_t material = -1;
    int32_t triangleCount = 0;
    // As read: 3 x triangleCount indices each.
    std::vector<int32_t> positionIndices;
    std::vector<int32_t> normalIndices;
    std::vector<std::vector<int32_t>> uvIndices;
    // Built at load: 3 x triangleCount indices into the object's vertices.
    std::vector<uint16_t> indices;
    bool blended = true;
    int indexBuffer = -1;  // the buffer pool's handle once uploaded
};

struct TMeshObject {
    char name[kMeshObjectNameLength] = "";
    std::vector<TSourceVertex> sourceVertices;
    std::vector<TFaceGroup> groups;
    // Built at load: the first buffer vertex of each source vertex, and the
    // vertex records, source vertex after source vertex. Empty when the
    // object has no corners or was refused.
    std::vector<int32_t> baseIndex;
    std::vector<TSkinnedVertex> vertices;
    int vertexBuffer = -1;  // the buffer pool's handle once uploaded
    Vec3 boxMax, boxMin, centre;
    float radius = 0;

    int UniqueCount() const { return static_cast<int>(vertices.size()); }
};

struct TMeshData {
    uint16_t version = kEmdVersion306;
    std::vector<TMeshMaterial> materials;
    std::vector<TMeshBone> bones;
    std::vector<TMeshAttachment> attachments;
    std::vector<TMeshObject> objects;
    Vec3 boxMax, boxMin;  // over every object with vertices
};
