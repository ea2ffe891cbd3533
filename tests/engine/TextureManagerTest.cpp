// The texture cache drawn for real: every image format through a screen
// quad, cube faces, animated lists, render targets, the reuse rules and the
// failures the log reports.
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <cstring>

#include "EngineGfxFixture.h"
#include "platform/GfxFormatGL.h"
#include "platform/GfxTexture.h"

namespace {
// The writer may hand over a file in several pieces, so each one is appended; ctx is the vector
// given along with the callback.
void Collect(void* ctx, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(ctx);
    out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

// An 8 x 8 picture of one colour (r, g, b) in a file format of stb's writer.
std::vector<uint8_t> SolidFile(const std::string& format, uint8_t r, uint8_t g, uint8_t b) {
    // Four bytes per pixel in the order r, g, b, a, which is what the writers expect when told of
    // 4 channels.
    std::vector<uint8_t> rgba(8 * 8 * 4);
    for (size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = r;
        rgba[i + 1] = g;
        rgba[i + 2] = b;
        rgba[i + 3] = 255;
    }
    std::vector<uint8_t> out;
    // The last argument is the length of a row in bytes, 8 * 4 = 32. A format name that none of
    // these lines knows returns an empty file.
    if (format == "png") stbi_write_png_to_func(Collect, &out, 8, 8, 4, rgba.data(), 32);
    if (format == "bmp") stbi_write_bmp_to_func(Collect, &out, 8, 8, 4, rgba.data());
    if (format == "tga") stbi_write_tga_to_func(Collect, &out, 8, 8, 4, rgba.data());
    // JPEG has no alpha and loses detail even at quality 100, so tests that draw such a file allow
    // some tolerance.
    if (format == "jpg") stbi_write_jpg_to_func(Collect, &out, 8, 8, 4, rgba.data(), 100);
    return out;
}

std::vector<uint8_t> SolidDds(uint32_t argb, uint32_t format) {
    TImageData img = SolidImage(argb, 8, 8);
    // The smaller levels are made while the pixels are still plain 32-bit; the conversion then
    // works on the finished chain.
    GenerateMipChain(img);
    // EXPECT and not ASSERT, because a fatal check returns without a value and cannot stand in a
    // function that returns one.
    EXPECT_TRUE(ConvertImageFormat(img, format));
    return EncodeDDS(img);
}
}  // namespace

TEST_F(EngineGfx, EveryImageFormatDrawsThroughAScreenQuad) {
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        int r, g, b;
        D3DFORMAT stored;  // what the cache keeps
    };
    // Compressed storage is what a hardware device gets; a software
    // renderer keeps it here only through the system's switch.
    g_Device.GetD3D()->KeepBlockFormatsInSoftware(true);
    // Init runs after the switch, and the compressed format is asked for only afterwards, so that
    // both reflect the block formats being allowed.
    textures->Init(D3DFMT_X8R8G8B8, window.get());
    // The format is asked for and not written down, since the manager makes the choice; the table
    // below uses it for the ordinary pictures.
    const D3DFORMAT packedFormat = textures->CompressedFormat();
    ASSERT_TRUE(textures->CompressionAvailable());
    std::vector<Case> cases = {
        {"red.png", SolidFile("png", 255, 0, 0), 255, 0, 0, packedFormat},
        {"green.bmp", SolidFile("bmp", 0, 255, 0), 0, 255, 0, packedFormat},
        {"yellow.jpg", SolidFile("jpg", 255, 255, 0), 255, 255, 0, packedFormat},
        // Names ending in a or s keep the file's format.
        {"blue.tga", SolidFile("tga", 0, 0, 255), 0, 0, 255, D3DFMT_A8R8G8B8},
        {"dxt1.dds", SolidDds(0xFFFF00FF, ImageFormat::DXT1), 255, 0, 255, D3DFMT_DXT1},
        {"dxt3.dds", SolidDds(0xFF00FFFF, ImageFormat::DXT3), 0, 255, 255, D3DFMT_DXT3},
        {"dxt5.dds", SolidDds(0xFF808080, ImageFormat::DXT5), 128, 128, 128, D3DFMT_DXT5},
        {"r565.dds", SolidDds(0xFFFF0000, ImageFormat::R5G6B5), 255, 0, 0, D3DFMT_R5G6B5},
        {"rgb24.dds", SolidDds(0xFF00FF00, ImageFormat::R8G8B8), 0, 255, 0, D3DFMT_R8G8B8},
        {"argb.dds", SolidDds(0xFF0000FF, ImageFormat::A8R8G8B8), 0, 0, 255, D3DFMT_A8R8G8B8},
    };
    std::filesystem::create_directories(dir.Path() / "Data" / "Textures");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written with forward slashes and loaded with backslashes, so the manager has to
        // translate the folder name to find the file.
        WriteBytes(dir.File(std::string("Data/Textures/") + c.name), c.file);
        // Scene files name folders with backslashes.
        TTextureRef ref = textures->Load(c.name, "Data\\Textures\\", true);
        ASSERT_TRUE(textures->IsLoaded(ref.index));
        GfxTexture* t = textures->Texture(ref.index);
        EXPECT_EQ(t->Format(), c.stored);
        // The PNG, BMP, TGA and JPG files hold one level only, so reaching four means the manager
        // made the smaller ones.
        EXPECT_EQ(t->Levels(), 4u);  // 8, 4, 2, 1
        Clear();
        textures->Bind(0, ref);
        DrawQuad();
        // The wide tolerance covers the loss from JPEG and from block compression.
        EXPECT_COLOUR_NEAR(Pixel(64, 48), c.r, c.g, c.b, 10);
    }
    // With compression switched off a picture keeps its own format.
    textures->compressionEnabled = false;
    // No reuse is allowed here: the loop above already left a compressed entry for red.png, which
    // would otherwise be returned.
    TTextureRef plain = textures->Load("red.png", "Data\\Textures\\", false);
    EXPECT_EQ(textures->Texture(plain.index)->Format(), D3DFMT_A8R8G8B8);
}

