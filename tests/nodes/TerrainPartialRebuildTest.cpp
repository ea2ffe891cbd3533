// What a stroke rebuilds is what a whole rebuild would make: the terrain's
// lists after a partial rebuild (heights raised, materials painted, across
// chunk borders, at the grid's edges) equal those built afresh and the
// spans sent to the device cover every vertex that differs; the shadow's
// light, walked again only where the ground changed, equals it walked
// whole (the highest hill raised or cut down, lights from every side);
// grass regrown in place equals grass grown afresh; and the frame drawn
// after a stroke's partial rebuilds equals the frame after a whole one.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "fixtures/GlobalGfxFixture.h"
#include "engine/Manipulator.h"
#include "nodes/BuiltinTypes.h"
#include "nodes/lights/TNode_AmbientLight.h"
#include "nodes/lights/TNode_DirectionLight.h"
#include "nodes/terrain/TNode_GFX_GlobalTerraShadow.h"
#include "nodes/terrain/TNode_GFX_TerraDecal.h"
#include "nodes/terrain/TNode_GFX_TerraGrass.h"
#include "nodes/terrain/TNode_Terra.h"
#include "platform/ImageCodec.h"
#include "scene/TScene.h"
#include "scene/TypeTables.h"

namespace {
// Makes repeatable ground with vertices 2 units apart: the fixed seed gives the same heights on
// each call, so a test can compare two builds of it. Waves of up to 4 plus noise of up to 0.6 keep
// heights within 4.6 of zero. Materials 1 to 3 lie in patches 5 columns by 4 rows; column 12, row
// 5 gives (2 + 1) % 3 = 0, so material 1.
TTerrainGrid RollingGrid(int nx, int nz, unsigned seed) {
    TTerrainGrid g;
    g.Create(nx, nz, float(nx - 1) * 2, float(nz - 1) * 2);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> h(-3, 3);
    for (int i = 0; i < nz; ++i)
        for (int j = 0; j < nx; ++j) {
            g.At(j, i).Height = 4 * std::sin(float(j) * 0.3f) * std::cos(float(i) * 0.2f) + h(rng) * 0.2f;
            g.At(j, i).TextIndex = 1 + (j / 5 + i / 4) % 3;
        }
    return g;
}

// Compares bytes, not values within a tolerance, so a partial rebuild has to arrive at the very
// same floats as a full one.
bool SameVertex(const TTerrainVertex& a, const TTerrainVertex& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Checks one vertex list twice over: got must equal want, and each vertex that differs from before
// must lie in the span, whose end is exclusive. A failed ASSERT leaves only this helper; the
// caller goes on to its next list.
void ExpectSameList(const std::vector<TTerrainVertex>& got, const std::vector<TTerrainVertex>& want,
                    const std::vector<TTerrainVertex>& before, const TVertexSpan& span, const char* what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t k = 0; k < got.size(); ++k) {
        ASSERT_TRUE(SameVertex(got[k], want[k])) << what << " vertex " << k;
        // Vertices past the old end count as changed, since there is no earlier value for them.
        const bool changed = k >= before.size() || !SameVertex(before[k], got[k]);
        if (changed) {
            ASSERT_TRUE(k >= span.first && k < span.end) << what << " vertex " << k << " changed unsent";
        }
    }
}

// Holds a patched mesh against a fresh one, list by list, with before and change deciding which
// vertices had to be sent. The three meshes must have the same number of materials, as one index m
// runs through all of them and through the spans in change.
void ExpectSameMesh(const TTerrainMesh& got, const TTerrainMesh& want, const TTerrainMesh& before,
                    const TMeshChange& change) {
    ExpectSameList(got.lighting, want.lighting, before.lighting, change.lighting, "lighting");
    ASSERT_EQ(got.materials.size(), want.materials.size());
    for (size_t m = 0; m < got.materials.size(); ++m) {
        ExpectSameList(got.materials[m].opaque, want.materials[m].opaque, before.materials[m].opaque,
                       change.opaque[m], ("opaque " + std::to_string(m)).c_str());
        ExpectSameList(got.materials[m].blend, want.materials[m].blend, before.materials[m].blend, change.blend[m],
                       ("blend " + std::to_string(m)).c_str());
    }
    ASSERT_EQ(got.chunks.size(), want.chunks.size());
    for (size_t c = 0; c < got.chunks.size(); ++c) {
        // Equal lists are not enough: each chunk keeps its own ranges and its lo and hi corners,
        // and a stale one would go unnoticed in the vertex comparison above.
        const TTerrainChunk &a = got.chunks[c], &b = want.chunks[c];
        EXPECT_EQ(a.lighting.first, b.lighting.first) << c;
        EXPECT_EQ(a.lighting.count, b.lighting.count) << c;
        for (size_t m = 0; m < a.opaque.size(); ++m) {
            EXPECT_EQ(a.opaque[m].first, b.opaque[m].first) << c;
            EXPECT_EQ(a.opaque[m].count, b.opaque[m].count) << c;
            EXPECT_EQ(a.blend[m].first, b.blend[m].first) << c;
            EXPECT_EQ(a.blend[m].count, b.blend[m].count) << c;
        }
        EXPECT_EQ(std::memcmp(&a.lo, &b.lo, sizeof a.lo), 0) << c;
        EXPECT_EQ(std::memcmp(&a.hi, &b.hi, sizeof a.hi), 0) << c;
    }
}
}  // namespace

