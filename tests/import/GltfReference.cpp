/*
 * Reads a glTF 2.0 JSON document with embedded buffers into plain vectors, then poses its vertices
 * in double precision at a chosen time. Load decodes the base64 buffers first, since the accessor
 * reads for geometry, skins and key frames all take their bytes from them. It sizes the node list
 * before Walk descends the scene, because Walk writes parents into it by index. Evaluate works on
 * a filled Model and leaves it unchanged: it samples the channels into a copy of the nodes, chains
 * local matrices up to the root and places each vertex by its node or its joints. Helpers report
 * bad input by throwing, which Load turns into false and a message.
 */
#include "import/GltfReference.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace gltf {
namespace {
using json = nlohmann::json;

Mat4d Identity() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

// Matrices are column-major, so row r of column c sits at c * 4 + r. The product a * b applies b
// first and then a, which is why callers pass the parent or joint world matrix on the left.
Mat4d Multiply(const Mat4d& a, const Mat4d& b) {
    Mat4d r{};
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            double s = 0;
            for (int k = 0; k < 4; ++k) s += a[k * 4 + row] * b[c * 4 + k];
            r[c * 4 + row] = s;
        }
    return r;
}

// Treats p as a point with w = 1, so the translation in elements 12 to 14 is added. The bottom row
// is taken to be 0, 0, 0, 1 and is not read.
Vec3d Transform(const Mat4d& m, const Vec3d& p) {
    Vec3d r;
    for (int row = 0; row < 3; ++row) r[row] = m[row] * p[0] + m[4 + row] * p[1] + m[8 + row] * p[2] + m[12 + row];
    return r;
}

