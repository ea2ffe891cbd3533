/*
 * Reads a model file through assimp and rebuilds it as the engine's own mesh, bones, locators,
 * clips and a starter animation graph. ImportModelInProcess checks the options and the file,
 * confines what assimp may open, and hands the loaded scene to a Converter. The Converter flattens
 * the node tree into an array, turns each use of a mesh into an object while gathering the bones
 * its vertices need, then derives locators and sampled clips from those bones. Node and bone
 * indices tie the steps together, so the bone list must be complete before anything that stores or
 * samples bones is built.
 */
#include "contentio/ModelImporter.h"

#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <assimp/DefaultIOSystem.h>
#include <assimp/Importer.hpp>
#include <assimp/MemoryIOWrapper.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "contentio/GltfPreflight.h"
#include "contentio/ImportedTextures.h"
#include "contentio/ModelWriters.h"
#include "engine/MathHelpers.h"
#include "engine/files/DataFileLimits.h"
#include "engine/mesh/EmdReader.h"
#include "platform/ImageCodec.h"
#include "platform/TextUtil.h"

namespace fs = std::filesystem;

namespace {
// Longest clip we sample, and the most keys a clip may hold over all its
// bones: a hostile duration must not turn into gigabytes of keys.
constexpr double kMaxClipSeconds = 3600;
// 4,194,304 keys. With 100 bones that leaves room for 41,943 keys a bone.
constexpr size_t kMaxClipKeys = size_t{4} << 20;
// Nodes of the file we look at, and node evaluations a clip may take.
constexpr size_t kMaxNodes = 100000;
// 33,554,432 evaluations. This is a limit of its own because a few bones may hang below long
// chains of nodes, each of which has to be evaluated for every key.
constexpr size_t kMaxClipWork = size_t{32} << 20;
// Side of the small picture that stands in for a material's plain colour.
constexpr uint32_t kColourTextureSide = 4;
// A bone's pose that scales by more than this has its scale dropped.
constexpr float kScaleTolerance = 1e-3f;
constexpr const char* kClipFolder = "\\Data\\Anims\\";

// The file's model space to ours: y up, left-handed (z mirrored), scaled.
// assimp's matrices act on column vectors, ours on rows.
aiMatrix4x4 Conversion(float scale, bool zUp) {
    // The product applies right to left: turn, scale, mirror. With scale 2 and z up, (1, 2, 3)
    // turns to (1, 3, -2), scales to (2, 6, -4) and ends as (2, 6, 4). The single mirror makes the
    // determinant negative, which AddObject relies on to decide the winding of triangles.
    aiMatrix4x4 up;  // +z of the file becomes +y
    if (zUp) up = aiMatrix4x4(1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1);
    aiMatrix4x4 s;
    aiMatrix4x4::Scaling(aiVector3D(scale, scale, scale), s);
    const aiMatrix4x4 mirror(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1);
    return mirror * s * up;
}

// Swapping rows and columns moves the translation from the last column to the last row, m[3][0] to
// m[3][2], where Placement reads it.
Matrix ToEngine(const aiMatrix4x4& a) {
    Matrix m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m.m[r][c] = a[c][r];
    return m;
}

bool Finite(const aiMatrix4x4& a) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (!std::isfinite(a[r][c])) return false;
    return true;
}

// Rotation and translation of a matrix, its scale dropped; maxScaleError
// says how far the scale was from 1.
aiMatrix4x4 Rigid(const aiMatrix4x4& a, float* maxScaleError = nullptr) {
    // Scales of 1, 0.98 and 1.05 give a maxScaleError of 0.05. The matrix is put together again
    // with a scale of exactly 1, so Placement can take a rotation from it.
    aiVector3D scaling, position;
    aiQuaternion rotation;
    a.Decompose(scaling, rotation, position);
    if (maxScaleError)
        *maxScaleError = std::max({std::fabs(scaling.x - 1), std::fabs(scaling.y - 1), std::fabs(scaling.z - 1)});
    rotation.Normalize();
    return aiMatrix4x4(aiVector3D(1, 1, 1), rotation, position);
}

// Expects a matrix without scale, as Rigid returns it, because the rotation is read straight from
// its upper three rows.
void Placement(const aiMatrix4x4& rigid, Quat& rotation, Vec3& position) {
    const Matrix m = ToEngine(rigid);
    rotation = QuaternionNormalize(QuaternionRotationMatrix(m));
    position = {m.m[3][0], m.m[3][1], m.m[3][2]};
}

// The tolerance is 1e-4 for elements up to 1 and grows with a's element beyond that: 500 may
// differ by 0.05. Large translations therefore do not split one bone into two through rounding.
bool NearlyEqual(const aiMatrix4x4& a, const aiMatrix4x4& b) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (std::fabs(a[r][c] - b[r][c]) > 1e-4f * std::max(1.0f, std::fabs(a[r][c]))) return false;
    return true;
}

// Letters, digits, '_' and '-' only: names that end up in file names.
std::string SafeName(const std::string& text, size_t limit) {
    // Works on bytes, so a letter that takes two bytes in UTF-8 becomes two underscores. The
    // result is at most limit bytes long, and empty only for empty text or a limit of 0.
    std::string out;
    for (char c : text) {
        if (out.size() >= limit) break;
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                        c == '-';
        out += ok ? c : '_';
    }
    return out;
}

std::string ToLowerCopy(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The set holds lower-case names while the returned name keeps its case: with "skin.png" taken,
// "Skin" and ".png" give "Skin_2.png". The name is entered as it is found, so the caller need not
// add it.
std::string Unique(const std::string& wanted, std::set<std::string>& taken, const std::string& extension = "") {
    std::string name = wanted + extension;
    for (int n = 2; !taken.insert(ToLowerCopy(name)).second; ++n) name = wanted + "_" + std::to_string(n) + extension;
    return name;
}

// An entry of the flattened tree. parent is an index into the same array, -1 for the root, and is
// smaller than the entry's own index, so one forward pass can build global matrices.
struct NodeInfo {
    const aiNode* node;
    int parent;
    aiMatrix4x4 rest;  // global, in the file's space
    std::string name;
};

// One node can stand behind several bones when skins bind it with different matrices; the pair of
// node and bind is what makes a bone.
struct BoneInfo {
    int node;
    aiMatrix4x4 bind;  // the bone's global matrix at bind time, in the file's space
};

// A glTF file keeps its vertices as they stand; other formats list a
// triangle's corners one by one and get identical ones joined.
bool KeepsItsVertices(const std::string& path) {
    std::string ext = fs::path(path).extension().string();
    ext = ToLowerCopy(ext);
    return ext == ".gltf" || ext == ".glb";
}

bool ReadSmallFile(const fs::path& path, std::vector<uint8_t>& bytes) {
    std::error_code ec;
    // The type and size are tested before the buffer is allocated. A read that comes up short
    // fails, while an empty file succeeds with no bytes.
    if (!fs::is_regular_file(path, ec)) return false;
    const auto size = fs::file_size(path, ec);
    if (ec || size > kMaxDataFileBytes) return false;
    std::ifstream in(path, std::ios::binary);
    bytes.resize(size);
    return in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size)).good() || size == 0;
}

