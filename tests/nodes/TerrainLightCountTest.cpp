// The ground's light draws with programs made for the scene's number of
// direction lights, in one pass with the texture where no materials blend
// and as a pass of its own where they do; the picture is the general
// programs'.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "fixtures/GlobalGfxFixture.h"
#include "nodes/BuiltinTypes.h"
#include "nodes/lights/TNode_AmbientLight.h"
#include "nodes/lights/TNode_DirectionLight.h"
#include "nodes/terrain/TNode_Terra.h"
#include "platform/ImageCodec.h"
#include "scene/TScene.h"
#include "scene/TypeTables.h"

namespace {
// Draws one scene twice, with TNode_Terra::byLightCount off and then on, and compares technique
// names and pixels. SetUp registers the node types before CreateNode is used and writes the
// textures that AddMaterial names; Add puts nodes into the global scene, Frame renders it and
// reads it back, and DrawnWith searches the draws that frame left on the terrain. The flag is
// static and outlives a test, so TearDown turns it on again.
class TerrainLightCount : public GlobalGfx {
protected:
    void SetUp() override {
        RegisterBuiltinTypes();
        GlobalGfx::SetUp();
        std::filesystem::create_directories("Data/Textures/Terra");
        ASSERT_TRUE(WritePngFile("Data/Textures/Terra/white.png", std::vector<uint32_t>(16 * 16, 0xFFE0C0A0u), 16, 16));
        ASSERT_TRUE(WritePngFile("Data/Textures/Terra/blue.png", std::vector<uint32_t>(16 * 16, 0xFF4060E0u), 16, 16));
        // Down at an angle on the ground, so the slopes face the lights differently.
        g_Device.SetView(MatrixLookAtLH({0, 14, -10}, {0, 0, 0}, {0, 1, 0}));
        g_Device.SetProjection(MatrixPerspectiveFovLH(45 * kDegToRad, 4.0f / 3.0f, 1, 500));
        g_Device.SetRenderState(D3DRS_ZENABLE, 1);
    }
    void TearDown() override {
        TNode_Terra::byLightCount = true;
        g_Scene.ClearScene();
        GlobalGfx::TearDown();
    }
    template <class T>
    static T* Add(const char* type, const char* name) {
        TNode* n = CreateNode(type);
        n->SetName(name);
        g_Scene.objects.push_back(n);
        n->Update(0);
        // The cast is unchecked, so T must be the class that type creates.
        return static_cast<T*>(n);
    }
    std::vector<uint32_t> Frame() {
        Clear();
        g_Scene.RenderPass(false);
        return Pixels();
    }
    // The technique of the last frame's draw whose name starts with prefix.
    static std::string DrawnWith(const TNode_Terra* t, const std::string& prefix) {
        // Searching from position 0 only matches the start of a name, so LitTerra finds both
        // LitTerra and LitTerra_Lights2, and the caller compares the whole name. No match gives an
        // empty string, which fails that comparison.
        for (const TTerraDraw& d : t->lastDraws)
            if (std::string(d.technique).rfind(prefix, 0) == 0) return d.technique;
        return "";
    }
};
}  // namespace

TEST_F(TerrainLightCount, ProgramsByLightCountGiveTheGeneralPicture) {
    const Vec3 turns[] = {{-60, 0, 0}, {0, 0, 50}, {-30, 40, 0}, {20, 0, -70}, {-60, -50, 0}};
    // Five lights go one past the highest count in a program's name and use every entry of turns.
    for (int lights = 0; lights <= 5; ++lights)
    for (bool blends : {false, true}) {
        SCOPED_TRACE(testing::Message() << lights << " direction lights" << (blends ? ", blended" : ""));
        g_Scene.ClearScene();
        auto* a = Add<TNode_AmbientLight>("AmbientLight", "Ambient");
        a->R = a->G = a->B = 0.3f;
        auto* t = Add<TNode_Terra>("Terrain", "Ground");
        t->AddMaterial("white.png");
        if (blends) t->AddMaterial("blue.png");
        t->ResizeGrid(9, 9, 16, 16);
        for (int i = 0; i < 9; ++i)
            for (int j = 0; j < 9; ++j) t->grid.At(j, i).Height = 1.5f * std::sin(float(i + 2 * j));
        if (blends) t->grid.At(4, 4).TextIndex = 2;
        t->isFogged = false;
        t->Rebuild();
        t->Update(0);
        for (int i = 0; i < lights; ++i) {
            auto* sun = Add<TNode_DirectionLight>("DirectionLight", "Sun");
            sun->R = 0.3f;
            // Green climbs from 0.2 to 0.6 over five lights, so the lights are not
            // interchangeable.
            sun->G = 0.2f + 0.1f * float(i);
            sun->B = 0.25f;
            sun->Rotate(turns[i].x, turns[i].y, turns[i].z);
            // Add updated the light before it was coloured and turned, hence a second update.
            sun->Update(0);
        }
        TNode_Terra::byLightCount = false;
        const std::vector<uint32_t> general = Frame();
        const std::string technique = blends ? "LightedTerra" : "LitTerra";
        EXPECT_EQ(DrawnWith(t, technique), technique);
        TNode_Terra::byLightCount = true;
        const std::vector<uint32_t> counted = Frame();
        // Two lights give the suffix _Lights2; five still give _Lights4, and the picture must
        // match there too.
        EXPECT_EQ(DrawnWith(t, technique), technique + "_Lights" + std::to_string(std::min(lights, 4)));
        int worst = 0, covered = 0;
        for (size_t i = 0; i < general.size(); ++i) {
            covered += Covered(general[i]) ? 1 : 0;
            worst = std::max({worst, std::abs(RedOf(general[i]) - RedOf(counted[i])),
                              std::abs(GreenOf(general[i]) - GreenOf(counted[i])),
                              std::abs(BlueOf(general[i]) - BlueOf(counted[i]))});
        }
        // Two empty frames would also agree, so enough ground has to show.
        EXPECT_GT(covered, 2000);
        // The worst single channel of the worst pixel may be off by one level.
        EXPECT_LE(worst, 1);
    }
}
