/*
 * Decodes an EMD image from memory and derives the vertex and index data to draw it. DecodeEmd
 * moves one TByteReader through header, materials, bones, attachment points and objects in stored
 * order, so each helper must consume exactly its own bytes for the next to start in the right
 * place. Element counts are checked against the bytes left and a memory budget before lists are
 * sized. Each object is read, has its position indices checked and only then goes through
 * BuildObjectVertices; the boxes come last.
 */
#include "engine/mesh/EmdReader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>

#include "log/TLogFile.h"
#include "engine/MathHelpers.h"
#include "engine/files/TByteReader.h"
#include "platform/TextUtil.h"

namespace {
constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;
constexpr size_t kOldMaterialSkip = 40;    // leading bytes of 0x300/0x303 materials
constexpr size_t kOldWeightSkip = 12;      // trailing bytes of each 0x300 bone weight
constexpr size_t kNormalEntryBytes = 8;    // per weight after each normal
constexpr size_t kOldNormalEntryBytes = 20;
constexpr size_t kMinMaterialBytes = 12;   // tiles and a texture count
constexpr size_t kMinOldMaterialBytes = kOldMaterialSkip + 8 + 2;  // and two names of at least a terminator

// A lower bound for one stored material, used to refuse an impossible count before allocating.
// With 12 bytes as the minimum, 30 remaining bytes can hold at most two materials.
size_t MinMaterialBytes(uint16_t version) {
    return version < kEmdVersion305 ? kMinOldMaterialBytes : kMinMaterialBytes;
}


bool IsKnownVersion(uint16_t v) {
    return v == kEmdVersion300 || v == kEmdVersion303 || v == kEmdVersion305 || v == kEmdVersion306;
}

void ReadMaterial(TByteReader& in, uint16_t version, const char* folder, TMeshMaterial& m) {
    int32_t count = 2;  // the older versions always name two textures
    if (version < kEmdVersion305) {
        in.Skip(kOldMaterialSkip);
        m.tileU = in.I32();
        m.tileV = in.I32();
    } else {
        m.tileU = in.I32();
        m.tileV = in.I32();
        // Each name takes at least its terminator, hence a minimum of one byte per texture.
        count = in.Count(1);
    }
    // Names past the eighth are consumed and dropped: a material has eight slots.
    char dropped[kMeshResourceNameLength];
    for (int32_t i = 0; i < count && in.Ok(); ++i) {
        if (i < kMaxMaterialTextures) {
            in.String(m.textures[i].name);
            CopyText(m.textures[i].folder, folder);
        } else {
            in.String(dropped);
        }
    }
    // A file naming ten textures ends with a count of 8, though all ten names were consumed so
    // that the next material starts at its own first byte.
    m.textureCount = count < kMaxMaterialTextures ? count : kMaxMaterialTextures;
}

void ReadBone(TByteReader& in, uint16_t version, TMeshBone& b) {
    in.String(b.name);
    b.parent = in.I32();
    // Version 0x300 stores only name and parent, so its bones keep the default rotation, position
    // and matrices.
    if (version >= kEmdVersion303) {
        b.rotation = in.ReadQuat();
        b.position = in.ReadVec3();
        b.bind = PlacementMatrix(b.rotation, b.position);
        // A bind matrix without an inverse gets a default Matrix instead of whatever the failed
        // call left behind.
        if (!MatrixInverse(b.inverseBind, b.bind)) b.inverseBind = Matrix();
    }
}

void ReadSourceVertex(TByteReader& in, uint16_t version, TSourceVertex& v) {
    const bool old = version == kEmdVersion300;
    v.position = in.ReadVec3();
    // Count takes the smallest stored size of an element and its size in memory. A weight is a
    // bone index and a float, 8 bytes, or 20 in version 0x300 with its trailing bytes.
    int32_t weights = in.Count(old ? 8 + kOldWeightSkip : 8, sizeof(TBoneWeight));
    v.weights.resize(weights);
    for (TBoneWeight& w : v.weights) {
        w.bone = in.I32();
        w.weight = in.F32();
        if (old) in.Skip(kOldWeightSkip);
    }
    // Every normal is followed by one skipped entry per bone weight, so the stride depends on the
    // weight count just read. With three weights a normal takes 12 + 24 = 36 bytes, or 12 + 60 =
    // 72 in version 0x300.
    const size_t entry = (old ? kOldNormalEntryBytes : kNormalEntryBytes) * static_cast<size_t>(weights);
    int32_t normals = in.Count(12 + entry, sizeof(Vec3));
    v.normals.resize(normals);
    for (Vec3& n : v.normals) {
        n = in.ReadVec3();
        in.Skip(entry);
    }
    int32_t sets = in.Count(4, sizeof(std::vector<Vec2>));
    v.uvSets.resize(sets);
    for (std::vector<Vec2>& set : v.uvSets) {
        int32_t q = in.Count(8, sizeof(Vec2));
        set.resize(q);
        for (Vec2& uv : set) {
            uv.x = in.F32();
            uv.y = in.F32();
        }
        // Leaves at the first failed read instead of walking the remaining sets; ReadObject sees
        // the same state and stops too.
        if (!in.Ok()) return;
    }
}

void ReadIndexList(TByteReader& in, size_t count, std::vector<int32_t>& list) {
    list.resize(count);
    for (int32_t& i : list) i = in.I32();
}

void ReadFaceGroup(TByteReader& in, TFaceGroup& g) {
    g.material = in.I32();
    // One triangle needs three 4-byte indices in each of the two lists, so 24 bytes both in the
    // file and in memory.
    g.triangleCount = in.Count(24, 24);  // the two index lists
    // Widened before multiplying, so three times a large triangle count cannot overflow an
    // int32_t.
    const size_t n = 3 * static_cast<size_t>(g.triangleCount);
    ReadIndexList(in, n, g.positionIndices);
    ReadIndexList(in, n, g.normalIndices);
    // Lists of an empty group hold no bytes; their number carries nothing.
    int32_t sets = in.Count(n * 4, sizeof(std::vector<int32_t>) + n * 4);
    if (n == 0) return;
    g.uvIndices.resize(sets);
    for (std::vector<int32_t>& list : g.uvIndices) ReadIndexList(in, n, list);
}

bool ReadObject(TByteReader& in, uint16_t version, TMeshObject& o) {
    in.String(o.name);
    // The smallest source vertex is a 12-byte position and three 4-byte counts: weights, normals
    // and texture-coordinate sets.
    int32_t count = in.Count(24, sizeof(TSourceVertex));
    o.sourceVertices.resize(count);
    for (TSourceVertex& v : o.sourceVertices) {
        ReadSourceVertex(in, version, v);
        if (!in.Ok()) return false;
    }
    // The smallest face group is a material, a triangle count and a set count, 4 bytes each.
    int32_t groups = in.Count(12, sizeof(TFaceGroup));
    o.groups.resize(groups);
    for (TFaceGroup& g : o.groups) {
        ReadFaceGroup(in, g);
        if (!in.Ok()) return false;
    }
    return in.Ok();
}

// A position index outside the object cannot be placed: the file is corrupt.
bool PositionsInRange(const TMeshObject& o) {
    // BuildObjectVertices indexes the source vertices with these values directly, so this check
    // has to come before it. Normal and texture-coordinate indices are not tested here, because
    // Checked turns unusable ones into -1 later.
    const int32_t count = static_cast<int32_t>(o.sourceVertices.size());
    for (const TFaceGroup& g : o.groups)
        for (int32_t p : g.positionIndices)
            if (p < 0 || p >= count) return false;
    return true;
}

// Identifies a corner within the whole object. The source vertex is part of the key because
// attribute indices count within one vertex, so equal indices on two vertices mean different data.
struct CornerKey {
    int32_t vertex;
    TMeshCorner corner;
    bool operator==(const CornerKey&) const = default;
};
struct CornerKeyHash {
    size_t operator()(const CornerKey& k) const {
        // Casting through uint32_t keeps an absent index of -1 in the low 32 bits; sign extension
        // would flip all the upper bits gathered so far.
        uint64_t h = static_cast<uint32_t>(k.vertex);
        h = h * 0x9E3779B97F4A7C15ull ^ static_cast<uint32_t>(k.corner.normal);
        h = h * 0x9E3779B97F4A7C15ull ^ static_cast<uint32_t>(k.corner.uv0);
        h = h * 0x9E3779B97F4A7C15ull ^ static_cast<uint32_t>(k.corner.uv1);
        // Folds high bits into the low ones, which matter most when a table picks its bucket and
        // are all that remain where size_t has 32 bits.
        return static_cast<size_t>(h ^ (h >> 29));
    }
};

// An attribute index the vertex cannot resolve counts as absent.
int32_t Checked(int32_t index, size_t size) { return index >= 0 && static_cast<size_t>(index) < size ? index : -1; }

int32_t UvIndex(const TFaceGroup& g, const TSourceVertex& v, size_t set, size_t corner) {
    // The set must exist both in the vertex, which holds the coordinates, and in the group, which
    // holds the index for this corner. If either lacks it, the corner has no such coordinates.
    if (v.uvSets.size() <= set || g.uvIndices.size() <= set) return -1;
    return Checked(g.uvIndices[set][corner], v.uvSets[set].size());
}

TSkinnedVertex MakeVertex(const TSourceVertex& v, const TMeshCorner& c, int boneCount) {
    // Zeroing the record gives absent normals, texture coordinates and unused influences the value
    // 0.
    TSkinnedVertex out{};
    out.position[0] = v.position.x;
    out.position[1] = v.position.y;
    out.position[2] = v.position.z;
    if (v.weights.empty()) {
        // A vertex without weights follows bone 0 completely, since its bone indices are zero
        // already.
        out.weights[0] = 1;
    } else {
        // The first four influences in file order are kept with their stored weights; later ones
        // are dropped.
        for (size_t i = 0; i < v.weights.size() && i < kMaxVertexInfluences; ++i) {
            const TBoneWeight& w = v.weights[i];
            // The palette has one matrix a bone, addressed by a byte.
            bool valid = w.bone >= 0 && w.bone < boneCount && w.bone <= 255;
            // An unusable bone index becomes 0, but its weight stays.
            out.bones[i] = valid ? static_cast<uint8_t>(w.bone) : 0;
            out.weights[i] = w.weight;
        }
    }
    if (c.normal >= 0) {
        const Vec3& n = v.normals[c.normal];
        out.normal[0] = n.x;
        out.normal[1] = n.y;
        out.normal[2] = n.z;
    }
    out.colour = kOpaqueWhite;
    if (c.uv0 >= 0) {
        out.uv0[0] = v.uvSets[0][c.uv0].x;
        out.uv0[1] = v.uvSets[0][c.uv0].y;
    }
    if (c.uv1 >= 0) {
        out.uv1[0] = v.uvSets[1][c.uv1].x;
        out.uv1[1] = v.uvSets[1][c.uv1].y;
    }
    return out;
}

// Removes everything BuildObjectVertices derives and keeps what was read. It serves both to start
// a rebuild from a clean state and to leave a refused object without partial results.
void DropVertices(TMeshObject& o) {
    for (TSourceVertex& v : o.sourceVertices) v.corners.clear();
    for (TFaceGroup& g : o.groups) g.indices.clear();
    o.baseIndex.clear();
    o.vertices.clear();
}
}  // namespace

