// The terrain without a device: its grid (heights, normals, resizing), the
// material lists its drawing data is built from, the brushes and the
// sculpting and painting steps, the modifiers' geometry, the scene file
// round trip and hostile scene values.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cmath>
#include <cstdlib>
#include <array>
#include <map>
#include <string>
#include <utility>

#include "fixtures/SceneNodeFixture.h"
#include "nodes/terrain/TNode_GFX_GlobalTerraShadow.h"
#include "nodes/terrain/TNode_GFX_TerraDecal.h"
#include "nodes/terrain/TNode_GFX_TerraGrass.h"
#include "nodes/terrain/TNode_Terra.h"
#include "nodes/terrain/TTerrainBrushes.h"
#include "nodes/terrain/TTerrainMesh.h"
#include "nodes/terrain/TTerrainSculpt.h"
#include "platform/TextUtil.h"
#include "scene/TScene.h"
#include "scene/TypeTables.h"

namespace {
// Checks the terrain's data by building a small terrain, changing grid cells in place and
// comparing the derived lists with numbers worked out by hand. Ground makes a terrain node in the
// shared scene. A test that then writes cells itself calls Rebuild before it reads the mesh,
// because the lists are derived from the grid. Geometry tests use a bare TTerrainGrid instead and
// need no node. File tests write XML into the temporary folder, load it into a scene of their own
// and read the log there through LogLinesWith.
class Terrain : public SceneNodeTest {
protected:
    // Creates the modifier by its type name and attaches it before it joins the owner's list. The
    // cast is unchecked, so T must be the class that the type name creates. Nothing here calls
    // Update on the modifier; a test that needs an update makes it itself.
    template <class T>
    static T* Modify(TNode* owner, const char* type) {
        TNode_GFX* g = CreateGFX(type);
        g->Attach(owner);
        owner->gfx.push_back(g);
        return static_cast<T*>(g);
    }
    // Counts occurrences of the text, not lines: the search goes on one character after each hit,
    // so a line that holds the text twice counts twice. Tests therefore pass a phrase that one
    // message holds once.
    int LogLinesWith(const std::string& text) {
        const std::string log = ReadWholeFile(dir.File("Log.txt"));
        int n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
        return n;
    }
    // A terrain with materials 1..count ("m1.bmp", ...).
    static TNode_Terra* Ground(int count) {
        auto* t = Add<TNode_Terra>("Terrain", "Ground");
        // The terrain already has its black material at index 0, so the k-th call gives material
        // index k and the name "mk.bmp". The tests rely on name and index agreeing.
        for (int k = 1; k <= count; ++k) t->AddMaterial(("m" + std::to_string(k) + ".bmp").c_str());
        // A step of zero passes no time but builds the mesh, so a test can read t->mesh straight
        // after this call.
        t->Update(0);
        return t;
    }
};

// The height of the plane through three points at (x, z).
float PlaneHeight(const Vec3& a, const Vec3& b, const Vec3& c, float x, float z) {
    // The normal n is square to both edges, and solving n . (p - a) = 0 for y gives the height.
    // Its sign cancels, so either winding works. With a = (0,0,0), b = (2,1,0), c = (0,0,2), n is
    // (2,-4,0) and the height at x = 1 is 0 - 2 / -4 = 0.5. The corners must span an area seen
    // from above, or n.y is 0.
    const Vec3 n = Vec3Cross(b - a, c - a);
    return a.y - (n.x * (x - a.x) + n.z * (z - a.z)) / n.y;
}

// Expects tri to point at three consecutive vertices of a list. Only x and z are compared, within
// 1e-4: they alone identify a grid vertex, so its height doesn't matter.
bool TouchesVertex(const TTerrainGrid& g, const TTerrainVertex* tri, int col, int row) {
    const Vec3 p = g.Position(col, row);
    for (int k = 0; k < 3; ++k)
        if (std::fabs(tri[k].position.x - p.x) < 1e-4f && std::fabs(tri[k].position.z - p.z) < 1e-4f) return true;
    return false;
}
}  // namespace

TEST_F(Terrain, DefaultsAndDescriptor) {
    TNode_Terra* t = Ground(0);
    EXPECT_EQ(t->grid.NumX(), 18);
    EXPECT_EQ(t->grid.NumZ(), 18);
    EXPECT_FLOAT_EQ(t->grid.SizeX(), 120);
    EXPECT_EQ(t->MaterialCount(), 1);
    EXPECT_STREQ(t->Material(0).TexName, "Black.bmp");
    // With nothing but the black material there is none to paint with, which is expressed as -1.
    EXPECT_EQ(t->currentMaterial, -1);
    EXPECT_TRUE(t->isFogged);
    EXPECT_FLOAT_EQ(t->fgDistance, 300);
    TNode_Desc* d = t->GetDesc();
    EXPECT_STREQ(d->GetCategory(), "Geometry");
    EXPECT_FALSE(d->IsCloneable());
    EXPECT_TRUE(d->HasRotationMatrix());
    EXPECT_EQ(t->renderLayer, 0);
    // The second check matters as much as the first: a modifier that works on the terrain's grid
    // must be refused on a node type without one.
    for (const char* m : {"GlobalShadow", "Decals", "Grass"}) {
        EXPECT_TRUE(IsGFXCompatible("Terrain", m)) << m;
        EXPECT_FALSE(IsGFXCompatible("Model", m)) << m;
    }
    // The grid is centred: x grows with the column, z falls with the row.
    const Vec3 first = t->grid.Position(0, 0), last = t->grid.Position(17, 17);
    // 18 vertices span 120 units with 17 cells, each about 7.06 wide, so the first column lies at
    // -60 and the last at +60.
    EXPECT_FLOAT_EQ(first.x, -60);
    EXPECT_FLOAT_EQ(first.z, 60);
    EXPECT_FLOAT_EQ(last.x, 60);
    EXPECT_FLOAT_EQ(last.z, -60);
}

TEST_F(Terrain, OneMaterialDrawsEveryTriangleOpaqueAndNothingBlends) {
    for (int materials : {0, 1}) {
        SCOPED_TRACE(materials);
        TNode_Terra* t = Ground(materials);
        // Two triangles per cell: 17 x 17 cells make 578.
        const uint32_t all = uint32_t(2 * t->grid.CellCount());
        // The mesh keeps one pair of lists per material, counting the black one, so index and
        // material number are the same.
        ASSERT_EQ(t->mesh.materials.size(), size_t(materials + 1));
        // Without materials everything goes to the black material 0.
        EXPECT_EQ(t->mesh.materials[size_t(materials)].OpaqueTriangles(), all);
        for (const TTerrainMaterialLists& m : t->mesh.materials) EXPECT_EQ(m.BlendTriangles(), 0u);
        // The lighting list holds the whole ground once, whatever the materials are: 578 triangles
        // of three vertices are 1734.
        EXPECT_EQ(t->mesh.lighting.size(), size_t(all) * 3);
        for (const TTerrainVertex& v : t->mesh.materials[size_t(materials)].opaque) EXPECT_EQ(v.colour, 0xFFFFFFFFu);
        // Empties the shared scene so that the next round starts without this terrain.
        g_Scene.ClearScene();
    }
}

TEST_F(Terrain, PaintedVertexMakesExactlyTheTrianglesAroundItBlend) {
    // The checkerboard splits the cells around a vertex with an even column
    // + row through it (eight triangles touch it) and around an odd one
    // beside it (four triangles).
    struct Case {
        int col, row;
        uint32_t triangles;
    };
    // (6, 8) and (7, 8) are the even and the odd vertex inside the grid. The other two are
    // corners, which belong to one cell each. Cell (0, 0) is split through its corner (0, 0), so
    // both triangles touch it. Cell (16, 0) is even too, but its diagonal runs from (16, 0) to
    // (17, 1), which leaves vertex (17, 0) in a single triangle.
    for (const Case& c : {Case{6, 8, 8}, Case{7, 8, 4}, Case{0, 0, 2}, Case{17, 0, 1}}) {
        SCOPED_TRACE(testing::Message() << c.col << "," << c.row);
        TNode_Terra* t = Ground(2);
        t->grid.At(c.col, c.row).TextIndex = 2;
        t->Rebuild();
        const TTerrainMaterialLists& one = t->mesh.materials[1];
        const TTerrainMaterialLists& two = t->mesh.materials[2];
        EXPECT_EQ(two.BlendTriangles(), c.triangles);
        EXPECT_EQ(two.OpaqueTriangles(), 0u);
        // What blends must leave the opaque list, or the triangle would be drawn twice: for vertex
        // (6, 8) that leaves 578 - 8 = 570.
        EXPECT_EQ(one.OpaqueTriangles(), uint32_t(2 * t->grid.CellCount()) - c.triangles);
        // Per distinct triangle (by its centre), the shares of both lists
        // at each corner: material 2 fully at the painted vertex, material
        // 1 fully at the others, summing to one everywhere.
        const Vec3 painted = t->grid.Position(c.col, c.row);
        // The key is the sum of the corner positions, three times the centre, compared exactly.
        // That works because a triangle has the same corners in the same order in both lists.
        // Entries 0 to 2 add up the alpha per corner, and entries 3 to 5 mark which corner is the
        // painted one.
        std::map<std::pair<float, float>, std::array<int, 6>> shares;
        for (const TTerrainMaterialLists* list : {&one, &two})
            for (size_t k = 0; k < list->blend.size(); k += 3) {
                const TTerrainVertex* tri = &list->blend[k];
                ASSERT_TRUE(TouchesVertex(t->grid, tri, c.col, c.row));
                const std::pair<float, float> centre{tri[0].position.x + tri[1].position.x + tri[2].position.x,
                                                     tri[0].position.z + tri[1].position.z + tri[2].position.z};
                std::array<int, 6>& s = shares[centre];
                for (int v = 0; v < 3; ++v) {
                    const bool atPainted = tri[v].position.x == painted.x && tri[v].position.z == painted.z;
                    const int alpha = int(tri[v].colour >> 24);
                    s[size_t(v)] += alpha;
                    // Checks the corners whose share is known at once: in list two 255 at the
                    // painted vertex and 0 elsewhere, in list one 0 at the painted vertex. List
                    // one's other corners follow from the sums of 255 tested below.
                    if (list == &two || atPainted) {
                        EXPECT_EQ(alpha, list == &two && atPainted ? 255 : 0);
                    }
                    // Marked from list two alone, so a triangle that is in both lists doesn't
                    // count its painted corner twice.
                    s[size_t(3 + v)] += atPainted && list == &two ? 1 : 0;
                }
            }
        // The number of distinct triangles is compared as well, since a triangle missing from both
        // lists would leave no entry to fail on.
        EXPECT_EQ(shares.size(), size_t(c.triangles));
        for (const auto& [centre, s] : shares) {
            EXPECT_EQ(s[0], 255);
            EXPECT_EQ(s[1], 255);
            EXPECT_EQ(s[2], 255);
            EXPECT_EQ(s[3] + s[4] + s[5], 1);  // the painted vertex is one corner, once
        }
        g_Scene.ClearScene();
    }
}