// Whether path, with links and ".." resolved, lies in folder (itself canonical).
bool Inside(const fs::path& folder, const fs::path& path) {
    std::error_code ec;
    const fs::path resolved = fs::weakly_canonical(path, ec);
    if (ec) return false;
    // Compared part by part and not as text, so "/a/model2/x.png" is not taken to lie in
    // "/a/model". The folder is matched in full when the walk reaches its end.
    const auto [end, rest] = std::mismatch(folder.begin(), folder.end(), resolved.begin(), resolved.end());
    return end == folder.end();
}

// The files a model pulls in (buffers, material libraries, textures) are
// read only from the model's folder and below it, only regular files and
// never larger than a data file may be: a model names what it likes, and a
// path out of its folder or to a device must not end up in our meshes.
// The model file itself may be served from memory, as the preflight
// completed it.
class ConfinedIOSystem : public Assimp::DefaultIOSystem {
public:
    // The bytes are borrowed: the vector has to outlive the importer that owns this object. A null
    // pointer or an empty vector means the model is read from disk like any other file.
    ConfinedIOSystem(fs::path f, fs::path model, const std::vector<uint8_t>* bytes)
        : folder(std::move(f)), modelPath(std::move(model)), modelBytes(bytes) {}
    bool Exists(const char* file) const override {
        if (Served(file)) return true;
        return Allowed(file) && DefaultIOSystem::Exists(file);
    }
    Assimp::IOStream* Open(const char* file, const char* mode = "rb") override {
        // Any mode that could write is refused, before the path is looked at.
        if (!mode || std::strchr(mode, 'w') || std::strchr(mode, 'a') || std::strchr(mode, '+')) return nullptr;
        if (Served(file))
            return new Assimp::MemoryIOStream(modelBytes->data(), modelBytes->size(), false);
        return Allowed(file) ? DefaultIOSystem::Open(file, mode) : nullptr;
    }

private:
    fs::path folder, modelPath;
    const std::vector<uint8_t>* modelBytes;
    bool Served(const char* file) const {
        // The match is exact, so ReadFile has to be given the same path that was passed to the
        // constructor.
        return file && modelBytes && !modelBytes->empty() && fs::path(file) == modelPath;
    }
    bool Allowed(const char* file) const {
        if (!file) return false;
        std::error_code ec;
        const fs::path p(file);
        return Inside(folder, p) && fs::is_regular_file(p, ec) && fs::file_size(p, ec) <= kMaxDataFileBytes && !ec;
    }
};

// Names and messages from the file, safe to print on one line.
std::string Printable(const std::string& text) {
    std::string out;
    for (char c : text) out += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? ' ' : c;
    return out;
}

// Clamps, then rounds to the nearest step: 0.5 gives 127.5 and so 128, and 1.7 gives 255.
uint8_t Channel(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); }

// Holds the state of one conversion and is meant for a single Run. The scene, options, transforms
// and result are references or pointers, so they must live as long as it does; what goes into the
// result does not point back into the scene.
class Converter {
public:
    Converter(const aiScene& s, const std::string& p, const TImportOptions& o, float units,
              const std::vector<std::optional<TTextureTransform>>* t, TImportedModel& m)
        : scene(s), path(p), options(o), unitScale(units), transforms(t), out(m) {}

    bool Run(std::string& error);

private:
    const aiScene& scene;
    std::string path;
    const TImportOptions& options;
    float unitScale;  // metres in one of the file's units, where the file says
    const std::vector<std::optional<TTextureTransform>>* transforms;  // by material, glTF only
    TImportedModel& out;
    aiMatrix4x4 convert, convertInverse;
    std::vector<NodeInfo> nodes;
    // Skins and animation channels refer to nodes by name. The first node met with a name keeps
    // it.
    std::map<std::string, int> nodeByName;
    // Grows while objects are added and is fixed after that. A position in it is the bone index in
    // vertex weights, mesh bones, locators and clip tracks alike, so it must not be reordered.
    std::vector<BoneInfo> bones;
    std::set<int> idleJoints;  // nodes a skin names that move no vertex
    std::map<unsigned, int> materialOf;  // the file's material -> ours
    // Lower-case names already given out by Unique.
    std::set<std::string> textureNames;
    // Keys are of three kinds: a canonical path, "embedded:" with the picture's bytes, or
    // "colour:" with the pixel and the material's name. The value is the texture's file name.
    std::map<std::string, std::string> textureBySource;  // a file read once, whatever names it
    // Texts already reported; a warning raised for many vertices, meshes or materials appears once
    // if its words are the same.
    std::set<std::string> warned;

    void Warn(const std::string& text) {
        if (warned.insert(text).second) out.warnings.push_back(Printable(text));
    }
    void CollectNodes(const aiNode* root);
    int BoneFor(int node, const aiMatrix4x4& bind);
    int ParentBone(int node) const;
    bool NeedsBones() const;
    bool AddObject(int node, const aiMesh& mesh, bool skinnedModel, std::string& error);
    int Material(unsigned index);
    std::string TextureFor(const aiMaterial& material, unsigned index, const std::string& materialName);
    bool AddFileTexture(const std::string& reference, std::string& file);
    void AddLocators();
    void AddClip(const aiAnimation& animation, int index, std::set<std::string>& clipNames);
    void BindMatrices();
};

void Converter::CollectNodes(const aiNode* root) {
    // Depth first, children in order, without recursion: a hostile file may
    // nest as deeply as it likes.
    std::vector<std::pair<const aiNode*, int>> pending = {{root, -1}};
    while (!pending.empty() && nodes.size() < kMaxNodes) {
        // Copied, not referenced, because the entry is popped before its values are used.
        const auto [node, parent] = pending.back();
        pending.pop_back();
        if (!node) continue;
        const aiMatrix4x4 global = parent >= 0 ? nodes[parent].rest * node->mTransformation : node->mTransformation;
        const int index = static_cast<int>(nodes.size());
        nodes.push_back({node, parent, global, node->mName.C_Str()});
        nodeByName.emplace(node->mName.C_Str(), index);
        // The list is a stack, so the children go in last to first and the first one comes out
        // next.
        for (unsigned i = node->mNumChildren; i > 0; --i) pending.push_back({node->mChildren[i - 1], index});
    }
}

// Meshes that share a skeleton get the same bone back here and so take only one place in the
// palette. A node bound differently by another skin gets a second bone.
int Converter::BoneFor(int node, const aiMatrix4x4& bind) {
    for (size_t i = 0; i < bones.size(); ++i)
        if (bones[i].node == node && NearlyEqual(bones[i].bind, bind)) return static_cast<int>(i);
    bones.push_back({node, bind});
    return static_cast<int>(bones.size() - 1);
}

// Walks up from the node's parent, so nodes that are not bones are passed over and another bone on
// the same node is not taken for its parent. When an ancestor carries several bones, the one added
// first is returned; -1 means there is none above.
int Converter::ParentBone(int node) const {
    for (int n = nodes[node].parent; n >= 0; n = nodes[n].parent)
        for (size_t i = 0; i < bones.size(); ++i)
            if (bones[i].node == n) return static_cast<int>(i);
    return -1;
}

