// The importer on models other tools write as they like: files the reader
// crashes on are refused in one line and the caller goes on; a skin
// without inverse bind matrices; a rig whose skin lists joints that move
// nothing; a second model written into a Data folder; opacity,
// specular-glossiness colour, FBX units, texture transforms, damaged and
// repeated pictures. Fixtures are written here, small glTF files built
// with a JSON writer.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "log/TLogFile.h"
#include "common/TestUtil.h"
#include "contentio/ModelImporter.h"
#include "engine/mesh/EmdReader.h"
#include "platform/ImageCodec.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {
std::string Base64(const std::string& bytes) {
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const uint32_t v =
            uint32_t(uint8_t(bytes[i])) << 16 | uint32_t(uint8_t(bytes[i + 1])) << 8 | uint8_t(bytes[i + 2]);
        for (int k = 3; k >= 0; --k) out += digits[(v >> (6 * k)) & 63];
    }
    if (i < bytes.size()) {
        uint32_t v = uint32_t(uint8_t(bytes[i])) << 16;
        if (i + 1 < bytes.size()) v |= uint32_t(uint8_t(bytes[i + 1])) << 8;
        out += digits[(v >> 18) & 63];
        out += digits[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? digits[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::string Unbase64(const std::string& text) {
    static const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    uint32_t acc = 0;
    int bits = 0;
    for (char ch : text) {
        const size_t at = digits.find(ch);
        if (at == std::string::npos) continue;
        acc = acc << 6 | uint32_t(at);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += char(acc >> bits);
        }
    }
    return out;
}

// A glTF document with one buffer the accessors are appended to.
class GltfFile {
public:
    json doc = {{"asset", {{"version", "2.0"}}}, {"scene", 0}, {"scenes", {{{"nodes", json::array()}}}},
                {"nodes", json::array()}, {"meshes", json::array()}, {"accessors", json::array()},
                {"bufferViews", json::array()}};

    template <typename T>
    int Accessor(const std::vector<T>& values, int componentType, const char* type) {
        static const std::map<std::string, size_t> kWidth = {{"SCALAR", 1}, {"VEC2", 2}, {"VEC3", 3},
                                                             {"VEC4", 4},   {"MAT4", 16}};
        while (bin.size() % 4) bin += '\0';
        const size_t offset = bin.size();
        bin.append(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T));
        doc["bufferViews"].push_back({{"buffer", 0}, {"byteOffset", offset}, {"byteLength", values.size() * sizeof(T)}});
        doc["accessors"].push_back({{"bufferView", doc["bufferViews"].size() - 1},
                                    {"componentType", componentType},
                                    {"count", values.size() / kWidth.at(type)},
                                    {"type", type}});
        return int(doc["accessors"].size() - 1);
    }
    int Node(json node, bool root) {
        doc["nodes"].push_back(std::move(node));
        const int index = int(doc["nodes"].size() - 1);
        if (root) doc["scenes"][0]["nodes"].push_back(index);
        return index;
    }
    // A triangle a unit across with texture coordinates, in the given material.
    int Triangle(int material, std::vector<float> uv = {0, 0, 1, 0, 0, 1}) {
        const int position = Accessor(std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 0}, 5126, "VEC3");
        const int coords = Accessor(uv, 5126, "VEC2");
        doc["meshes"].push_back(
            {{"primitives", {{{"attributes", {{"POSITION", position}, {"TEXCOORD_0", coords}}}, {"material", material}}}}});
        return int(doc["meshes"].size() - 1);
    }
    std::string Text() {
        json d = doc;
        d["buffers"] = {{{"byteLength", bin.size()}, {"uri", "data:application/octet-stream;base64," + Base64(bin)}}};
        return d.dump();
    }

private:
    std::string bin;
};

std::string PngBytes(const TempDir& dir, const std::vector<uint32_t>& argb, uint32_t w, uint32_t h) {
    const std::string file = dir.File("picture-scratch.png");
    EXPECT_TRUE(WritePngFile(file, argb, w, h));
    const std::string bytes = ReadWholeFile(file);
    fs::remove(file);
    return bytes;
}

