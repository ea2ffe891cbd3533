// The grass modifier's meadow over its bound: a layer asking for more blades
// than a layer holds is thinned evenly over the whole grid, with one log
// line, instead of stopping at the row where the bound was reached.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/TestUtil.h"
#include "fixtures/SceneNodeFixture.h"
#include "nodes/terrain/TNode_GFX_TerraGrass.h"
#include "nodes/terrain/TNode_Terra.h"
#include "scene/TypeTables.h"

namespace {
class Grass : public SceneNodeTest {
protected:
    int LogLinesWith(const std::string& text) {
        const std::string log = ReadWholeFile(dir.File("Log.txt"));
        int n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
        return n;
    }
    // Blades per terrain row of the layer, found from where each blade stands.
    static std::vector<long> BladesPerRow(const TTerrainGrid& grid, const TGrassLayer& layer) {
        std::vector<long> rows(size_t(grid.NumZ()), 0);
        const size_t per = TNode_GFX_TerraGrass::kVerticesPerBlade;
        for (size_t b = 0; b + per <= layer.vertices.size(); b += per) {
            float z = 0;
            for (size_t k = 0; k < per; ++k) z += layer.vertices[b + k].position.z;
            z /= float(per);
            const int row = int((grid.SizeZ() * 0.5f - z) / grid.CellD() + 0.5f);
            ++rows[size_t(std::clamp(row, 0, grid.NumZ() - 1))];
        }
        return rows;
    }
};

TEST_F(Grass, AMeadowOverTheBoundThinsEvenlyToTheFarSide) {
    struct Case {
        const char* what;
        int firstRow;   // rows from here on are painted
        int intensity;
    };
    // All of a 129 x 129 grid at 8 (133,128 blades), and only its -z half at
    // the most a vertex takes.
    const Case cases[] = {{"whole grid at 8", 0, 8}, {"-z half at the most", 64, TNode_GFX_TerraGrass::kMaxPerVertex}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* t = Add<TNode_Terra>("Terrain", "Meadow");
        ASSERT_TRUE(t->ResizeGrid(129, 129, 256, 256));
        t->Update(0);
        TNode_GFX* g = CreateGFX("Grass");
        g->Attach(t);
        t->gfx.push_back(g);
        auto* grass = static_cast<TNode_GFX_TerraGrass*>(g);
        ASSERT_TRUE(grass->AddLayer());
        TGrassLayer& layer = grass->layers[0];
        for (int i = c.firstRow; i < 129; ++i)
            for (int j = 0; j < 129; ++j) layer.intensity[size_t(i) * 129 + size_t(j)] = c.intensity;
        const int logged = LogLinesWith("thinned evenly");
        TNode_GFX_TerraGrass::BuildBlades(t->grid, layer);
        EXPECT_EQ(LogLinesWith("thinned evenly"), logged + 1);

        EXPECT_EQ(layer.vertices.size(),
                  size_t(TNode_GFX_TerraGrass::kMaxBladesPerLayer) * TNode_GFX_TerraGrass::kVerticesPerBlade);
        const std::vector<long> rows = BladesPerRow(t->grid, layer);
        const long painted = 129 - c.firstRow;
        const double share = double(TNode_GFX_TerraGrass::kMaxBladesPerLayer) / double(painted);
        for (int i = 0; i < 129; ++i) {
            if (i < c.firstRow) {
                EXPECT_EQ(rows[size_t(i)], 0) << i;
            } else {
                // Every painted row, the last (-z edge) as the first, keeps its share.
                EXPECT_NEAR(double(rows[size_t(i)]), share, share * 0.05) << "row " << i;
            }
        }
        g_Scene.ClearScene();
    }
}
}  // namespace