// An animated file without skins counts too: its meshes are then tied to their nodes as rigid
// parts, so node animation can move them. Otherwise a model gets no bones and its node transforms
// are simply baked into the vertices.
bool Converter::NeedsBones() const {
    if (scene.mNumAnimations > 0) return true;
    for (unsigned i = 0; i < scene.mNumMeshes; ++i)
        if (scene.mMeshes[i] && scene.mMeshes[i]->mNumBones > 0) return true;
    return false;
}

// Tries the path as given below the model's folder, then the bare file name beside the model.
// "tex/wood.png" is looked for in both places, "../maps/wood.png" only as "wood.png" beside it.
// Returns true with the texture's file name in file; on false a warning was given and TextureFor
// goes on to a plain colour.
bool Converter::AddFileTexture(const std::string& reference, std::string& file) {
    // Only files beside the model or below its folder: a model names what it
    // likes, and an absolute or climbing path is the authoring machine's.
    std::string cleaned = reference;
    // Outside Windows a backslash is no separator, and "tex\wood.png" would count as a single
    // name.
    std::replace(cleaned.begin(), cleaned.end(), '\\', '/');
    const fs::path folder = fs::path(path).parent_path();
    const fs::path given = fs::path(cleaned).lexically_normal();
    std::vector<fs::path> candidates;
    if (!given.is_absolute() && !given.empty() && *given.begin() != "..") candidates.push_back(folder / given);
    if (given.has_filename()) candidates.push_back(folder / given.filename());
    std::error_code ec;
    // A model named without a folder has an empty parent path, which has to become "." so that
    // Inside gets a real folder to compare with.
    const fs::path canonicalFolder = fs::weakly_canonical(folder.empty() ? fs::path(".") : folder, ec);
    for (const fs::path& candidate : candidates) {
        std::vector<uint8_t> bytes;
        if (!Inside(canonicalFolder, candidate) || !ReadSmallFile(candidate, bytes)) continue;
        // Looked up by resolved path, so different spellings or links that lead to one file share
        // one texture.
        if (auto known = textureBySource.find(fs::weakly_canonical(candidate, ec).string());
            known != textureBySource.end()) {
            file = known->second;
            return true;
        }
        const std::string extension = ToLowerCopy(candidate.extension().string());
        const std::string stem = SafeName(candidate.stem().string(), 80);
        TImportedTexture t;
        t.origin = candidate.string();
        std::string written;
        if (!ReadModelTexture(std::move(bytes), extension, t, written)) {
            Warn("texture " + reference + " cannot be decoded; its material draws in its colour");
            return false;
        }
        // The name is claimed only after decoding worked, so a picture that fails does not use one
        // up.
        t.file = Unique(stem, textureNames, written);
        file = t.file;
        textureBySource[fs::weakly_canonical(candidate, ec).string()] = file;
        out.textures.push_back(std::move(t));
        return true;
    }
    Warn("texture " + reference + " was not found beside the model");
    return false;
}

// Returns a texture file name for a material whatever it holds: its picture file, its embedded
// picture, or a small picture of its colour when there is neither or the picture cannot be used.
// New textures are added to the result here, and textureBySource makes repeated sources return the
// earlier name.
std::string Converter::TextureFor(const aiMaterial& material, unsigned index, const std::string& materialName) {
    static const std::pair<aiTextureType, const char*> kDropped[] = {
        {aiTextureType_NORMALS, "normal map"},        {aiTextureType_HEIGHT, "height map"},
        {aiTextureType_EMISSIVE, "emissive map"},     {aiTextureType_SPECULAR, "specular map"},
        {aiTextureType_METALNESS, "metalness map"},   {aiTextureType_DIFFUSE_ROUGHNESS, "roughness map"},
        {aiTextureType_AMBIENT_OCCLUSION, "occlusion map"}, {aiTextureType_LIGHTMAP, "light map"},
        {aiTextureType_OPACITY, "opacity map"},       {aiTextureType_UNKNOWN, "metal-roughness map"},
    };
    for (const auto& [type, what] : kDropped)
        if (material.GetTextureCount(type) > 0) Warn("material " + materialName + ": " + what + " dropped");

    // A specular-glossiness material keeps its colour as the diffuse one;
    // assimp fills its base colour with white.
    aiColor4D colour(1, 1, 1, 1);
    float glossiness = 0;
    const bool specularGlossiness = material.Get(AI_MATKEY_GLOSSINESS_FACTOR, glossiness) == AI_SUCCESS;
    if (specularGlossiness || material.Get(AI_MATKEY_BASE_COLOR, colour) != AI_SUCCESS)
        material.Get(AI_MATKEY_COLOR_DIFFUSE, colour);
    float opacity = 1;
    // Opacity multiplies the colour's alpha: an alpha of 0.5 and an opacity of 0.5 leave 0.25.
    if (material.Get(AI_MATKEY_OPACITY, opacity) == AI_SUCCESS && std::isfinite(opacity))
        colour.a *= std::clamp(opacity, 0.0f, 1.0f);
    // Written as a negated comparison so that an alpha that is not a number is replaced as well.
    if (!(colour.a > 0)) {
        // Nothing of it would draw. Tools that write transparency where
        // they mean opacity (3ds Max's Collada: <transparency>0 for a solid
        // material) are what leave such a material behind.
        Warn("material " + materialName + ": opacity 0 read as opaque");
        colour.a = 1;
    }

    aiString reference;
    // type remembers which slot gave the picture, because the layer count and the transform below
    // must be asked of the same slot.
    aiTextureType type = aiTextureType_DIFFUSE;
    if (material.GetTexture(type, 0, &reference) != AI_SUCCESS) {
        type = aiTextureType_BASE_COLOR;
        if (material.GetTexture(type, 0, &reference) != AI_SUCCESS) reference.Clear();
    }
    if (reference.length > 0) {
        if (material.GetTextureCount(type) > 1) Warn("material " + materialName + ": layered textures dropped");
        // The three differences from white are added, so rounding in the factor does not raise a
        // warning.
        if (std::fabs(colour.r - 1) + std::fabs(colour.g - 1) + std::fabs(colour.b - 1) > 0.01f)
            Warn("material " + materialName + ": colour factor on its texture dropped");
        // The texture's own alpha is kept; the material's is not.
        if (colour.a < 0.999f) Warn("material " + materialName + ": transparency dropped");
        // glTF's transform is applied to the coordinates (see AddObject);
        // other formats' are not, nor one our look at the glTF missed.
        const bool applied = transforms && index < transforms->size() && (*transforms)[index];
        aiUVTransform transform;
        if (!applied && material.Get(AI_MATKEY_UVTRANSFORM(type, 0), transform) == AI_SUCCESS &&
            (std::fabs(transform.mTranslation.x) + std::fabs(transform.mTranslation.y) +
                 std::fabs(transform.mScaling.x - 1) + std::fabs(transform.mScaling.y - 1) +
                 std::fabs(transform.mRotation) >
             1e-5f))
            Warn("material " + materialName + ": texture transform dropped");
        const aiTexture* embedded = scene.GetEmbeddedTexture(reference.C_Str());
        // One picture, one file, however many materials use it.
        std::string key;
        if (embedded && embedded->pcData) {
            // In assimp a height of 0 marks a compressed picture file whose byte count is in
            // mWidth; otherwise the data is width times height texels. The bytes themselves form
            // the key, so equal pictures are shared even under different names. Above the size
            // limit the key stays empty and nothing is shared.
            const size_t size = embedded->mHeight == 0 ? embedded->mWidth
                                                       : size_t(embedded->mWidth) * embedded->mHeight * sizeof(aiTexel);
            if (size <= kMaxDataFileBytes)
                key = "embedded:" + std::string(reinterpret_cast<const char*>(embedded->pcData), size);
            if (auto known = textureBySource.find(key); !key.empty() && known != textureBySource.end())
                return known->second;
        }
        if (embedded) {
            TImportedTexture t;
            t.origin = std::string("embedded ") + reference.C_Str();
            bool ok = false;
            if (embedded->mHeight == 0) {
                // The compressed form goes through stb_image, which also fills in the width and
                // height.
                ok = embedded->pcData &&
                     DecodeToArgb(reinterpret_cast<const uint8_t*>(embedded->pcData), embedded->mWidth, t.argb,
                                  t.width, t.height);
            } else if (embedded->pcData && embedded->mWidth <= kMaxImageSide && embedded->mHeight <= kMaxImageSide) {
                t.width = embedded->mWidth;
                t.height = embedded->mHeight;
                t.argb.resize(size_t(t.width) * t.height);
                for (size_t i = 0; i < t.argb.size(); ++i) {
                    const aiTexel& p = embedded->pcData[i];
                    // Each texel's channels are packed by name, so the order in which they lie in
                    // memory does not matter.
                    t.argb[i] = uint32_t(p.a) << 24 | uint32_t(p.r) << 16 | uint32_t(p.g) << 8 | p.b;
                }
                ok = true;
            }
            if (ok) {
                // Names written on Windows keep their folders after '\'.
                std::string given = embedded->mFilename.C_Str();
                std::replace(given.begin(), given.end(), '\\', '/');
                std::string stem = given.empty() ? "" : fs::path(given).stem().string();
                // The model's name goes in front: an embedded "fur.jpg" in the model "wolf"
                // becomes "wolf_fur", and one without a name "wolf_texture".
                stem = SafeName(stem.empty() ? out.name + "_texture" : out.name + "_" + stem, 80);
                // The extension is .png because only pixels are kept for embedded pictures,
                // whatever they were packed as.
                t.file = Unique(stem, textureNames, ".png");
                const std::string file = t.file;
                if (!key.empty()) textureBySource[key] = file;
                out.textures.push_back(std::move(t));
                return file;
            }
            Warn(std::string("embedded texture ") + reference.C_Str() + " cannot be decoded");
        } else {
            std::string file;
            if (AddFileTexture(reference.C_Str(), file)) return file;
        }
    }
    // A plain colour, or a texture that did not come: a small picture of the
    // colour, so the model draws as the file means it through any effect.
    TImportedTexture t;
    t.origin = "colour of material " + materialName;
    t.width = t.height = kColourTextureSide;
    // An opaque colour of red 1, green 0.5, blue 0 gives 0xFFFF8000.
    const uint32_t pixel = uint32_t(Channel(colour.a)) << 24 | uint32_t(Channel(colour.r)) << 16 |
                           uint32_t(Channel(colour.g)) << 8 | Channel(colour.b);
    // Materials of one name and one colour share their picture.
    const std::string key = "colour:" + std::to_string(pixel) + ":" + materialName;
    if (auto known = textureBySource.find(key); known != textureBySource.end()) return known->second;
    t.argb.assign(size_t(t.width) * t.height, pixel);
    t.file = Unique(SafeName(out.name + "_" + materialName, 80), textureNames, ".png");
    textureBySource[key] = t.file;
    const std::string file = t.file;
    out.textures.push_back(std::move(t));
    return file;
}