// Works in three passes: find the distinct corners of each source vertex, write the vertex
// records, then turn every triangle corner into an index. Indices must wait for the second pass,
// because a vertex's base depends on how many corners all earlier vertices have. If vertex 0 has
// two corners and vertex 1 has three, their bases are 0 and 2, and the third corner of vertex 1
// gets index 2 + 2 = 4.
bool BuildObjectVertices(TMeshObject& o, int boneCount) {
    DropVertices(o);
    // Each corner as (source vertex, position in that vertex's corner list).
    std::vector<std::pair<int32_t, int32_t>> cornerRefs;
    std::unordered_map<CornerKey, int32_t, CornerKeyHash> known;
    size_t total = 0;
    for (const TFaceGroup& g : o.groups) {
        for (size_t i = 0; i < g.positionIndices.size(); ++i) {
            const int32_t p = g.positionIndices[i];
            TSourceVertex& v = o.sourceVertices[p];
            TMeshCorner c;
            // ReadFaceGroup gives the normal list the same length as the position list, so i is
            // valid in both.
            c.normal = Checked(g.normalIndices[i], v.normals.size());
            c.uv0 = UvIndex(g, v, 0, i);
            c.uv1 = UvIndex(g, v, 1, i);
            // The value offered is the place the corner would take in its vertex's list. For a
            // combination already known, try_emplace keeps the old place, and it->second is right
            // in both cases.
            auto [it, added] = known.try_emplace(CornerKey{p, c}, static_cast<int32_t>(v.corners.size()));
            if (added) {
                // The limit is for the whole object, not per vertex: 65536 vertices have indices 0
                // to 65535, the full range of uint16_t.
                if (++total > static_cast<size_t>(kMaxObjectCorners)) {
                    DropVertices(o);
                    return false;
                }
                v.corners.push_back(c);
            }
            cornerRefs.emplace_back(p, it->second);
        }
    }
    o.baseIndex.resize(o.sourceVertices.size());
    o.vertices.reserve(total);
    for (size_t s = 0; s < o.sourceVertices.size(); ++s) {
        // A source vertex no triangle uses adds no records, so it shares its base with the vertex
        // after it.
        o.baseIndex[s] = static_cast<int32_t>(o.vertices.size());
        for (const TMeshCorner& c : o.sourceVertices[s].corners)
            o.vertices.push_back(MakeVertex(o.sourceVertices[s], c, boneCount));
    }
    // Groups and corners are walked in the same order as in the first pass, which keeps next in
    // step with cornerRefs.
    size_t next = 0;
    for (TFaceGroup& g : o.groups) {
        g.indices.resize(g.positionIndices.size());
        for (uint16_t& index : g.indices) {
            const auto [vertex, corner] = cornerRefs[next++];
            index = static_cast<uint16_t>(o.baseIndex[vertex] + corner);
        }
    }
    if (o.vertices.empty()) o.baseIndex.clear();
    return true;
}