// Where the renderer decodes DXT blocks in software, the device reports the
// DXT formats unavailable and pictures stay 32-bit; DDS files keep their
// own compressed format, which still draws.
TEST_F(EngineGfx, SoftwareRendererKeepsPicturesUncompressed) {
    const bool software = g_Device.GetD3D()->BlocksDecodedInSoftware();
    // The Direct3D object's answer must agree with the one worked out from the renderer's name.
    EXPECT_EQ(software, GfxDecodesBlocksInSoftware(g_Device.GetDevice()->RendererName().c_str()));
    for (D3DFORMAT f : {D3DFMT_DXT1, D3DFMT_DXT2, D3DFMT_DXT3, D3DFMT_DXT4, D3DFMT_DXT5})
        EXPECT_EQ(g_Device.CheckTextureFormat(D3DFMT_X8R8G8B8, f), !software) << f;
    EXPECT_TRUE(g_Device.CheckTextureFormat(D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8));
    EXPECT_EQ(textures->CompressionAvailable(), !software);
    // The checks above hold for both kinds of renderer; the rest is true only where blocks are
    // decoded in software.
    if (!software) GTEST_SKIP() << "renderer decodes DXT in hardware: " << g_Device.GetDevice()->RendererName();
    WriteBytes(dir.File("yellow.jpg"), SolidFile("jpg", 255, 255, 0));
    WriteBytes(dir.File("grey.dds"), SolidDds(0xFF808080, ImageFormat::DXT5));
    const struct {
        const char* name;
        D3DFORMAT stored;
        int r, g, b;
    } cases[] = {{"yellow.jpg", D3DFMT_A8R8G8B8, 255, 255, 0}, {"grey.dds", D3DFMT_DXT5, 128, 128, 128}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The yellow picture is one that would be stored compressed on hardware, while the grey
        // file arrives as DXT5 and must stay so.
        TTextureRef ref = textures->Load(c.name, "", true);
        ASSERT_TRUE(textures->IsLoaded(ref.index));
        EXPECT_EQ(textures->Texture(ref.index)->Format(), c.stored);
        Clear();
        textures->Bind(0, ref);
        DrawQuad();
        EXPECT_COLOUR_NEAR(Pixel(64, 48), c.r, c.g, c.b, 10);
    }
}