// Converts a material the first time a mesh uses it and returns the same index after that, so
// unused materials bring no textures in. An index the file does not back still gets an entry,
// without a texture, so that the face group has a valid material.
int Converter::Material(unsigned index) {
    if (auto it = materialOf.find(index); it != materialOf.end()) return it->second;
    TMeshMaterial m;
    m.tileU = m.tileV = 1;
    if (index < scene.mNumMaterials && scene.mMaterials[index]) {
        const aiMaterial& material = *scene.mMaterials[index];
        aiString name;
        std::string materialName = material.Get(AI_MATKEY_NAME, name) == AI_SUCCESS && name.length
                                       ? name.C_Str()
                                       : "material" + std::to_string(index);
        const std::string file = TextureFor(material, index, materialName);
        m.textureCount = 1;
        CopyText(m.textures[0].name, file.c_str());
        // Starts as wrap, which stands when the file says nothing. Mirroring gives 0; every other
        // mode gives 1.
        int mode = aiTextureMapMode_Wrap;
        if (material.Get(AI_MATKEY_MAPPINGMODE_U_DIFFUSE(0), mode) == AI_SUCCESS)
            m.tileU = mode == aiTextureMapMode_Mirror ? 0 : 1;
        if (material.Get(AI_MATKEY_MAPPINGMODE_V_DIFFUSE(0), mode) == AI_SUCCESS)
            m.tileV = mode == aiTextureMapMode_Mirror ? 0 : 1;
    }
    out.mesh.materials.push_back(m);
    const int ours = static_cast<int>(out.mesh.materials.size() - 1);
    materialOf[index] = ours;
    return ours;
}