TEST(TerrainPartialRebuild, ListsAfterARegionRebuildEqualAFreshBuild) {
    struct Case {
        const char* what;
        int col0, row0, col1, row1;
        bool paint;
    };
    // 40 x 37 vertices: chunks of 16 cells, the last ones short.
    const Case cases[] = {
        {"raise inside a chunk", 5, 5, 9, 9, false},
        {"raise across four chunks", 13, 14, 19, 20, false},
        {"raise at the far corner", 36, 33, 39, 36, false},
        {"raise at the first vertex", 0, 0, 0, 0, false},
        {"paint inside a chunk", 5, 5, 9, 9, true},
        {"paint across chunk borders", 12, 30, 18, 36, true},
        {"paint one vertex", 20, 20, 20, 20, true},
    };
    // Regions are inclusive vertex indices. 40 x 37 vertices make 39 x 36 cells, so chunks are 16,
    // 16 and 7 cells wide and 16, 16 and 4 deep; columns 13 to 19 with rows 14 to 20 therefore
    // straddle the border at 16 both ways, and 39, 36 is the last vertex.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TTerrainGrid g = RollingGrid(40, 37, 7);
        TTerrainMesh mesh;
        mesh.Build(g, 4);
        // Copied before the edit, to tell later which vertices the update changed.
        const TTerrainMesh before = mesh;
        for (int i = c.row0; i <= c.row1; ++i)
            for (int j = c.col0; j <= c.col1; ++j) {
                // Painting lays a checkerboard of 2 and 3, so vertices next to each other in a row
                // or column differ. The single vertex at 20, 20 goes from material 1, as (4 + 5) %
                // 3 is 0, to 2, so that case is a real change too.
                if (c.paint)
                    g.At(j, i).TextIndex = (i + j) % 2 ? 3 : 2;
                else
                    g.At(j, i).Height += 1.7f;
            }
        TMeshChange change;
        ASSERT_TRUE(mesh.UpdateRegion(g, 4, c.col0, c.row0, c.col1, c.row1, change));
        TTerrainMesh fresh;
        fresh.Build(g, 4);
        ExpectSameMesh(mesh, fresh, before, change);
    }
    // A mesh of another grid size or material count is not patched.
    TTerrainGrid g = RollingGrid(20, 20, 1);
    // Built for 3 materials on 20 x 20 vertices. The first call below differs only in material
    // count, the second only in grid size, so each refusal is tested by itself.
    TTerrainMesh mesh;
    mesh.Build(g, 3);
    TMeshChange change;
    EXPECT_FALSE(mesh.UpdateRegion(g, 4, 1, 1, 2, 2, change));
    g.Resize(21, 20, 40, 38);
    EXPECT_FALSE(mesh.UpdateRegion(g, 3, 1, 1, 2, 2, change));
}