TEST_F(EngineGfx, CubeMapFaceOfADdsFile) {
    // Six different colours, one for each face, so a mixed-up face order shows as a wrong colour.
    const uint32_t colours[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF};
    TImageData cube;
    cube.info = {4, 4, 1, 1, ImageFormat::A8R8G8B8, TImageKind::Cube};
    // Each face adds its single 4 x 4 level, and the position in this list is the face number.
    for (uint32_t c : colours) cube.surfaces.push_back(SolidImage(c, 4, 4).surfaces[0]);
    WriteBytes(dir.File("sky.dds"), EncodeDDS(cube));
    TTextureRef ref = textures->Load("sky.dds", "", true);
    ASSERT_TRUE(textures->IsLoaded(ref.index));
    EXPECT_EQ(textures->KindOf(ref.index), TK_Texture);  // the entry's kind stays 0
    ASSERT_EQ(textures->Texture(ref.index)->Type(), GfxTextureType::Cube);
    EXPECT_TRUE(textures->GetSurface(ref, 3).valid);
    // A cube has faces 0 to 5, so 6 is the first number out of range.
    EXPECT_FALSE(textures->GetSurface(ref, 6).valid);

    std::string errors;
    // The name env0 ties the sampler to stage 0, where the cube is bound below.
    auto ps = g_Device.GetDevice()->CreatePixelShader(
        "uniform samplerCube env0;\nuniform vec4 dir;\nvoid main() { fragColor = texture(env0, dir.xyz); }\n", &errors);
    ASSERT_TRUE(ps) << errors;
    g_Device.GetDevice()->SetPixelShader(ps.get());
    textures->Bind(0, ref);
    // Faces run +x, -x, +y, -y, +z, -z. The three directions should therefore show green, yellow
    // and cyan.
    const Vec4 directions[3] = {{-1, 0, 0, 0}, {0, -1, 0, 0}, {0, 0, 1, 0}};  // faces 1, 3, 4
    const int faces[3] = {1, 3, 4};
    for (int i = 0; i < 3; ++i) {
        ps->SetVector("dir", directions[i]);
        Clear();
        DrawQuad();
        const uint32_t c = colours[faces[i]];
        EXPECT_COLOUR_NEAR(Pixel(64, 48), RedOf(c), GreenOf(c), BlueOf(c), 2);
    }
    // The device was given a bare pointer to a program that ps owns, so it is taken off before ps
    // goes out of scope.
    g_Device.GetDevice()->SetPixelShader(nullptr);
}

TEST_F(EngineGfx, AnimatedListSwitchesFrames) {
    WriteBytes(dir.File("a.png"), SolidFile("png", 255, 0, 0));
    WriteBytes(dir.File("b.png"), SolidFile("png", 0, 255, 0));
    // Each line names a picture and how long it shows in seconds, with Windows line ends. One
    // round lasts 0.5 + 0.25 = 0.75 seconds.
    WriteWholeFile(dir.File("fire.ifl"), "a.png 0.5\r\nb.png 0.25\r\n");
    TTextureRef list = textures->Load("fire.ifl", "", true);
    ASSERT_TRUE(textures->IsLoaded(list.index));
    EXPECT_EQ(textures->KindOf(list.index), TK_Animated);
    // Loaded with reuse, these give the entries that the list's frames use, so the frames can be
    // compared by pointer below.
    const TTextureRef a = textures->Load("a.png", "", true), b = textures->Load("b.png", "", true);
    GfxDevice* dev = g_Device.GetDevice();
    // The seconds are steps added to the running time, not absolute times: 0.0 shows a, 0.6 is
    // past 0.5 and shows b, and 0.6 + 0.2 = 0.8 runs past the end of the round.
    struct Step {
        float seconds;
        GfxTexture* frame;
        int r, g;
    } steps[] = {{0.0f, textures->Texture(a.index), 255, 0},
                 {0.6f, textures->Texture(b.index), 0, 255},
                 {0.2f, textures->Texture(a.index), 255, 0}};  // 0.8 wraps to 0.05
    for (const Step& s : steps) {
        textures->Update(s.seconds);
        // Bound again after every update, so the frame on the stage belongs to the new time.
        textures->Bind(0, list);
        EXPECT_EQ(dev->GetTexture(0), s.frame);
        Clear();
        DrawQuad();
        EXPECT_COLOUR_NEAR(Pixel(10, 10), s.r, s.g, 0, 10);
    }
    EXPECT_NEAR(textures->AnimationTime(list.index), 0.05f, 1e-4);

    // A missing list stays unloaded and is logged; an empty one from disk loads.
    EXPECT_FALSE(textures->IsLoaded(textures->Load("gone.ifl", "", true).index));
    EXPECT_NE(Log().find("Texture gone.ifl not loaded"), std::string::npos);
    WriteWholeFile(dir.File("empty.ifl"), "");
    // An empty list has no frame to show but still counts as loaded, unlike a missing one.
    EXPECT_TRUE(textures->IsLoaded(textures->Load("empty.ifl", "", true).index));
    // A list naming itself is not followed.
    WriteWholeFile(dir.File("self.ifl"), "self.ifl 1\r\na.png 1\r\n");
    TTextureRef self = textures->Load("self.ifl", "", true);
    textures->Bind(0, self);
    // The first line would lead back to the list itself. The bind lands on the picture from the
    // second line instead.
    EXPECT_EQ(dev->GetTexture(0), textures->Texture(a.index));
}