bool Said(const TImportedModel& m, const std::string& what) {
    for (const std::string& w : m.warnings)
        if (w.find(what) != std::string::npos) return true;
    return false;
}

std::string Warnings(const TImportedModel& m) {
    std::string s;
    for (const std::string& w : m.warnings) s += w + "; ";
    return s;
}

// The first pixel of a written texture, 0xAARRGGBB.
uint32_t FirstPixel(const TImportedTexture& t) {
    if (!t.argb.empty()) return t.argb[0];
    TImageData image;
    if (!DecodeImage(t.bytes.data(), t.bytes.size(), image)) return 0;
    const std::vector<uint8_t>& p = image.surfaces.at(0).at(0);
    return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

class ImportFaults : public ::testing::Test {
protected:
    TempDir dir;
    void SetUp() override { g_Log.OpenLog(dir.File("Log.txt").c_str()); }
    void TearDown() override { g_Log.CloseLog(); }

    TImportedModel Import(const std::string& file, const std::string& text, const TImportOptions& options = {}) {
        WriteWholeFile(dir.File(file), text);
        TImportedModel m;
        std::string error;
        EXPECT_TRUE(ImportModel(dir.File(file), options, m, error)) << file << ": " << error;
        return m;
    }
};
}  // namespace

// Files assimp 5.2.5 crashes or aborts on: each is refused with one line,
// and the next model still imports.
TEST_F(ImportFaults, FilesTheReaderCrashesOnAreRefusedInOneLine) {
    std::string bindCount = ReadWholeFile(VELMOR_SOURCE_DIR "/fuzz/corpus/import/five_weights.dae");
    const size_t at = bindCount.find("id=\"skin-bind-array\" count=\"80\"");
    ASSERT_NE(at, std::string::npos);
    bindCount.replace(bindCount.find("80", at), 2, "60");
    const struct {
        const char* file;
        std::string text;
    } cases[] = {
        {"fan.dae", "<COLLADA><library_geometries><geometry><mesh><triangles count=\"1\"></triangles></mesh>"
                    "</geometry></library_geometries></COLLADA>"},
        {"skin.dae", bindCount},
        // A skin with neither joints nor bind matrices.
        {"skin.gltf", ReadWholeFile(VELMOR_SOURCE_DIR "/fuzz/corpus/import/gltf_skin_without_joints.gltf")},
    };
    for (const auto& c : cases) {
        ASSERT_FALSE(c.text.empty()) << c.file;
        WriteWholeFile(dir.File(c.file), c.text);
        TImportedModel m;
        std::string error;
        EXPECT_FALSE(ImportModel(dir.File(c.file), {}, m, error)) << c.file;
        EXPECT_FALSE(error.empty()) << c.file;
        EXPECT_EQ(error.find('\n'), std::string::npos) << c.file << ": " << error;
    }
    TImportedModel m;
    std::string error;
    EXPECT_TRUE(ImportModel(VELMOR_SOURCE_DIR "/fuzz/corpus/import/five_weights.dae", {}, m, error)) << error;
    EXPECT_EQ(m.mesh.bones.size(), 5u);
}

// A read that takes longer than the options allow is stopped and refused
// in one line: here a grid of 1.6 million triangles given a second.
TEST_F(ImportFaults, AReadThatTakesTooLongIsStopped) {
    const int n = 900;
    std::string obj;
    obj.reserve(size_t(48) * n * n);
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= n; ++j) obj += "v " + std::to_string(i) + " 0 " + std::to_string(j) + "\n";
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const int a = i * (n + 1) + j + 1;
            obj += "f " + std::to_string(a) + " " + std::to_string(a + 1) + " " + std::to_string(a + n + 2) + " " +
                   std::to_string(a + n + 1) + "\n";
        }
    WriteWholeFile(dir.File("grid.obj"), obj);
    TImportOptions options;
    options.seconds = 1;
    TImportedModel m;
    std::string error;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(ImportModel(dir.File("grid.obj"), options, m, error));
    EXPECT_EQ(error, "took too long to read");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    options.seconds = 0;
    EXPECT_FALSE(ImportModel(dir.File("grid.obj"), options, m, error));
    EXPECT_NE(error.find("time limit"), std::string::npos) << error;
}