// Builds translation * rotation * scale, the quaternion being in x, y, z, w order. It is
// normalised here, so callers may pass one that is slightly off unit length, as Sample's linear
// blend can produce.
Mat4d FromTrs(const Vec3d& t, std::array<double, 4> q, const Vec3d& s) {
    const double n = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    // A zero quaternion is divided by 1 instead of 0; its x, y and z stay 0 and the rotation comes
    // out as identity.
    for (double& v : q) v /= n > 0 ? n : 1;
    const double x = q[0], y = q[1], z = q[2], w = q[3];
    const double r[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
                            {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
                            {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}};
    Mat4d m = Identity();
    for (int row = 0; row < 3; ++row)
        for (int c = 0; c < 3; ++c) m[c * 4 + row] = r[row][c] * s[c];
    m[12] = t[0];
    m[13] = t[1];
    m[14] = t[2];
    return m;
}

// Collects 6 bits a character and emits a byte whenever 8 are waiting. "TWE=" gives 18 bits, so
// two bytes, 0x4D and 0x61; the 2 bits left over are padding and are dropped.
std::vector<uint8_t> Base64(const std::string& text) {
    std::vector<uint8_t> out;
    uint32_t acc = 0;
    int bits = 0;
    for (char ch : text) {
        int v;
        if (ch >= 'A' && ch <= 'Z') v = ch - 'A';
        else if (ch >= 'a' && ch <= 'z') v = ch - 'a' + 26;
        else if (ch >= '0' && ch <= '9') v = ch - '0' + 52;
        else if (ch == '+') v = 62;
        else if (ch == '/') v = 63;
        else continue;
        acc = acc << 6 | uint32_t(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            // The cast keeps the low 8 bits; older bits still in acc lie above them and do no
            // harm, and unsigned shifts let them fall off the top.
            out.push_back(uint8_t(acc >> bits));
        }
    }
    return out;
}

// Numbers per element. A type not listed gives 0, which makes Accessor return an empty vector.
int Components(const std::string& type) {
    if (type == "SCALAR") return 1;
    if (type == "VEC2") return 2;
    if (type == "VEC3") return 3;
    if (type == "VEC4") return 4;
    if (type == "MAT4") return 16;
    return 0;
}

class Reader {
public:
    json doc;
    // Decoded bytes in the order of the document's "buffers", since a buffer view refers to them
    // by that index.
    std::vector<std::vector<uint8_t>> buffers;

    // Every element of an accessor as doubles, flattened.
    std::vector<double> Accessor(int index) const {
        const json& a = doc.at("accessors").at(index);
        const int n = Components(a.at("type"));
        const size_t count = a.at("count");
        const int type = a.at("componentType");
        const int size = type == 5126 || type == 5125 ? 4 : type == 5123 || type == 5122 ? 2 : 1;
        const json& view = doc.at("bufferViews").at(int(a.at("bufferView")));
        const std::vector<uint8_t>& buffer = buffers.at(int(view.at("buffer")));
        const size_t start = size_t(view.value("byteOffset", 0)) + size_t(a.value("byteOffset", 0));
        // Interleaved data names its stride; otherwise elements are packed. For VEC3 floats that
        // is 3 * 4 = 12 bytes, so component 1 of element 2 is at start + 2 * 12 + 4 = start + 28.
        const size_t stride = view.contains("byteStride") ? size_t(view.at("byteStride")) : size_t(n * size);
        std::vector<double> out;
        for (size_t i = 0; i < count; ++i)
            for (int c = 0; c < n; ++c) {
                const size_t at = start + i * stride + size_t(c * size);
                // Checked for each component before it is read, so a wrong count, offset or stride
                // ends in an exception instead of a read beyond the vector.
                if (at + size_t(size) > buffer.size()) throw std::runtime_error("accessor past its buffer");
                const uint8_t* p = buffer.data() + at;
                double v = 0;
                if (type == 5126) {
                    float f;
                    // Copied because the address need not be aligned for the type, and a cast
                    // pointer would break aliasing rules.
                    std::memcpy(&f, p, 4);
                    v = f;
                } else if (type == 5125) {
                    uint32_t u;
                    std::memcpy(&u, p, 4);
                    // A double holds any 32-bit integer exactly, so indices survive the trip
                    // through it.
                    v = u;
                } else if (type == 5123) {
                    uint16_t u;
                    std::memcpy(&u, p, 2);
                    v = u;
                } else if (type == 5121) {
                    v = *p;
                } else {
                    throw std::runtime_error("component type this reader lacks");
                }
                out.push_back(v);
            }
        return out;
    }
};

// Records the parent, adds the node's triangle primitives, then visits its children, which gives
// the depth-first order of Model::primitives. Load must have sized m.nodes to the document's node
// list.
void Walk(const Reader& r, int node, int parent, Model& m, int depth) {
    // Roots start at depth 0. The limit also ends the recursion when a child list leads back to an
    // ancestor.
    if (depth > 64) throw std::runtime_error("nodes nest too deeply");
    const json& n = r.doc.at("nodes").at(node);
    m.nodes[node].parent = parent;
    if (n.contains("mesh")) {
        const json& mesh = r.doc.at("meshes").at(int(n.at("mesh")));
        for (const json& prim : mesh.at("primitives")) {
            // A missing mode means 4, triangles; primitives of other modes are left out.
            if (prim.value("mode", 4) != 4) continue;
            Primitive p;
            p.node = node;
            p.skin = n.value("skin", -1);
            const json& attr = prim.at("attributes");
            const std::vector<double> pos = r.Accessor(attr.at("POSITION"));
            for (size_t i = 0; i + 2 < pos.size(); i += 3) p.positions.push_back({pos[i], pos[i + 1], pos[i + 2]});
            // Both attributes are needed. Without them joints stays empty, and Evaluate then
            // places the primitive by its node even if a skin is set.
            if (attr.contains("JOINTS_0") && attr.contains("WEIGHTS_0")) {
                const std::vector<double> j = r.Accessor(attr.at("JOINTS_0")), w = r.Accessor(attr.at("WEIGHTS_0"));
                for (size_t i = 0; i + 3 < j.size(); i += 4) {
                    p.joints.push_back({int(j[i]), int(j[i + 1]), int(j[i + 2]), int(j[i + 3])});
                    p.weights.push_back({w[i], w[i + 1], w[i + 2], w[i + 3]});
                }
            }
            if (prim.contains("indices")) {
                for (double v : r.Accessor(prim.at("indices"))) p.indices.push_back(unsigned(v));
            } else {
                // Without indices the vertices are used in their stored order, 0, 1, 2 and so on.
                for (unsigned i = 0; i < p.positions.size(); ++i) p.indices.push_back(i);
            }
            m.primitives.push_back(std::move(p));
        }
    }
    for (const json& c : n.value("children", json::array())) Walk(r, int(c), node, m, depth + 1);
}

// The channel's value at time t, held at the first key before the range and at the last key after
// it. It needs at least one key; Load drops channels that have none.
std::vector<double> Sample(const Channel& c, double t) {
    const size_t width = c.path == "rotation" ? 4 : 3;
    const size_t keys = c.times.size();
    auto value = [&](size_t k) {
        // The numbers of key k: for a rotation, key 2 is values 8 to 11.
        return std::vector<double>(c.values.begin() + long(k * width), c.values.begin() + long((k + 1) * width));
    };
    if (t <= c.times.front()) return value(0);
    if (t >= c.times.back()) return value(keys - 1);
    // The loop stops at the latest on the last key, because t is below its time here. It leaves
    // times[k - 1] < t <= times[k], so the division for f below cannot be by zero.
    size_t k = 1;
    while (c.times[k] < t) ++k;
    const std::vector<double> a = value(k - 1), b = value(k);
    if (c.step) return a;
    const double f = (t - c.times[k - 1]) / (c.times[k] - c.times[k - 1]);
    std::vector<double> out(width);
    if (width == 4) {
        double dot = 0;
        for (int i = 0; i < 4; ++i) dot += a[i] * b[i];
        std::vector<double> bb = b;
        // q and -q are the same rotation; flipping one end makes the blend take the shorter arc.
        if (dot < 0) {
            dot = -dot;
            for (double& v : bb) v = -v;
        }
        double wa = 1 - f, wb = f;
        // For nearly equal rotations sin(theta) approaches 0, so the plain linear weights are kept
        // instead of dividing by it.
        if (dot < 0.9999) {
            const double theta = std::acos(dot), s = std::sin(theta);
            wa = std::sin((1 - f) * theta) / s;
            wb = std::sin(f * theta) / s;
        }
        for (int i = 0; i < 4; ++i) out[i] = wa * a[i] + wb * bb[i];
    } else {
        for (size_t i = 0; i < width; ++i) out[i] = a[i] + (b[i] - a[i]) * f;
    }
    return out;
}
}  // namespace