TEST_F(EngineGfx, ReuseRulesAndNone) {
    WriteBytes(dir.File("red.png"), SolidFile("png", 255, 0, 0));
    // A file called none is never read.
    WriteBytes(dir.File("none"), SolidFile("png", 0, 255, 0));
    TTextureRef first = textures->Load("red.png", "", true);
    TTextureRef again = textures->Load("red.png", "", true);
    TTextureRef fresh = textures->Load("red.png", "", false);
    EXPECT_EQ(first.index, again.index);
    EXPECT_NE(first.index, fresh.index);
    // Three loads of one file make two entries: the second shares the first, and the third asked
    // for no reuse.
    EXPECT_EQ(textures->Count(), 2);
    for (const char* none : {"none", ""}) {
        TTextureRef ref = textures->Load(none, "", true);
        // No entry is made for these names, unlike a file that fails to load, which still gets an
        // index.
        EXPECT_EQ(ref.index, -1);
        EXPECT_STREQ(ref.name, "none");
    }
    EXPECT_EQ(textures->Count(), 2);
    // Binding -1 unbinds the stage.
    textures->Bind(0, first);
    EXPECT_NE(g_Device.GetDevice()->GetTexture(0), nullptr);
    textures->Bind(0, TTextureRef());
    EXPECT_EQ(g_Device.GetDevice()->GetTexture(0), nullptr);

    // A released entry keeps its place and a load with reuse fills it again.
    textures->Bind(0, first);
    // Releasing a texture that is bound must also take it off the stage, or the device would keep
    // pointing at it.
    textures->Release(first);
    EXPECT_FALSE(textures->IsLoaded(first.index));
    EXPECT_EQ(g_Device.GetDevice()->GetTexture(0), nullptr);
    // The name red.png is also held by fresh, which is still loaded, yet the search returns the
    // first entry and fills it again. The old handle therefore works once more.
    EXPECT_EQ(textures->Load("red.png", "", true).index, first.index);
    EXPECT_TRUE(textures->IsLoaded(first.index));
    textures->ReleaseAll();
    EXPECT_FALSE(textures->IsLoaded(fresh.index));

    // From memory, with the same reuse rules.
    const std::vector<uint8_t> png = SolidFile("png", 0, 0, 255);
    // Both the name and the folder are the same in the two calls, and the second returns the
    // existing entry.
    TTextureRef m1 = textures->LoadFromMemory(png.data(), png.size(), "mem.png", "x\\", true);
    TTextureRef m2 = textures->LoadFromMemory(png.data(), png.size(), "mem.png", "x\\", true);
    EXPECT_EQ(m1.index, m2.index);
    EXPECT_EQ(textures->Texture(m1.index)->Format(), D3DFMT_A8R8G8B8);
}

