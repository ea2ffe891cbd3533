// The shader cache: the folder compiled at start, names without regard to
// case, failures logged with the compiler's message, constants by name and
// effects run pass by pass, all drawn for real.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "EngineGfxFixture.h"
#include "common/AllocationPeak.h"
#include "engine/render/EffectFile.h"
#include "engine/render/TEffect.h"
#include "platform/GfxShader.h"

namespace {
// Takes the results of the measured lookups. Being volatile, the writes must really happen, so the
// compiler cannot drop them.
volatile int g_lastFound = 0;
// The colour drawn is the constant itself, so a pixel read back shows directly which value reached
// the program.
const char kTintPsh[] = "uniform vec4 tint;\nvoid main() { fragColor = tint; }\n";

// Two passes: the first writes red, the second adds blue on top.
const char kTwoPassFx[] = R"(// Two passes adding up.
common {
    uniform vec4 colour;
}
vertex Flat {
    void main() {
        vec2 ndc = vec2((a_position.x - velmor_Viewport.x) / velmor_Viewport.z * 2.0 - 1.0,
                        1.0 - (a_position.y - velmor_Viewport.y) / velmor_Viewport.w * 2.0);
        gl_Position = vec4(ndc, 0.5, 1.0);
    }
}
pixel Red { void main() { fragColor = vec4(1.0, 0.0, 0.0, 1.0) * colour; } }
pixel Blue { /* { a brace in a comment } */ void main() { fragColor = vec4(0.0, 0.0, 1.0, 1.0) * colour; } }
technique Add {
    pass First { vertex Flat; pixel Red; }
    pass Second {
        vertex Flat;
        pixel Blue;
        ALPHABLENDENABLE = TRUE;
        SRCBLEND = ONE;
        DESTBLEND = ONE;
    }
}
technique Fixed {
    pass Only { vertex fixed; pixel fixed; cullmode = cw; }
}
technique Fogged {
    pass Only { vertex Flat; pixel Red; FOGENABLE = TRUE; }
}
)";

// Adds a Data/Shaders folder to the graphics fixture, with programs that compile, two files that
// fail and one that is no shader. It does not load them: each test calls LoadAll itself once the
// files are there.
class ShaderFolder : public EngineGfx {
protected:
    void SetUp() override {
        EngineGfx::SetUp();
        std::filesystem::create_directories(dir.Path() / "Data" / "Shaders");
        // The engine's own screen programs, as the data tree carries them.
        for (const char* name : {"Screen.vsh", "Screen.psh"})
            std::filesystem::copy_file(std::filesystem::path(VELMOR_SOURCE_DIR) / "data" / "Shaders" / name,
                                       dir.Path() / "Data" / "Shaders" / name);
        // Tint compiles. Broken fails in the shader compiler, Bad fails because its pass names a
        // vertex program it does not define, and notes.txt must be passed over.
        Put("Tint.psh", kTintPsh);
        Put("Broken.psh", "void main() { fragColor = undefined_thing; }\n");
        Put("TwoPass.fx", kTwoPassFx);
        Put("Bad.fx", "technique T { pass P { vertex Missing; } }\n");
        Put("notes.txt", "not a shader");
    }
    // Expects the folder to exist already, which is why SetUp creates it before the first call.
    void Put(const char* name, const std::string& text) {
        WriteWholeFile((dir.Path() / "Data" / "Shaders" / name).string(), text);
    }
};
}  // namespace

