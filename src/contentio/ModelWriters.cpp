/*
 * Turns meshes, animation clips and animation graphs held in memory into their file formats.
 * WriteEmd and WriteEsa append fields in a fixed order to a ByteWriter and hand back the finished
 * buffer, which WriteBinaryFile can put on disk. No offsets or section sizes are stored, so a
 * field added, dropped or moved shifts everything after it for a reader. The mesh layout also
 * depends on the version passed in, which the helpers for materials and vertices test themselves.
 * WriteAnimGraphFile works differently: it sends XML text straight to a file through SceneWriter.
 */
#include "contentio/ModelWriters.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "log/SceneWriter.h"

namespace {
// Growing buffer that stores numbers low byte first by shifting, whatever the byte order of the
// machine. Raw is the exception and copies memory as it lies, so it suits only text and bytes.
class ByteWriter {
public:
    std::vector<uint8_t> bytes;

    void Raw(const void* p, size_t n) {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        bytes.insert(bytes.end(), b, b + n);
    }
    void Zeros(size_t n) { bytes.insert(bytes.end(), n, 0); }
    void U16(uint16_t v) {
        bytes.push_back(static_cast<uint8_t>(v));
        bytes.push_back(static_cast<uint8_t>(v >> 8));
    }
    void I32(int32_t v) {
        const uint32_t u = static_cast<uint32_t>(v);
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(u >> (8 * i)));
    }
    // Copies the bit pattern instead of converting the value: 1.0f is 0x3F800000 and goes out as
    // 00 00 80 3F.
    void F32(float f) {
        int32_t bits;
        std::memcpy(&bits, &f, 4);
        I32(bits);
    }
    void Count(size_t n) { I32(static_cast<int32_t>(n)); }
    void V3(const Vec3& v) {
        F32(v.x);
        F32(v.y);
        F32(v.z);
    }
    void Q(const Quat& q) {
        F32(q.x);
        F32(q.y);
        F32(q.z);
        F32(q.w);
    }
    // The terminating zero is written too, and it alone marks where the string ends, as no length
    // is stored.
    void String(const char* s) { Raw(s, std::strlen(s) + 1); }
    // Exactly count entries: missing ones are written as 0.
    void Indices(const std::vector<int32_t>& list, size_t count) {
        for (size_t i = 0; i < count; ++i) I32(i < list.size() ? list[i] : 0);
    }
};

// Before kEmdVersion305 a material has 40 zero bytes, the tiling and exactly two texture names
// with no count. From that version on the padding is gone and a count precedes the names.
void WriteMaterial(ByteWriter& w, const TMeshMaterial& m, uint16_t version) {
    if (version < kEmdVersion305) {
        w.Zeros(40);
        w.I32(m.tileU);
        w.I32(m.tileV);
        w.String(m.textures[0].name);
        w.String(m.textures[1].name);
        return;
    }
    w.I32(m.tileU);
    w.I32(m.tileV);
    // The clamped value serves both as the stored count and as the loop limit, so the count
    // matches the names that follow.
    const int count = m.textureCount < kMaxMaterialTextures ? m.textureCount : kMaxMaterialTextures;
    w.I32(count);
    for (int i = 0; i < count; ++i) w.String(m.textures[i].name);
}

// Zero padding keeps the layout's size right for the version. The padding after a normal grows
// with the vertex's weights: with 2 weights it is 16 bytes, or 40 in kEmdVersion300, and with none
// there is no padding.
void WriteVertex(ByteWriter& w, const TSourceVertex& v, uint16_t version) {
    const bool old = version == kEmdVersion300;
    w.V3(v.position);
    w.Count(v.weights.size());
    for (const TBoneWeight& b : v.weights) {
        w.I32(b.bone);
        w.F32(b.weight);
        if (old) w.Zeros(12);
    }
    w.Count(v.normals.size());
    for (const Vec3& n : v.normals) {
        w.V3(n);
        w.Zeros((old ? 20 : 8) * v.weights.size());
    }
    w.Count(v.uvSets.size());
    for (const std::vector<Vec2>& set : v.uvSets) {
        w.Count(set.size());
        for (const Vec2& uv : set) {
            w.F32(uv.x);
            w.F32(uv.y);
        }
    }
}

// All index lists are forced to three entries a triangle, since only the triangle count is stored
// and not their lengths. 2 triangles give 6 indices a list; a negative count is treated as 0 and
// leaves the lists empty.
void WriteGroup(ByteWriter& w, const TFaceGroup& g) {
    const size_t corners = 3 * static_cast<size_t>(g.triangleCount > 0 ? g.triangleCount : 0);
    w.I32(g.material);
    w.Count(corners / 3);
    w.Indices(g.positionIndices, corners);
    w.Indices(g.normalIndices, corners);
    w.Count(g.uvIndices.size());
    for (const std::vector<int32_t>& list : g.uvIndices) w.Indices(list, corners);
}

// Makes text fit for a double-quoted XML attribute. Going through the source once keeps the
// ampersands it adds from being escaped again: a<b&c becomes a&lt;b&amp;c.
std::string Escaped(const char* text) {
    std::string out;
    for (const char* p = text; *p; ++p) {
        switch (*p) {
            case '"': out += "&quot;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '&': out += "&amp;"; break;
            default: out += *p;
        }
    }
    return out;
}