// Missing inverse bind matrices are identity: the skin binds where the
// joints' bind pose is the model's origin, as text and as binary glTF.
TEST_F(ImportFaults, ASkinWithoutInverseBindMatricesImportsWithIdentityOnes) {
    json doc = json::parse(ReadWholeFile(VELMOR_SOURCE_DIR "/fuzz/corpus/import/skinned.gltf"));
    ASSERT_TRUE(doc["skins"][0].contains("inverseBindMatrices"));
    doc["skins"][0].erase("inverseBindMatrices");
    const std::string text = doc.dump();
    // The binary form: the buffer moves into the file's BIN chunk.
    const std::string uri = doc["buffers"][0]["uri"];
    std::string bin = Unbase64(uri.substr(uri.find(',') + 1));
    doc["buffers"][0].erase("uri");
    std::string glbJson = doc.dump();
    while (glbJson.size() % 4) glbJson += ' ';
    while (bin.size() % 4) bin += '\0';
    auto le32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    const std::string glb = "glTF" + le32(2) + le32(uint32_t(28 + glbJson.size() + bin.size())) +
                            le32(uint32_t(glbJson.size())) + "JSON" + glbJson + le32(uint32_t(bin.size())) +
                            std::string("BIN\0", 4) + bin;
    for (const auto& [file, bytes] : {std::pair{"skin.gltf", text}, std::pair{"skin.glb", glb}}) {
        SCOPED_TRACE(file);
        const TImportedModel m = Import(file, bytes);
        ASSERT_EQ(m.mesh.bones.size(), 2u);
        for (const TMeshBone& b : m.mesh.bones)
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c) EXPECT_NEAR(b.bind.m[r][c], r == c ? 1.0f : 0.0f, 1e-6f) << b.name;
        EXPECT_TRUE(Said(m, "inverse bind matrices")) << Warnings(m);
        EXPECT_EQ(m.clips.size(), 1u);
    }
}

namespace {
// A chain of joints, each a tenth above the last, whose skin lists them
// all; only the first `weighted` carry a triangle of their own.
std::string ChainRig(int joints, int weighted) {
    GltfFile g;
    std::vector<float> positions, weights, bind;
    std::vector<uint16_t> indices;
    for (int k = 0; k < weighted; ++k) {
        const float y = 0.1f * float(k);
        positions.insert(positions.end(), {0, y, 0, 1, y, 0, 0, y + 0.05f, 0});
        for (int v = 0; v < 3; ++v) {
            indices.insert(indices.end(), {uint16_t(k), 0, 0, 0});
            weights.insert(weights.end(), {1, 0, 0, 0});
        }
    }
    for (int k = 0; k < joints; ++k)
        bind.insert(bind.end(), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -0.1f * float(k), 0, 1});
    const int pos = g.Accessor(positions, 5126, "VEC3");
    const int jnt = g.Accessor(indices, 5123, "VEC4");
    const int wgt = g.Accessor(weights, 5126, "VEC4");
    const int ibm = g.Accessor(bind, 5126, "MAT4");
    json list = json::array();
    for (int k = 0; k < joints; ++k) {
        json node = {{"name", "joint" + std::to_string(k)}};
        if (k > 0) node["translation"] = {0, 0.1, 0};
        if (k + 1 < joints) node["children"] = {k + 1};
        g.Node(node, k == 0);
        list.push_back(k);
    }
    g.doc["meshes"].push_back(
        {{"primitives", {{{"attributes", {{"POSITION", pos}, {"JOINTS_0", jnt}, {"WEIGHTS_0", wgt}}}}}}});
    g.Node({{"name", "body"}, {"mesh", 0}, {"skin", 0}}, true);
    g.doc["skins"] = {{{"joints", list}, {"inverseBindMatrices", ibm}}};
    return g.Text();
}
}  // namespace

