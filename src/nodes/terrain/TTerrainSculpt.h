// The sculpting and painting operations on a terrain grid, apart from any
// window or panel: where the pointer's ray meets the ground, which vertices
// a brush then covers, and what one step of a stroke does to them. The
// editor's mouse wiring calls these; tests call them directly.
// Depends on the terrain grid and brushes and the math helpers.
#pragma once

#include <vector>

#include "nodes/terrain/TTerrainBrushes.h"
#include "nodes/terrain/TTerrainGrid.h"

// A vertex under the brush.
struct TBrushVertex {
    int col = 0, row = 0;
    bool paint = false;
    float weight = 0;
};

enum TTerrainEditMode { TEM_Off = -1, TEM_Raise = 0, TEM_Lower = 1, TEM_Paint = 2 };

class TTerrainSculpt {
public:
    // Height change per second of a stroke at weight 1.
    static constexpr float kRate = 1.25f;

    // The ray through the pointer at viewport fractions (px, py; y downward)
    // in world space, unprojected through the projection and the inverse view.
    static void PointerRay(float px, float py, const Matrix& projection, const Matrix& invView, Vec3& origin,
                           Vec3& direction);
    // The brush centre: the first corner (column, row) of the cell whose
    // triangle the world-space ray meets nearest, the grid placed by world.
    // False when it meets none.
    static bool PickVertex(const TTerrainGrid& grid, const Matrix& world, const Vec3& origin, const Vec3& direction,
                           int& col, int& row);
    // The vertices of the S x S brush centred on (col, row) that lie in the
    // grid, each with the brush's weight and paint flag at its place.
    static std::vector<TBrushVertex> Select(const TTerrainGrid& grid, const TTerrainBrush& brush, int col, int row);
    // One step of a stroke: raise or lower each selected vertex by
    // dt x kRate x weight, or paint the flagged ones with material (only
    // when materials besides 0 exist and material is one of them). True
    // when the grid changed.
    static bool Apply(TTerrainGrid& grid, const std::vector<TBrushVertex>& selection, TTerrainEditMode mode, float dt,
                      int material, int materialCount);
};