TEST_F(Terrain, TriangleOfThreeMaterialsGoesIntoEachList) {
    TNode_Terra* t = Ground(3);
    // Cell (2, 2) is even: its triangle A, B, C is owned by A.
    t->grid.At(2, 2).TextIndex = 1;
    // With D also of material 1, the three materials meet in the triangle A, B, C alone; the other
    // half of the cell holds material 1 at A and D and material 3 at C.
    t->grid.At(3, 2).TextIndex = 2;
    t->grid.At(3, 3).TextIndex = 3;
    t->grid.At(2, 3).TextIndex = 1;
    t->Rebuild();
    // Every blend triangle's corners, summed over the lists, make 255 each.
    const Vec3 a = t->grid.Position(2, 2), b = t->grid.Position(3, 2), c = t->grid.Position(3, 3);
    int total[3] = {0, 0, 0};
    for (int m = 1; m <= 3; ++m)
        for (size_t k = 0; k < t->mesh.materials[size_t(m)].blend.size(); k += 3) {
            const TTerrainVertex* tri = &t->mesh.materials[size_t(m)].blend[k];
            // Positions are compared exactly, because the mesh and the grid compute them alike.
            // Height is left out, as x and z already tell vertices apart.
            const auto same = [](const Vec3& p, const Vec3& q) { return p.x == q.x && p.z == q.z; };
            // Takes the triangle only with its corners in the order A, B, C, because the totals
            // below are added by corner index.
            if (!same(tri[0].position, a) || !same(tri[1].position, b) || !same(tri[2].position, c)) continue;
            for (int v = 0; v < 3; ++v) total[v] += int(tri[v].colour >> 24);
        }
    // 255 at a corner is full strength once the lists' draws are added up. Less would leave a dark
    // spot at that vertex and more would make it too bright.
    EXPECT_EQ(total[0], 255);
    EXPECT_EQ(total[1], 255);
    EXPECT_EQ(total[2], 255);
}

TEST_F(Terrain, DeletingAMaterialMovesTheLaterOnesDown) {
    TNode_Terra* t = Ground(3);
    // Puts the four indices side by side in the first row, so one deletion shows each case: below
    // the deleted index, equal to it and above it.
    for (int k = 0; k < 4; ++k) t->grid.At(k, 0).TextIndex = k;  // 0, 1, 2, 3
    t->currentMaterial = 3;
    EXPECT_FALSE(t->DeleteMaterial(0));  // the black material stays
    ASSERT_TRUE(t->DeleteMaterial(1));
    ASSERT_EQ(t->MaterialCount(), 3);
    EXPECT_STREQ(t->Material(1).TexName, "m2.bmp");
    EXPECT_STREQ(t->Material(2).TexName, "m3.bmp");
    // 0 stays (below the deleted one); 1 would become 0 and takes 1; 2 and 3 move down.
    EXPECT_EQ(t->grid.At(0, 0).TextIndex, 0);
    EXPECT_EQ(t->grid.At(1, 0).TextIndex, 1);
    EXPECT_EQ(t->grid.At(2, 0).TextIndex, 1);
    EXPECT_EQ(t->grid.At(3, 0).TextIndex, 2);
    // The selection follows its material: m3.bmp was number 3 and is now number 2.
    EXPECT_EQ(t->currentMaterial, 2);
    EXPECT_EQ(t->mesh.materials.size(), 3u);
    // Index 1 is deleted twice on purpose, as the later material moves down into it after the
    // first call.
    ASSERT_TRUE(t->DeleteMaterial(1));
    ASSERT_TRUE(t->DeleteMaterial(1));
    EXPECT_EQ(t->currentMaterial, -1);  // none left besides black
    EXPECT_FALSE(t->DeleteMaterial(1));
    // The table's drawing slots bound how many materials there can be.
    for (int k = 1; k < TNode_Terra::kMaxMaterials; ++k) ASSERT_TRUE(t->AddMaterial("x.bmp"));
    // The black material counts towards the limit, which is why the loop starts at 1 and adds one
    // fewer than kMaxMaterials. The refused call must leave the count as it was.
    EXPECT_FALSE(t->AddMaterial("one.too.many"));
    EXPECT_EQ(t->MaterialCount(), TNode_Terra::kMaxMaterials);
}

TEST_F(Terrain, ResizeKeepsHeightsAndMaterialsThatStillFit) {
    TNode_Terra* t = Ground(3);
    for (int i = 0; i < 18; ++i)
        for (int j = 0; j < 18; ++j) {
            // The height encodes row and column, which stay below 100, so a cell that lands in the
            // wrong place shows its origin: 703 is row 7, column 3. The material's period of 3
            // does not divide the width, so shifted materials show too.
            t->grid.At(j, i).Height = float(i * 100 + j);
            t->grid.At(j, i).TextIndex = 1 + (i + j) % 3;
        }
    // The serial tells whoever derives data from the grid that it has changed, so a successful
    // resize has to raise it.
    const uint32_t serial = t->gridSerial;
    EXPECT_FALSE(t->ResizeGrid(0, 10, 50, 50));  // rebuild values of 0 are ignored
    EXPECT_EQ(t->grid.NumX(), 18);
    // Columns grow from 18 to 20 while rows shrink from 18 to 10, so one call tests both adding
    // and cutting. Since the row length changes, a cell's index in the flat array changes as well;
    // copying the array as it stands would shear the terrain.
    ASSERT_TRUE(t->ResizeGrid(20, 10, 80, 40));
    EXPECT_GT(t->gridSerial, serial);
    EXPECT_EQ(t->grid.NumX(), 20);
    EXPECT_EQ(t->grid.NumZ(), 10);
    EXPECT_FLOAT_EQ(t->grid.SizeX(), 80);
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 20; ++j) {
            const TLandCell& c = t->grid.At(j, i);
            if (j < 18) {
                EXPECT_FLOAT_EQ(c.Height, float(i * 100 + j));
                EXPECT_EQ(c.TextIndex, 1 + (i + j) % 3);
            } else {
                // Columns 18 and 19 are new: flat, and of material 1, the first besides black.
                EXPECT_FLOAT_EQ(c.Height, 0);
                EXPECT_EQ(c.TextIndex, 1);
            }
        }
    // 19 x 9 cells of six vertices are 1026. The test doesn't call Rebuild here, so ResizeGrid
    // itself must bring the mesh up to date.
    EXPECT_EQ(t->mesh.lighting.size(), size_t(19 * 9 * 6));
}