// Bakes one use of a mesh, placed by its node, into an object of the model. Returns false only
// when the mesh has too many vertices, which ends the import; a mesh without usable triangles or
// with an unusable transform is passed over with true. A mesh used by several nodes comes through
// here once for each.
bool Converter::AddObject(int node, const aiMesh& mesh, bool skinnedModel, std::string& error) {
    if (!(mesh.mPrimitiveTypes & aiPrimitiveType_TRIANGLE) || mesh.mNumVertices == 0 || !mesh.mVertices) return true;
    if (mesh.mNumVertices > static_cast<unsigned>(kMaxObjectCorners)) {
        error = "mesh " + std::string(mesh.mName.C_Str()) + " has more vertices than an object can hold";
        return false;
    }
    const NodeInfo& info = nodes[node];
    const aiMatrix4x4 toModel = convert * info.rest;
    if (!Finite(toModel)) {
        Warn("node " + info.name + " has an unusable transform; its mesh was dropped");
        return true;
    }
    // Normals need the inverse transpose to stay at right angles to a surface that is scaled
    // unevenly: stretched by 2 along x, the direction (1, 1, 0) becomes (0.5, 1, 0). Its length is
    // put right in the vertex loop.
    aiMatrix3x3 normalMatrix(toModel);
    normalMatrix.Inverse().Transpose();
    // The conversion mirrors once, so an ordinary node gives a negative determinant and its
    // triangles are turned round. A node that mirrors by itself cancels this and keeps the order
    // it has.
    const bool flip = toModel.Determinant() < 0;

    TMeshObject object;
    CopyText(object.name, (mesh.mName.length ? mesh.mName.C_Str() : info.name.c_str()));
    const unsigned n = mesh.mNumVertices;
    object.sourceVertices.resize(n);
    const bool hasUv = mesh.HasTextureCoords(0);
    const TTextureTransform* uvTransform = nullptr;
    if (transforms && mesh.mMaterialIndex < transforms->size() && (*transforms)[mesh.mMaterialIndex])
        uvTransform = &*(*transforms)[mesh.mMaterialIndex];
    if (mesh.GetNumUVChannels() > 1) Warn("mesh " + info.name + ": texture coordinates past the first set dropped");
    if (mesh.GetNumColorChannels() > 0) Warn("mesh " + info.name + ": vertex colours dropped");
    if (mesh.mNumAnimMeshes > 0) Warn("mesh " + info.name + ": morph targets dropped");
    for (unsigned v = 0; v < n; ++v) {
        TSourceVertex& s = object.sourceVertices[v];
        const aiVector3D p = toModel * mesh.mVertices[v];
        s.position = {p.x, p.y, p.z};
        // Without normals the vertex gets one that points up, so each vertex has exactly one and
        // the corner index 0 is valid.
        aiVector3D normal = mesh.HasNormals() ? normalMatrix * mesh.mNormals[v] : aiVector3D(0, 1, 0);
        normal.NormalizeSafe();
        s.normals.push_back({normal.x, normal.y, normal.z});
        if (hasUv) {
            // The second coordinate is turned upside down, 0.25 to 0.75, and only then is the
            // material's transform applied.
            float u = mesh.mTextureCoords[0][v].x, t = 1 - mesh.mTextureCoords[0][v].y;
            if (uvTransform) ApplyTextureTransform(*uvTransform, u, t);
            s.uvSets.push_back({Vec2{u, t}});
        }
    }

    if (skinnedModel) {
        std::vector<std::vector<TBoneWeight>> weights(n);
        for (unsigned b = 0; b < mesh.mNumBones; ++b) {
            const aiBone* bone = mesh.mBones[b];
            if (!bone) continue;
            const auto found = nodeByName.find(bone->mName.C_Str());
            if (found == nodeByName.end()) {
                Warn(std::string("bone ") + bone->mName.C_Str() + " names no node; its vertices follow their mesh");
                continue;
            }
            // A joint that moves no vertex takes no place in the palette:
            // glTF skins list every joint of a rig, and assimp gives each a
            // bone with a weight of 0. It becomes a locator instead.
            bool weighs = false;
            // Uses the same test as the loop that takes the weights, so a bone that gets past it
            // holds at least one vertex.
            for (unsigned w = 0; w < bone->mNumWeights && !weighs; ++w)
                weighs = bone->mWeights[w].mVertexId < n && std::isfinite(bone->mWeights[w].mWeight) &&
                         bone->mWeights[w].mWeight > 0;
            if (!weighs) {
                idleJoints.insert(found->second);
                continue;
            }
            // The offset matrix leads from the mesh to the bone, so its inverse placed under the
            // mesh's node gives the bone's global bind matrix. With the mesh at x = 2 and an
            // offset of -3, the bone is bound at x = 5. Inverse() changes its object, hence the
            // copy.
            const aiMatrix4x4 bind = info.rest * aiMatrix4x4(bone->mOffsetMatrix).Inverse();
            if (!Finite(bind)) {
                Warn(std::string("bone ") + bone->mName.C_Str() + " has an unusable bind matrix");
                continue;
            }
            const int index = BoneFor(found->second, bind);
            for (unsigned w = 0; w < bone->mNumWeights; ++w) {
                const aiVertexWeight& vw = bone->mWeights[w];
                if (vw.mVertexId < n && std::isfinite(vw.mWeight) && vw.mWeight > 0)
                    weights[vw.mVertexId].push_back({index, vw.mWeight});
            }
        }
        size_t over = 0, unweighted = 0;
        for (unsigned v = 0; v < n; ++v) {
            std::vector<TBoneWeight>& w = weights[v];
            // One entry a bone: a file may name a bone twice for a vertex.
            for (size_t a = 0; a < w.size(); ++a)
                for (size_t b = a + 1; b < w.size();) {
                    if (w[b].bone == w[a].bone) {
                        w[a].weight += w[b].weight;
                        // Erasing moves the next entry into place b, so b advances only when
                        // nothing was removed.
                        w.erase(w.begin() + static_cast<long>(b));
                    } else {
                        ++b;
                    }
                }
            // Strongest first, so the cut below drops the weakest. The sort is stable: equal
            // weights keep the file's order and the same file gives the same result.
            std::stable_sort(w.begin(), w.end(), [](const TBoneWeight& a, const TBoneWeight& b) {
                return a.weight > b.weight;
            });
            if (w.size() > static_cast<size_t>(kMaxVertexInfluences)) {
                ++over;
                w.resize(kMaxVertexInfluences);
            }
            float sum = 0;
            for (const TBoneWeight& x : w) sum += x.weight;
            // A mesh without bones in an animated or skinned model arrives here for all its
            // vertices and follows its node as a rigid part. The warning counts only vertices of
            // meshes that do have bones.
            if (sum <= 0) {
                // Held by no bone: it moves with its own node.
                if (mesh.mNumBones > 0) ++unweighted;
                w = {{BoneFor(node, info.rest), 1}};
                sum = 1;
            }
            // Divided after the cut, so what is left adds up to 1 again: 0.6 and 0.2 become 0.75
            // and 0.25.
            for (TBoneWeight& x : w) x.weight /= sum;
            object.sourceVertices[v].weights = std::move(w);
        }
        if (over)
            Warn("mesh " + info.name + ": " + std::to_string(over) +
                 " vertices had more than four bone weights; the four strongest were kept");
        if (unweighted)
            Warn("mesh " + info.name + ": " + std::to_string(unweighted) + " vertices had no bone weight");
    }

    TFaceGroup group;
    group.material = Material(mesh.mMaterialIndex);
    for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
        const aiFace& face = mesh.mFaces[f];
        if (face.mNumIndices != 3 || !face.mIndices) continue;
        unsigned a = face.mIndices[0], b = face.mIndices[1], c = face.mIndices[2];
        // An index past the vertices drops its triangle only; the rest of the mesh is kept.
        if (a >= n || b >= n || c >= n) continue;
        // Swapping two corners reverses the winding, so the front of the triangle stays the front
        // after mirroring.
        if (flip) std::swap(b, c);
        for (unsigned i : {a, b, c}) group.positionIndices.push_back(static_cast<int32_t>(i));
    }
    group.triangleCount = static_cast<int32_t>(group.positionIndices.size() / 3);
    if (group.triangleCount == 0) return true;
    // One normal and at most one texture-coordinate pair a vertex: the
    // corner's other indices are all 0.
    group.normalIndices.assign(group.positionIndices.size(), 0);
    // One set of zeros, as long as the position indices, since each vertex has a single coordinate
    // pair.
    if (hasUv) group.uvIndices.push_back(group.normalIndices);
    object.groups.push_back(std::move(group));
    out.vertices += n;
    out.triangles += static_cast<size_t>(object.groups.back().triangleCount);
    ++out.meshes;
    out.mesh.objects.push_back(std::move(object));
    return true;
}