TEST(TerrainPartialRebuild, ShadeWalkedOnlyOverTheChangedGroundEqualsItWalkedWhole) {
    struct Case {
        const char* what;
        Vec3 light;
        int col0, row0, col1, row1;
        float by;
    };
    const Case cases[] = {
        {"a hill raised, light from the west", {1, -0.4f, 0.2f}, 14, 14, 20, 20, 12},
        {"a hill raised above every other, low light", {-0.6f, -0.25f, 1}, 10, 22, 16, 28, 40},
        {"the highest ground cut down", {0.3f, -0.5f, -1}, 27, 5, 33, 11, -45},
        {"a pit at the edge, light along z", {0, -0.7f, 1}, 0, 30, 6, 34, -8},
        {"light straight down", {0, -1, 0}, 14, 14, 20, 20, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TTerrainGrid g = RollingGrid(41, 37, 3);
        // A tower that is the highest ground, for the cut to take down.
        for (int i = 5; i <= 11; ++i)
            for (int j = 27; j <= 33; ++j) g.At(j, i).Height = 30;
        TShadeField field;
        TNode_GFX_GlobalTerraShadow::ComputeField(g, c.light, 160, field);
        for (int i = c.row0; i <= c.row1; ++i)
            for (int j = c.col0; j <= c.col1; ++j) g.At(j, i).Height += c.by;
        // The heights have changed but the field has not been updated yet, so this is still the
        // shade of the old ground.
        const TShadeField before = field;
        uint64_t partSteps = 0, wholeSteps = 0;
        // Neither the light nor the sample count is passed, so the update has to work from what
        // ComputeField left in field. It must therefore follow a ComputeField on a grid of the
        // same size.
        TNode_GFX_GlobalTerraShadow::UpdateField(g, {c.col0, c.row0, c.col1, c.row1}, field, &partSteps);
        TShadeField whole;
        TNode_GFX_GlobalTerraShadow::ComputeField(g, c.light, 160, whole, &wholeSteps);
        ASSERT_EQ(field.shade.size(), whole.shade.size());
        int changed = 0;
        for (size_t k = 0; k < whole.shade.size(); ++k) {
            ASSERT_EQ(field.shade[k], whole.shade[k]) << "sample " << k;
            // hitStep has to match as strictly as shade, so that the updated field equals a fresh
            // one in both arrays.
            ASSERT_EQ(field.hitStep[k], whole.hitStep[k]) << "sample " << k;
            if (before.shade[k] != whole.shade[k]) {
                ++changed;
                // Samples lie row by row, 160 to a row: sample 325 is a = 5, b = 2. The bounds a0
                // to a1 and b0 to b1 include both ends, unlike the vertex spans.
                const int a = int(k % 160), b = int(k / 160);
                ASSERT_TRUE(a >= field.a0 && a <= field.a1 && b >= field.b0 && b <= field.b1) << "sample " << k;
            }
        }
        // Light straight down has no sideways direction to cast a shadow along, so neither a
        // change nor a saving in steps is asked of it.
        if (c.light.x != 0 || c.light.z != 0) {
            EXPECT_GT(changed, 0) << "the change casts or lifts a shadow";
            // The partial walk must take less than a quarter of the steps of the whole one; equal
            // results alone would also pass if everything were walked again.
            EXPECT_LT(partSteps * 4, wholeSteps) << "walked again only where the ground changed";
        }
    }
}

TEST(TerrainPartialRebuild, GrassRegrownOverTheChangedGroundEqualsGrassGrownAfresh) {
    TTerrainGrid g = RollingGrid(30, 30, 5);
    TGrassLayer layer;
    layer.MinHgt = 1;
    layer.MaxHgt = 2.5f;
    layer.MinWd = 0.5f;
    // Refit comes first because it gives intensity its size; the loop below only fills what is
    // there, with 0 to 3 in turn.
    TNode_GFX_TerraGrass::Refit(layer, 30, 30);
    for (size_t k = 0; k < layer.intensity.size(); ++k) layer.intensity[k] = int32_t(k % 4);
    TNode_GFX_TerraGrass::BuildBlades(g, layer);
    const std::vector<TTerrainVertex> before = layer.vertices;
    for (int i = 10; i <= 16; ++i)
        for (int j = 3; j <= 9; ++j) g.At(j, i).Height += 2.5f;
    ASSERT_TRUE(TNode_GFX_TerraGrass::RegrowOver(g, layer, {3, 10, 9, 16}));
    // The copy carries the same settings and intensities, so after BuildBlades any difference can
    // come only from how the blades were regrown.
    TGrassLayer fresh = layer;
    TNode_GFX_TerraGrass::BuildBlades(g, fresh);
    ASSERT_EQ(layer.vertices.size(), fresh.vertices.size());
    int moved = 0;
    for (size_t k = 0; k < fresh.vertices.size(); ++k) {
        ASSERT_TRUE(SameVertex(layer.vertices[k], fresh.vertices[k])) << k;
        if (!SameVertex(before[k], fresh.vertices[k])) {
            ++moved;
            // (sent from pendingFirst to pendingEnd)
            ASSERT_TRUE(k >= layer.pendingFirst && k < layer.pendingEnd) << k << " regrown but not sent";
        }
    }
    // Without a moved blade the check on the pending range would never have run.
    EXPECT_GT(moved, 0);
    // Grown on another grid: not patched.
    g.Resize(31, 30, 60, 58);
    EXPECT_FALSE(TNode_GFX_TerraGrass::RegrowOver(g, layer, {3, 10, 9, 16}));
}

namespace {
// Gives the rendering tests solid textures on disk, a full scene from MakeScene, and Settle to
// bring the terrain and its modifiers up to date. The scene is global, so TearDown empties it
// before the base fixture is taken down.
class TerrainPartialRender : public GlobalGfx {
protected:
    void SetUp() override {
        RegisterBuiltinTypes();
        GlobalGfx::SetUp();
        for (const char* folder : {"Data/Textures/Terra", "Data/Textures/Decals", "Data/Textures/Grass"})
            std::filesystem::create_directories(folder);
        Solid("Data/Textures/Terra/Black.bmp", 0xFF000000);
        Solid("Data/Textures/Terra/white.png", 0xFFE0E0E0);
        Solid("Data/Textures/Terra/red.png", 0xFFC03020);
        Solid("Data/Textures/Decals/yellow.png", 0xFFFFFF00);
        Solid("Data/Textures/Grass/green.png", 0xFF00FF00);
        g_Device.SetRenderState(D3DRS_ZENABLE, 1);
    }
    void TearDown() override {
        g_Scene.ClearScene();
        GlobalGfx::TearDown();
    }
    static void Solid(const std::string& path, uint32_t argb) {
        ASSERT_TRUE(WritePngFile(path, std::vector<uint32_t>(16 * 16, argb), 16, 16));
    }
    std::vector<uint32_t> Frame() {
        Clear();
        g_Scene.RenderPass(false);
        return Pixels();
    }
    // A 65 x 65 terrain over 64 x 64 with shadow, decals and grass, seen
    // from above at a slant.
    TNode_Terra* MakeScene() {
        auto* a = static_cast<TNode_AmbientLight*>(CreateNode("AmbientLight"));
        a->R = a->G = a->B = 0.4f;
        g_Scene.objects.push_back(a);
        auto* sun = static_cast<TNode_DirectionLight*>(CreateNode("DirectionLight"));
        sun->R = sun->G = sun->B = 0.7f;
        sun->Rotate(0, 20, 50);
        g_Scene.objects.push_back(sun);
        auto* t = static_cast<TNode_Terra*>(CreateNode("Terrain"));
        t->SetName("Ground");
        g_Scene.objects.push_back(t);
        t->AddMaterial("white.png");
        t->AddMaterial("red.png");
        t->ResizeGrid(65, 65, 64, 64);
        t->isFogged = false;
        const TTerrainGrid g = RollingGrid(65, 65, 9);
        // Only the heights are taken over, at half size, so they stay within 2.3; the materials of
        // the rolling grid are left behind.
        for (int i = 0; i < 65; ++i)
            for (int j = 0; j < 65; ++j) t->grid.At(j, i).Height = g.At(j, i).Height * 0.5f;
        t->Rebuild();
        for (TNode* n : g_Scene.objects) n->Update(0);
        // The order fixes the indices used below: gfx[1] is cast to the decals and gfx[2] to the
        // grass without a check. They are attached after the terrain has been built and updated.
        for (const char* type : {"GlobalShadow", "Decals", "Grass"}) {
            TNode_GFX* m = CreateGFX(type);
            m->Attach(t);
            t->gfx.push_back(m);
        }
        auto* decals = static_cast<TNode_GFX_TerraDecal*>(t->gfx[1]);
        for (int k = 0; k < 4; ++k) {
            decals->AddDecal();
            // The reference is taken anew each time round, since adding a decal may move the ones
            // already there.
            TTerraDecal& d = decals->decals.back();
            d.x = -6 + float(k) * 5;
            d.z = -5;  // on the strokes' path
            d.dx = d.dz = 6;
            d.angle = float(k) * 30;
            decals->LoadTexture(d, "yellow.png");
        }
        auto* grass = static_cast<TNode_GFX_TerraGrass*>(t->gfx[2]);
        grass->AddLayer();
        grass->LoadTexture(grass->layers[0], "green.png");
        // Intensity 1 in every fifth entry and 0 elsewhere gives sparse grass. The values are
        // written straight into the layer, so RebuildAll has to follow for the blades to take them
        // up.
        for (size_t k = 0; k < grass->layers[0].intensity.size(); ++k)
            grass->layers[0].intensity[k] = int32_t(k % 5 == 0);
        grass->RebuildAll();
        g_Device.SetView(MatrixLookAtLH({0, 40, -45}, {0, 0, 0}, {0, 1, 0}));
        g_Device.SetProjection(MatrixPerspectiveFovLH(0.9f, 4.0f / 3.0f, 1, 500));
        Settle(t);
        return t;
    }
    // The terrain goes first, so that the modifiers update against its current ground.
    static void Settle(TNode_Terra* t) {
        t->Update(0);
        for (TNode_GFX* m : t->gfx) m->Update(0);
    }
};
}  // namespace

TEST_F(TerrainPartialRender, AFrameAfterAStrokesPartialRebuildsEqualsOneAfterAWholeRebuild) {
    TNode_Terra* t = MakeScene();
    TTerrainBrush brush;
    brush.size = 7;
    brush.paint.assign(49, 1);
    // Weights run from 0.5 to 2.0 across each row of the 7 x 7 brush, so a stroke leaves uneven
    // ground.
    for (int k = 0; k < 49; ++k) brush.weight.push_back(0.5f + float(k % 7) * 0.25f);
    Frame();
    // A raising stroke along a row, then a painting one: each step rebuilds
    // only what its brush touched.
    t->currentMaterial = 2;
    for (TTerrainEditMode mode : {TEM_Raise, TEM_Paint}) {
        t->SetEditMode(mode);
        t->BeginStroke();
        // Ten steps from column 20 to 38, with rows from 35 to 39. Steps are 2 columns apart under
        // a brush 7 wide, so they overlap and later ones patch ground that was already patched.
        for (int col = 20; col < 40; col += 2) {
            t->selection = TTerrainSculpt::Select(t->grid, brush, col, 30 + col / 4);
            t->Update(mode == TEM_Raise ? 2.0f : 0.1f);
            for (TNode_GFX* m : t->gfx) m->Update(0.1f);
            // Drawing after each step puts each partial change through a frame of its own instead
            // of letting them pile up until the end.
            Frame();
        }
        t->EndStroke();
    }
    // A play test started during a stroke leaves the ground as it is.
    t->SetEditMode(TEM_Raise);
    t->BeginStroke();
    const std::vector<TLandCell> before = t->grid.Cells();
    g_Scene.playing = true;
    // With playing set, this update must not raise the ground although a stroke is open. The
    // selection is still the one from the last painting step.
    t->Update(1);
    g_Scene.playing = false;
    // Cells are stored row by row, 65 to a row, so the index is row * 65 + col.
    EXPECT_EQ(t->grid.Cells()[size_t(t->selection[0].row) * 65 + size_t(t->selection[0].col)].Height,
              before[size_t(t->selection[0].row) * 65 + size_t(t->selection[0].col)].Height);
    t->EndStroke();
    // Editing is switched off before either of the compared frames is drawn, so both are drawn in
    // the same mode.
    t->SetEditMode(TEM_Off);
    const std::vector<uint32_t> partial = Frame();
    t->Rebuild();
    Settle(t);
    const std::vector<uint32_t> whole = Frame();
    ASSERT_EQ(partial.size(), whole.size());
    int differ = 0, lit = 0;
    for (size_t k = 0; k < whole.size(); ++k) {
        const int d = std::abs(int(RedOf(partial[k])) - int(RedOf(whole[k]))) +
                      std::abs(int(GreenOf(partial[k])) - int(GreenOf(whole[k]))) +
                      std::abs(int(BlueOf(partial[k])) - int(BlueOf(whole[k])));
        // The three channel differences are added up: 2 levels in each make 6 and pass, 7 in total
        // fails.
        if (d > 6) ++differ;
        // Alpha is masked off, so an opaque black pixel does not count as lit.
        if ((whole[k] & 0xFFFFFF) != 0) ++lit;
    }
    EXPECT_GT(lit, int(whole.size() / 2)) << "the ground fills the frame";
    EXPECT_EQ(differ, 0);
}

TEST_F(TerrainPartialRender, ModifiersLearnWhichHeightsChangedSinceTheirLastRebuild) {
    auto* t = static_cast<TNode_Terra*>(CreateNode("Terrain"));
    g_Scene.objects.push_back(t);
    t->AddMaterial("white.png");
    t->AddMaterial("red.png");
    const uint32_t start = t->gridSerial;
    TGridRegion r;
    // True means the changes since that serial are known, and r is then their extent; nothing has
    // changed yet, so r is empty. False tells a modifier to redo everything.
    ASSERT_TRUE(t->ChangedSince(start, r));
    EXPECT_TRUE(r.Empty());
    t->RebuildRegion(3, 4, 5, 6);
    t->RebuildRegion(-2, 8, 1, 30);  // held to the grid
    ASSERT_TRUE(t->ChangedSince(start, r));
    // One box encloses both regions: columns 3 to 5 and 0 to 1 give 0 to 5, rows 4 to 6 and 8 to
    // 17 give 4 to 17. Row 30 was cut to 17, the last row of the default grid, and column -2 to 0.
    EXPECT_EQ(r.col0, 0);
    EXPECT_EQ(r.row0, 4);
    EXPECT_EQ(r.col1, 5);
    EXPECT_EQ(r.row1, 17);
    // Painted only: the heights the modifiers stand on did not move.
    const uint32_t painted = t->gridSerial;
    t->RebuildRegion(10, 10, 12, 12, false);
    ASSERT_TRUE(t->ChangedSince(painted, r));
    EXPECT_TRUE(r.Empty());
    EXPECT_NE(t->gridSerial, painted) << "the terrain's own lists changed";
    // A whole rebuild, or more changes than the log holds: everything.
    t->Rebuild();
    EXPECT_FALSE(t->ChangedSince(painted, r));
    const uint32_t later = t->gridSerial;
    // The regions are all the same single vertex, so it is the number of changes, not their
    // extent, that makes the log give up.
    for (int k = 0; k < 70; ++k) t->RebuildRegion(1, 1, 1, 1);
    EXPECT_FALSE(t->ChangedSince(later, r));
}

// The manipulator over a decal and back: its angle from the manipulator's
// turned X axis in each quarter, its place held to the grid, its size the
// manipulator's scale held to what has area; picking by the projected centre.
TEST_F(TerrainPartialRender, TheManipulatorPlacesTurnsAndSizesTheSelectedDecal) {
    auto* t = static_cast<TNode_Terra*>(CreateNode("Terrain"));
    g_Scene.objects.push_back(t);
    // Moved and turned by 90 degrees, the terrain's own axes differ from the world's, so a
    // conversion left out in either direction gives a wrong place or angle.
    t->SetPosition(10, 2, -5);
    t->Rotate(0, 90, 0);
    t->Update(0);
    auto* decals = static_cast<TNode_GFX_TerraDecal*>(CreateGFX("Decals"));
    decals->Attach(t);
    t->gfx.push_back(decals);
    Manipulator man;
    decals->SetManipulator(&man);
    decals->SyncManipulator();
    EXPECT_FALSE(man.visible) << "no decal selected";
    ASSERT_TRUE(decals->AddDecal());
    TTerraDecal& d = decals->decals[0];
    // Zero plus one angle from each quarter, since a sine or cosine alone cannot tell all four
    // apart.
    for (float angle : {0.0f, 30.0f, 135.0f, 200.0f, 290.0f}) {
        SCOPED_TRACE(angle);
        d.angle = angle;
        d.x = 12;
        d.z = -7;
        d.dx = d.dz = 3;
        decals->SyncManipulator();
        EXPECT_TRUE(man.visible);
        // Angle and place are overwritten, so the values checked below can only have come back
        // through the manipulator.
        d.angle = -1;
        d.x = d.z = 0;
        decals->ApplyManipulator();
        EXPECT_NEAR(d.angle, angle, 1e-3f);
        EXPECT_NEAR(d.x, 12, 1e-4f);
        EXPECT_NEAR(d.z, -7, 1e-4f);
        EXPECT_FLOAT_EQ(d.dx, 3);
    }
    // The point lies far outside in the terrain's own space. The default grid reaches 60 from its
    // middle, so the place is held to 60 and -60, and the scale of zero to kMinSize.
    man.position = Vec3TransformCoord({500, 0, -500}, t->world);
    man.scale = {0, 0, 0};
    decals->ApplyManipulator();
    EXPECT_FLOAT_EQ(d.x, 60);
    EXPECT_FLOAT_EQ(d.z, -60);
    EXPECT_FLOAT_EQ(d.dx, TNode_GFX_TerraDecal::kMinSize);
    EXPECT_FLOAT_EQ(d.dz, TNode_GFX_TerraDecal::kMinSize);
    // Picked where its centre shows (within |(dx, dz)| / 4 clip units, here
    // 0.14), not beside it nor behind the eye.
    d.x = d.z = 0;
    // The length of (0.4, 0.4) is about 0.566, and a quarter of it 0.14: the pick at (0.01, -0.02)
    // falls inside, the one at 0.3 outside.
    d.dx = d.dz = 0.4f;
    decals->Update(0);
    const Vec3 centre = Vec3TransformCoord({0, d.y, 0}, t->world);
    // The eye stands 1 unit back as well as 20 up, because looking straight down would be parallel
    // to the up vector and leave the view matrix undefined.
    const Matrix view = MatrixLookAtLH(centre + Vec3{0, 20, -1}, centre, {0, 1, 0});
    const Matrix proj = MatrixPerspectiveFovLH(0.8f, 4.0f / 3.0f, 1, 500);
    const Matrix wvp = t->world * view * proj;
    EXPECT_EQ(decals->DecalAt(wvp, 0.01f, -0.02f), 0);
    EXPECT_EQ(decals->DecalAt(wvp, 0.3f, 0), -1);
    // Looking exactly the opposite way puts the centre behind the eye but still on the view axis,
    // so it would project to (0, 0) after the divide. Only a test of depth can turn this pick
    // down.
    const Matrix away = MatrixLookAtLH(centre + Vec3{0, 20, -1}, centre + Vec3{0, 40, -2}, {0, 1, 0});
    EXPECT_EQ(decals->DecalAt(t->world * away * proj, 0, 0), -1);
}