TEST_F(Terrain, HeightAtIsThePlaneOfTheTriangleUnderThePoint) {
    TTerrainGrid g;
    ASSERT_TRUE(g.Create(6, 5, 50, 40));
    // A fixed seed keeps the heights, from -10 to just under 10, the same from run to run. Uneven
    // heights matter: on flat ground both diagonals would give the same answer.
    std::srand(7);
    for (TLandCell& c : g.Cells()) c.Height = float(std::rand() % 2000) / 100.0f - 10;
    // Cell (1, 1) is even (diagonal A-C), cell (2, 1) odd (diagonal B-D);
    // a point near each corner of the diagonal's two sides.
    const float fractions[][2] = {{0.8f, 0.1f}, {0.1f, 0.8f}, {0.3f, 0.2f}, {0.7f, 0.9f}, {0.5f, 0.5f}};
    for (int j : {1, 2}) {
        TTerrainTriangle tris[2];
        g.CellTriangles(j, 1, tris);
        for (const auto& f : fractions) {
            // f[0] runs to the right along the columns and f[1] down the rows, where z falls. In
            // cell (1, 1) the pair 0.8, 0.1 gives x = -15 + 8 = -7 and z = 10 - 1 = 9.
            const float x = g.VertexX(j) + f[0] * g.CellW();
            const float z = g.VertexZ(1) - f[1] * g.CellD();
            // The expected triangle: the one whose plane the point's
            // barycentric coordinates put it inside.
            bool found = false;
            for (const TTerrainTriangle& t : tris) {
                const Vec3 a = g.Position(t.col[0], t.row[0]), b = g.Position(t.col[1], t.row[1]),
                           c = g.Position(t.col[2], t.row[2]);
                // Barycentric coordinates in the x/z plane: d is twice the signed area, l1 and l2
                // are the weights of a and b, and the rest to 1 is that of c. The point is inside
                // when none is negative. The small tolerance lets a point on the diagonal match
                // both triangles, which agree there.
                const float d = (b.z - c.z) * (a.x - c.x) + (c.x - b.x) * (a.z - c.z);
                const float l1 = ((b.z - c.z) * (x - c.x) + (c.x - b.x) * (z - c.z)) / d;
                const float l2 = ((c.z - a.z) * (x - c.x) + (a.x - c.x) * (z - c.z)) / d;
                if (l1 < -1e-5f || l2 < -1e-5f || 1 - l1 - l2 < -1e-5f) continue;
                found = true;
                EXPECT_NEAR(g.HeightAt(x, z), PlaneHeight(a, b, c, x, z), 1e-3f) << j << " " << f[0] << " " << f[1];
            }
            // Without this a point that matched neither triangle would skip the height check, and
            // the test would pass without testing it.
            EXPECT_TRUE(found);
        }
    }
    // At the vertices themselves, the vertex height.
    EXPECT_FLOAT_EQ(g.HeightAt(g.VertexX(3), g.VertexZ(2)), g.At(3, 2).Height);

    // Beyond an edge, the plane of the edge cell's triangle along that edge
    // carries on (not the edge's height): 3 units out, a third of the way
    // along an edge cell, for cells of both diagonals.
    struct Beyond {
        const char* edge;
        int col, row;            // the edge cell
        int c0, r0, c1, r1;      // the two corners of its edge
        float x, z;
    };
    const float third = 1.0f / 3;
    const Beyond beyond[] = {
        {"left, odd cell", 0, 1, 0, 1, 0, 2, g.VertexX(0) - 3, g.VertexZ(1) - third * g.CellD()},
        {"left, even cell", 0, 2, 0, 2, 0, 3, g.VertexX(0) - 3, g.VertexZ(2) - third * g.CellD()},
        {"right", 4, 1, 5, 1, 5, 2, g.VertexX(5) + 3, g.VertexZ(1) - third * g.CellD()},
        {"far", 2, 0, 2, 0, 3, 0, g.VertexX(2) + third * g.CellW(), g.VertexZ(0) + 3},
        {"near", 1, 3, 1, 4, 2, 4, g.VertexX(1) + third * g.CellW(), g.VertexZ(4) - 3},
    };
    for (const Beyond& b : beyond) {
        TTerrainTriangle tris[2];
        g.CellTriangles(b.col, b.row, tris);
        bool found = false;
        for (const TTerrainTriangle& t : tris) {
            // Counts how many of the triangle's corners are ends of the outer edge. An outer edge
            // belongs to just one of the cell's two triangles, so a count of 2 picks the one whose
            // plane must carry on.
            int has = 0;
            for (int k = 0; k < 3; ++k)
                has += (t.col[k] == b.c0 && t.row[k] == b.r0) || (t.col[k] == b.c1 && t.row[k] == b.r1);
            if (has != 2) continue;
            found = true;
            const float expected = PlaneHeight(g.Position(t.col[0], t.row[0]), g.Position(t.col[1], t.row[1]),
                                               g.Position(t.col[2], t.row[2]), b.x, b.z);
            EXPECT_NEAR(g.HeightAt(b.x, b.z), expected, 1e-3f) << b.edge;
        }
        EXPECT_TRUE(found) << b.edge;
    }
    // Far away the plane stays within the height limits; NaN is no place.
    EXPECT_TRUE(std::isfinite(g.HeightAt(-1e30f, 1e30f)));
    EXPECT_LE(std::fabs(g.HeightAt(1e30f, 0)), TTerrainGrid::kMaxHeight);
    // A place that is not a number answers with the first vertex's height, so the caller gets a
    // usable value instead of NaN spreading into its positions.
    EXPECT_FLOAT_EQ(g.HeightAt(NAN, 0), g.At(0, 0).Height);
}

TEST_F(Terrain, NormalsOfASlopeLeanAwayFromTheRise) {
    TTerrainGrid g;
    ASSERT_TRUE(g.Create(5, 5, 40, 40));  // cells of 10
    struct Case {
        float perX, perZ;  // rise of the height per unit of x and z
    };
    for (const Case& c : {Case{0.5f, 0}, Case{-1, 0}, Case{0, 0.5f}, Case{0.3f, -0.4f}}) {
        // The heights form one plane, so each vertex must have the same normal. That lets the
        // middle, the corner (0, 0) and the edge vertex (4, 3) share one expected value, although
        // border vertices lack neighbours on one side.
        for (int i = 0; i < 5; ++i)
            for (int j = 0; j < 5; ++j) g.At(j, i).Height = g.VertexX(j) * c.perX + g.VertexZ(i) * c.perZ;
        // A plane rising by perX and perZ has the normal (-perX, 1, -perZ). For 0.5 along x this
        // is (-0.5, 1, 0) over 1.118, about (-0.447, 0.894, 0).
        const Vec3 expected = Vec3Normalize({-c.perX, 1, -c.perZ});
        for (const auto& v : {std::pair{2, 2}, std::pair{0, 0}, std::pair{4, 3}}) {
            const Vec3 n = g.Normal(v.first, v.second);
            EXPECT_NEAR(n.x, expected.x, 1e-5f);
            EXPECT_NEAR(n.y, expected.y, 1e-5f);
            EXPECT_NEAR(n.z, expected.z, 1e-5f);
        }
    }
}

TEST_F(Terrain, BrushPlacedByARayTakesTheCornerOfTheCellItHits) {
    TTerrainGrid g;
    ASSERT_TRUE(g.Create(18, 18, 120, 120));
    Matrix world = MatrixScaling(2, 2, 2);
    // The matrices work on row vectors, so the move sits in the fourth row. It is written after
    // the scaling and therefore isn't doubled by it.
    world.m[3][0] = 10;
    world.m[3][1] = -3;
    world.m[3][2] = 5;
    struct Case {
        float fx, fz;   // inside cell (col, row): fractions of the cell
        int col, row;
    };
    for (const Case& c : {Case{0.3f, 0.6f, 5, 7}, Case{0.9f, 0.1f, 0, 0}, Case{0.5f, 0.5f, 16, 16}}) {
        // A point on the flat ground inside the cell, away from its borders so that rounding can't
        // push it into the neighbour.
        const Vec3 local{g.VertexX(c.col) + c.fx * g.CellW(), 0, g.VertexZ(c.row) - c.fz * g.CellD()};
        const Vec3 target = Vec3TransformCoord(local, world);
        int col = -1, row = -1;
        // The ray is in world space, so PickVertex has to undo the terrain's scale and move. The
        // result is the cell's corner of lowest column and row, not the nearest vertex: 0.9 of the
        // way across cell (0, 0) still gives column 0.
        ASSERT_TRUE(TTerrainSculpt::PickVertex(g, world, target + Vec3{0, 50, 0}, {0, -1, 0}, col, row));
        EXPECT_EQ(col, c.col);
        EXPECT_EQ(row, c.row);
    }
    // The nearest hit wins: a ridge in front hides the flat ground behind it.
    for (int i = 0; i < 18; ++i) g.At(3, i).Height = 20;
    int col = -1, row = -1;
    // The eye is 10 above the left edge in the grid's own space and the ray falls 0.2 per unit. On
    // flat ground it would land 50 units on, in column 7. The ridge's near slope rises from 0 to
    // 20 between columns 2 and 3 and stops it after about 16.5 units.
    const Vec3 eye = Vec3TransformCoord({g.VertexX(0), 10, 0}, world);
    ASSERT_TRUE(TTerrainSculpt::PickVertex(g, world, eye, Vec3Normalize({1, -0.2f, 0}), col, row));
    EXPECT_TRUE(col == 2 || col == 3) << col;
    // A ray that misses the ground picks nothing.
    EXPECT_FALSE(TTerrainSculpt::PickVertex(g, world, {0, 500, 0}, {0, 1, 0}, col, row));
    // A ray with NaN or infinity in it hits nothing.
    for (const auto& [o, d] : {std::pair<Vec3, Vec3>{{0, 50, 0}, {NAN, -1, 0}}, {{0, 50, 0}, {0, NAN, 0}},
                               {{NAN, 50, 0}, {0, -1, 0}}, {{0, INFINITY, 0}, {0, -1, 0}}})
        EXPECT_FALSE(TTerrainSculpt::PickVertex(g, world, o, d, col, row)) << o.x << " " << o.y << " " << d.x << " " << d.y;
    // The pointer's ray through the middle of the view runs along the view direction.
    Vec3 o, d;
    Matrix invView;
    const Matrix view = MatrixLookAtLH({0, 50, -50}, {0, 0, 0}, {0, 1, 0});
    ASSERT_TRUE(MatrixInverse(invView, view));
    // The pointer is given as fractions of the view, so 0.5, 0.5 is the centre. The ray is carried
    // into the world by the inverse of the view matrix, not by the view itself.
    TTerrainSculpt::PointerRay(0.5f, 0.5f, MatrixPerspectiveFovLH(0.8f, 4.0f / 3, 1, 500), invView, o, d);
    // The ray starts at the height of the eye. From (0, 50, -50) to the origin it runs equally
    // down and forward, so y and z are -0.707 and 0.707.
    EXPECT_NEAR(o.y, 50, 1e-3f);
    EXPECT_NEAR(d.y, -std::sqrt(0.5f), 1e-4f);
    EXPECT_NEAR(d.z, std::sqrt(0.5f), 1e-4f);
}