// Needs the finished bone list: a node that became a bone is left out here, and the others are
// tied to their nearest bone above. A joint idle in one mesh may move vertices of another, which
// is why the bones are checked again.
void Converter::AddLocators() {
    // Named empty leaves: what authors place to mark a hand or a muzzle;
    // and the joints of a skin that move no vertex (a rig's end joints).
    for (size_t i = 1; i < nodes.size(); ++i) {
        const NodeInfo& info = nodes[i];
        const bool idleJoint = idleJoints.count(static_cast<int>(i)) > 0;
        if (info.name.empty() || (!idleJoint && (info.node->mNumMeshes > 0 || info.node->mNumChildren > 0)))
            continue;
        bool isBone = false;
        for (const BoneInfo& b : bones) isBone |= b.node == static_cast<int>(i);
        if (isBone) continue;
        TMeshAttachment a;
        CopyText(a.name, info.name.c_str());
        a.bone = ParentBone(static_cast<int>(i));
        // Surrounding a matrix with the conversion and its inverse expresses it in the engine's
        // space. The unit scale cancels in the rotation part and stays in the translation: at
        // scale 0.01 a shift of 200 becomes 2.
        aiMatrix4x4 local = convert * info.rest * convertInverse;
        if (a.bone >= 0) {
            // Placed relative to its bone as the bone rests, carried to the bone's bind pose.
            const BoneInfo& b = bones[a.bone];
            // Inverse() inverts in place: on a copy, so the next locator finds the node unchanged.
            local = convert * b.bind * aiMatrix4x4(nodes[b.node].rest).Inverse() * info.rest * convertInverse;
        }
        if (!Finite(local)) continue;
        Placement(Rigid(local), a.rotation, a.position);
        a.local = PlacementMatrix(a.rotation, a.position);
        out.mesh.attachments.push_back(a);
    }
}

// The node's local matrix at a moment of the clip, with position, rotation and scale each taken
// from its own list of keys. A part without keys comes from the node's rest transform, so a
// channel that only turns a bone does not move it to the origin.
aiMatrix4x4 Interpolated(const aiNodeAnim& channel, double tick, const aiMatrix4x4& rest) {
    aiVector3D restScale, restPosition;
    aiQuaternion restRotation;
    rest.Decompose(restScale, restRotation, restPosition);
    auto pick = [tick](const auto* keys, unsigned count, auto fallback, auto mix) {
        if (!keys || count == 0) return fallback;
        // Before the first key its value holds, and after the last key the last value does. The
        // negated comparison also sends a tick that is not a number to the first key.
        if (!(tick > keys[0].mTime)) return keys[0].mValue;
        for (unsigned k = 1; k < count; ++k) {
            if (tick <= keys[k].mTime) {
                const double span = keys[k].mTime - keys[k - 1].mTime;
                // With keys at 0 and 10, tick 4 gives 0.4. Two keys at one time have no span to
                // divide by, so the later one is taken.
                const float f = span > 0 ? static_cast<float>((tick - keys[k - 1].mTime) / span) : 1.0f;
                return mix(keys[k - 1].mValue, keys[k].mValue, std::clamp(f, 0.0f, 1.0f));
            }
        }
        return keys[count - 1].mValue;
    };
    auto lerp = [](const aiVector3D& a, const aiVector3D& b, float f) { return a + (b - a) * f; };
    auto slerp = [](const aiQuaternion& a, const aiQuaternion& b, float f) {
        aiQuaternion q;
        aiQuaternion::Interpolate(q, a, b, f);
        return q;
    };
    const aiVector3D position = pick(channel.mPositionKeys, channel.mNumPositionKeys, restPosition, lerp);
    aiQuaternion rotation = pick(channel.mRotationKeys, channel.mNumRotationKeys, restRotation, slerp);
    const aiVector3D scaling = pick(channel.mScalingKeys, channel.mNumScalingKeys, restScale, lerp);
    rotation.Normalize();
    return aiMatrix4x4(scaling, rotation, position);
}

// Resamples an animation at fixed steps into one track for each bone. Limits are checked before
// the sampling starts, and a clip that breaks one is dropped with a warning while the import goes
// on. Reads out.mesh.bones, so BindMatrices has to run first.
void Converter::AddClip(const aiAnimation& animation, int index, std::set<std::string>& clipNames) {
    const std::string given = animation.mName.C_Str();
    std::string label = given.empty() ? "animation " + std::to_string(index + 1) : given;
    if (animation.mNumMeshChannels > 0 || animation.mNumMorphMeshChannels > 0)
        Warn("animation " + label + ": vertex and morph animation dropped");
    // A file that gives no rate is read at 25 ticks a second, so 50 ticks last 2 seconds.
    const double ticksPerSecond = animation.mTicksPerSecond > 0 ? animation.mTicksPerSecond : 25.0;
    double ticks = animation.mDuration;
    std::map<int, const aiNodeAnim*> channels;
    for (unsigned c = 0; c < animation.mNumChannels; ++c) {
        const aiNodeAnim* channel = animation.mChannels[c];
        if (!channel) continue;
        const auto node = nodeByName.find(channel->mNodeName.C_Str());
        if (node == nodeByName.end()) continue;
        channels.emplace(node->second, channel);
        if (!(ticks > 0))
            for (unsigned k = 0; k < channel->mNumRotationKeys; ++k)
                ticks = std::max(ticks, channel->mRotationKeys[k].mTime);
    }
    const double seconds = ticks / ticksPerSecond;
    if (!std::isfinite(seconds) || seconds < 0 || seconds > kMaxClipSeconds) {
        Warn("animation " + label + ": unusable duration; dropped");
        return;
    }
    const int32_t length = static_cast<int32_t>(std::lround(seconds * 1000));
    // A clip of ten and a half frames gets 10 + 2 = 12 keys: frames 0 to 10, and a last one whose
    // time is held at the clip's end.
    const int32_t keys = length / kImportFrameMs + 2;  // one past the end, so the end has a pair to blend
    // Counted as at least one bone, so a model without bones is still held to the limit on keys.
    if (static_cast<size_t>(keys) * std::max<size_t>(bones.size(), 1) > kMaxClipKeys) {
        Warn("animation " + label + ": too long to sample; dropped");
        return;
    }

    // Only the bones and what they hang from need evaluating.
    std::vector<bool> needed(nodes.size(), false);
    for (const BoneInfo& b : bones)
        for (int n = b.node; n >= 0 && !needed[n]; n = nodes[n].parent) needed[n] = true;
    const size_t work = static_cast<size_t>(std::count(needed.begin(), needed.end(), true));
    if (static_cast<size_t>(keys) * std::max<size_t>(work, 1) > kMaxClipWork) {
        Warn("animation " + label + ": too long to sample; dropped");
        return;
    }

    TImportedClip clip;
    clip.name = label;
    std::string stem = SafeName(given.empty() ? "clip" + std::to_string(index + 1) : given, 40);
    // The form is fixed: model name, "_", stem, ".esa". BuildStarterGraph and WriteImportedModel
    // cut these names apart by the length of the model's name, so a change here has to be made
    // there too.
    clip.file = Unique(out.name + "_" + stem, clipNames, ".esa");
    clip.clip.length = length;
    clip.clip.frameDuration = kImportFrameMs;
    clip.clip.boneCount = static_cast<int32_t>(bones.size());
    clip.clip.tracks.resize(bones.size());
    for (size_t b = 0; b < bones.size(); ++b) {
        // Track b belongs to mesh bone b; name and parent are copied so that both agree.
        CopyText(clip.clip.tracks[b].boneName, out.mesh.bones[b].name);
        clip.clip.tracks[b].parent = out.mesh.bones[b].parent;
    }
    std::vector<aiMatrix4x4> global(nodes.size());
    bool scaled = false;
    for (int32_t k = 0; k < keys; ++k) {
        // The key past the end carries the end's pose at the end's time, so
        // the clip's last moment is the file's and not a blend short of it.
        const int32_t time = std::min(k * kImportFrameMs, length);
        const double tick = time / 1000.0 * ticksPerSecond;
        // Goes through the nodes in array order. Parents come first, and the parent of a needed
        // node is needed too, so its global matrix for this key is ready.
        for (size_t i = 0; i < nodes.size(); ++i) {
            if (!needed[i]) continue;
            const auto channel = channels.find(static_cast<int>(i));
            const aiMatrix4x4 local = channel == channels.end()
                                          ? nodes[i].node->mTransformation
                                          : Interpolated(*channel->second, tick, nodes[i].node->mTransformation);
            global[i] = nodes[i].parent >= 0 ? global[nodes[i].parent] * local : local;
        }
        for (size_t b = 0; b < bones.size(); ++b) {
            const BoneInfo& bone = bones[b];
            // The skinning matrix of the file, carried onto our rigid bind pose.
            const aiMatrix4x4 bind = Rigid(convert * bone.bind * convertInverse);
            // global times the inverse bind is what the file does to a vertex. Carried into the
            // engine's space and put on the rigid bind, it gives a pose that moves vertices the
            // same way once the inverse of that bind is applied. In the file's bind pose the
            // result is the bind itself, and a scale held in both global and bind cancels.
            aiMatrix4x4 pose = convert * global[bone.node] * aiMatrix4x4(bone.bind).Inverse() * convertInverse * bind;
            float scaleError = 0;
            // A pose with infinite or undefined numbers is replaced by the bind pose, so one bad
            // key leaves the bone where it was modelled.
            if (!Finite(pose)) pose = bind;
            pose = Rigid(pose, &scaleError);
            scaled |= scaleError > kScaleTolerance;
            TBoneTrack& track = clip.clip.tracks[b].keys;
            Quat q;
            Vec3 p;
            Placement(pose, q, p);
            // Neighbouring keys in one hemisphere, so they blend the short way.
            if (!track.rotations.empty()) {
                const Quat& prev = track.rotations.back().rotation;
                // A quaternion and its negative are the same rotation. A negative dot product
                // means blending would take the long way round, so the new key is negated to match
                // the one before it.
                if (prev.x * q.x + prev.y * q.y + prev.z * q.z + prev.w * q.w < 0) q = {-q.x, -q.y, -q.z, -q.w};
            }
            track.rotations.push_back({time, q});
            track.positions.push_back({time, p});
        }
    }
    if (scaled) Warn("animation " + label + ": bone scaling dropped");
    out.clips.push_back(std::move(clip));
}