TEST_F(ShaderFolder, LoadAllFindsProgramsWithoutRegardToCase) {
    shaders->LoadAll(window.get());
    // One vertex program, Screen; three pixel programs, Screen, Tint and Broken; and one effect,
    // TwoPass.
    EXPECT_EQ(shaders->VertexShaderCount(), 1);
    EXPECT_EQ(shaders->PixelShaderCount(), 3);  // the broken one keeps its entry
    EXPECT_EQ(shaders->EffectCount(), 1);       // the bad effect is left out
    TShaderRef vs = shaders->FindVertexShader("screen");
    EXPECT_EQ(vs.index, 0);
    // The handle carries the name in lower case, as it was asked for, not as the file spells it.
    EXPECT_STREQ(vs.name, "screen");
    EXPECT_GE(shaders->FindPixelShader("SCREEN").index, 0);
    // Names are kept without their extension, so asking with one finds nothing.
    EXPECT_EQ(shaders->FindPixelShader("Screen.psh").index, -1);
    // Tint exists only as a pixel program; vertex and pixel programs are looked up separately.
    EXPECT_EQ(shaders->FindVertexShader("Tint").index, -1);
    EXPECT_GE(shaders->FindEffect("twopass").index, 0);
    EXPECT_EQ(shaders->FindEffect("Bad").index, -1);

    TShaderRef broken = shaders->FindPixelShader("Broken");
    // A valid index alone does not mean a usable program: the entry is found, but its program
    // pointer is null.
    ASSERT_GE(broken.index, 0);
    EXPECT_EQ(shaders->PixelShader(broken.index), nullptr);
    const std::string log = Log();
    EXPECT_NE(log.find("Cannot compile Broken.psh"), std::string::npos);
    EXPECT_NE(log.find("undefined_thing"), std::string::npos);  // the compiler's message
    EXPECT_NE(log.find("Cannot compile Bad.fx"), std::string::npos);
    EXPECT_NE(log.find("no vertex program Missing"), std::string::npos);
    // Broken.psh and Bad.fx both count as failures, although only the first leaves an entry
    // behind.
    ASSERT_EQ(shaders->Failures().size(), 2u);

    // A failed program selects the fixed stage.
    shaders->SetShaders(&vs, &broken);
    // The failed pixel program does not hold back the vertex program given in the same call.
    EXPECT_EQ(g_Device.GetDevice()->GetVertexShader(), shaders->VertexShader(vs.index));
    EXPECT_EQ(g_Device.GetDevice()->GetPixelShader(), nullptr);
    shaders->SetShaders(nullptr, nullptr);
    EXPECT_EQ(g_Device.GetDevice()->GetVertexShader(), nullptr);
}

TEST_F(ShaderFolder, ScreenProgramsAndAConstantByName) {
    shaders->LoadAll(window.get());
    TShaderRef vs = shaders->FindVertexShader("Screen"), ps = shaders->FindPixelShader("Screen");
    TShaderRef tint = shaders->FindPixelShader("Tint");
    // The screen programs: texture times vertex colour.
    TImageData img = SolidImage(0xFF00FF00, 4, 4);
    const std::vector<uint8_t> dds = EncodeDDS(img);
    // A plain green texture makes the products below easy to tell: white vertices leave 255, and
    // half-grey ones give 255 * 128 / 255 = 128.
    TTextureRef green = textures->LoadFromMemory(dds.data(), dds.size(), "g.dds", "", true);
    textures->Bind(0, green);
    shaders->SetShaders(&vs, &ps);
    Clear();
    DrawQuad(0, 0, 0.5f, 1, 0xFFFFFFFF);
    DrawQuad(0.5f, 0, 0.5f, 1, 0xFF808080);
    EXPECT_COLOUR_NEAR(Pixel(32, 48), 0, 255, 0, 2);
    EXPECT_COLOUR_NEAR(Pixel(96, 48), 0, 128, 0, 3);

    // The same program drawn with two values of one constant.
    shaders->SetShaders(&vs, &tint);
    shaders->SetPSVector(tint, "tint", Vec4{1, 1, 0, 1});
    shaders->SetPSVector(tint, "no_such_constant", Vec4{0, 0, 0, 0});  // ignored
    Clear();
    DrawQuad();
    EXPECT_COLOUR_NEAR(Pixel(64, 48), 255, 255, 0, 1);
    // The program stays selected and nothing is cleared. The new value must reach the next draw by
    // itself, and the blue quad covers the yellow one.
    shaders->SetPSVector(tint, "tint", Vec4{0, 0, 1, 1});
    DrawQuad();
    EXPECT_COLOUR_NEAR(Pixel(64, 48), 0, 0, 255, 1);
    // Handles with index -1 are ignored.
    shaders->SetPSVector(TShaderRef(), "tint", Vec4{1, 1, 1, 1});
    shaders->SetShaders(nullptr, nullptr);

    // A reset compiles the programs again from the text kept at load.
    shaders->SetShaders(&vs, &ps);
    // The programs are selected before the loss, so the check after the reset also shows that the
    // selection returns. The handle vs stays valid because the entry keeps its index.
    shaders->OnLostDevice();
    shaders->OnResetDevice();
    EXPECT_EQ(g_Device.GetDevice()->GetVertexShader(), shaders->VertexShader(vs.index));
    EXPECT_NE(shaders->VertexShader(vs.index), nullptr);
    shaders->SetShaders(nullptr, nullptr);
}