TEST_F(Terrain, StrokesChangeExactlyTheBrushVerticesByRateTimesWeight) {
    TTerrainBrushes b;
    // A 3 x 3 brush: weights 0.1 .. 0.9, the middle row painted.
    ASSERT_TRUE(b.Parse("1\n3\n0.1 0 0.2 0 0.3 0\n0.4 1 0.5 1 0.6 1\n0.7 0 0.8 0 0.9 0\n"));
    TNode_Terra* t = Ground(2);
    t->brushes = b;
    t->grid.At(9, 9).Height = 4;
    // Half a unit into cell (9, 9) from its corner vertex, so the pick gives (9, 9) and the 3 x 3
    // brush covers columns and rows 8 to 10. The point goes through the node's matrix because
    // PlaceBrush takes a world ray.
    const Vec3 above = Vec3TransformCoord(t->grid.Position(9, 9) + Vec3{0.5f, 30, -0.5f}, t->world);
    ASSERT_TRUE(t->PlaceBrush(above, {0, -1, 0}));
    ASSERT_EQ(t->selection.size(), 9u);
    // A copy, because the stroke changes the node's grid in place.
    const TTerrainGrid before = t->grid;
    const float dt = 0.2f;
    t->SetEditMode(TEM_Raise);
    t->BeginStroke();
    // Update does the sculpting while a stroke is open, scaled by the time step so that speed does
    // not depend on the frame rate. At weight 0.5 the middle vertex rises by 0.2 * 1.25 * 0.5 =
    // 0.125.
    t->Update(dt);
    for (int i = 0; i < 18; ++i)
        for (int j = 0; j < 18; ++j) {
            // Column and row within the brush. The weights are numbered row by row from 0.1 to
            // 0.9, so a brush laid on mirrored or turned would fail.
            const int a = j - 8, r = i - 8;
            const bool in = a >= 0 && a < 3 && r >= 0 && r < 3;
            const float w = in ? 0.1f * float(r * 3 + a + 1) : 0;
            EXPECT_NEAR(t->grid.At(j, i).Height, before.At(j, i).Height + dt * 1.25f * w, 1e-5f) << j << "," << i;
        }
    t->SetEditMode(TEM_Lower);
    // The stroke stays open while the mode changes. Two steps down after one step up leave a net
    // step down: the middle vertex ends at 4 - 0.125 = 3.875.
    t->Update(dt);
    t->Update(dt);
    EXPECT_NEAR(t->grid.At(10, 10).Height, before.At(10, 10).Height - dt * 1.25f * 0.9f, 1e-5f);
    EXPECT_NEAR(t->grid.At(9, 9).Height, 4 - dt * 1.25f * 0.5f, 1e-5f);

    t->SetEditMode(TEM_Paint);
    t->currentMaterial = 2;
    const uint32_t serial = t->gridSerial;
    t->Update(dt);
    EXPECT_GT(t->gridSerial, serial);  // the drawing data follows
    // Painting goes by the brush's flags and not by its weights. The middle row alone is flagged,
    // so just columns 8 to 10 of row 9 take material 2.
    for (int i = 0; i < 18; ++i)
        for (int j = 0; j < 18; ++j)
            EXPECT_EQ(t->grid.At(j, i).TextIndex, (i == 9 && j >= 8 && j <= 10) ? 2 : 1) << j << "," << i;
    t->EndStroke();
    t->SetEditMode(TEM_Raise);
    const float h = t->grid.At(9, 9).Height;
    t->Update(dt);  // no stroke, no change
    EXPECT_FLOAT_EQ(t->grid.At(9, 9).Height, h);

    // At the grid's corner the brush keeps only what lies inside.
    const std::vector<TBrushVertex> corner = TTerrainSculpt::Select(t->grid, b.brushes[0], 0, 0);
    // With the brush centred on the corner vertex, its first row and column fall outside and 2 x 2
    // vertices remain. The first of them has to carry the brush's centre weight 0.5: cutting must
    // not renumber the weights.
    ASSERT_EQ(corner.size(), 4u);
    EXPECT_FLOAT_EQ(corner[0].weight, 0.5f);
    // Paint needs a material besides 0.
    TTerrainGrid g = t->grid;
    // Apply reports false when it changes nothing. It works on a copy here, so the node's grid
    // stays out of it.
    EXPECT_FALSE(TTerrainSculpt::Apply(g, corner, TEM_Paint, 1, 0, 1));
}