// Writes the mesh's bones in the order of the bone list, which keeps the indices already stored in
// the vertex weights valid. A parent may stand later in the list than its child, since bones are
// added as meshes use them.
void Converter::BindMatrices() {
    for (size_t b = 0; b < bones.size(); ++b) {
        TMeshBone bone;
        const std::string& name = nodes[bones[b].node].name;
        std::string label = name.empty() ? "bone" + std::to_string(b) : name;
        // Bones that share a node must not share a label: if "arm" is both bone 2 and bone 5, the
        // second becomes "arm#5".
        for (size_t e = 0; e < b; ++e)
            if (bones[e].node == bones[b].node) {
                // Appended in two steps: GCC 12 at -O3 warns falsely (-Wrestrict) on "#" + to_string(b).
                label += '#';
                label += std::to_string(b);
            }
        CopyText(bone.name, label.c_str());
        bone.parent = ParentBone(bones[b].node);
        float scaleError = 0;
        Placement(Rigid(convert * bones[b].bind * convertInverse, &scaleError), bone.rotation, bone.position);
        // Both matrices are built from the rounded-off placement and not from the file's bind, so
        // they are each other's inverse and match the rigid bind that AddClip poses against.
        bone.bind = PlacementMatrix(bone.rotation, bone.position);
        MatrixInverse(bone.inverseBind, bone.bind);
        out.mesh.bones.push_back(bone);
    }
}

}  // namespace

// Makes one looping node for each clip and links it to every other clip, so three clips give three
// nodes and six links. It starts from an empty graph each time and can be run again after clips
// are renamed. Each clip's file must begin with out.name and "_" and end in a four-character
// extension.
void BuildStarterGraph(TImportedModel& out) {
    TAnimGraphFile& g = out.graph;
    g = TAnimGraphFile();
    if (out.clips.empty()) return;
    std::set<std::string> nodeNames;
    std::vector<std::string> names;
    for (const TImportedClip& c : out.clips) {
        // For the model "wolf" and "wolf_run.esa", 12 characters, this starts at 5 and takes 12 -
        // 4 - 1 - 4 = 3: "run".
        std::string n = c.file.substr(out.name.size() + 1, c.file.size() - out.name.size() - 1 - 4);
        // Cut so that a terminating zero still fits. Commands and targets are copied from this
        // list too, so a shortened name is the same in all places.
        names.push_back(n.substr(0, kAnimNodeNameLength - 1));
    }
    for (size_t i = 0; i < out.clips.size(); ++i) {
        TAnimGraphFileNode node;
        CopyText(node.node.name, names[i].c_str());
        node.node.clip = static_cast<int32_t>(i);
        node.node.looped = true;
        node.node.endFrame = out.clips[i].clip.length / kImportFrameMs;
        for (size_t j = 0; j < out.clips.size(); ++j) {
            if (j == i) continue;
            TAnimLink link;
            CopyText(link.command, names[j].c_str());
            CopyText(link.target, names[j].c_str());
            link.blendTime = 0.3f;
            node.node.links.push_back(link);
        }
        // The first link, or -1 for a lone clip that has nowhere to go.
        node.node.defaultLink = node.node.links.empty() ? -1 : 0;
        // On the graph editor's canvas (fractions of its view), four a row.
        node.x = 0.15f + 0.19f * static_cast<float>(i % 4);
        // Clip 5 is the second in the second row, at x 0.34 and y 0.45.
        node.y = 0.3f + 0.15f * static_cast<float>(i / 4);
        g.nodes.push_back(node);
        TAnimGraphFileClip clip;
        CopyText(clip.name, out.clips[i].file.c_str());
        CopyText(clip.path, kClipFolder);
        g.clips.push_back(clip);
    }
    // The first clip's node starts the graph; the early return above makes sure that there is one.
    CopyText(g.startNode, g.nodes[0].node.name);
    g.counter = static_cast<int32_t>(g.nodes.size());
}