bool Load(const std::string& path, Model& model, std::string& error) {
    try {
        // A file that cannot be opened gives the parser no input; it throws, and Load returns
        // false.
        std::ifstream in(path);
        Reader r;
        r.doc = json::parse(in);
        const std::string prefix = ";base64,";
        for (const json& b : r.doc.at("buffers")) {
            const std::string uri = b.at("uri");
            const size_t at = uri.find(prefix);
            if (uri.rfind("data:", 0) != 0 || at == std::string::npos) throw std::runtime_error("external buffer");
            r.buffers.push_back(Base64(uri.substr(at + prefix.size())));
        }
        // A failure before this point leaves the caller's model as it was; a later one can leave
        // it partly filled.
        model = Model();
        // Nodes keep their document index, which children, joints and channels refer to. Those the
        // scene does not reach keep parent -1.
        model.nodes.resize(r.doc.at("nodes").size());
        for (size_t i = 0; i < model.nodes.size(); ++i) {
            const json& n = r.doc["nodes"][i];
            Node& node = model.nodes[i];
            if (n.contains("matrix")) {
                node.hasMatrix = true;
                for (int k = 0; k < 16; ++k) node.matrix[k] = n["matrix"][k];
            }
            if (n.contains("translation")) node.translation = {n["translation"][0], n["translation"][1], n["translation"][2]};
            if (n.contains("rotation"))
                node.rotation = {n["rotation"][0], n["rotation"][1], n["rotation"][2], n["rotation"][3]};
            if (n.contains("scale")) node.scale = {n["scale"][0], n["scale"][1], n["scale"][2]};
        }
        const json& scene = r.doc.at("scenes").at(r.doc.value("scene", 0));
        for (const json& root : scene.at("nodes")) Walk(r, int(root), -1, model, 0);
        for (const json& s : r.doc.value("skins", json::array())) {
            Skin skin;
            for (const json& j : s.at("joints")) skin.joints.push_back(int(j));
            const std::vector<double> m = r.Accessor(s.at("inverseBindMatrices"));
            for (size_t i = 0; i + 15 < m.size(); i += 16) {
                Mat4d x;
                std::copy(m.begin() + long(i), m.begin() + long(i + 16), x.begin());
                skin.inverseBind.push_back(x);
            }
            model.skins.push_back(std::move(skin));
        }
        for (const json& a : r.doc.value("animations", json::array())) {
            Animation anim;
            for (const json& c : a.at("channels")) {
                const json& sampler = a.at("samplers").at(int(c.at("sampler")));
                Channel ch;
                ch.node = c.at("target").at("node");
                ch.path = c.at("target").at("path");
                ch.times = r.Accessor(sampler.at("input"));
                ch.values = r.Accessor(sampler.at("output"));
                ch.step = sampler.value("interpolation", "LINEAR") == "STEP";
                // Sample reads the first and last key, so a channel without keys must not get in.
                if (ch.times.empty()) continue;
                // The longest channel sets the duration. This has to come before the move below
                // empties ch.
                anim.duration = std::max(anim.duration, ch.times.back());
                anim.channels.push_back(std::move(ch));
            }
            model.animations.push_back(std::move(anim));
        }
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}

std::vector<Vec3d> Evaluate(const Model& model, const Primitive& primitive, int animation, double seconds) {
    // Channels overwrite this copy; properties without a channel keep their rest value.
    std::vector<Node> nodes = model.nodes;
    if (animation >= 0)
        for (const Channel& c : model.animations.at(animation).channels) {
            const std::vector<double> v = Sample(c, seconds);
            Node& n = nodes.at(c.node);
            if (c.path == "translation") n.translation = {v[0], v[1], v[2]};
            if (c.path == "rotation") n.rotation = {v[0], v[1], v[2], v[3]};
            if (c.path == "scale") n.scale = {v[0], v[1], v[2]};
        }
    std::vector<Mat4d> global(nodes.size());
    std::vector<bool> done(nodes.size(), false);
    // Computes parents on demand, since a parent may have a higher index than its child, and
    // stores each result so that shared ancestors are worked out once. The lambda receives itself
    // as an argument in order to recurse.
    auto world = [&](auto&& self, int i) -> Mat4d {
        if (done[i]) return global[i];
        const Node& n = nodes[i];
        // Animated nodes never carry a matrix in glTF; a matrix node keeps it.
        const Mat4d local = n.hasMatrix ? n.matrix : FromTrs(n.translation, n.rotation, n.scale);
        global[i] = n.parent >= 0 ? Multiply(self(self, n.parent), local) : local;
        done[i] = true;
        return global[i];
    };
    std::vector<Vec3d> out;
    if (primitive.skin < 0 || primitive.joints.empty()) {
        const Mat4d m = world(world, primitive.node);
        for (const Vec3d& p : primitive.positions) out.push_back(Transform(m, p));
        return out;
    }
    const Skin& skin = model.skins.at(primitive.skin);
    std::vector<Mat4d> joint;
    // The inverse bind matrix takes a vertex from bind space into the joint's space, and the
    // joint's world matrix takes it on to the posed place. The mesh node's own transform plays no
    // part for skinned vertices.
    for (size_t j = 0; j < skin.joints.size(); ++j)
        joint.push_back(Multiply(world(world, skin.joints[j]), skin.inverseBind.at(j)));
    for (size_t v = 0; v < primitive.positions.size(); ++v) {
        Vec3d sum{0, 0, 0};
        for (int k = 0; k < 4; ++k) {
            const double w = primitive.weights[v][k];
            // Unused slots are passed over before their joint index is looked up, so that index
            // need not be valid.
            if (w == 0) continue;
            const Vec3d p = Transform(joint.at(primitive.joints[v][k]), primitive.positions[v]);
            // Weights are used as stored, without normalising. Weights 0.75 and 0.25 on x = 2 and
            // x = 4 give 1.5 + 1 = 2.5.
            for (int c = 0; c < 3; ++c) sum[c] += w * p[c];
        }
        out.push_back(sum);
    }
    return out;
}

}  // namespace gltf