TEST_F(Terrain, BrushFileReadsWhatIsWholeAndBoundsTheRest) {
    struct Case {
        const char* what;
        std::string text;
        size_t brushes;
    };
    // The text is a count, then per brush a size and size x size pairs of weight and flag. In "2 1
    // 0.5 1 2 1 1 1 1" the first brush of size 1 is whole, while the second of size 2 needs eight
    // numbers and has four, so one brush is kept.
    const Case cases[] = {
        {"cut inside the second brush", "4 1 1 1 3 1 1 1 1", 1},
        {"empty", "", 0},
        {"no count", "abc", 0},
        {"negative count", "-3 1 1 1", 0},
        {"size zero", "2 0 1 1", 0},
        {"size too large", "1 100000", 0},
        {"cut short", "2 1 0.5 1 2 1 1 1 1", 1},
        {"weight not a number", "1 1 x 1", 0},
        {"flag not a number", "1 1 1 y", 0},
        {"huge count", "99999999999999999999 1 1 1", 0},
        {"more brushes than counted", "1 1 2 0 1 1 1", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TTerrainBrushes b;
        // The return value is left unchecked on purpose; what counts here is how many whole
        // brushes remain.
        b.Parse(c.text);
        EXPECT_EQ(b.brushes.size(), c.brushes);
    }
    // The shipped form: 1x1, 3x3, 5x5, 7x7.
    std::string file = "4\n";
    for (int s : {1, 3, 5, 7}) {
        file += std::to_string(s) + "\n";
        for (int k = 0; k < s * s; ++k) file += "1.0 1 ";
        file += "\n";
    }
    WriteWholeFile(dir.File("Brushes.txt"), file);
    TTerrainBrushes b;
    ASSERT_TRUE(b.Load(dir.File("Brushes.txt").c_str()));
    ASSERT_EQ(b.brushes.size(), 4u);
    EXPECT_EQ(b.brushes[3].size, 7);
    EXPECT_EQ(b.brushes[3].paint.size(), 49u);
    EXPECT_FALSE(b.Load(dir.File("missing.txt").c_str()));
    // A failed load clears the brushes of the former one, so nobody goes on with a set that
    // doesn't match the file.
    EXPECT_TRUE(b.brushes.empty());
}

TEST_F(Terrain, DecalCoversTheCellsAroundItWithTheTextureOverItsRectangle) {
    TTerrainGrid g;
    ASSERT_TRUE(g.Create(18, 18, 34, 34));  // cells of 2
    for (TLandCell& c : g.Cells()) c.Height = 1.5f;
    TTerraDecal d;
    // The decal sits on vertex (8, 8), at x = -1, and its width of 4 reaches from -3 to 1. These
    // are columns 7 and 9, so its border lies on cell borders and exactly 2 x 2 cells are covered.
    d.x = g.VertexX(8);
    d.z = g.VertexZ(8);
    d.dx = d.dz = 4;
    d.alpha = 0.5f;
    TNode_GFX_TerraDecal::BuildGeometry(g, d);
    EXPECT_FLOAT_EQ(d.y, 1.5f);
    ASSERT_FALSE(d.vertices.empty());
    // The 2 x 2 cells around the vertex, two triangles each.
    EXPECT_EQ(d.vertices.size(), size_t(2 * 2 * 6));
    for (const TTerrainVertex& v : d.vertices) {
        // The decal's alpha becomes the top byte of a white colour: 0.5 * 255 = 127.5 is cut to
        // 127, or 0x7F.
        EXPECT_EQ(v.colour, 0x7FFFFFFFu);
        // u runs against x, from 0 at the side of largest x to 1 at the opposite side, and v grows
        // with z. The two corner checks below pin that orientation down.
        const float u = (d.x + 2 - v.position.x) / 4, tv = (v.position.z - (d.z - 2)) / 4;
        EXPECT_NEAR(v.u, u, 1e-5f);
        EXPECT_NEAR(v.v, tv, 1e-5f);
        if (std::fabs(v.position.x - (d.x + 2)) < 1e-4f && std::fabs(v.position.z - (d.z - 2)) < 1e-4f) {
            EXPECT_NEAR(v.u, 0, 1e-5f);
            EXPECT_NEAR(v.v, 0, 1e-5f);
        }
        if (std::fabs(v.position.x - (d.x - 2)) < 1e-4f && std::fabs(v.position.z - (d.z + 2)) < 1e-4f) {
            EXPECT_NEAR(v.u, 1, 1e-5f);
            EXPECT_NEAR(v.v, 1, 1e-5f);
        }
    }
    // Turned a quarter, u runs along z and v along -x.
    d.angle = 90;
    // Building again must replace the earlier vertices. Any left over would carry the unturned
    // coordinates and fail the checks that follow.
    TNode_GFX_TerraDecal::BuildGeometry(g, d);
    for (const TTerrainVertex& v : d.vertices) {
        EXPECT_NEAR(v.u, (2 - (v.position.z - d.z)) / 4, 1e-4f);
        EXPECT_NEAR(v.v, (2 + (d.x - v.position.x)) / 4, 1e-4f);
    }
    // Without area, beside the grid or not a number: nothing.
    struct Bad {
        float x, z, dx, dz;
    };
    // The grid reaches from -17 to 17, so x = 100 lies beside it. The other three have no width,
    // no real position or no finite depth.
    for (const Bad& b : {Bad{0, 0, 0, 4}, Bad{100, 0, 4, 4}, Bad{NAN, 0, 4, 4}, Bad{0, 0, INFINITY, 4}}) {
        TTerraDecal e;
        e.x = b.x;
        e.z = b.z;
        e.dx = b.dx;
        e.dz = b.dz;
        TNode_GFX_TerraDecal::BuildGeometry(g, e);
        EXPECT_TRUE(e.vertices.empty());
    }
}

TEST_F(Terrain, GrassGrowsTwelveVerticesPerBladeAndFollowsTheGrid) {
    TNode_Terra* t = Ground(1);
    for (TLandCell& c : t->grid.Cells()) c.Height = 2;
    t->Rebuild();
    auto* grass = Modify<TNode_GFX_TerraGrass>(t, "Grass");
    ASSERT_TRUE(grass->AddLayer());
    grass->brushValue = 3;
    // An intensity of 3 grows three blades of twelve vertices at this vertex, hence the 36 below.
    ASSERT_TRUE(grass->Paint(4, 5));
    TGrassLayer& layer = grass->layers[0];
    ASSERT_EQ(layer.vertices.size(), 36u);
    const Vec3 at = t->grid.Position(4, 5);
    for (const TTerrainVertex& v : layer.vertices) {
        // Blades are scattered up to half a cell around their vertex, and their own width may
        // carry the corners up to half a unit further.
        EXPECT_LE(std::fabs(v.position.x - at.x), t->grid.CellW() * 0.5f + 0.5f + 1e-4f);
        EXPECT_LE(std::fabs(v.position.z - at.z), t->grid.CellD() * 0.5f + 0.5f + 1e-4f);
        // A blade stands on the ground at 2 and ends at 3.5, so a new layer grows blades of height
        // 1.5 without variation.
        EXPECT_TRUE(std::fabs(v.position.y - 2) < 1e-4f || std::fabs(v.position.y - 3.5f) < 1e-4f);
    }
    // A vertex's blades do not depend on the program's random sequence nor
    // on painting elsewhere.
    const std::vector<TTerrainVertex> first = layer.vertices;
    std::srand(999);
    (void)std::rand();
    // Vertex (10, 12) comes later in row order than (4, 5), so its blades are added behind the
    // first ones. The comparison by index below depends on that.
    grass->Paint(10, 12);
    ASSERT_EQ(layer.vertices.size(), 72u);
    for (size_t k = 0; k < first.size(); ++k) {
        EXPECT_EQ(layer.vertices[k].position.x, first[k].position.x);
        EXPECT_EQ(layer.vertices[k].position.z, first[k].position.z);
    }
    grass->brushValue = 0;
    grass->Paint(10, 12);
    // All zero: no blades.
    grass->Paint(4, 5);
    EXPECT_TRUE(layer.vertices.empty());

    // Resizing the terrain to 10 x 10 keeps the first 10 x 10 intensities.
    for (int i = 0; i < 18; ++i)
        for (int j = 0; j < 18; ++j) layer.intensity[size_t(i) * 18 + size_t(j)] = (i * 18 + j) % 4;
    // The resize changes the terrain alone. The grass notices at its next Update, which is why
    // that call has to come before the checks.
    ASSERT_TRUE(t->ResizeGrid(10, 10, 60, 60));
    grass->Update(0.1f);
    ASSERT_EQ(layer.intensity.size(), 100u);
    size_t blades = 0;
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 10; ++j) {
            // The old index uses the old row length 18, the new one 10. Row 1, column 0 held 18 %
            // 4 = 2 and must now be found at index 10.
            EXPECT_EQ(layer.intensity[size_t(i) * 10 + size_t(j)], (i * 18 + j) % 4);
            blades += size_t((i * 18 + j) % 4);
        }
    EXPECT_EQ(layer.vertices.size(), blades * 12);
    // Update also advances the layer's clock by the step, and this was the modifier's first one.
    EXPECT_FLOAT_EQ(grass->time, 0.1f);
}

TEST_F(Terrain, ShadeFollowsTheLightOverTheHills) {
    TTerrainGrid g;
    ASSERT_TRUE(g.Create(11, 11, 100, 100));
    // A wall along z in the middle column.
    for (int i = 0; i < 11; ++i) g.At(5, i).Height = 30;
    // 20 shade values per side over 100 units, so each covers 5 x 5.
    const int side = 20;
    // Light travelling +x, steeply down: the ground just east of the wall
    // lies in its shadow, the west side not.
    const std::vector<float> s = TNode_GFX_GlobalTerraShadow::ComputeShade(g, {1, -1, 0}, side);
    auto at = [&](float x, float z) {
        // The shade is stored row by row with column 0 at the smallest x and row 0 at the largest
        // z, like the grid. (20, 0) becomes column 14, row 10. A place must lie inside the grid's
        // borders, as x = 50 would already give column 20.
        const int a = int((x + 50) / 100 * side), b = int((50 - z) / 100 * side);
        return s[size_t(b) * side + size_t(a)];
    };
    // The light falls one unit per unit of x, so the wall 30 high throws its shadow to x = 30. The
    // point at 20 lies inside it and the one at 45 outside.
    EXPECT_FLOAT_EQ(at(20, 0), TNode_GFX_GlobalTerraShadow::kShadowShade);
    EXPECT_FLOAT_EQ(at(-30, 0), 1.0f);
    EXPECT_FLOAT_EQ(at(45, 0), 1.0f);  // beyond the wall's reach
    // No light, or light from below: all lit.
    for (const Vec3& d : {Vec3{0, 0, 0}, Vec3{0, 1, 0}})
        for (float v : TNode_GFX_GlobalTerraShadow::ComputeShade(g, d, side)) EXPECT_FLOAT_EQ(v, 1.0f);
}

TEST_F(Terrain, ShadowWalksAreBoundedByTheGridNotByItsExtent) {
    // 1000 x 1 units: the cells are 31 units wide and 0.03 deep, with one
    // vertex standing 1000 high in the middle.
    TTerrainGrid g;
    ASSERT_TRUE(g.Create(33, 33, 1000, 1));
    g.At(16, 16).Height = 1000;
    const int side = 16;
    // At most 4 * (33 + 33) + 2 = 266 steps per shade value, 68096 in all. The bound counts
    // vertices and knows nothing of units: steps sized by the shallow cells would need tens of
    // thousands to cross the 1000 units of width.
    const uint64_t bound = uint64_t(side) * side * (4 * (33 + 33) + 2);
    const Vec3 lights[] = {{0, -1, 0}, {0.001f, -1, 0}, {1, -1, 0}, {0, -1, 1}, {1, -0.02f, 1}};
    for (const Vec3& d : lights) {
        SCOPED_TRACE(testing::Message() << d.x << " " << d.y << " " << d.z);
        // ComputeShade reports its work through this optional pointer; the other calls leave it
        // out.
        uint64_t steps = 0;
        const std::vector<float> shade = TNode_GFX_GlobalTerraShadow::ComputeShade(g, d, side, &steps);
        EXPECT_LE(steps, bound);
        EXPECT_EQ(shade.size(), size_t(side) * side);
    }
    // Light straight down casts no shadow beside the peak.
    for (float v : TNode_GFX_GlobalTerraShadow::ComputeShade(g, {0, -1, 0}, side)) EXPECT_FLOAT_EQ(v, 1.0f);
    // A low light along x still finds the shadow of a wall through the peak.
    for (int i = 0; i < 33; ++i) g.At(16, i).Height = 1000;
    const std::vector<float> low = TNode_GFX_GlobalTerraShadow::ComputeShade(g, {1, -0.5f, 0}, side);
    // The value looked up is in row 8, column 8, so index 136, the first column east of the wall.
    // At half a unit of fall per unit of x, the shadow of a wall 1000 high reaches far past the
    // grid's edge.
    const size_t middleRow = size_t(side / 2) * side;
    EXPECT_FLOAT_EQ(low[middleRow + size_t(side / 2)], TNode_GFX_GlobalTerraShadow::kShadowShade);
}

