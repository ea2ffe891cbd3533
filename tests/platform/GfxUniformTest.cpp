// Program values: a value set again unchanged costs no upload, a change
// reaches every program that uses the shader, whichever program drew in
// between, and integer values arrive as integers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "GfxTestHelpers.h"
#include "common/AllocationPeak.h"
#include "platform/GfxProgramCache.h"
#include "platform/GfxShader.h"

namespace {
class GfxValues : public GfxFixture {
protected:
    std::unique_ptr<GfxShader> vs, plain, halved;
    std::unique_ptr<GfxBuffer> screen;

    void SetUp() override {
        GfxFixture::SetUp();
        std::string errors;
        vs = dev->CreateVertexShader(
            "uniform vec4 shade;\n"
            "void main() { gl_Position = vec4(a_position.xy, 0.5, 1.0); v_color = shade; }\n",
            &errors);
        ASSERT_TRUE(vs) << errors;
        plain = dev->CreatePixelShader(
            "uniform int invert;\n"
            "void main() { fragColor = invert != 0 ? vec4(1.0 - v_color.rgb, 1.0) : v_color; }\n",
            &errors);
        ASSERT_TRUE(plain) << errors;
        halved = dev->CreatePixelShader("void main() { fragColor = vec4(v_color.rgb * 0.5, 1.0); }\n", &errors);
        ASSERT_TRUE(halved) << errors;
        // One triangle over the whole target.
        const std::vector<StaticVertex> tri = {{-1, -1, 0, 0, 0, -1, 0xFFFFFFFF, 0, 0},
                                               {-1, 3, 0, 0, 0, -1, 0xFFFFFFFF, 0, 0},
                                               {3, -1, 0, 0, 0, -1, 0xFFFFFFFF, 0, 0}};
        screen = dev->CreateVertexBuffer(uint32_t(tri.size() * sizeof(StaticVertex)), kFvfStatic);
        void* p = nullptr;
        ASSERT_EQ(screen->Lock(0, 0, &p), D3D_OK);
        std::memcpy(p, tri.data(), tri.size() * sizeof(StaticVertex));
        screen->Unlock();
        dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        dev->SetVertexShader(vs.get());
    }
    void TearDown() override {
        dev->SetVertexShader(nullptr);
        dev->SetPixelShader(nullptr);
        GfxFixture::TearDown();
    }
    uint32_t DrawWith(GfxShader* pixel) {
        dev->SetPixelShader(pixel);
        dev->SetFVF(kFvfStatic);
        dev->SetStreamSource(0, screen.get(), 0, sizeof(StaticVertex));
        dev->Clear(D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        EXPECT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
        Read();
        return At(32, 32);
    }
};
}  // namespace

TEST_F(GfxValues, EveryProgramOfAShaderDrawsItsLatestValues) {
    struct Step {
        const char* what;
        Vec4 shade;
        int invert;
        bool halvedProgram;
        int r, g, b;
    };
    const Step steps[] = {
        {"first draw", {1, 0, 0, 1}, 0, false, 255, 0, 0},
        {"changed while the other program draws", {0, 1, 0, 1}, 0, true, 0, 128, 0},
        // The first program did not draw when the value changed: it must still take it.
        {"back to the first program", {0, 1, 0, 1}, 0, false, 0, 255, 0},
        {"an integer value", {0, 1, 0, 1}, 1, false, 255, 0, 255},
        {"the integer cleared", {0, 0, 1, 1}, 0, false, 0, 0, 255},
        {"the other program again", {0, 0, 1, 1}, 0, true, 0, 0, 128},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        vs->SetVector("shade", s.shade);
        plain->SetInt("invert", s.invert);
        EXPECT_RGB_NEAR(DrawWith(s.halvedProgram ? halved.get() : plain.get()), s.r, s.g, s.b, 1);
    }
}

TEST_F(GfxValues, AValueSetToWhatItHoldsChangesNothingAndSlotsNameValuesForGood) {
    vs->SetVector("shade", {0.2f, 0.4f, 0.6f, 1});
    DrawWith(plain.get());
    const uint64_t version = vs->Version();
    vs->SetVector("shade", {0.2f, 0.4f, 0.6f, 1});
    EXPECT_EQ(vs->Version(), version);
    const int slot = vs->Slot("shade");
    EXPECT_EQ(vs->Slot("shade"), slot);
    EXPECT_NE(vs->Slot("other"), slot);
    EXPECT_EQ(vs->Slot(nullptr), -1);
    const float same[4] = {0.2f, 0.4f, 0.6f, 1};
    vs->SetSlot(slot, same, 4);
    EXPECT_EQ(vs->Version(), version);
    // A slot named but never set uploads nothing; an unknown slot is ignored.
    vs->SetSlot(99, same, 4);
    vs->SetSlot(-1, same, 4);
    EXPECT_EQ(vs->Version(), version);
    const float blue[4] = {0, 0, 1, 1};
    vs->SetSlot(slot, blue, 4);
    EXPECT_GT(vs->Version(), version);
    EXPECT_RGB_NEAR(DrawWith(plain.get()), 0, 0, 255, 1);
}

TEST_F(GfxValues, IntegerValuesUploadWithoutHeapMemory) {
    if (!AllocationPeak::Available()) GTEST_SKIP() << "no allocator hooks in this build";
    vs->SetVector("shade", {0, 1, 0, 1});
    EXPECT_RGB_NEAR(DrawWith(plain.get()), 0, 255, 0, 1);
    // The program of that draw is still in use: set its integer directly.
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    ASSERT_NE(program, 0);
    GfxLinkedProgram::Uniform invert;
    invert.location = glGetUniformLocation(GLuint(program), "invert");
    invert.type = GL_INT;
    invert.size = 1;
    ASSERT_GE(invert.location, 0);
    const float on = 1;
    // The driver's own threads may allocate now and then while this runs;
    // an upload that allocated would do so in every round.
    size_t least = SIZE_MAX;
    for (int round = 0; round < 5; ++round)
        least = std::min(least, AllocationPeak::During([&] {
                             for (int i = 0; i < 8; ++i) GfxLinkedProgram::Upload(invert, &on, 1);
                         }));
    EXPECT_EQ(least, 0u);
    dev->Clear(D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    ASSERT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
    Read();
    EXPECT_RGB_NEAR(At(32, 32), 255, 0, 255, 1);
}