TEST_F(ShaderFolder, EffectWithTwoPasses) {
    shaders->LoadAll(window.get());
    TShaderRef fx = shaders->FindEffect("TwoPass");
    ASSERT_GE(fx.index, 0);
    // The effect has no parameter of this name, and setting it must do no harm to the passes
    // below.
    shaders->SetFloat(fx, "unused", 1.0f);
    // The vector is a temporary, so its pointer is good only until the end of this statement.
    shaders->SetVectorArray(fx, "colour", std::vector<Vec4>{{1, 1, 1, 1}}.data(), 1);
    Clear();
    int passes = 0;
    shaders->BeginTechnique(fx, "Add");
    // BeginPass moves to the next pass and returns false after the last one, which ends the loop.
    // Each pass that began needs its EndPass before the next begins.
    while (shaders->BeginPass(fx)) {
        shaders->CommitChanges(fx);
        DrawQuad(0, 0, 0.5f, 1);
        shaders->EndPass(fx);
        ++passes;
    }
    shaders->EndTechnique(fx);
    EXPECT_EQ(passes, 2);
    // The first pass writes (255, 0, 0) and the second adds (0, 0, 255) with both blend factors at
    // ONE, giving (255, 0, 255). The right half was never drawn and keeps the clear colour.
    EXPECT_COLOUR_NEAR(Pixel(32, 48), 255, 0, 255, 1);
    EXPECT_COLOUR_NEAR(Pixel(96, 48), 0, 0, 0, 1);
    // The states and programs the passes changed are back.
    EXPECT_EQ(g_Device.GetRenderState(D3DRS_ALPHABLENDENABLE), 0u);
    EXPECT_EQ(g_Device.GetDevice()->GetPixelShader(), nullptr);
    // No technique is active after EndTechnique, so no pass can begin.
    EXPECT_FALSE(shaders->BeginPass(fx));

    // An unknown technique runs no pass; the reflection pass culls clockwise.
    shaders->BeginTechnique(fx, "Nothing");
    EXPECT_FALSE(shaders->BeginPass(fx));
    shaders->EndTechnique(fx);
    // Set before the technique begins. Pass First names no cull mode of its own, so the clockwise
    // culling below comes from this flag.
    shaders->SetReflectionPass(true);
    shaders->BeginTechnique(fx, "Add");
    ASSERT_TRUE(shaders->BeginPass(fx));
    EXPECT_EQ(g_Device.GetRenderState(D3DRS_CULLMODE), uint32_t(D3DCULL_CW));
    shaders->EndPass(fx);
    shaders->EndTechnique(fx);
    shaders->SetReflectionPass(false);
    EXPECT_EQ(g_Device.GetRenderState(D3DRS_CULLMODE), uint32_t(D3DCULL_NONE));
    EXPECT_FALSE(shaders->BeginPass(TShaderRef()));
}