TEST_F(Terrain, DecalGeometryIsBoundedByTheGridAndItsTotalByTheBudget) {
    // Each decal covers the whole 129 x 129 grid and more: it takes the
    // grid's triangles, no more; together they get the budget's worth.
    std::string decals;
    for (int k = 0; k < 20; ++k)
        decals += "<Decal><x val=\"0\"/><z val=\"0\"/><dx val=\"1000000\"/><dz val=\"1000000\"/>"
                  "<TexName val=\"puddle.tga\"/></Decal>";
    WriteWholeFile(dir.File("decals.xml"),
                   "<Scene><SceneObjects><Node><Name val=\"T\"/><Type val=\"Terrain\"/><Properties>"
                   "<sizeX val=\"600\"/><sizeZ val=\"600\"/><NumX val=\"129\"/><NumZ val=\"129\"/></Properties>"
                   "<GFX><Type val=\"Decals\"/><Properties>" + decals + "</Properties></GFX>"
                   "</Node></SceneObjects></Scene>");
    TScene loaded;
    ASSERT_EQ(loaded.LoadScene(dir.File("decals.xml").c_str()), 0);
    // Several frames are run so that the log check below also shows that the message is not
    // repeated in each frame.
    for (int frame = 0; frame < 3; ++frame) loaded.Update(0.02f);
    auto* d = static_cast<TNode_GFX_TerraDecal*>(loaded.objects[0]->gfx[0]);
    ASSERT_EQ(d->decals.size(), 20u);
    // 128 x 128 cells of six vertices are 98304, the most a single decal can take from this grid
    // however large it is.
    const size_t whole = size_t(128) * 128 * 6;
    size_t total = 0, built = 0;
    for (const TTerraDecal& e : d->decals) {
        // A decal is built whole or not at all; the budget never cuts one in the middle.
        EXPECT_TRUE(e.vertices.empty() || e.vertices.size() == whole);
        total += e.vertices.size();
        built += e.vertices.empty() ? 0 : 1;
    }
    EXPECT_LE(total, TNode_GFX_TerraDecal::kMaxVertices);
    // Whole division: what remains of the budget is smaller than one decal and stays unused.
    EXPECT_EQ(built, TNode_GFX_TerraDecal::kMaxVertices / whole);  // the first ones, in list order
    EXPECT_FALSE(d->decals[0].vertices.empty());
    EXPECT_TRUE(d->decals.back().vertices.empty());
    EXPECT_EQ(LogLinesWith("past the budget"), 1);
    // Every decal is still written back, drawn or not.
    loaded.SaveScene(dir.File("decals-out.xml").c_str());
    const std::string out = ReadWholeFile(dir.File("decals-out.xml"));
    size_t written = 0;
    for (size_t at = out.find("<Decal>"); at != std::string::npos; at = out.find("<Decal>", at + 1)) ++written;
    EXPECT_EQ(written, 20u);
    // Room made before a decal lets it be drawn.
    d->decals.erase(d->decals.begin());
    loaded.Update(0.02f);
    size_t after = 0;
    for (const TTerraDecal& e : d->decals) after += e.vertices.empty() ? 0 : 1;
    // With the first decal gone, the same number still fits, so one that had been left out is now
    // built. The budget must be shared out afresh when the list changes.
    EXPECT_EQ(after, built);
    loaded.ClearScene();
}

TEST_F(Terrain, SceneFileRoundTripOfTheTerrainAndItsModifiers) {
    TNode_Terra* t = Ground(2);
    t->SetPosition(1, 2, 3);
    t->Rotate(0, 30, 0);
    ASSERT_TRUE(t->ResizeGrid(6, 4, 50, 30));
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 6; ++j) {
            // Steps of 0.25 are exact in binary and short as text, so the heights can return
            // unchanged.
            t->grid.At(j, i).Height = float(i) * 1.5f - float(j) * 0.25f;
            t->grid.At(j, i).TextIndex = 1 + (i + j) % 2;
        }
    t->fgR1 = 0.1f;
    t->fgG1 = 0.2f;
    t->fgB1 = 0.3f;
    t->fgDistance = 123;
    t->isFogged = false;
    Modify<TNode_GFX_GlobalTerraShadow>(t, "GlobalShadow");
    auto* decals = Modify<TNode_GFX_TerraDecal>(t, "Decals");
    ASSERT_TRUE(decals->AddDecal());
    TTerraDecal& d = decals->decals[0];
    d.x = 4;
    d.z = -5;
    d.dx = 6;
    d.dz = 3;
    d.angle = 33;
    d.alpha = 0.75f;
    decals->LoadTexture(d, "path.png");
    auto* grass = Modify<TNode_GFX_TerraGrass>(t, "Grass");
    // The layer is added after the resize, so its intensities already match the 6 x 4 vertices.
    ASSERT_TRUE(grass->AddLayer());
    TGrassLayer& l = grass->layers[0];
    grass->LoadTexture(l, "blade.png");
    l.MinHgt = 0.5f;
    l.MaxHgt = 2.5f;
    l.MinWd = 0.25f;
    l.MaxWd = 0.75f;
    for (size_t k = 0; k < l.intensity.size(); ++k) l.intensity[k] = int32_t(k % 5);

    const std::string path = dir.File("scene.xml");
    g_Scene.SaveScene(path.c_str());
    // Reading into a second scene keeps the original terrain alive, and the checks can compare
    // against it directly.
    TScene loaded;
    ASSERT_EQ(loaded.LoadScene(path.c_str()), 0);
    ASSERT_EQ(loaded.objects.size(), 1u);
    auto* t2 = TNode_Terra::Of(loaded.objects[0]);
    ASSERT_NE(t2, nullptr);
    EXPECT_FLOAT_EQ(t2->position.z, 3);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(t2->rotation.m[r][c], t->rotation.m[r][c], 1e-5f);
    // Three and not four: the black material exists before the file is read and must not be added
    // a second time.
    ASSERT_EQ(t2->MaterialCount(), 3);
    EXPECT_STREQ(t2->Material(1).TexName, "m1.bmp");
    EXPECT_STREQ(t2->Material(2).TexName, "m2.bmp");
    // Reading selects the first material besides black, ready for painting.
    EXPECT_EQ(t2->currentMaterial, 1);
    EXPECT_EQ(t2->grid.NumX(), 6);
    EXPECT_EQ(t2->grid.NumZ(), 4);
    EXPECT_FLOAT_EQ(t2->grid.SizeX(), 50);
    EXPECT_FLOAT_EQ(t2->grid.SizeZ(), 30);
    for (size_t k = 0; k < t->grid.Cells().size(); ++k) {
        EXPECT_FLOAT_EQ(t2->grid.Cells()[k].Height, t->grid.Cells()[k].Height);
        EXPECT_EQ(t2->grid.Cells()[k].TextIndex, t->grid.Cells()[k].TextIndex);
    }
    EXPECT_FLOAT_EQ(t2->fgR1, 0.1f);
    EXPECT_FLOAT_EQ(t2->fgG1, 0.2f);
    EXPECT_FLOAT_EQ(t2->fgB1, 0.3f);
    EXPECT_FLOAT_EQ(t2->fgDistance, 123);
    EXPECT_FALSE(t2->isFogged);
    ASSERT_EQ(t2->gfx.size(), 3u);
    EXPECT_STREQ(t2->gfx[0]->GetDesc()->GetTypeName(), "GlobalShadow");
    // Modifiers come back in the order in which they were saved. The casts by index depend on it.
    auto* d2 = static_cast<TNode_GFX_TerraDecal*>(t2->gfx[1]);
    ASSERT_EQ(d2->decals.size(), 1u);
    EXPECT_FLOAT_EQ(d2->decals[0].x, 4);
    EXPECT_FLOAT_EQ(d2->decals[0].z, -5);
    EXPECT_FLOAT_EQ(d2->decals[0].dx, 6);
    EXPECT_FLOAT_EQ(d2->decals[0].dz, 3);
    EXPECT_FLOAT_EQ(d2->decals[0].angle, 33);
    EXPECT_FLOAT_EQ(d2->decals[0].alpha, 0.75f);
    EXPECT_STREQ(d2->decals[0].TexName, "path.png");
    auto* g2 = static_cast<TNode_GFX_TerraGrass*>(t2->gfx[2]);
    ASSERT_EQ(g2->layers.size(), 1u);
    const TGrassLayer& l2 = g2->layers[0];
    EXPECT_STREQ(l2.TexName, "blade.png");
    EXPECT_FLOAT_EQ(l2.MinHgt, 0.5f);
    EXPECT_FLOAT_EQ(l2.MaxHgt, 2.5f);
    EXPECT_FLOAT_EQ(l2.MinWd, 0.25f);
    EXPECT_FLOAT_EQ(l2.MaxWd, 0.75f);
    EXPECT_EQ(l2.intensity, l.intensity);
    size_t blades = 0;
    for (int32_t n : l.intensity) blades += size_t(n);
    // Intensities of 0 to 4 over 24 vertices add up to 46 blades, or 552 vertices.
    EXPECT_EQ(l2.vertices.size(), blades * 12);  // grown on reading
    loaded.ClearScene();
}

