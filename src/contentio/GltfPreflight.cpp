/*
 * Parses the JSON of a glTF file, collects each material's texture transform, and rewrites the
 * document only when a skin had to be completed. PreflightGltf finds the text, measures its
 * nesting, then parses it. CompleteSkins appends to the parsed document, and its count decides
 * whether the text is written back and, for a binary file, the other chunks are put back around
 * it. ApplyTextureTransform works later, on the values collected here.
 */
#include "contentio/GltfPreflight.h"

#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>

using nlohmann::json;

namespace {
// Deeper documents are left to the reader as they stand: writing one back
// out recurses once a level.
constexpr int kMaxDepth = 256;
// Joints a skin may list for us to fill in its bind matrices (64 bytes each).
constexpr size_t kMaxFilledJoints = 65536;
constexpr uint32_t kGlbMagic = 0x46546C67;      // "glTF"
constexpr uint32_t kGlbJsonChunk = 0x4E4F534A;  // "JSON"

// Built byte by byte, so neither the host's byte order nor the alignment of p matters; four bytes
// must be readable.
uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

void PutLe32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// The deepest nesting of arrays and objects, strings skipped.
int Depth(const char* text, size_t size) {
    int depth = 0, deepest = 0;
    bool inString = false;
    for (size_t i = 0; i < size; ++i) {
        const char c = text[i];
        if (inString) {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // string and let its brackets be counted.
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            deepest = std::max(deepest, ++depth);
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return deepest;
}

std::string Base64(const uint8_t* bytes, size_t size) {
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((size + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < size; i += 3) {
        const uint32_t v = uint32_t(bytes[i]) << 16 | uint32_t(bytes[i + 1]) << 8 | bytes[i + 2];
        for (int k = 3; k >= 0; --k) out += digits[(v >> (6 * k)) & 63];
    }
    // One or two bytes are left over. 64 bytes are 21 threes and one byte, so a single matrix ends
    // in two digits and two '=' signs.
    if (i < size) {
        uint32_t v = uint32_t(bytes[i]) << 16;
        if (i + 1 < size) v |= uint32_t(bytes[i + 1]) << 8;
        out += digits[(v >> 18) & 63];
        out += digits[(v >> 12) & 63];
        out += i + 1 < size ? digits[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

bool Number(const json& j, float& value) {
    if (!j.is_number()) return false;
    const double d = j.get<double>();
    // The bound keeps the cast within float's range. On false the caller's value is untouched, so
    // its default survives.
    if (!std::isfinite(d) || std::fabs(d) > 1e30) return false;
    value = static_cast<float>(d);
    return true;
}

std::optional<TTextureTransform> TransformOf(const json& textureInfo) {
    if (!textureInfo.is_object()) return std::nullopt;
    const auto ext = textureInfo.find("extensions");
    if (ext == textureInfo.end() || !ext->is_object()) return std::nullopt;
    const auto tt = ext->find("KHR_texture_transform");
    if (tt == ext->end() || !tt->is_object()) return std::nullopt;
    TTextureTransform t;
    auto pair = [&](const char* key, float (&value)[2]) {
        const auto v = tt->find(key);
        if (v == tt->end() || !v->is_array() || v->size() != 2) return;
        float a = value[0], b = value[1];
        // Both numbers must be good before either is stored: a scale of [2, null] stays (1, 1),
        // not (2, 1).
        if (Number((*v)[0], a) && Number((*v)[1], b)) value[0] = a, value[1] = b;
    };
    pair("offset", t.offset);
    pair("scale", t.scale);
    if (const auto r = tt->find("rotation"); r != tt->end()) Number(*r, t.rotation);
    return t;
}

// The specular-glossiness texture is asked also when a baseColorTexture exists but names no
// transform.
std::optional<TTextureTransform> MaterialTransform(const json& material) {
    if (!material.is_object()) return std::nullopt;
    if (const auto pbr = material.find("pbrMetallicRoughness"); pbr != material.end() && pbr->is_object())
        if (const auto tex = pbr->find("baseColorTexture"); tex != pbr->end())
            if (auto t = TransformOf(*tex)) return t;
    if (const auto ext = material.find("extensions"); ext != material.end() && ext->is_object())
        if (const auto sg = ext->find("KHR_materials_pbrSpecularGlossiness"); sg != ext->end() && sg->is_object())
            if (const auto tex = sg->find("diffuseTexture"); tex != sg->end()) return TransformOf(*tex);
    return std::nullopt;
}

// Gives every skin without inverse bind matrices identity ones, in a
// buffer of its own; the number of skins completed.
int CompleteSkins(json& doc) {
    const auto skins = doc.find("skins");
    if (skins == doc.end() || !skins->is_array()) return 0;
    int completed = 0;
    for (json& skin : *skins) {
        if (!skin.is_object() || skin.contains("inverseBindMatrices")) continue;
        const auto joints = skin.find("joints");
        if (joints == skin.end() || !joints->is_array() || joints->empty() || joints->size() > kMaxFilledJoints)
            continue;
        const size_t count = joints->size();
        std::vector<uint8_t> bytes(count * 64, 0);
        for (size_t j = 0; j < count; ++j)
            for (int d = 0; d < 4; ++d) {
                const float one = 1;
                // Diagonal element d is float 5 * d of its matrix, so byte 20 * d: joint 1 with d
                // = 2 lands at 64 + 40 = 104.
                std::memcpy(&bytes[j * 64 + size_t(d) * 20], &one, 4);
            }
        // All three must be arrays before the push_back calls below; one of another type is
        // replaced. Adding members to doc leaves skins and skin valid, because the library's
        // default object is a std::map.
        for (const char* key : {"buffers", "bufferViews", "accessors"})
            if (!doc.contains(key) || !doc[key].is_array()) doc[key] = json::array();
        json& buffers = doc["buffers"];
        json& views = doc["bufferViews"];
        json& accessors = doc["accessors"];
        // Appending leaves the indices the document already uses unchanged; size() - 1 then names
        // the entry just added.
        buffers.push_back({{"byteLength", bytes.size()},
                           {"uri", "data:application/octet-stream;base64," + Base64(bytes.data(), bytes.size())}});
        views.push_back({{"buffer", buffers.size() - 1}, {"byteOffset", 0}, {"byteLength", bytes.size()}});
        accessors.push_back({{"bufferView", views.size() - 1}, {"componentType", 5126}, {"count", count}, {"type", "MAT4"}});
        skin["inverseBindMatrices"] = accessors.size() - 1;
        ++completed;
    }
    return completed;
}
}  // namespace

void PreflightGltf(const std::vector<uint8_t>& bytes, bool binary, TGltfPreflight& out) {
    out = TGltfPreflight();
    const char* text = reinterpret_cast<const char*>(bytes.data());
    size_t textSize = bytes.size();
    size_t chunkEnd = 0;  // binary: where the JSON chunk ends
    if (binary) {
        // The 20 bytes are the 12-byte file header and the first chunk's length and type. Checking
        // the size first also keeps the subtraction below from wrapping.
        if (bytes.size() < 20 || Le32(bytes.data()) != kGlbMagic || Le32(bytes.data() + 16) != kGlbJsonChunk) return;
        textSize = Le32(bytes.data() + 12);
        if (textSize > bytes.size() - 20) return;
        text += 20;
        chunkEnd = 20 + textSize;
    }
    if (Depth(text, textSize) > kMaxDepth) return;
    json doc = json::parse(text, text + textSize, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return;
    // A material without a transform still adds an empty entry, which keeps entry i matched to
    // material i.
    if (const auto materials = doc.find("materials"); materials != doc.end() && materials->is_array())
        for (const json& m : *materials) out.transforms.push_back(MaterialTransform(m));

    out.skinsCompleted = CompleteSkins(doc);
    if (out.skinsCompleted == 0) return;
    std::string written = doc.dump(-1, ' ', false, json::error_handler_t::replace);
    if (!binary) {
        out.patched.assign(written.begin(), written.end());
        return;
    }
    while (written.size() % 4) written += ' ';
    // The header is copied for its unchanged fields, then the padded JSON, then whatever followed
    // the old JSON chunk. Text of 1001 bytes is padded to 1004, as chunks must be multiples of
    // four.
    out.patched.assign(bytes.begin(), bytes.begin() + 20);
    out.patched.insert(out.patched.end(), written.begin(), written.end());
    out.patched.insert(out.patched.end(), bytes.begin() + static_cast<long>(chunkEnd), bytes.end());
    // Both lengths are set last, when the final sizes are known: the whole file at 8, the JSON
    // chunk with its padding at 12.
    PutLe32(out.patched, 8, static_cast<uint32_t>(out.patched.size()));
    PutLe32(out.patched, 12, static_cast<uint32_t>(written.size()));
}

void ApplyTextureTransform(const TTextureTransform& t, float& u, float& v) {
    // Both inputs are scaled into copies first, since u is overwritten before v is computed. With
    // scale 2, no rotation and offset 0.5, u = 0.25 becomes 1.
    const float su = u * t.scale[0], sv = v * t.scale[1];
    const float c = std::cos(t.rotation), s = std::sin(t.rotation);
    u = c * su + s * sv + t.offset[0];
    v = -s * su + c * sv + t.offset[1];
}