// Only joints that move a vertex count against the palette; the others
// become locators on the bone they hang from, and a refusal says how many
// bones the model needs.
TEST_F(ImportFaults, JointsThatMoveNoVertexAreLocatorsNotBones) {
    const TImportedModel m = Import("rig.gltf", ChainRig(70, 52));
    ASSERT_EQ(m.mesh.bones.size(), 52u);
    EXPECT_STREQ(m.mesh.bones[51].name, "joint51");
    EXPECT_EQ(m.mesh.attachments.size(), 18u);
    std::set<std::string> locators;
    for (const TMeshAttachment& a : m.mesh.attachments) {
        locators.insert(a.name);
        // Each hangs from the last weighted joint, a tenth of a unit per link above it.
        ASSERT_EQ(a.bone, 51) << a.name;
        const int k = std::stoi(std::string(a.name).substr(5));
        EXPECT_NEAR(a.position.y, 0.1f * float(k), 1e-4f) << a.name;
    }
    EXPECT_TRUE(locators.count("joint52") && locators.count("joint69"));

    WriteWholeFile(dir.File("big.gltf"), ChainRig(82, 65));
    TImportedModel big;
    std::string error;
    EXPECT_FALSE(ImportModel(dir.File("big.gltf"), {}, big, error));
    EXPECT_NE(error.find("needs 65 bones"), std::string::npos) << error;
}

namespace {
struct Written {
    std::string mesh;
    std::vector<std::string> textures;
};

Written ImportQuad(const TempDir& dir, const std::string& folder, uint32_t colour, const std::string& out) {
    fs::create_directories(dir.Path() / folder);
    EXPECT_TRUE(WritePngFile(dir.File(folder + "/paint.png"), {colour}, 1, 1));
    WriteWholeFile(dir.File(folder + "/quad.mtl"), "newmtl paint\nmap_Kd paint.png\n");
    WriteWholeFile(dir.File(folder + "/quad.obj"),
                   "mtllib quad.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\nusemtl paint\n"
                   "f 1/1 2/2 3/3\n");
    TImportedModel m;
    std::string error;
    EXPECT_TRUE(ImportModel(dir.File(folder + "/quad.obj"), {}, m, error)) << error;
    EXPECT_TRUE(WriteImportedModel(m, out, error)) << error;
    Written w{m.name, {}};
    for (const TImportedTexture& t : m.textures) w.textures.push_back(t.file);
    // The written mesh names what was written.
    const std::string emd = ReadWholeFile(out + "/Meshes/" + m.name + ".emd");
    TMeshData mesh;
    EXPECT_TRUE(DecodeEmd(reinterpret_cast<const uint8_t*>(emd.data()), emd.size(), "quad", "", mesh));
    EXPECT_EQ(mesh.materials.at(0).textures[0].name, w.textures.at(0));
    return w;
}
}  // namespace

// Two models of one name with pictures of one name, into one folder: the
// second gets free names and the first's files are left as they were; a
// third with the first's picture shares it.
TEST_F(ImportFaults, ASecondModelOverwritesNothingInTheFolder) {
    const std::string out = dir.File("Data");
    const Written first = ImportQuad(dir, "red", 0xFFFF0000, out);
    EXPECT_EQ(first.mesh, "quad");
    EXPECT_EQ(first.textures, std::vector<std::string>{"paint.png"});
    const std::string redMesh = ReadWholeFile(out + "/Meshes/quad.emd");

    const Written second = ImportQuad(dir, "green", 0xFF00FF00, out);
    EXPECT_EQ(second.mesh, "quad_2");
    EXPECT_EQ(second.textures, std::vector<std::string>{"paint_2.png"});
    EXPECT_EQ(ReadWholeFile(out + "/Meshes/quad.emd"), redMesh);
    EXPECT_EQ(ReadWholeFile(out + "/Textures/paint.png"), ReadWholeFile(dir.File("red/paint.png")));
    EXPECT_EQ(ReadWholeFile(out + "/Textures/paint_2.png"), ReadWholeFile(dir.File("green/paint.png")));

    const Written third = ImportQuad(dir, "red", 0xFFFF0000, out);
    EXPECT_EQ(third.mesh, "quad_3");
    EXPECT_EQ(third.textures, std::vector<std::string>{"paint.png"});
    EXPECT_FALSE(fs::exists(out + "/Textures/paint_3.png"));
}