TEST_F(ShaderFolder, EffectsAreFoundByNameWithoutHeapMemoryAndParametersByHandle) {
    shaders->LoadAll(window.get());
    // The misses are near ones: a letter short, a letter too many, the full extension and part of
    // it, and an empty name. A comparison that stopped at the shorter length would let some of
    // them through.
    const struct {
        const char* name;
        bool found;
    } lookups[] = {{"TwoPass", true}, {"twopass", true}, {"TWOPASS", true}, {"TwoPas", false},
                   {"TwoPassX", false}, {"TwoPass.fx", false}, {"", false}, {"TwoPass.f", false}};
    for (const auto& l : lookups) EXPECT_EQ(shaders->FindEffect(l.name).index >= 0, l.found) << l.name;
    if (AllocationPeak::Available()) {
        // Peak heap use during all eight lookups must be 0 bytes, so a lookup may not build a
        // temporary string on the heap. The check runs only where the measurement is available.
        EXPECT_EQ(AllocationPeak::During([&] {
                      for (const auto& l : lookups) g_lastFound = shaders->FindEffect(l.name).index;
                  }),
                  0u);
    }

    // A handle found once sets what the name sets, and draws it.
    const TShaderRef fx = shaders->FindEffect("TwoPass");
    // The handle holds the effect's index and the parameter's own index. Asking again gives the
    // same pair, and an empty effect handle gives effect -1.
    const TShaderParam colour = shaders->FindParameter(fx, "colour");
    ASSERT_EQ(colour.effect, fx.index);
    EXPECT_EQ(shaders->FindParameter(fx, "colour").index, colour.index);
    EXPECT_EQ(shaders->FindParameter(TShaderRef(), "colour").effect, -1);
    // Draws both passes of Add on the left half and returns a pixel from it. CommitChanges is left
    // out: the values are set before BeginPass, and that is enough.
    auto drawn = [&] {
        Clear();
        shaders->BeginTechnique(fx, "Add");
        while (shaders->BeginPass(fx)) {
            DrawQuad(0, 0, 0.5f, 1);
            shaders->EndPass(fx);
        }
        shaders->EndTechnique(fx);
        return Pixel(32, 48);
    };
    const float half[4] = {0.5f, 0.5f, 0.5f, 1};
    shaders->SetFloatArray(colour, half, 4);
    // Half of 255 is 127.5, so red from the first pass and blue from the second each come out near
    // 128.
    EXPECT_COLOUR_NEAR(drawn(), 128, 0, 128, 2);
    const float full[4] = {1, 1, 1, 1};
    shaders->SetFloatArray(colour, full, 4);
    EXPECT_COLOUR_NEAR(drawn(), 255, 0, 255, 1);
    // After the list is cleared the handle names nothing: setting is ignored.
    shaders->Clear();
    // The handle outlives the entry it names, so the manager must check the index again on every
    // set.
    shaders->SetFloatArray(colour, half, 4);
    EXPECT_EQ(shaders->Effect(colour.effect), nullptr);
}