// Uses the source positions rather than the vertex records, so an object refused for too many
// corners still gets a box and counts towards the mesh.
void ComputeMeshBoxes(TMeshData& mesh) {
    bool any = false;
    mesh.boxMax = mesh.boxMin = Vec3();
    for (TMeshObject& o : mesh.objects) {
        o.boxMax = o.boxMin = o.centre = Vec3();
        o.radius = 0;
        // An object without source vertices keeps its zero box and is left out of the mesh box,
        // which it would otherwise stretch to the origin.
        if (o.sourceVertices.empty()) continue;
        Vec3 lo = o.sourceVertices[0].position, hi = lo;
        for (const TSourceVertex& v : o.sourceVertices) {
            lo = {std::min(lo.x, v.position.x), std::min(lo.y, v.position.y), std::min(lo.z, v.position.z)};
            hi = {std::max(hi.x, v.position.x), std::max(hi.y, v.position.y), std::max(hi.z, v.position.z)};
        }
        o.boxMin = lo;
        o.boxMax = hi;
        o.centre = lo + (hi - lo) * 0.5f;
        // Half the box diagonal: a box from (0,0,0) to (2,4,4) has its centre at (1,2,2) and
        // radius 3.
        o.radius = Vec3Length(hi - o.centre);
        // The first box is copied, not merged with the initial zeros. Objects spanning x 5 to 7
        // and 9 to 12 therefore give 5 to 12, not 0 to 12.
        if (!any) {
            mesh.boxMin = lo;
            mesh.boxMax = hi;
            any = true;
        } else {
            mesh.boxMin = {std::min(mesh.boxMin.x, lo.x), std::min(mesh.boxMin.y, lo.y), std::min(mesh.boxMin.z, lo.z)};
            mesh.boxMax = {std::max(mesh.boxMax.x, hi.x), std::max(mesh.boxMax.y, hi.y), std::max(mesh.boxMax.z, hi.z)};
        }
    }
}