// A clip file of the name the model would write is taken as well: the
// model moves on to a name whose mesh, graph and clips are all free.
TEST_F(ImportFaults, AModelsClipFilesAreKeptFreeToo) {
    const std::string out = dir.File("Data");
    fs::create_directories(out + "/Anims");
    WriteWholeFile(out + "/Anims/skinned_2_bend.esa", "someone else's");
    for (const char* want : {"skinned", "skinned_3"}) {
        TImportedModel m;
        std::string error;
        ASSERT_TRUE(ImportModel(VELMOR_SOURCE_DIR "/fuzz/corpus/import/skinned.gltf", {}, m, error)) << error;
        ASSERT_TRUE(WriteImportedModel(m, out, error)) << error;
        EXPECT_EQ(m.name, want);
        ASSERT_EQ(m.clips.size(), 1u);
        EXPECT_EQ(m.clips[0].file, m.name + "_bend.esa");
        EXPECT_TRUE(fs::exists(out + "/Meshes/" + m.name + ".eap"));
        const std::string graph = ReadWholeFile(out + "/Meshes/" + m.name + ".eap");
        EXPECT_NE(graph.find(m.name + "_bend.esa"), std::string::npos);
    }
    EXPECT_EQ(ReadWholeFile(out + "/Anims/skinned_2_bend.esa"), "someone else's");
}

namespace {
// A blue triangle whose material has the given opacity, as OBJ (d) or as
// 3ds Max writes Collada (<transparency> under an A_ONE <transparent>).
std::pair<std::string, std::string> GlassTriangle(const std::string& format, const std::string& opacity,
                                                  const TempDir& dir) {
    if (format == "obj") {
        WriteWholeFile(dir.File("tri.mtl"), "newmtl glass\nKd 0 0 1\nd " + opacity + "\n");
        return {"tri.obj", "mtllib tri.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl glass\nf 1 2 3\n"};
    }
    return {"tri.dae",
            R"(<?xml version="1.0" encoding="utf-8"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
  <asset><unit name="meter" meter="1"/><up_axis>Y_UP</up_axis></asset>
  <library_effects><effect id="glass-fx"><profile_COMMON><technique sid="common"><phong>
    <diffuse><color>0 0 1 1</color></diffuse>
    <transparent opaque="A_ONE"><color>1 1 1 1</color></transparent>
    <transparency><float>)" + opacity + R"(</float></transparency>
  </phong></technique></profile_COMMON></effect></library_effects>
  <library_materials><material id="glass" name="glass"><instance_effect url="#glass-fx"/></material></library_materials>
  <library_geometries><geometry id="tri" name="tri"><mesh>
    <source id="tri-pos"><float_array id="tri-pos-array" count="9">0 0 0 1 0 0 0 1 0</float_array>
      <technique_common><accessor source="#tri-pos-array" count="3" stride="3">
        <param name="X" type="float"/><param name="Y" type="float"/><param name="Z" type="float"/>
      </accessor></technique_common></source>
    <vertices id="tri-vtx"><input semantic="POSITION" source="#tri-pos"/></vertices>
    <triangles count="1" material="glass"><input semantic="VERTEX" source="#tri-vtx" offset="0"/><p>0 1 2</p></triangles>
  </mesh></geometry></library_geometries>
  <library_visual_scenes><visual_scene id="scene"><node id="n" name="n"><instance_geometry url="#tri">
    <bind_material><technique_common><instance_material symbol="glass" target="#glass"/></technique_common></bind_material>
  </instance_geometry></node></visual_scene></library_visual_scenes>
  <scene><instance_visual_scene url="#scene"/></scene>
</COLLADA>)"};
}
}  // namespace