TEST_F(EngineGfx, BrokenImagesFailWithTheLogLine) {
    std::vector<uint8_t> png = SolidFile("png", 255, 0, 0);
    std::vector<uint8_t> dds = SolidDds(0xFFFF0000, ImageFormat::DXT1);
    std::vector<uint8_t> huge = dds;
    // In a DDS header the height starts at byte 12 and the width at byte 16, lowest byte first.
    // Clearing the first byte and putting 0x10 in the third makes each 0x00100000, or 1048576,
    // with only the data of an 8 x 8 picture behind it.
    huge[12] = huge[16] = 0x00;
    huge[14] = huge[18] = 0x10;  // 1 048 576 x 1 048 576
    // The cut DDS keeps its 128 bytes of signature and header and 12 bytes of pixels, while its
    // first level needs four DXT1 blocks of 8 bytes, 32 in all. The cut therefore falls inside the
    // picture data and not in the header.
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"garbage.png", std::vector<uint8_t>(100, 0x5A)},
        {"cut.png", std::vector<uint8_t>(png.begin(), png.begin() + long(png.size() / 2))},
        {"cut.dds", std::vector<uint8_t>(dds.begin(), dds.begin() + 140)},
        {"huge.dds", huge},
        {"empty.jpg", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(dir.File(c.name), c.bytes);
        TTextureRef ref = textures->Load(c.name, "", true);
        // A failed load still returns an entry, so callers must ask IsLoaded; the index alone does
        // not tell.
        EXPECT_GE(ref.index, 0);
        EXPECT_FALSE(textures->IsLoaded(ref.index));
        // The log grows from case to case, so the search includes the file name to find this
        // case's own line.
        EXPECT_NE(Log().find(std::string("Texture ") + c.name + " not loaded"), std::string::npos);
        // Binding an entry that is not loaded leaves the stage empty, as an index of -1 does.
        textures->Bind(0, ref);
        EXPECT_EQ(g_Device.GetDevice()->GetTexture(0), nullptr);
    }
    EXPECT_FALSE(textures->IsLoaded(textures->Load("missing.png", "", true).index));
}

TEST_F(EngineGfx, TooLargeImageIsRetriedAtTheFallbackSize) {
    TImageData big = SolidImage(0xFF00FF00, 300, 200);
    WriteBytes(dir.File("big.dds"), EncodeDDS(big));
    // Set before the load, as the limit is applied when the texture is made: 300 is over 200, so
    // the first attempt cannot succeed.
    textures->SetMaxTextureWidth(200);
    TTextureRef ref = textures->Load("big.dds", "", true);
    ASSERT_TRUE(textures->IsLoaded(ref.index));
    GfxTexture* t = textures->Texture(ref.index);
    EXPECT_EQ(t->Width(), 200u);  // min(maximum width, 256), square
    // The picture's 3:2 shape is not kept: both sides take the same length, 200, and the image is
    // stretched to fit.
    EXPECT_EQ(t->Height(), 200u);
    // The retry also changes the format, even though names ending in s otherwise keep the file's
    // own.
    EXPECT_EQ(t->Format(), textures->FallbackFormat());
    textures->Bind(0, ref);
    Clear();
    DrawQuad();
    EXPECT_COLOUR_NEAR(Pixel(64, 48), 0, 255, 0, 10);
}

