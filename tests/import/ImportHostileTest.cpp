// Truncated and corrupted copies of the glTF samples through the importer:
// each is refused with a one-line reason or imported into files our own
// readers accept, with finite positions and weights that sum to 1. The
// copies come from a fixed seed, so a failure repeats.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <random>

#include "log/TLogFile.h"
#include "common/TestUtil.h"
#include "contentio/ModelImporter.h"
#include "contentio/ModelWriters.h"
#include "engine/mesh/EmdReader.h"
#include "engine/mesh/EsaReader.h"

namespace fs = std::filesystem;

namespace {
struct Mutant {
    std::string what;
    std::string text;
};

std::vector<Mutant> Mutants(const std::string& text, uint32_t seed) {
    std::vector<Mutant> out;
    const size_t n = text.size();
    for (size_t cut : {size_t{0}, size_t{1}, size_t{16}, n / 8, n / 4, n / 2, n * 3 / 4, n - n / 16, n - 2, n - 1})
        out.push_back({"cut at " + std::to_string(cut), text.substr(0, cut)});
    std::mt19937 random(seed);
    // Stray bytes anywhere: in the JSON and in the base64 buffer.
    for (int i = 0; i < 16; ++i) {
        std::string t = text;
        const int flips = 1 + int(random() % 8);
        for (int k = 0; k < flips; ++k) t[random() % n] = char(random() % 256);
        out.push_back({"bytes changed, seed " + std::to_string(seed) + " #" + std::to_string(i), t});
    }
    // Numbers of the JSON (counts, offsets, indices, strides, node and
    // accessor references, key values) replaced by hostile ones.
    std::vector<std::pair<size_t, size_t>> spans;
    const size_t json = text.find("\"data:");  // the numbers before the buffers begin
    auto isNumberChar = [](char c) { return (c >= '0' && c <= '9') || c == '-' || c == '.' || c == 'e'; };
    for (size_t i = 0; i < std::min(json, n); ++i) {
        if (!(text[i] >= '0' && text[i] <= '9') || (i > 0 && isNumberChar(text[i - 1]))) continue;
        // Only values: a digit after ':', '[' or ',' (not inside a name).
        size_t before = i;
        if (before > 0 && text[before - 1] == '-') --before;
        size_t k = before;
        while (k > 0 && (text[k - 1] == ' ' || text[k - 1] == '\n')) --k;
        if (k == 0 || (text[k - 1] != ':' && text[k - 1] != '[' && text[k - 1] != ',')) continue;
        size_t end = i;
        while (end < n && isNumberChar(text[end])) ++end;
        spans.push_back({before, end - before});
    }
    const char* hostile[] = {"-1", "0", "4294967295", "2147483647", "1e38", "-1e38", "65536", "3", "1e-45"};
    for (int i = 0; i < 40 && !spans.empty(); ++i) {
        const auto [at, length] = spans[random() % spans.size()];
        const char* value = hostile[random() % std::size(hostile)];
        std::string t = text;
        t.replace(at, length, value);
        out.push_back({"number at " + std::to_string(at) + " made " + value, t});
    }
    return out;
}

class ImportHostile : public ::testing::TestWithParam<const char*> {
protected:
    TempDir dir;
    void SetUp() override { g_Log.OpenLog(dir.File("Log.txt").c_str()); }
    void TearDown() override { g_Log.CloseLog(); }
};
}  // namespace

TEST_P(ImportHostile, DamagedCopiesAreRefusedOrImportSoundly) {
    const fs::path samples = SharedTestData("gltf");
    if (samples.empty()) GTEST_SKIP() << "shared glTF samples absent";
    const std::string original = ReadWholeFile((samples / GetParam()).string());
    ASSERT_FALSE(original.empty());
    int refused = 0, imported = 0;
    uint32_t seed = 0;
    for (char c : std::string(GetParam())) seed = seed * 31 + uint8_t(c);
    for (const Mutant& m : Mutants(original, seed)) {
        SCOPED_TRACE(m.what);
        const std::string file = dir.File("damaged.gltf");
        WriteWholeFile(file, m.text);
        TImportedModel model;
        std::string error;
        if (!ImportModel(file, {}, model, error)) {
            ++refused;
            EXPECT_FALSE(error.empty());
            EXPECT_EQ(error.find('\n'), std::string::npos) << error;
            continue;
        }
        ++imported;
        ASSERT_TRUE(WriteImportedModel(model, dir.File("out"), error)) << error;
        const std::vector<uint8_t> emd = WriteEmd(model.mesh);
        TMeshData back;
        ASSERT_TRUE(DecodeEmd(emd.data(), emd.size(), "damaged", "", back));
        for (const TMeshObject& o : back.objects)
            for (const TSkinnedVertex& v : o.vertices) {
                float sum = 0;
                for (float w : v.weights) sum += w;
                ASSERT_NEAR(sum, 1.0f, 1e-4f);
                for (float p : v.position) ASSERT_TRUE(std::isfinite(p));
            }
        for (const TImportedClip& c : model.clips) {
            const std::vector<uint8_t> esa = WriteEsa(c.clip);
            TEsaClip clip;
            ASSERT_TRUE(DecodeEsa(esa.data(), esa.size(), -1, "damaged", clip));
            for (const TEsaTrack& t : clip.tracks)
                for (const TPositionKey& k : t.keys.positions)
                    ASSERT_TRUE(std::isfinite(k.position.x) && std::isfinite(k.position.y) &&
                                std::isfinite(k.position.z));
        }
        fs::remove_all(dir.File("out"));
    }
    // Most cuts leave no readable file; the untouched sample still imports.
    EXPECT_GE(refused, 8);
    TImportedModel model;
    std::string error;
    WriteWholeFile(dir.File("whole.gltf"), original);
    EXPECT_TRUE(ImportModel(dir.File("whole.gltf"), {}, model, error)) << error;
    RecordProperty("imported", imported);
}

INSTANTIATE_TEST_SUITE_P(Samples, ImportHostile,
                         ::testing::Values("RiggedSimple.gltf", "BoxAnimated.gltf", "RiggedFigure.gltf"),
                         [](const auto& info) { return fs::path(info.param).stem().string(); });