// Opacity reaches the stand-in picture as alpha, so the model draws
// blended; an opacity of 0 (3ds Max writes <transparency>0 for a solid
// material) would leave nothing drawn and is read as opaque, and said.
TEST_F(ImportFaults, OpacityComesAlongAndZeroMeansOpaque) {
    const struct {
        const char* format;
        const char* opacity;
        uint32_t alpha;
        const char* says;
    } cases[] = {{"obj", "1", 0xFF, nullptr},
                 {"obj", "0.5", 0x80, nullptr},
                 {"obj", "0", 0xFF, "opacity 0 read as opaque"},
                 {"dae", "0.5", 0x80, nullptr},
                 {"dae", "0", 0xFF, "opacity 0 read as opaque"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " " + c.opacity);
        const auto [file, text] = GlassTriangle(c.format, c.opacity, dir);
        const TImportedModel m = Import(file, text);
        ASSERT_EQ(m.textures.size(), 1u);
        EXPECT_EQ(FirstPixel(m.textures[0]), c.alpha << 24 | 0x0000FF);
        EXPECT_FALSE(Said(m, "transparency dropped")) << Warnings(m);
        if (c.says) EXPECT_TRUE(Said(m, c.says)) << Warnings(m);
        else EXPECT_TRUE(m.warnings.empty()) << Warnings(m);
    }
}

// A specular-glossiness material's colour is its diffuse factor.
TEST_F(ImportFaults, SpecularGlossinessMaterialsKeepTheirColour) {
    GltfFile g;
    g.Node({{"mesh", g.Triangle(0)}}, true);
    g.doc["materials"] = {{{"name", "red"},
                           {"extensions",
                            {{"KHR_materials_pbrSpecularGlossiness",
                              {{"diffuseFactor", {1, 0, 0, 1}}, {"glossinessFactor", 0.5}}}}}}};
    g.doc["extensionsUsed"] = {"KHR_materials_pbrSpecularGlossiness"};
    const TImportedModel m = Import("red.gltf", g.Text());
    ASSERT_EQ(m.textures.size(), 1u);
    EXPECT_EQ(FirstPixel(m.textures[0]), 0xFFFF0000u);
}

// FBX counts in centimetres times its unit scale factor: a triangle 100
// units across in a file of inches (2.54 cm a unit) is 2.54 m across.
TEST_F(ImportFaults, FbxUnitsBecomeMetres) {
    for (const auto& [factor, size] : {std::pair{"1", 1.0f}, std::pair{"2.54", 2.54f}, std::pair{"100", 100.0f}}) {
        SCOPED_TRACE(factor);
        const TImportedModel m = Import(
            "tri.fbx", std::string("; FBX 7.4.0 project file\n"
                                   "FBXHeaderExtension:  {\n FBXHeaderVersion: 1003\n FBXVersion: 7400\n}\n"
                                   "GlobalSettings:  {\n Version: 1000\n Properties70:  {\n"
                                   "  P: \"UpAxis\", \"int\", \"Integer\", \"\",1\n"
                                   "  P: \"UnitScaleFactor\", \"double\", \"Number\", \"\",") +
                           factor +
                           "\n }\n}\n"
                           "Objects:  {\n Geometry: 1000, \"Geometry::tri\", \"Mesh\" {\n"
                           "  Vertices: *9 {\n   a: 0,0,0,100,0,0,0,100,0\n  }\n"
                           "  PolygonVertexIndex: *3 {\n   a: 0,1,-3\n  }\n }\n"
                           " Model: 2000, \"Model::tri\", \"Mesh\" {\n  Version: 232\n }\n}\n"
                           "Connections:  {\n C: \"OO\",1000,2000\n C: \"OO\",2000,0\n}\n");
        EXPECT_NEAR(m.mesh.boxMax.x - m.mesh.boxMin.x, size, size * 1e-4f);
        EXPECT_NEAR(m.mesh.boxMax.y - m.mesh.boxMin.y, size, size * 1e-4f);
    }
}

