// Node "Terrain": a height-field landscape on a regular grid, textured with
// tiling materials that blend softly where they meet, lit by the scene's
// ambient and direction lights and optionally fogged, drawn with the effect
// "Terra". Sculpting and painting (TTerrainSculpt) run during the editor's
// strokes. Its modifiers (shadow overlay, decals, grass) read the grid and
// the world matrix and watch gridSerial to follow its changes.
// Depends on the scene framework, the terrain grid, mesh, brushes and
// sculpting, the texture, shader and buffer caches and the scene's lights.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/TBufferPool.h"
#include "engine/render/TShaderManager.h"
#include "engine/render/TTextureManager.h"
#include "nodes/terrain/TTerrainBrushes.h"
#include "nodes/terrain/TTerrainGrid.h"
#include "nodes/terrain/TTerrainMesh.h"
#include "nodes/terrain/TTerrainSculpt.h"
#include "scene/TNode.h"
#include "scene/TNode_Desc.h"

struct TTerraMaterial {
    char TexName[128] = "";
    TTextureRef texture;
};

// The device buffers of one material index. Slots outlive the materials
// that used them (pool entries are never freed), so a deleted material's
// buffers serve the next one.
struct TTerraSlot {
    TBufferRef opaque = -1, blend = -1;
    uint32_t opaqueCapacity = 0, blendCapacity = 0;  // vertices
    uint32_t opaqueTriangles = 0, blendTriangles = 0;
};

// One draw of the last Render: the technique, the material (-1 for the
// lighting buffer) and the triangles drawn.
// A rectangle of grid vertices, inclusive.
struct TGridRegion {
    int col0 = 0, row0 = 0, col1 = -1, row1 = -1;
    bool Empty() const { return col1 < col0 || row1 < row0; }
    void Add(const TGridRegion& r);
};

struct TTerraDraw {
    const char* technique;
    int material;
    uint32_t triangles;
};

class TNode_Terra : public TNode {
public:
    static constexpr const char* kTypeName = "Terrain";
    static constexpr const char* kEffect = "Terra";
    static constexpr const char* kTextureFolder = "Data/Textures/Terra/";
    static constexpr const char* kBlackTexture = "Black.bmp";
    // Material records the table holds, and those the drawing data has
    // slots for (material 0 included): the smaller bounds what is usable.
    static constexpr int kMaterialRecords = 50;
    static constexpr int kMaxMaterials = 35;
    static constexpr float kBoxHalfHeight = 5;

    void Init() override;
    void WriteProperties(SceneWriter& w) override;
    void ReadProperties(const TiXmlElement* props) override;
    void Update(float dt) override;
    void Render() override;
    void Release() override;
    TNode_Desc* GetDesc() override;
    // The manipulator moves, turns and scales the terrain (uniformly).
    void ApplyManipulator() override;
    void SyncManipulator() override;
    // The editor's panel "IDD_Terra" and its strokes in the view live with
    // the scene editor (src/editor/panels/terrain); they call the material,
    // grid and stroke operations below.

    // The ground's light draws with the technique for the scene's number
    // of direction lights ("LitTerra_Lights0".."4", "LightedTerra_Lights0"
    // .."4") when the effect has it; off, always the general "LitTerra" or
    // "LightedTerra" (to compare pictures).
    static inline bool byLightCount = true;
    // The effect parameters the terrain draws with (matrices, lights, fog);
    // its modifiers draw with them too. Returns the number of direction
    // lights it set (0..4).
    int SetEffectParameters(const TShaderRef& effect) const;
    // The terrain of a modifier's owner, or null when the owner is none.
    static TNode_Terra* Of(TNode* node);

    // Height of the ground under local grid coordinates (x, z).
    float HeightAt(float x, float z) const { return grid.HeightAt(x, z); }

    // Appends a material (texture from the terrain folder); it becomes the
    // current one. False, logged, when the drawing slots are full.
    bool AddMaterial(const char* texName);
    // Replaces the file and texture of material index (1..).
    bool ReplaceMaterial(int index, const char* texName);
    // Deletes material index (not 0): later ones move down, vertices follow.
    bool DeleteMaterial(int index);
    int MaterialCount() const { return int(materials.size()); }
    const TTerraMaterial& Material(int i) const { return materials[size_t(i)]; }