bool DecodeEmd(const uint8_t* data, size_t size, const char* sourceName, const char* textureFolder, TMeshData& out,
               const char** reason) {
    out = TMeshData();
    const char* name = sourceName ? sourceName : "";
    // why is the static reason; the log line may say more.
    auto fail = [&](const char* why, const std::string& detail = {}) {
        g_Log.WriteLine("EMD: %s: %s", name, detail.empty() ? why : detail.c_str());
        if (reason) *reason = why;
        out = TMeshData();
        return false;
    };
    TByteReader in(data, size);
    char magic[4] = {};
    in.Bytes(magic, 4);
    if (!in.Ok() || std::memcmp(magic, "emd\0", 4) != 0) return fail("not an EMD file");
    out.version = in.U16();
    if (!in.Ok() || !IsKnownVersion(out.version)) return fail("unknown version");
    const uint16_t materials = in.U16();
    in.Skip(2);
    // Dividing the remaining bytes gives the largest count that could fit, so an impossible one is
    // refused before the list is allocated.
    if (!in.Ok() || materials > in.Remaining() / MinMaterialBytes(out.version)) return fail("materials cut short");
    // The in-memory size is charged separately, because a material with its eight fixed name and
    // folder slots is far larger than its shortest stored form.
    if (!in.Charge(materials, sizeof(TMeshMaterial))) {
        char detail[160];
        std::snprintf(detail, sizeof detail,
                      "%u materials would take %zu MiB, more than a file of %zu bytes can describe",
                      unsigned{materials}, materials * sizeof(TMeshMaterial) >> 20, size);
        return fail("materials need more memory than the file can describe", detail);
    }
    out.materials.resize(materials);
    for (TMeshMaterial& m : out.materials) ReadMaterial(in, out.version, textureFolder, m);
    if (!in.Ok()) return fail("materials cut short");

    // A bone takes at least 33 bytes: an empty name's terminator, a 4-byte parent, a 16-byte
    // quaternion and a 12-byte position. Without the last two it is 5.
    out.bones.resize(in.Count(out.version >= kEmdVersion303 ? 33 : 5, sizeof(TMeshBone)));
    for (TMeshBone& b : out.bones) ReadBone(in, out.version, b);
    // The budget is tested before Ok() so that running out of memory allowance is reported as such
    // and not as a short file.
    if (in.OverBudget()) return fail("bones need more memory than the file can describe");
    if (!in.Ok()) return fail("bones cut short");
    if (out.version == kEmdVersion306) {
        out.attachments.resize(in.Count(33, sizeof(TMeshAttachment)));
        for (TMeshAttachment& a : out.attachments) {
            in.String(a.name);
            a.bone = in.I32();
            a.rotation = in.ReadQuat();
            a.position = in.ReadVec3();
            a.local = PlacementMatrix(a.rotation, a.position);
        }
        if (in.OverBudget()) return fail("attachment points need more memory than the file can describe");
        if (!in.Ok()) return fail("attachment points cut short");
    }

    // The smallest object is an empty name's terminator and two 4-byte counts, 9 bytes.
    int32_t objects = in.Count(9, sizeof(TMeshObject));
    if (in.OverBudget()) return fail("objects need more memory than the file can describe");
    if (!in.Ok()) return fail("object count missing or too large");
    // Objects are the last thing read, so those beyond the limit can stay unread without
    // misplacing anything after them.
    if (objects > kMaxMeshObjects) objects = kMaxMeshObjects;
    out.objects.resize(objects);
    const int boneCount = static_cast<int>(out.bones.size());
    for (TMeshObject& o : out.objects) {
        if (!ReadObject(in, out.version, o))
            return fail(in.OverBudget() ? "object needs more memory than the file can describe"
                                        : "object cut short or with impossible counts");
        if (!PositionsInRange(o)) return fail("triangle names a vertex outside its object");
        // Too many corners does not end the decode: the object stays in the list, so the positions
        // of later objects do not shift.
        if (!BuildObjectVertices(o, boneCount))
            g_Log.WriteLine("EMD: %s: object \"%s\" needs more than %d unique vertices; left out", name, o.name,
                            kMaxObjectCorners);
    }
    ComputeMeshBoxes(out);
    return true;
}
