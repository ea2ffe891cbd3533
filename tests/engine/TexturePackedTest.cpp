// Packed mode as the exported saver meets it: textures, animated lists,
// shaders and effects read from the media archive appended to the program.
#include <gtest/gtest.h>
#include <stb_image_write.h>
#include <stdlib.h>

#include <filesystem>

#include "EngineGfxFixture.h"
#include "RarTestUtil.h"
#include "RunProgram.h"
#include "engine/archive/TRarWriter.h"
#include "platform/GfxTexture.h"
#include "platform/TResourceBundle.h"

namespace {
// Set only for the child run. Its presence alone, whatever its value, selects the reading branch;
// without it the copy would build and start yet another copy.
const char kBundledMarker[] = "VELMOR_TEST_EXPECT_TEXTURE_BUNDLE";

// Appends instead of assigning, so the result is right however many pieces the encoder delivers.
// The context passed along with this callback must be a std::vector<uint8_t>.
void Collect(void* ctx, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(ctx);
    out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

void AddText(TRarWriter& w, const char* name, const std::string& text) {
    w.AddFile(name, BytesOf(text), text.size(), 0);
}
}  // namespace

// Run plainly, the test writes a copy of its own program with an archive
// appended and runs that copy on this same test, in a folder with no data.
TEST_F(EngineGfx, PackedTexturesAndShadersComeFromTheArchive) {
    if (getenv(kBundledMarker)) {
        // Both flags have to be set before the first load, because they decide where the loads
        // below look.
        shaders->IsPacked = true;
        textures->IsPacked = true;
        shaders->LoadAll(window.get());
        // The archive stores Screen.vsh and Screen.psh, so these lookups also check that letter
        // case is ignored and the extension left out.
        TShaderRef vs = shaders->FindVertexShader("screen"), ps = shaders->FindPixelShader("screen");
        ASSERT_NE(shaders->VertexShader(vs.index), nullptr);
        ASSERT_NE(shaders->PixelShader(ps.index), nullptr);
        EXPECT_GE(shaders->FindEffect("tint").index, 0);
        EXPECT_EQ(shaders->FindEffect("Upper").index, -1);  // ".FX" is not an effect in the archive
        // Elsewhere.vsh is in the archive, but under Data\Other: a shader counts only if it lies
        // in the shader folder.
        EXPECT_EQ(shaders->FindVertexShader("Elsewhere").index, -1);

        TTextureRef red = textures->Load("red.png", "Data\\Textures\\", true);
        ASSERT_TRUE(textures->IsLoaded(red.index));
        // Loading a name again must give back the same slot, not a second texture.
        EXPECT_EQ(textures->Load("red.png", "Data\\Textures\\", true).index, red.index);
        TTextureRef list = textures->Load("anim.ifl", "Data\\Textures\\", true);
        EXPECT_TRUE(textures->IsLoaded(list.index));
        // Taken after both successful loads, so the comparison below shows that a failed load
        // leaves no slot behind.
        const int count = textures->Count();
        EXPECT_EQ(textures->Load("gone.png", "Data\\Textures\\", true).index, -1);
        EXPECT_EQ(textures->Count(), count);

        // The list has red.png as its single frame, so binding it must put that very texture on
        // stage 0, whatever the time.
        textures->Bind(0, list);
        EXPECT_EQ(g_Device.GetDevice()->GetTexture(0), textures->Texture(red.index));
        shaders->SetShaders(&vs, &ps);
        Clear();
        DrawQuad();
        EXPECT_COLOUR_NEAR(Pixel(64, 48), 255, 0, 0, 2);
        shaders->SetShaders(nullptr, nullptr);
        return;
    }
    TRarWriter w(TRarWriter::Mode::Compressed);
    for (const char* name : {"Screen.vsh", "Screen.psh"}) {
        const std::string text =
            ReadWholeFile((std::filesystem::path(VELMOR_SOURCE_DIR) / "data" / "Shaders" / name).string());
        AddText(w, (std::string("Data\\Shaders\\") + name).c_str(), text);
    }
    AddText(w, "Data\\Shaders\\Tint.fx",
            "pixel P { void main() { fragColor = vec4(1.0); } }\ntechnique T { pass A { pixel P; } }\n");
    AddText(w, "Data\\Shaders\\Upper.FX", "technique T { pass A { } }\n");
    AddText(w, "Data\\Other\\Elsewhere.vsh", "void main() { }\n");
    std::vector<uint8_t> rgba(4 * 4 * 4, 0);
    // Steps one RGBA pixel at a time and sets red and alpha, leaving green and blue at 0: solid
    // opaque red, hence the 255, 0, 0 expected from the drawn quad.
    for (size_t i = 0; i < rgba.size(); i += 4) rgba[i] = rgba[i + 3] = 255;
    std::vector<uint8_t> png;
    stbi_write_png_to_func(Collect, &png, 4, 4, 4, rgba.data(), 16);
    w.AddFile("Data\\Textures\\red.png", png.data(), png.size(), 0);
    AddText(w, "Data\\Textures\\anim.ifl", "red.png 0.5\r\n");

    std::string error;
    const std::string copy = dir.File("bundled");
    ASSERT_TRUE(WriteBundledExecutable("/proc/self/exe", copy,
                                       {{kResourceTypeMediaData, kResourceIdMediaData, w.Bytes()}}, error))
        << error;
    std::filesystem::create_directories(dir.Path() / "run");
    const int rc = RunProgram({copy, "--gtest_filter=EngineGfx.PackedTexturesAndShadersComeFromTheArchive"},
                              (dir.Path() / "run").string(), dir.File("out.txt"), {std::string(kBundledMarker) + "=1"});
    EXPECT_EQ(rc, 0) << ReadWholeFile(dir.File("out.txt"));
    // Exit code 0 is not enough: a filter that matches no test exits with 0 too. The filter above
    // must therefore follow any renaming of this test.
    EXPECT_NE(ReadWholeFile(dir.File("out.txt")).find("[  PASSED  ] 1 test"), std::string::npos);
}