TEST_F(EngineGfx, RenderTargetDrawnIntoThenSampled) {
    TTextureRef target = textures->Create(32, 32, TK_RenderTarget, D3DFMT_A8R8G8B8, true);
    TTextureRef depth = textures->Create(32, 32, TK_DepthSurface, D3DFMT_D24S8, true);
    ASSERT_TRUE(textures->IsLoaded(target.index));
    ASSERT_TRUE(textures->IsLoaded(depth.index));
    // The surface was asked for as D24S8; the manager makes D16 whatever was named here.
    EXPECT_EQ(textures->DepthSurface(depth.index)->Format(), D3DFMT_D16);
    GfxDevice* dev = g_Device.GetDevice();

    // Saves the current target first, so that the pop below has the back buffer to return to.
    textures->PushRenderTarget();
    textures->SetRenderTarget(target, 0, depth);
    EXPECT_EQ(dev->GetRenderTarget().texture, textures->Texture(target.index));
    // Setting a target also sets the viewport to its size, so the half-width quad below covers
    // half of the 32 pixels.
    EXPECT_EQ(g_Device.GetViewport().Width, 32u);
    Clear(0xFF000000);
    DrawQuad(0.5f, 0, 0.5f, 1, 0xFF0000FF);  // right half blue
    textures->PopRenderTarget();
    EXPECT_EQ(dev->GetRenderTarget().texture, nullptr);
    // The pop opens the viewport to the whole back buffer, so the test's smaller one has to be set
    // again before drawing and reading pixels.
    EXPECT_EQ(g_Device.GetViewport().Width, g_Device.GetBackBufferWidth());
    UseTestViewport();

    // White differs from both halves of the target, so the black on the left must come from the
    // texture.
    Clear(0xFFFFFFFF);
    textures->Bind(0, target);
    DrawQuad();
    EXPECT_COLOUR_NEAR(Pixel(16, 48), 0, 0, 0, 4);
    EXPECT_COLOUR_NEAR(Pixel(112, 48), 0, 0, 255, 4);

    // A lost device drops the targets; a reset makes them again, usable.
    TTextureRef picture = textures->Create(8, 8, TK_Texture, D3DFMT_A8R8G8B8, false);
    textures->OnLostDevice();
    EXPECT_FALSE(textures->IsLoaded(target.index));
    EXPECT_FALSE(textures->IsLoaded(depth.index));
    EXPECT_FALSE(textures->IsLoaded(picture.index));
    // The target was still bound for sampling from the draw above, and the loss must clear that
    // stage too.
    EXPECT_EQ(dev->GetTexture(0), nullptr);
    textures->OnResetDevice();
    // The handles made before the loss are used again: entries keep their index and only their
    // contents are remade.
    EXPECT_TRUE(textures->IsLoaded(target.index));
    EXPECT_TRUE(textures->IsLoaded(depth.index));
    EXPECT_TRUE(textures->IsLoaded(picture.index));
    // What was drawn before the loss is not expected back, so the target is filled anew, now with
    // green.
    textures->PushRenderTarget();
    textures->SetRenderTarget(target, 0, depth);
    Clear(0xFF00FF00);
    textures->PopRenderTarget();
    UseTestViewport();
    Clear(0xFF000000);
    textures->Bind(0, target);
    DrawQuad();
    EXPECT_COLOUR_NEAR(Pixel(64, 48), 0, 255, 0, 4);
}

TEST_F(EngineGfx, DepthSurfacesAndTheTargetStack) {
    TTextureRef big = textures->Create(512, 512, TK_DepthSurface, D3DFMT_D16, true);
    // With reuse, a depth surface serves any request it is large enough for: 256 x 256 fits in 512
    // x 512, but 1024 x 512 below does not.
    EXPECT_EQ(textures->Create(256, 256, TK_DepthSurface, D3DFMT_D16, true).index, big.index);
    EXPECT_NE(textures->Create(256, 256, TK_DepthSurface, D3DFMT_D16, false).index, big.index);
    EXPECT_NE(textures->Create(1024, 512, TK_DepthSurface, D3DFMT_D16, true).index, big.index);
    TTextureRef rt = textures->Create(64, 64, TK_RenderTarget, D3DFMT_A8R8G8B8, true);
    EXPECT_EQ(textures->Create(64, 64, TK_RenderTarget, D3DFMT_A8R8G8B8, true).index, rt.index);
    // Colour targets follow a stricter rule: the smaller request gets an entry of its own, as the
    // size must match.
    EXPECT_NE(textures->Create(32, 32, TK_RenderTarget, D3DFMT_A8R8G8B8, true).index, rt.index);
    TTextureRef cube = textures->Create(16, 16, TK_RenderTargetCube, D3DFMT_A8R8G8B8, true);
    EXPECT_TRUE(textures->GetSurface(cube, 5).valid);
    EXPECT_TRUE(textures->GetSurface(big, 0).depth != nullptr);

    GfxDevice* dev = g_Device.GetDevice();
    // Popping an empty stack changes nothing.
    textures->SetRenderTarget(rt, 0, big);
    // With nothing pushed, the target and depth surface set just before must both stay in place.
    textures->PopRenderTarget();
    EXPECT_EQ(dev->GetRenderTarget().texture, textures->Texture(rt.index));
    EXPECT_EQ(dev->GetDepthStencilSurface(), textures->DepthSurface(big.index));
    // Five levels; the sixth push is refused and logged.
    for (int i = 0; i < 6; ++i) textures->PushRenderTarget();
    // The refused push stores nothing, so five pops are enough to empty the stack again.
    EXPECT_EQ(textures->TargetStackDepth(), TTextureManager::kTargetStackLevels);
    EXPECT_NE(Log().find("Render target stack full"), std::string::npos);
    textures->SetRenderTarget(cube, 2, TTextureRef());
    // The second argument picks the cube face to draw into, and an empty depth handle takes the
    // depth surface away.
    EXPECT_EQ(dev->GetRenderTarget().face, 2u);
    EXPECT_EQ(dev->GetDepthStencilSurface(), nullptr);
    for (int i = 0; i < 5; ++i) textures->PopRenderTarget();
    // Every level was pushed while rt was the target, so the last pop brings it back from the cube
    // face.
    EXPECT_EQ(dev->GetRenderTarget().texture, textures->Texture(rt.index));

    // A request the device cannot make is retried at 128 x 128.
    TTextureRef retried = textures->Create(textures->MaxTextureWidth() * 2, 4, TK_RenderTarget, D3DFMT_A8R8G8B8, false);
    EXPECT_TRUE(textures->IsLoaded(retried.index));
    // The first attempt asks for twice the largest width. Neither that nor the height of 4
    // survives the retry.
    EXPECT_EQ(textures->WidthOf(retried.index), 128u);
    TTextureRef bad = textures->Create(0, 0, TK_Texture, D3DFMT_UNKNOWN, false);
    EXPECT_FALSE(textures->IsLoaded(bad.index));
    // Textures made by Create have no file name, so the line has two spaces where the name would
    // stand.
    EXPECT_NE(Log().find("Texture  not loaded"), std::string::npos);
}