// KHR_texture_transform applied to the coordinates: scaled, turned and
// offset in the picture's space (v down). Here scale (2, 3), a quarter
// turn and offset (0.5, 0.25): (u, v) becomes (3v + 0.5, -2u + 0.25).
TEST_F(ImportFaults, TextureTransformsMoveTheCoordinates) {
    GltfFile g;
    g.Node({{"mesh", g.Triangle(0)}}, true);
    json info = {{"index", 0},
                 {"extensions",
                  {{"KHR_texture_transform", {{"offset", {0.5, 0.25}}, {"rotation", M_PI / 2}, {"scale", {2, 3}}}}}}};
    g.doc["materials"] = {{{"name", "card"}, {"pbrMetallicRoughness", {{"baseColorTexture", info}}}}};
    g.doc["textures"] = {{{"source", 0}}};
    g.doc["images"] = {{{"uri", "card.png"}}};
    g.doc["extensionsUsed"] = {"KHR_texture_transform"};
    ASSERT_TRUE(WritePngFile(dir.File("card.png"), {0xFF808080}, 1, 1));
    const TImportedModel m = Import("card.gltf", g.Text());
    EXPECT_FALSE(Said(m, "texture transform dropped")) << Warnings(m);
    const std::vector<TSourceVertex>& v = m.mesh.objects.at(0).sourceVertices;
    ASSERT_EQ(v.size(), 3u);
    const float want[3][2] = {{0.5f, 0.25f}, {0.5f, -1.75f}, {3.5f, 0.25f}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(v[i].uvSets.at(0).at(0).x, want[i][0], 1e-5f) << i;
        EXPECT_NEAR(v[i].uvSets.at(0).at(0).y, want[i][1], 1e-5f) << i;
    }
}

// Other formats' texture transforms are not applied: said, not passed over.
TEST_F(ImportFaults, OtherFormatsSayTheirTextureTransformIsDropped) {
    ASSERT_TRUE(WritePngFile(dir.File("wood.png"), {0xFF0A141E}, 1, 1));
    const std::string fbx = R"(; FBX 7.4.0 project file
FBXHeaderExtension:  {
 FBXHeaderVersion: 1003
 FBXVersion: 7400
}
GlobalSettings:  {
 Version: 1000
 Properties70:  {
  P: "UnitScaleFactor", "double", "Number", "",100
 }
}
Objects:  {
 Geometry: 1000, "Geometry::tri", "Mesh" {
  Vertices: *9 {
   a: 0,0,0,1,0,0,0,1,0
  }
  PolygonVertexIndex: *3 {
   a: 0,1,-3
  }
  LayerElementUV: 0 {
   Version: 101
   Name: "map1"
   MappingInformationType: "ByPolygonVertex"
   ReferenceInformationType: "Direct"
   UV: *6 {
    a: 0,0,1,0,0,1
   }
  }
  LayerElementMaterial: 0 {
   Version: 101
   Name: ""
   MappingInformationType: "AllSame"
   ReferenceInformationType: "IndexToDirect"
   Materials: *1 {
    a: 0
   }
  }
  Layer: 0 {
   Version: 100
   LayerElement:  {
    Type: "LayerElementMaterial"
    TypedIndex: 0
   }
   LayerElement:  {
    Type: "LayerElementUV"
    TypedIndex: 0
   }
  }
 }
 Model: 2000, "Model::tri", "Mesh" {
  Version: 232
 }
 Material: 3000, "Material::wood", "" {
  Version: 102
  ShadingModel: "phong"
  Properties70:  {
   P: "DiffuseColor", "Color", "", "A",1,1,1
  }
 }
 Texture: 4000, "Texture::wood", "" {
  Type: "TextureVideoClip"
  Version: 202
  TextureName: "Texture::wood"
  FileName: "wood.png"
  RelativeFilename: "wood.png"
  ModelUVTranslation: 0.5,0
  ModelUVScaling: 2,1
 }
}
Connections:  {
 C: "OO",1000,2000
 C: "OO",2000,0
 C: "OO",3000,2000
 C: "OP",4000,3000, "DiffuseColor"
}
)";
    for (const auto& [translation, scaling, says] :
         {std::tuple{"0.5,0", "2,1", true}, std::tuple{"0,0", "1,1", false}}) {
        SCOPED_TRACE(translation);
        std::string text = fbx;
        text.replace(text.find("ModelUVTranslation: 0.5,0") + 20, 5, translation);
        text.replace(text.find("ModelUVScaling: 2,1") + 16, 3, scaling);
        const TImportedModel m = Import("tex.fbx", text);
        ASSERT_EQ(m.textures.size(), 1u);
        EXPECT_EQ(m.textures[0].file, "wood.png");
        EXPECT_EQ(Said(m, "material wood: texture transform dropped"), says) << Warnings(m);
    }
}