namespace {

// The order of the steps carries the data: objects need the nodes, the bone limit and BindMatrices
// need all objects, locators and clips need the finished bones, and the graph needs the clips.
// False means the model cannot be used and error says why; smaller losses end up as warnings.
bool Converter::Run(std::string& error) {
    bool zUp = options.up == 'z';
    // The file's own axis is asked only when the option leaves it open. The value 2 means z; a
    // file that does not say is taken as y up.
    if (options.up == 0 && scene.mMetaData) {
        int32_t axis = 1;
        if (scene.mMetaData->Get("UpAxis", axis) && axis == 2) zUp = true;
    }
    convert = Conversion(options.scale * unitScale, zUp);
    // Inverse() works in place, so it runs on a copy and convert stays as it is.
    convertInverse = aiMatrix4x4(convert).Inverse();
    CollectNodes(scene.mRootNode);
    // Settled once for the whole file, so either all objects carry weights or none does.
    const bool skinnedModel = NeedsBones();
    for (size_t i = 0; i < nodes.size(); ++i) {
        const aiNode* node = nodes[i].node;
        for (unsigned m = 0; m < node->mNumMeshes; ++m) {
            if (node->mMeshes[m] >= scene.mNumMeshes || !scene.mMeshes[node->mMeshes[m]]) continue;
            const aiMesh& mesh = *scene.mMeshes[node->mMeshes[m]];
            if (!AddObject(static_cast<int>(i), mesh, skinnedModel, error)) return false;
        }
    }
    if (out.mesh.objects.empty()) {
        error = "holds no triangles";
        return false;
    }
    if (out.mesh.objects.size() > static_cast<size_t>(kMaxMeshObjects)) {
        error = "holds more than " + std::to_string(kMaxMeshObjects) + " meshes";
        return false;
    }
    // Can be checked only now: bones are counted as vertices use them, so idle joints do not weigh
    // against the limit.
    const int limit = std::min(options.maxBones, kSkinningPaletteBones);
    if (static_cast<int>(bones.size()) > limit) {
        error = "needs " + std::to_string(bones.size()) + " bones, more than the skinning palette's " +
                std::to_string(limit);
        return false;
    }
    BindMatrices();
    AddLocators();
    std::set<std::string> clipNames;
    for (unsigned a = 0; a < scene.mNumAnimations; ++a)
        if (scene.mAnimations[a]) AddClip(*scene.mAnimations[a], static_cast<int>(a), clipNames);
    BuildStarterGraph(out);
    for (TMeshObject& o : out.mesh.objects) BuildObjectVertices(o, static_cast<int>(out.mesh.bones.size()));
    ComputeMeshBoxes(out.mesh);
    if (scene.mNumCameras > 0 || scene.mNumLights > 0) Warn("cameras and lights dropped");
    return true;
}

// A name that was asked for is returned untouched and left for ValidName to judge; one made from
// the path is already cut to 60 plain characters.
std::string BaseName(const std::string& path, const std::string& wanted) {
    if (!wanted.empty()) return wanted;
    std::string stem = SafeName(fs::path(path).stem().string(), 60);
    return stem.empty() ? "model" : stem;
}

// The name becomes the start of file names in the Data folder, so separators are refused, and so
// is a leading dot. Dots further in are allowed, as in "wolf.v2".
bool ValidName(const std::string& name) {
    if (name.empty() || name.size() > 60 || name[0] == '.') return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
              c == '.'))
            return false;
    return true;
}
}  // namespace

// Options and file are checked before assimp sees anything. out is reset at the start and filled
// as the work goes on, so after false it may hold part of a model and only error is of use.
bool ImportModelInProcess(const std::string& path, const TImportOptions& options, TImportedModel& out,
                          std::string& error) {
    out = TImportedModel();
    out.name = BaseName(path, options.name);
    if (!ValidName(out.name)) {
        error = "name '" + out.name + "' must be letters, digits, '.', '_' or '-' (at most 60)";
        return false;
    }
    // Written as a negated comparison so that a scale that is not a number fails too.
    if (!(options.scale > 0) || !std::isfinite(options.scale)) {
        error = "scale must be a positive number";
        return false;
    }
    if (options.maxBones < 1 || options.maxBones > kSkinningPaletteBones) {
        error = "bone limit must be between 1 and " + std::to_string(kSkinningPaletteBones);
        return false;
    }
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        error = "cannot be read";
        return false;
    }
    if (fs::file_size(path, ec) > kMaxDataFileBytes) {
        error = "is larger than a model file may be";
        return false;
    }
    std::error_code canonicalError;
    // This one path goes both to the IO system and to ReadFile, which lets Served recognise the
    // model by comparing paths.
    const fs::path modelPath = fs::weakly_canonical(path, canonicalError);
    const std::string extension = ToLowerCopy(modelPath.extension().string());
    // Declared before the importer and so destroyed after it: the IO system keeps a pointer to the
    // patched bytes in here.
    TGltfPreflight preflight;
    const bool gltf = extension == ".gltf" || extension == ".glb";
    if (gltf) {
        std::vector<uint8_t> bytes;
        if (!ReadSmallFile(modelPath, bytes)) {
            error = "cannot be read";
            return false;
        }
        PreflightGltf(bytes, extension == ".glb", preflight);
    }
    // Owns the scene, so it has to stay alive until the converter has finished reading.
    Assimp::Importer importer;
    // The importer owns the IO system.
    importer.SetIOHandler(new ConfinedIOSystem(modelPath.parent_path(), modelPath, &preflight.patched));
    // Sorting splits mixed meshes by kind, and this setting throws the points and lines away,
    // which leaves the triangles.
    importer.SetPropertyInteger(AI_CONFIG_PP_SBP_REMOVE, aiPrimitiveType_POINT | aiPrimitiveType_LINE);
    // Large meshes are split below the size an object can hold; AddObject checks the count again
    // on what arrives.
    importer.SetPropertyInteger(AI_CONFIG_PP_SLM_VERTEX_LIMIT, kMaxObjectCorners - 1);
    unsigned flags = aiProcess_Triangulate | aiProcess_SortByPType | aiProcess_ValidateDataStructure |
                     aiProcess_SplitLargeMeshes | aiProcess_GenSmoothNormals;
    if (!KeepsItsVertices(path)) flags |= aiProcess_JoinIdenticalVertices;
    const aiScene* scene = importer.ReadFile(modelPath.string(), flags);
    if (!scene || !scene->mRootNode || (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE)) {
        const std::string reason = Printable(importer.GetErrorString());
        error = "not a readable model" + (reason.empty() ? std::string() : ": " + reason);
        return false;
    }
    // FBX keeps centimetres and says how many a unit holds; assimp 5.2.5
    // leaves the vertices in the file's units whatever it is asked.
    float unitScale = 1;
    if (extension == ".fbx" && scene->mMetaData) {
        float factor = 0;
        double factorDouble = 0;
        // The metadata is typed and a request for the wrong type fails, so the factor is asked for
        // as a float first and then as a double.
        if (!scene->mMetaData->Get("UnitScaleFactor", factor) && scene->mMetaData->Get("UnitScaleFactor", factorDouble))
            factor = static_cast<float>(factorDouble);
        // The factor counts centimetres, the engine wants metres: 100 gives 1 and 2.54 gives
        // 0.0254. A missing or unusable factor is read as one centimetre, 0.01.
        unitScale = factor > 0 && std::isfinite(factor) && factor < 1e6f ? factor / 100 : 0.01f;
    }
    // Without a glTF file the transforms are null, and texture transforms found in the materials
    // are then reported as dropped.
    Converter converter(*scene, path, options, unitScale, gltf ? &preflight.transforms : nullptr, out);
    if (!converter.Run(error)) return false;
    if (preflight.skinsCompleted > 0)
        out.warnings.push_back("a skin without inverse bind matrices was read with identity ones");
    return true;
}