namespace {
// A scene of one terrain with the given properties, and a light after it.
std::string TerrainScene(const std::string& props) {
    // The properties go in as raw XML, so the caller must pass well-formed elements. The light
    // behind the terrain lets a test see that reading goes on after a terrain that was refused.
    return "<Scene><SceneObjects><Node><Name val=\"T\"/><Type val=\"Terrain\"/><Properties>" + props +
           "</Properties></Node><Node><Name val=\"L\"/><Type val=\"AmbientLight\"/></Node></SceneObjects></Scene>";
}
std::string Cell(int index, float height) {
    return "<LandCell><TextIndex val=\"" + std::to_string(index) + "\"/><Height val=\"" + std::to_string(height) +
           "\"/></LandCell>";
}
}  // namespace

TEST_F(Terrain, GridTheFileCannotHaveIsLeftOutNeverReplaced) {
    struct Case {
        const char* what;
        std::string grid;
    };
    const Case cases[] = {
        {"zero", "<NumX val=\"0\"/><NumZ val=\"18\"/>"},
        {"negative", "<NumX val=\"18\"/><NumZ val=\"-5\"/>"},
        {"huge", "<NumX val=\"100000\"/><NumZ val=\"100000\"/>"},
        {"over the vertex budget", "<NumX val=\"300\"/><NumZ val=\"300\"/>"},
        {"long and thin past the budget", "<NumX val=\"66050\"/><NumZ val=\"2\"/>"},
        {"past int", "<NumX val=\"99999999999999\"/><NumZ val=\"2\"/>"},
        {"one", "<NumX val=\"1\"/><NumZ val=\"1\"/>"},
        {"size zero", "<sizeX val=\"0\"/>"},
        {"size tiny", "<sizeZ val=\"0.000000\"/>"},
        {"size below a hundredth", "<sizeX val=\"0.009\"/>"},
        {"size nan", "<sizeZ val=\"nan\"/>"},
        {"size inf", "<sizeX val=\"inf\"/>"},
        {"size past 1e6", "<sizeX val=\"2000000\"/>"},
        {"size negative", "<sizeX val=\"-10\"/>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = dir.File("hostile.xml");
        // Both cells have heights other than 0, so a file with a bad grid still carries data that
        // could wrongly end up in another one.
        WriteWholeFile(file, TerrainScene(c.grid + Cell(1, 7) + Cell(1, 8)));
        // The rounds share one log, so each has to compare with the count it started from.
        const int before = LogLinesWith("left out");
        TScene loaded;
        TSceneLoadReport report;
        // Losing a node is no failure of the load: the result is still 0, and the loss is told
        // through the report and the log.
        ASSERT_EQ(loaded.LoadScene(file.c_str(), &report), 0);
        // The terrain is not there at all, the rest of the scene is.
        ASSERT_EQ(loaded.objects.size(), 1u);
        EXPECT_STREQ(loaded.objects[0]->GetName(), "L");
        EXPECT_EQ(LogLinesWith("left out"), before + 1);
        ASSERT_EQ(report.lost.size(), 1u);
        EXPECT_NE(report.lost[0].find("\"T\" left out: grid"), std::string::npos) << report.lost[0];
        loaded.ClearScene();
    }
    // Read on its own, the node keeps the default grid flat: the file's
    // cells are not poured into it.
    TiXmlDocument doc;
    doc.Parse(("<Properties><NumX val=\"300\"/><NumZ val=\"300\"/>" + Cell(1, 7) + "</Properties>").c_str());
    ASSERT_FALSE(doc.Error());
    auto* alone = Add<TNode_Terra>("Terrain", "Alone");
    // Here the node exists already and can't be left out by the scene reader, so it has to stay
    // usable after the refusal.
    alone->ReadProperties(doc.FirstChildElement("Properties"));
    EXPECT_EQ(alone->grid.NumX(), TTerrainGrid::kDefaultSide);
    EXPECT_FLOAT_EQ(alone->grid.At(0, 0).Height, 0);
}

TEST_F(Terrain, GridsOfAnyShapeWithinTheBudgetReadRowByRow) {
    // 1000 x 66 vertices: wider than 257, within 257 x 257 in all. The
    // second row starts with the file's 1001st cell.
    std::string cells;
    // The height is the cell's number in the file, so a height of 1000 found at column 0, row 1
    // proves that the rows are 1000 long.
    for (int k = 0; k < 1002; ++k) cells += Cell(1 + k % 2, float(k));
    WriteWholeFile(dir.File("long.xml"),
                   TerrainScene("<sizeX val=\"5000\"/><sizeZ val=\"300\"/><NumX val=\"1000\"/><NumZ val=\"66\"/>" + cells));
    TScene loaded;
    TSceneLoadReport report;
    ASSERT_EQ(loaded.LoadScene(dir.File("long.xml").c_str(), &report), 0);
    ASSERT_EQ(loaded.objects.size(), 2u);
    EXPECT_TRUE(report.lost.empty());
    auto* t = TNode_Terra::Of(loaded.objects[0]);
    ASSERT_TRUE(t);
    // 1000 x 66 are 66000 vertices, within the 66049 of 257 x 257. The limit is on the product and
    // not on either side.
    EXPECT_EQ(t->grid.NumX(), 1000);
    EXPECT_EQ(t->grid.NumZ(), 66);
    EXPECT_FLOAT_EQ(t->grid.At(999, 0).Height, 999);
    EXPECT_FLOAT_EQ(t->grid.At(0, 1).Height, 1000);
    EXPECT_FLOAT_EQ(t->grid.At(1, 1).Height, 1001);
    // The index stays as read although this file lists no materials.
    EXPECT_EQ(t->grid.At(1, 1).TextIndex, 2);
    EXPECT_FLOAT_EQ(t->grid.At(2, 1).Height, 0);  // not in the file: 0
    EXPECT_EQ(t->mesh.lighting.size(), size_t(999) * 65 * 6);
    loaded.ClearScene();
}

TEST_F(Terrain, ValuesTheReaderMustChangeAreNotedAsLost) {
    // The largest square grid is accepted; unusable cells are brought into
    // range with one log line each kind, and the scene reader hears of it.
    WriteWholeFile(dir.File("big.xml"),
                   TerrainScene("<NumX val=\"257\"/><NumZ val=\"257\"/>"
                                "<LandCell><TextIndex val=\"999\"/><Height val=\"nan\"/></LandCell>"
                                "<LandCell><TextIndex val=\"-4\"/><Height val=\"1e30\"/></LandCell>"));
    TScene loaded;
    TSceneLoadReport report;
    ASSERT_EQ(loaded.LoadScene(dir.File("big.xml").c_str(), &report), 0);
    auto* t = TNode_Terra::Of(loaded.objects[0]);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->grid.NumX(), 257);
    // Both 999 and -4 become material 1. Of the heights, NaN becomes 0 while the merely too large
    // one is held at the limit.
    EXPECT_EQ(t->grid.At(0, 0).TextIndex, 1);
    EXPECT_FLOAT_EQ(t->grid.At(0, 0).Height, 0);
    EXPECT_EQ(t->grid.At(1, 0).TextIndex, 1);
    EXPECT_FLOAT_EQ(t->grid.At(1, 0).Height, TTerrainGrid::kMaxHeight);
    EXPECT_EQ(t->mesh.lighting.size(), size_t(256) * 256 * 6);
    // Two cells had a bad material and two a bad height, yet each kind makes a single line, so a
    // large broken grid can't flood the log.
    EXPECT_EQ(LogLinesWith("material outside"), 1);
    EXPECT_EQ(LogLinesWith("unusable height"), 1);
    ASSERT_EQ(report.lost.size(), 2u);
    // Searching backwards from position 0 can match at the very start alone, which makes this a
    // test for the prefix.
    EXPECT_EQ(report.lost[0].rfind("Terrain \"T\": ", 0), 0u) << report.lost[0];
    loaded.ClearScene();
}