// A picture whose header reads and whose body is damaged is not copied
// for the engine to fail on: the material draws in its colour, and says so.
TEST_F(ImportFaults, ADamagedPictureIsNotPassedOn) {
    std::vector<uint32_t> pixels(64 * 64);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0xFF000000 | uint32_t(i * 2654435761u >> 8);
    std::string png = PngBytes(dir, pixels, 64, 64);
    ASSERT_GT(png.size(), 200u);
    // The picture's data spoilt in the middle, every chunk still its length.
    for (size_t i = png.size() / 2; i < png.size() - 16; ++i) png[i] = '\xff';
    TImageInfo info;
    ASSERT_TRUE(ReadImageInfo(png.data(), png.size(), info));
    WriteWholeFile(dir.File("paint.png"), png);
    WriteWholeFile(dir.File("quad.mtl"), "newmtl paint\nKd 0 1 0\nmap_Kd paint.png\n");
    const TImportedModel m =
        Import("quad.obj", "mtllib quad.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nusemtl paint\nf 1/1 2/1 3/1\n");
    ASSERT_EQ(m.textures.size(), 1u);
    EXPECT_TRUE(m.textures[0].bytes.empty());
    EXPECT_EQ(FirstPixel(m.textures[0]), 0xFF00FF00u);
    EXPECT_TRUE(Said(m, "paint.png cannot be decoded")) << Warnings(m);
}

// One embedded picture used by two materials is written once, under the
// file name its Windows path ends in; two materials of one name and one
// colour share one stand-in.
TEST_F(ImportFaults, RepeatedPicturesAreWrittenOnce) {
    GltfFile g;
    for (int i = 0; i < 4; ++i) g.Node({{"mesh", g.Triangle(i)}}, true);
    const json texture = {{"baseColorTexture", {{"index", 0}}}};
    const json plain = {{"baseColorFactor", {0.2, 0.4, 0.6, 1}}};
    g.doc["materials"] = {{{"name", "front"}, {"pbrMetallicRoughness", texture}},
                          {{"name", "back"}, {"pbrMetallicRoughness", texture}},
                          {{"name", "paint"}, {"pbrMetallicRoughness", plain}},
                          {{"name", "paint"}, {"pbrMetallicRoughness", plain}}};
    g.doc["textures"] = {{{"source", 0}}};
    g.doc["images"] = {{{"name", "C:\\Users\\artist\\maps\\wood.png"},
                        {"uri", "data:image/png;base64," + Base64(PngBytes(dir, {0xFF112233}, 1, 1))}}};
    const TImportedModel m = Import("box.gltf", g.Text());
    std::vector<std::string> files;
    for (const TImportedTexture& t : m.textures) files.push_back(t.file);
    ASSERT_EQ(files.size(), 2u) << ::testing::PrintToString(files);
    EXPECT_EQ(files[0].find('\\'), std::string::npos);
    EXPECT_EQ(files[0], "box_wood.png");
    EXPECT_EQ(files[1], "box_paint.png");
    ASSERT_EQ(m.mesh.materials.size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(m.mesh.materials[i].textures[0].name, files[i < 2 ? 0 : 1]) << i;
}