TEST_F(EngineGfx, LockedPixelsAreDrawnAndSavedAsDds) {
    TTextureRef t = textures->Create(4, 4, TK_Texture, D3DFMT_A8R8G8B8, false);
    int pitch = 0;
    auto* bits = static_cast<uint8_t*>(textures->LockRect(t, 0, &pitch));
    ASSERT_NE(bits, nullptr);
    // Four pixels of 4 bytes give 16 with no padding. The loop below still steps by the returned
    // pitch.
    EXPECT_EQ(pitch, 16);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            // The left two columns are orange and the right two blue, so a wrong row step or
            // channel order would show in the drawn pixels.
            uint32_t c = x < 2 ? 0xFFFF8000 : 0xFF0080FF;
            std::memcpy(bits + y * pitch + x * 4, &c, 4);
        }
    // The lock ends before the texture is drawn; bits must not be used after this.
    textures->UnlockRect(t, 0);
    textures->Bind(0, t);
    Clear();
    DrawQuad();
    // The samples lie near the outer edges, away from the seam in the middle where filtering could
    // mix the colours.
    EXPECT_COLOUR_NEAR(Pixel(10, 48), 255, 128, 0, 2);
    EXPECT_COLOUR_NEAR(Pixel(120, 48), 0, 128, 255, 2);

    ASSERT_TRUE(textures->Save(t, dir.File("saved.dds").c_str()));
    const std::string file = ReadWholeFile(dir.File("saved.dds"));
    TImageData back;
    ASSERT_TRUE(DecodeImage(file.data(), file.size(), back));
    EXPECT_EQ(back.info.width, 4u);
    EXPECT_EQ(back.info.format, ImageFormat::A8R8G8B8);
    uint32_t first = 0;
    std::memcpy(&first, back.surfaces[0][0].data(), 4);
    // The format is plain 32-bit throughout, so the first pixel must return exactly, alpha
    // included.
    EXPECT_EQ(first, 0xFFFF8000u);
    // A cube map cannot be locked; a depth surface cannot be saved.
    TTextureRef cube = textures->Create(4, 4, TK_CubeMap, D3DFMT_A8R8G8B8, false);
    EXPECT_EQ(textures->LockRect(cube, 0, &pitch), nullptr);
    // Only locking is refused for a cube map; saving it to a DDS file works.
    EXPECT_TRUE(textures->Save(cube, dir.File("cube.dds").c_str()));
    EXPECT_FALSE(textures->Save(textures->Create(4, 4, TK_DepthSurface, D3DFMT_D16, false), dir.File("d.dds").c_str()));
}