    // Resizes the grid keeping what still fits; values of 0 (or otherwise
    // unacceptable) are ignored. True when the grid changed.
    bool ResizeGrid(int32_t numX, int32_t numZ, float sizeX, float sizeZ);
    // Heights from a grayscale picture, one vertex per pixel as the
    // terrain tools make them (at most kMaxSide a side; larger pictures
    // sampled down): the grid takes the picture's size over its extent,
    // keeping the materials that still fit, and black lies at base, white
    // at base + height. False with a one-line reason (nothing changed).
    bool ImportHeights(const char* path, float base, float height, std::string& why);
    // Rebuilds the drawing data from the grid; the device buffers follow at
    // the next Render (or Upload). Call it after the grid's cells (heights,
    // materials) were changed from outside, or RebuildRegion when only some
    // of them were: the modifiers follow either.
    void Rebuild();
    // The same for the vertices of columns col0..col1 and rows row0..row1
    // (inclusive, held to the grid): only the chunks they reach are remade
    // and sent again; the picture is the one Rebuild would give. With
    // heightsChanged false only their materials changed: the modifiers,
    // which stand on the heights alone, have nothing to remake.
    void RebuildRegion(int col0, int row0, int col1, int row1, bool heightsChanged = true);
    // For modifiers: the vertices whose heights changed since the rebuild
    // numbered serial (gridSerial then), as one rectangle; false when the
    // whole grid may have changed since (a full rebuild, or too long ago),
    // and true with an empty region when no height did.
    bool ChangedSince(uint32_t serial, TGridRegion& region) const;
    // Sends the rebuilt lists to the device buffers.
    void Upload();

    // Editor strokes: the brush placed by a world-space ray (false when the
    // ray misses the ground), then strokes that change the selection each
    // Update. A stroke lasts from a press to its release.
    bool PlaceBrush(const Vec3& origin, const Vec3& direction);
    void SetEditMode(TTerrainEditMode mode) {
        editMode = mode;
        if (mode == TEM_Off) stroking = false;
    }
    void BeginStroke() { stroking = editMode != TEM_Off; }
    void EndStroke() { stroking = false; }

    TTerrainGrid grid;
    TTerrainMesh mesh;
    float fgR1 = 0.5f, fgG1 = 0.5f, fgB1 = 0.5f;
    float fgDistance = 300;
    bool isFogged = true;

    // Editor state.
    TTerrainBrushes brushes;
    int selectedBrush = 0;
    int currentMaterial = -1;
    TTerrainEditMode editMode = TEM_Off;
    bool stroking = false;
    std::vector<TBrushVertex> selection;

    // Counts rebuilds, so modifiers see that the ground changed.
    uint32_t gridSerial = 0;
    std::vector<TTerraDraw> lastDraws;

private:
    void LoadMaterialTexture(TTerraMaterial& m);
    void DrawTechnique(const TShaderRef& effect, const char* technique, bool blendLists);
    void DrawLighting(const TShaderRef& effect, const char* technique);
    // Marks the chunks the device's camera can see.
    void CullChunks();
    // Draws the seen chunks' share of the bound list (the range pick gives
    // for a chunk; the buffer holds inBuffer triangles), neighbours in one
    // call; returns the triangles drawn.
    template <class Pick>
    uint32_t DrawSeenChunks(const Pick& pick, uint32_t inBuffer);
    void DrawEditorAids();

    std::vector<TTerraMaterial> materials;
    std::vector<TTerraSlot> slots;
    TBufferRef lightingBuffer = -1;
    uint32_t lightingCapacity = 0, lightingTriangles = 0;
    bool uploadPending = true;
    // What the device buffers lack while uploadPending: all, or these spans.
    bool uploadAll = true;
    TMeshChange pendingChange;
    struct Change {
        uint32_t serial;
        bool whole;
        TGridRegion region;
    };
    static constexpr size_t kChangeLog = 64;
    std::vector<Change> changes;  // the last kChangeLog rebuilds, oldest first
    void NoteChange(bool whole, const TGridRegion& region);
    std::vector<uint8_t> chunkSeen;  // per mesh chunk, this frame
    bool effectMissingLogged = false;
};

class TNode_Terra_Desc : public TNode_Desc {
public:
    static TNode_Terra_Desc& Instance();
    bool IsCloneable() override { return false; }
    const char* GetTypeName() override { return TNode_Terra::kTypeName; }
    bool HasRotationMatrix() override { return true; }
    const char* GetPanelFile() override { return "Data\\Editor\\Node GUI\\Terra_GUI.txt"; }
    const char* GetCategory() override { return "Geometry"; }
    const char* GetButtonCaption() override { return "Terrain"; }

protected:
    TNode* NewNode() override { return new TNode_Terra; }
};