TEST_F(ShaderFolder, PassThatEnablesFogIsFogged) {
    shaders->LoadAll(window.get());
    TShaderRef fx = shaders->FindEffect("TwoPass");
    ASSERT_GE(fx.index, 0);
    shaders->SetVectorArray(fx, "colour", std::vector<Vec4>{{1, 1, 1, 1}}.data(), 1);
    // Linear fog from 0 to 2; the program's vertices sit at depth 1.
    float start = 0.0f, end = 2.0f;
    // Render states are 32-bit integers; the fog distances travel as the bit pattern of the float,
    // not as a converted number.
    uint32_t bits;
    std::memcpy(&bits, &start, 4);
    g_Device.SetRenderState(D3DRS_FOGSTART, bits);
    std::memcpy(&bits, &end, 4);
    g_Device.SetRenderState(D3DRS_FOGEND, bits);
    g_Device.SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
    g_Device.SetRenderState(D3DRS_FOGCOLOR, 0xFF0000FF);
    Clear();
    shaders->BeginTechnique(fx, "Fogged");
    while (shaders->BeginPass(fx)) {
        shaders->CommitChanges(fx);
        DrawQuad(0, 0, 0.5f, 1);
        shaders->EndPass(fx);
    }
    shaders->EndTechnique(fx);
    // The linear factor is (2 - 1) / (2 - 0) = 0.5, so half the red mixes with half the blue fog
    // colour.
    EXPECT_COLOUR_NEAR(Pixel(32, 48), 128, 0, 128, 2);
    // The fog switch belongs to the pass and is put back when the technique ends; the distances
    // and colour set above stay.
    EXPECT_EQ(g_Device.GetRenderState(D3DRS_FOGENABLE), 0u);
    // Without the pass's fog the same program draws plain red.
    shaders->BeginTechnique(fx, "Add");
    // Only the first pass of Add runs, since the second would add blue. The quad goes to the right
    // half because the left one still holds the fogged result.
    ASSERT_TRUE(shaders->BeginPass(fx));
    shaders->CommitChanges(fx);
    DrawQuad(0.5f, 0, 0.5f, 1);
    shaders->EndPass(fx);
    shaders->EndTechnique(fx);
    EXPECT_COLOUR_NEAR(Pixel(96, 48), 255, 0, 0, 1);
}

TEST(EffectFile, ParsesBlocksStatesAndReportsLines) {
    TEffectDesc d;
    std::string error;
    // The size less one leaves out the string's closing zero byte.
    ASSERT_TRUE(ParseEffect(kTwoPassFx, sizeof(kTwoPassFx) - 1, d, &error)) << error;
    // Vertex and pixel programs share one list in file order: Flat 0, Red 1, Blue 2. That is why
    // the second pass's pixel index is 2.
    ASSERT_EQ(d.programs.size(), 3u);
    EXPECT_EQ(d.programs[0].line, 5);
    ASSERT_EQ(d.techniques.size(), 3u);
    const TEffectPass& second = d.techniques[0].passes[1];
    EXPECT_EQ(second.pixel, 2);
    ASSERT_EQ(second.states.size(), 3u);
    EXPECT_EQ(second.states[1].state, D3DRS_SRCBLEND);
    EXPECT_EQ(second.states[1].value, uint32_t(D3DBLEND_ONE));
    const TEffectPass& fixed = d.techniques[1].passes[0];
    // The word fixed is stored as -1, the mark for no program.
    EXPECT_EQ(fixed.vertex, -1);
    // The pass spells this state and its value in lower case, so both are matched without regard
    // to case.
    EXPECT_EQ(fixed.states[0].value, uint32_t(D3DCULL_CW));

    // Each message is a fragment to be found in the error. P exists in its case, but only as a
    // pixel program, so a vertex reference to it fails. The last value needs 33 bits and cannot
    // fit a 32-bit render state.
    struct Case {
        const char* text;
        const char* message;
    } bad[] = {
        {"", "no technique"},
        {"vertex V { void main() {}", "line 1: block not closed"},
        {"technique T {\n pass P {\n ZENABLE = MAYBE; } }", "line 3: unknown value MAYBE"},
        {"technique T { pass P { NOSTATE = 1; } }", "unknown render state NOSTATE"},
        {"pixel P { }\ntechnique T { pass Q { vertex P; } }", "line 2: no vertex program P"},
        {"vertex A { }\nvertex A { }\ntechnique T { }", "defined twice"},
        {"shader X { }", "unknown block shader"},
        {"technique T { pass P { ZENABLE = 0x1FFFFFFFF; } }", "unknown value"},
    };
    for (const Case& c : bad) {
        // Names the text at fault in a failure report, as all the cases share the two checks
        // below.
        SCOPED_TRACE(c.text);
        EXPECT_FALSE(ParseEffect(c.text, std::strlen(c.text), d, &error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}