TEST_F(Terrain, EveryMaterialOfTheTableIsKeptAndThoseBeyondTheSlotsDrawAsBlack) {
    const auto materials = [](int n) {
        std::string m;
        for (int k = 1; k <= n; ++k) m += "<Material><TexName val=\"m" + std::to_string(k) + ".bmp\"/></Material>";
        return m;
    };
    // 49 materials and a vertex of material 38: all kept, written back.
    WriteWholeFile(dir.File("many.xml"), TerrainScene(materials(49) + "<NumX val=\"3\"/><NumZ val=\"3\"/>" +
                                                      Cell(38, 1) + Cell(49, 2) + Cell(34, 3)));
    TScene loaded;
    TSceneLoadReport report;
    ASSERT_EQ(loaded.LoadScene(dir.File("many.xml").c_str(), &report), 0);
    EXPECT_TRUE(report.lost.empty());
    auto* t = TNode_Terra::Of(loaded.objects[0]);
    ASSERT_TRUE(t);
    // 49 from the file and the black one fill the table's 50 places.
    EXPECT_EQ(t->MaterialCount(), 50);
    EXPECT_STREQ(t->Material(49).TexName, "m49.bmp");
    EXPECT_EQ(t->grid.At(0, 0).TextIndex, 38);
    EXPECT_EQ(t->grid.At(1, 0).TextIndex, 49);
    // The drawing data has the 35 slots: material 34 draws, 38 counts as 0.
    EXPECT_EQ(t->mesh.materials.size(), size_t(TNode_Terra::kMaxMaterials));
    // 34 is the last index that has a drawing slot, as the 35 slots count from 0.
    EXPECT_GT(t->mesh.materials[34].BlendTriangles(), 0u);
    EXPECT_GT(t->mesh.materials[0].BlendTriangles() + t->mesh.materials[0].OpaqueTriangles(), 0u);
    loaded.SaveScene(dir.File("many-out.xml").c_str());
    const std::string out = ReadWholeFile(dir.File("many-out.xml"));
    EXPECT_NE(out.find("<TexName val=\"m49.bmp\">"), std::string::npos);
    // The vertex is saved with its own number 38, not with the 0 it is drawn as, so loading and
    // saving loses nothing.
    EXPECT_NE(out.find("<TextIndex val=\"38\">"), std::string::npos);
    loaded.ClearScene();

    // Past the table's 50 records a material has no place: noted as lost.
    WriteWholeFile(dir.File("past.xml"), TerrainScene(materials(52)));
    TScene past;
    TSceneLoadReport pastReport;
    ASSERT_EQ(past.LoadScene(dir.File("past.xml").c_str(), &pastReport), 0);
    EXPECT_EQ(TNode_Terra::Of(past.objects[0])->MaterialCount(), 50);
    ASSERT_EQ(pastReport.lost.size(), 1u);
    // 52 materials and the black one make 53, three more than the table holds.
    EXPECT_NE(pastReport.lost[0].find("3 materials"), std::string::npos) << pastReport.lost[0];
    past.ClearScene();
}

TEST_F(Terrain, HostileModifierValuesAreBounded) {
    std::string decals, grass = "<Grass><TexName val=\"g.png\"/><MinHgt val=\"nan\"/><MaxHgt val=\"1e30\"/>";
    // Five more than the limit; the surplus is dropped from the list.
    for (int k = 0; k < TNode_GFX_TerraDecal::kMaxDecals + 5; ++k) decals += "<Decal><dx val=\"1\"/></Decal>";
    grass += "<Intencity val=\"1000000000\"/><Intencity val=\"-7\"/><Intencity val=\"2\"/></Grass>";
    WriteWholeFile(dir.File("mods.xml"),
                   "<Scene><SceneObjects><Node><Name val=\"T\"/><Type val=\"Terrain\"/><Properties/>"
                   "<GFX><Type val=\"Decals\"/><Properties>" + decals + "</Properties></GFX>"
                   "<GFX><Type val=\"Grass\"/><Properties>" + grass + "</Properties></GFX>"
                   "</Node></SceneObjects></Scene>");
    TScene loaded;
    ASSERT_EQ(loaded.LoadScene(dir.File("mods.xml").c_str()), 0);
    TNode* t = loaded.objects[0];
    ASSERT_EQ(t->gfx.size(), 2u);
    auto* d = static_cast<TNode_GFX_TerraDecal*>(t->gfx[0]);
    EXPECT_EQ(d->decals.size(), size_t(TNode_GFX_TerraDecal::kMaxDecals));
    EXPECT_EQ(d->decals[0].dz, 0);       // missing: 0
    EXPECT_FLOAT_EQ(d->decals[0].alpha, 1);  // missing: 1
    // A decal without a texture element gets the name "none".
    EXPECT_STREQ(d->decals[0].TexName, "none");
    auto* g = static_cast<TNode_GFX_TerraGrass*>(t->gfx[1]);
    ASSERT_EQ(g->layers.size(), 1u);
    EXPECT_EQ(g->layers[0].intensity[0], TNode_GFX_TerraGrass::kMaxPerVertex);
    EXPECT_EQ(g->layers[0].intensity[1], 0);
    EXPECT_EQ(g->layers[0].intensity[2], 2);
    // The first vertex gives the limit's number of blades, the second none and the third two.
    // Vertices that the file doesn't mention grow nothing.
    EXPECT_EQ(g->layers[0].vertices.size(), size_t(TNode_GFX_TerraGrass::kMaxPerVertex + 2) * 12);
    // The layer's heights were given as NaN and 1e30, and neither may reach the geometry.
    for (const TTerrainVertex& v : g->layers[0].vertices) EXPECT_TRUE(std::isfinite(v.position.y));
    EXPECT_EQ(LogLinesWith("ignored"), 1);
    EXPECT_EQ(LogLinesWith("brought into range"), 1);
    loaded.ClearScene();
}

TEST_F(Terrain, ChunksShareOutEveryListOnceAndBoxTheirTriangles) {
    // 40 x 23 cells: chunks of 16 with short ones at the far edges; two
    // materials painted in patches, so both lists of both are in use.
    TNode_Terra* t = Ground(2);
    ASSERT_TRUE(t->ResizeGrid(41, 24, 80, 46));
    for (int i = 0; i < t->grid.NumZ(); ++i)
        for (int j = 0; j < t->grid.NumX(); ++j) {
            // Patches of 7 x 5 vertices don't line up with the chunks of 16, so blending triangles
            // occur in the middle of chunks as well as at their borders.
            t->grid.At(j, i).TextIndex = (i / 5 + j / 7) % 2 + 1;
            // The remainder runs from 0 to 10, so the heights cover -5 to 5, which the boxes must
            // match at the end.
            t->grid.At(j, i).Height = float((i * 7 + j * 3) % 11) - 5;
        }
    t->Rebuild();
    const TTerrainMesh& mesh = t->mesh;
    // 40 / 16 rounded up is 3 and 23 / 16 rounded up is 2.
    ASSERT_EQ(mesh.chunks.size(), size_t(3 * 2));
    // Walks the chunks in order and demands that each range starts where the one before ended and
    // that the last ends with the list. Together these mean that no triangle is left out or drawn
    // twice. The pick function chooses which range of the chunk belongs to the list.
    auto check = [&](const char* what, const std::vector<TTerrainVertex>& list, auto pick) {
        SCOPED_TRACE(what);
        uint32_t next = 0;
        for (const TTerrainChunk& c : mesh.chunks) {
            const TTriangleRange r = pick(c);
            EXPECT_EQ(r.first, next) << "chunks follow one another";
            next = r.first + r.count;
            // Ranges count triangles, hence the factor 3. The second condition keeps the loop
            // inside the list when a range is wrong, so the test fails instead of reading past the
            // end.
            for (uint32_t v = r.first * 3; v < next * 3 && v < list.size(); ++v) {
                const Vec3& p = list[v].position;
                EXPECT_TRUE(p.x >= c.lo.x && p.x <= c.hi.x && p.y >= c.lo.y && p.y <= c.hi.y && p.z >= c.lo.z &&
                            p.z <= c.hi.z);
            }
        }
        EXPECT_EQ(size_t(next) * 3, list.size()) << "every triangle in a chunk";
    };
    check("lighting", mesh.lighting, [](const TTerrainChunk& c) { return c.lighting; });
    for (size_t m = 0; m < mesh.materials.size(); ++m) {
        check("opaque", mesh.materials[m].opaque, [m](const TTerrainChunk& c) { return c.opaque[m]; });
        check("blend", mesh.materials[m].blend, [m](const TTerrainChunk& c) { return c.blend[m]; });
    }
    // Makes sure that the pattern really filled both kinds of list, as the checks above would pass
    // on empty ones.
    EXPECT_GT(mesh.materials[1].BlendTriangles(), 0u);
    EXPECT_GT(mesh.materials[2].OpaqueTriangles(), 0u);
    // The boxes together span the grid.
    Vec3 lo = mesh.chunks[0].lo, hi = mesh.chunks[0].hi;
    for (const TTerrainChunk& c : mesh.chunks) {
        lo = {std::min(lo.x, c.lo.x), std::min(lo.y, c.lo.y), std::min(lo.z, c.lo.z)};
        hi = {std::max(hi.x, c.hi.x), std::max(hi.y, c.hi.y), std::max(hi.z, c.hi.z)};
    }
    EXPECT_FLOAT_EQ(lo.x, -40);
    EXPECT_FLOAT_EQ(hi.x, 40);
    EXPECT_FLOAT_EQ(lo.z, -23);
    EXPECT_FLOAT_EQ(hi.z, 23);
    EXPECT_FLOAT_EQ(lo.y, -5);
    EXPECT_FLOAT_EQ(hi.y, 5);
}
