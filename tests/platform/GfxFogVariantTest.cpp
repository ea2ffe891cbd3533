// Draws with fog off use pixel programs without the fog code; switching
// fog on and off picks the matching program, each made once, and the
// pictures stay those of the one program that tests the fog mode.
#include <gtest/gtest.h>

#include <cstring>

#include "GfxTestHelpers.h"
#include "platform/GfxShader.h"

TEST_F(GfxFixture, DrawsWithoutFogUseProgramsWithoutTheFogCode) {
    const std::string source = "void main() { fragColor = v_color; }\n";
    EXPECT_NE(GfxShader::Wrap(GfxShader::Stage::Pixel, source, true).find("velmor_Fogged(fragColor"), std::string::npos);
    for (bool fixed : {false, true})
        for (bool test : {false, true})
            EXPECT_EQ(GfxShader::Wrap(GfxShader::Stage::Pixel, source, true, fixed, test, false).find("velmor_Fogged(frag"),
                      std::string::npos);
    std::string errors;
    auto ps = dev->CreatePixelShader(source, &errors);
    ASSERT_TRUE(ps) << errors;

    dev->SetTransform(D3DTS_PROJECTION, MatrixPerspectiveFovLH(3.14159265f / 2, 1.0f, 0.1f, 100.0f));
    dev->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
    float start = 0.0f, end = 20.0f;
    uint32_t bits;
    std::memcpy(&bits, &start, 4);
    dev->SetRenderState(D3DRS_FOGSTART, bits);
    std::memcpy(&bits, &end, 4);
    dev->SetRenderState(D3DRS_FOGEND, bits);
    dev->SetRenderState(D3DRS_FOGCOLOR, 0xFF0000FF);
    const float z = 10.0f;  // half fog at this distance
    const std::vector<StaticVertex> wall = {{-z, z, z, 0, 0, -1, 0xFFFF0000, 0, 0},
                                            {z, z, z, 0, 0, -1, 0xFFFF0000, 0, 0},
                                            {-z, -z, z, 0, 0, -1, 0xFFFF0000, 0, 0}};
    for (GfxShader* program : {static_cast<GfxShader*>(nullptr), ps.get()}) {
        SCOPED_TRACE(program ? "program" : "fixed stage");
        dev->SetPixelShader(program);
        const size_t before = dev->ProgramCount();
        for (uint32_t fog : {1u, 0u, 1u, 0u}) {
            SCOPED_TRACE(fog);
            dev->SetRenderState(D3DRS_FOGENABLE, fog);
            dev->Clear(D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
            auto vb = Draw(D3DPT_TRIANGLELIST, wall, kFvfStatic, 1);
            Read();
            if (fog) EXPECT_RGB_NEAR(At(10, 10), 128, 0, 128, 2);
            else EXPECT_RGB_NEAR(At(10, 10), 255, 0, 0, 0);
        }
        // One program with fog and one without, each made once.
        EXPECT_EQ(dev->ProgramCount(), before + 2);
    }
    dev->SetPixelShader(nullptr);
    dev->SetRenderState(D3DRS_FOGENABLE, 0);
}