void Flag(SceneWriter& w, int level, const char* name, bool on) {
    w.WriteIndented(level, "<%s val=\"%d\">\n</%s>\n", name, on ? 1 : 0, name);
}
void Text(SceneWriter& w, int level, const char* name, const char* value) {
    w.WriteIndented(level, "<%s val=\"%s\">\n</%s>\n", name, Escaped(value).c_str(), name);
}
void Int(SceneWriter& w, int level, const char* name, int value) {
    w.WriteIndented(level, "<%s val=\"%i\">\n</%s>\n", name, value, name);
}
// Three decimals are kept, so 0.0004 is stored as 0.000.
void Float(SceneWriter& w, int level, const char* name, float value) {
    w.WriteIndented(level, "<%s val=\"%4.3f\">\n</%s>\n", name, static_cast<double>(value), name);
}
}  // namespace

std::vector<uint8_t> WriteEmd(const TMeshData& mesh, uint16_t version) {
    ByteWriter w;
    // The 4 takes in the literal's terminating zero, making the signature four bytes.
    w.Raw("emd", 4);
    w.U16(version);
    // Materials are counted in 16 bits, unlike the 32-bit counts used for the other lists.
    w.U16(static_cast<uint16_t>(mesh.materials.size()));
    w.Zeros(2);
    for (const TMeshMaterial& m : mesh.materials) WriteMaterial(w, m, version);
    w.Count(mesh.bones.size());
    for (const TMeshBone& b : mesh.bones) {
        w.String(b.name);
        w.I32(b.parent);
        if (version >= kEmdVersion303) {
            w.Q(b.rotation);
            w.V3(b.position);
        }
    }
    // The test is for equality, so the attachment block, its count included, appears in this one
    // version only.
    if (version == kEmdVersion306) {
        w.Count(mesh.attachments.size());
        for (const TMeshAttachment& a : mesh.attachments) {
            w.String(a.name);
            w.I32(a.bone);
            w.Q(a.rotation);
            w.V3(a.position);
        }
    }
    w.Count(mesh.objects.size());
    for (const TMeshObject& o : mesh.objects) {
        w.String(o.name);
        w.Count(o.sourceVertices.size());
        for (const TSourceVertex& v : o.sourceVertices) WriteVertex(w, v, version);
        w.Count(o.groups.size());
        for (const TFaceGroup& g : o.groups) WriteGroup(w, g);
    }
    // A member of a local object is not moved implicitly on return; without std::move the whole
    // buffer would be copied.
    return std::move(w.bytes);
}

// Positions and rotations are separate lists with their own counts and key times, so a track may
// have 5 of one and 1 of the other.
std::vector<uint8_t> WriteEsa(const TEsaClip& clip) {
    ByteWriter w;
    w.Raw("esa", 4);
    w.U16(kEsaVersion);
    w.I32(clip.length);
    w.I32(clip.frameDuration);
    w.Count(clip.tracks.size());
    for (const TEsaTrack& t : clip.tracks) {
        w.String(t.boneName);
        w.I32(t.parent);
        w.Count(t.keys.positions.size());
        for (const TPositionKey& k : t.keys.positions) {
            w.I32(k.time);
            w.V3(k.position);
        }
        w.Count(t.keys.rotations.size());
        for (const TRotationKey& k : t.keys.rotations) {
            w.I32(k.time);
            w.Q(k.rotation);
        }
    }
    return std::move(w.bytes);
}

// Returns false before writing anything when the file cannot be opened. Nodes come first with
// their links nested inside, then the clips, each in vector order.
bool WriteAnimGraphFile(const char* path, const TAnimGraphFile& graph) {
    SceneWriter w(path);
    if (!w.IsOpen()) return false;
    w.WriteIndented(0, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    w.WriteIndented(1, "<AnimGraph>\n");
    Text(w, 2, "StartNode", graph.startNode);
    Int(w, 3, "counter", graph.counter);
    for (const TAnimGraphFileNode& entry : graph.nodes) {
        const TAnimNode& n = entry.node;
        w.WriteIndented(2, "<AnimNode>\n");
        Text(w, 3, "Name", n.name);
        Int(w, 3, "DefLink", n.defaultLink);
        Int(w, 3, "StartFrame", n.startFrame);
        Int(w, 3, "EndFrame", n.endFrame);
        // Here AnimSequence holds a number, while the elements of the same name after the nodes
        // hold a clip's name and path.
        Int(w, 3, "AnimSequence", n.clip);
        Flag(w, 3, "Looped", n.looped);
        Flag(w, 3, "LogicNode", n.logic);
        Flag(w, 3, "RNDLinkMove", n.randomLinkMove);
        Float(w, 3, "x", entry.x);
        Float(w, 3, "y", entry.y);
        for (const TAnimLink& l : n.links) {
            w.WriteIndented(3, "<AnimLink>\n");
            Text(w, 4, "command", l.command);
            Text(w, 4, "AnimNode", l.target);
            Float(w, 4, "BlendTime", l.blendTime);
            w.WriteIndented(3, "</AnimLink>\n");
        }
        w.WriteIndented(2, "</AnimNode>\n");
    }
    for (const TAnimGraphFileClip& c : graph.clips) {
        w.WriteIndented(2, "<AnimSequence>\n");
        Text(w, 3, "Name", c.name);
        Text(w, 3, "Path", c.path);
        w.WriteIndented(2, "</AnimSequence>\n");
    }
    w.WriteIndented(1, "</AnimGraph>\n");
    return true;
}

// Replaces a file already at the path. An empty buffer succeeds and leaves an empty file.
bool WriteBinaryFile(const char* path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose stands first so that it runs even after a short write. Its result counts because
    // buffered data may reach the disk only then, and a full disk can show up this late.
    return std::fclose(f) == 0 && ok;
}
