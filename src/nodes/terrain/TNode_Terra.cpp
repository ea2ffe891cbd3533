/*
 * Keeps a terrain's grid, materials and triangle mesh in step and draws them through one effect.
 * Edits change the grid, then Rebuild or RebuildRegion remakes the mesh, logs the change under a
 * new gridSerial and marks an upload, which Render carries out before it draws. Modifiers pass the
 * serial they last built on to ChangedSince to learn what ground moved. For drawing, CullChunks
 * marks the chunks in view and DrawSeenChunks joins their triangle ranges into as few calls as it
 * can. Changes of size or place set dirty, from which Update remakes the world matrix and the box.
 */
#include "nodes/terrain/TNode_Terra.h"

#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "log/SceneWriter.h"
#include "log/TLogFile.h"
#include "engine/MathHelpers.h"
#include "engine/TFrustum.h"
#include "engine/render/TRenderDevice.h"
#include "engine/render/TShaderManager.h"
#include "nodes/lights/TSceneLights.h"
#include "nodes/terrain/TTerrainHeightImport.h"
#include "platform/THeightImage.h"
#include "platform/TextUtil.h"
#include "scene/NodeTypeIndex.h"
#include "scene/PropertyIO.h"
#include "scene/RenderLayerList.h"
#include "scene/SceneReadLoss.h"
#include "scene/TScene.h"

namespace {
constexpr uint32_t kBrushColour = 0xFFFF00FF;
constexpr float kBrushMarkRadius = 0.3f;

// Makes room for count vertices in the buffer; false when it cannot.
bool EnsureBuffer(TBufferRef& ref, uint32_t& capacity, uint32_t count) {
    if (count == 0) return true;
    // The buffer only grows; a shorter list goes into the one already there.
    if (ref >= 0 && capacity >= count) return true;
    if (g_Buffers.CreateVertexBuffer(ref, VF_Static, count) < 0) {
        // Forces a new attempt at the next call, whatever the reference holds after the failure.
        capacity = 0;
        return false;
    }
    capacity = count;
    return true;
}

// Copies the vertices in; the triangle count drawn from it (0 on failure).
uint32_t Fill(TBufferRef& ref, uint32_t& capacity, const std::vector<TTerrainVertex>& v) {
    const auto count = uint32_t(v.size());
    if (count == 0 || !EnsureBuffer(ref, capacity, count)) return 0;
    void* p = g_Buffers.Lock(ref, 0, count * uint32_t(sizeof(TTerrainVertex)));
    if (!p) return 0;
    std::memcpy(p, v.data(), v.size() * sizeof(TTerrainVertex));
    g_Buffers.Unlock(ref);
    // The lists are unindexed, three vertices to a triangle. Callers keep this number as what may
    // be drawn, so a failed copy draws nothing.
    return count / 3;
}
}  // namespace

// Of() recognises a terrain by the address of this one object.
TNode_Terra_Desc& TNode_Terra_Desc::Instance() {
    static TNode_Terra_Desc desc;
    return desc;
}

TNode_Desc* TNode_Terra::GetDesc() { return &TNode_Terra_Desc::Instance(); }

void TNode_Terra::Init() {
    renderLayer = 0;
    RegisterRender(this, RenderNodeCallback, nullptr, renderLayer);
    AddToTypeIndex(this, kTypeName);
    brushes.Load();
    materials.clear();
    // Material 0 is the terrain's own black one. It is not written to the scene, and
    // ReplaceMaterial and DeleteMaterial refuse it; the materials of a scene start at 1.
    materials.emplace_back();
    CopyText(materials[0].TexName, kBlackTexture);
    LoadMaterialTexture(materials[0]);
    grid.Create(TTerrainGrid::kDefaultSide, TTerrainGrid::kDefaultSide, TTerrainGrid::kDefaultSize,
                TTerrainGrid::kDefaultSize);
    Rebuild();
    // Counts Updates: the world matrix and the box are remade in each of the next two.
    dirty = 2;
}

void TNode_Terra::Release() {
    UnregisterRender(this, RenderNodeCallback, nullptr);
    RemoveFromTypeIndex(this, kTypeName);
    // Pool buffers stay in the pool (its entries are never removed); the
    // node drops its data.
    grid = TTerrainGrid();
    mesh = TTerrainMesh();
    selection.clear();
}

void TNode_Terra::LoadMaterialTexture(TTerraMaterial& m) { m.texture = g_Textures.Load(m.TexName, kTextureFolder, true); }

// The limit here is the number of drawing slots, material 0 included, so a terrain read with more
// materials than that takes no further ones.
bool TNode_Terra::AddMaterial(const char* texName) {
    if (int(materials.size()) >= kMaxMaterials) {
        g_Log.WriteLine("Terrain %s: %d materials already, %s not added", name, kMaxMaterials, texName);
        return false;
    }
    TTerraMaterial m;
    CopyText(m.TexName, texName);
    LoadMaterialTexture(m);
    materials.push_back(m);
    currentMaterial = int(materials.size()) - 1;
    // The mesh keeps its lists per material and is built for a given number of them.
    Rebuild();
    return true;
}

// Needs no Rebuild: cells name their material by index and the texture is bound only when drawing.
bool TNode_Terra::ReplaceMaterial(int index, const char* texName) {
    if (index < 1 || index >= int(materials.size())) return false;
    CopyText(materials[size_t(index)].TexName, texName);
    LoadMaterialTexture(materials[size_t(index)]);
    return true;
}

bool TNode_Terra::DeleteMaterial(int index) {
    if (index < 1 || index >= int(materials.size())) return false;
    materials.erase(materials.begin() + index);
    for (TLandCell& c : grid.Cells()) {
        if (c.TextIndex < index) continue;
        // Cells above the deleted material follow it down the table; its own cells take the one
        // before. Deleting 3 turns 5 into 4 and 3 into 2, while 2 stays. Deleting 1 would leave
        // its cells on the black material 0, so they stay at 1, which is now the former 2.
        if (--c.TextIndex == 0) c.TextIndex = 1;
    }
    --currentMaterial;
    // -1 stands for no current material; the black material 0 is never the current one here.
    if (currentMaterial <= 0 || currentMaterial >= int(materials.size())) currentMaterial = -1;
    Rebuild();
    return true;
}

bool TNode_Terra::ResizeGrid(int32_t numX, int32_t numZ, float sizeX, float sizeZ) {
    // A zero is turned down without a log line; other unusable sizes are logged with their reason.
    if (numX == 0 || numZ == 0 || sizeX == 0 || sizeZ == 0) return false;
    const char* reason = nullptr;
    if (!TTerrainGrid::Acceptable(numX, numZ, sizeX, sizeZ, &reason)) {
        g_Log.WriteLine("Terrain %s: grid %d x %d over %g x %g refused (%s)", name, numX, numZ, double(sizeX),
                        double(sizeZ), reason);
        return false;
    }
    grid.Resize(numX, numZ, sizeX, sizeZ);
    // The selection holds columns and rows of the old grid.
    selection.clear();
    Rebuild();
    dirty = 2;
    return true;
}

// Grows to the smallest rectangle around both: columns 1-2, rows 1-2 with columns 5-6, rows 0-1
// gives columns 1-6, rows 0-2. Empty regions are handled apart because their bounds would
// otherwise count as real vertices.
void TGridRegion::Add(const TGridRegion& r) {
    if (r.Empty()) return;
    if (Empty()) {
        *this = r;
        return;
    }
    col0 = std::min(col0, r.col0);
    row0 = std::min(row0, r.row0);
    col1 = std::max(col1, r.col1);
    row1 = std::max(row1, r.row1);
}

// Every change raises the serial by one and adds one entry, so the log is an unbroken run ending
// at gridSerial; ChangedSince depends on that. The oldest entry goes when the log is full.
void TNode_Terra::NoteChange(bool whole, const TGridRegion& region) {
    ++gridSerial;
    if (changes.size() >= kChangeLog) changes.erase(changes.begin());
    changes.push_back({gridSerial, whole, region});
}

// True gives the union of the changes after serial, and an empty region then means that no heights
// moved. False means the caller must rebuild everything. If the log holds 5 to 8, a caller at 4
// gets its answer, but one at 3 gets false because change 4 is gone.
bool TNode_Terra::ChangedSince(uint32_t serial, TGridRegion& region) const {
    region = TGridRegion();
    if (serial == gridSerial) return true;
    // The log must reach back to the rebuild right after serial.
    if (changes.empty() || changes.front().serial > serial + 1) return false;
    for (const Change& c : changes) {
        if (c.serial <= serial) continue;
        if (c.whole) return false;
        region.Add(c.region);
    }
    return true;
}

void TNode_Terra::Rebuild() {
    // Materials past the drawing slots are kept for the file, drawn as 0.
    mesh.Build(grid, std::min(int(materials.size()), kMaxMaterials));
    // Logged as whole even when only the materials changed, so modifiers then rebuild everything
    // as well.
    NoteChange(true, TGridRegion());
    uploadPending = true;
    // The lists may have changed in length and order throughout, so single spans no longer
    // describe what to send.
    uploadAll = true;
}

void TNode_Terra::RebuildRegion(int col0, int row0, int col1, int row1, bool heightsChanged) {
    // A brush at the border may reach past the grid; a region wholly outside ends up empty and
    // changes nothing.
    TGridRegion r{std::max(col0, 0), std::max(row0, 0), std::min(col1, grid.NumX() - 1),
                  std::min(row1, grid.NumZ() - 1)};
    if (r.Empty()) return;
    // When the mesh cannot be changed in place all of it is rebuilt. The changed spans stay in
    // pendingChange until Upload clears it.
    if (!mesh.UpdateRegion(grid, std::min(int(materials.size()), kMaxMaterials), r.col0, r.row0, r.col1, r.row1,
                           pendingChange)) {
        Rebuild();
        return;
    }
    // Painting logs an empty region: the serial rises, yet modifiers that stand on the ground find
    // nothing to regrow. A whole upload still waiting from before stays in force, as uploadAll is
    // not touched.
    NoteChange(false, heightsChanged ? r : TGridRegion());
    uploadPending = true;
}

void TNode_Terra::Upload() {
    uploadPending = false;
    if (!g_Device.GetDevice()) {
        // Without a device the change stays pending, spans included, until a Render that has one.
        uploadPending = true;
        return;
    }
    const size_t drawn = std::min(materials.size(), size_t(kMaxMaterials));
    // Slots are never removed. Those past the present materials get 0 triangles below and keep
    // their buffers for later use.
    if (slots.size() < drawn) slots.resize(drawn);
    // Only the spans that changed go again, into buffers that have room
    // for the whole list; a list past its buffer is sent whole.
    const auto send = [this](TBufferRef& ref, uint32_t& capacity, const std::vector<TTerrainVertex>& v,
                             const TVertexSpan* span) -> uint32_t {
        // Sending a span presumes that the rest of the buffer is already right. A first upload, a
        // full rebuild or a list that outgrew its buffer therefore goes through Fill.
        if (uploadAll || !span || ref < 0 || capacity < v.size()) return Fill(ref, capacity, v);
        const uint32_t end = std::min(span->end, uint32_t(v.size()));
        // For a span of 60 to 90 only those 30 vertices are locked and copied. An empty span sends
        // nothing, and the count of the whole list is still returned.
        if (span->first < end) {
            constexpr auto kSize = uint32_t(sizeof(TTerrainVertex));
            void* p = g_Buffers.Lock(ref, span->first * kSize, (end - span->first) * kSize);
            if (!p) return 0;
            std::memcpy(p, v.data() + span->first, size_t(end - span->first) * kSize);
            g_Buffers.Unlock(ref);
        }
        return uint32_t(v.size() / 3);
    };
    const auto spanOf = [](const std::vector<TVertexSpan>& spans, size_t k) -> const TVertexSpan* {
        // A slot without a recorded span gets a default one, not null, which send would take as an
        // order to send the whole list.
        static const TVertexSpan kNone;
        return k < spans.size() ? &spans[k] : &kNone;
    };
    for (size_t k = 0; k < slots.size(); ++k) {
        TTerraSlot& m = slots[k];
        const bool have = k < mesh.materials.size() && k < materials.size();
        m.opaqueTriangles = have ? send(m.opaque, m.opaqueCapacity, mesh.materials[k].opaque,
                                        spanOf(pendingChange.opaque, k))
                                 : 0;
        m.blendTriangles =
            have ? send(m.blend, m.blendCapacity, mesh.materials[k].blend, spanOf(pendingChange.blend, k)) : 0;
    }
    lightingTriangles = send(lightingBuffer, lightingCapacity, mesh.lighting, &pendingChange.lighting);
    // Cleared only after the last send, since each of them reads it.
    uploadAll = false;
    pendingChange = TMeshChange();
}

void TNode_Terra::WriteProperties(SceneWriter& w) {
    // Starts at 1: Init makes material 0 itself.
    for (size_t k = 1; k < materials.size(); ++k) {
        w.WriteIndented(5, "<Material>\n");
        w.WriteString(6, "TexName", materials[k].TexName);
        w.WriteIndented(5, "</Material>\n");
    }
    w.WriteFloat(5, "sizeX", grid.SizeX());
    w.WriteFloat(5, "sizeZ", grid.SizeZ());
    w.WriteInt(5, "NumX", grid.NumX());
    w.WriteInt(5, "NumZ", grid.NumZ());
    // Cells are written in grid order without their position, so NumX and NumZ are needed to place
    // them again.
    for (const TLandCell& c : grid.Cells()) {
        w.WriteIndented(5, "<LandCell>\n");
        w.WriteInt(6, "TextIndex", c.TextIndex);
        w.WriteFloat(6, "Height", c.Height);
        w.WriteIndented(5, "</LandCell>\n");
    }
    w.WriteFloat(5, "fgR1", fgR1);
    w.WriteFloat(5, "fgG1", fgG1);
    w.WriteFloat(5, "fgB1", fgB1);
    w.WriteFloat(5, "fgDistance", fgDistance);
    w.WriteBool(5, "isFogged", isFogged);
}

// Materials, grid, cells and fog are read in that order, then the mesh is built once. The grid
// must exist before the cells, which are poured into it one after another.
void TNode_Terra::ReadProperties(const TiXmlElement* props) {
    // Keeps the black material 0 made by Init and drops materials from an earlier read.
    materials.resize(1);
    int skipped = 0;
    for (const TiXmlElement* e = props->FirstChildElement("Material"); e; e = e->NextSiblingElement("Material")) {
        // Two limits apply: the table holds kMaterialRecords entries with material 0 among them,
        // while only kMaxMaterials can be drawn. Materials between the two are kept so that saving
        // does not lose them.
        if (int(materials.size()) >= kMaterialRecords) {
            ++skipped;
            continue;
        }
        TTerraMaterial m;
        ReadString(e, "TexName", m.TexName);
        LoadMaterialTexture(m);
        materials.push_back(m);
    }
    if (skipped > 0) {
        g_Log.WriteLine("Terrain %s: more than %d materials, %d ignored", name, kMaterialRecords - 1, skipped);
        NoteReadLoss(std::to_string(skipped) + " materials past the table's " + std::to_string(kMaterialRecords - 1) +
                     " dropped");
    }
    if (int(materials.size()) > kMaxMaterials)
        g_Log.WriteLine("Terrain %s: %d materials, those from %d on are kept but drawn as material 0", name,
                        int(materials.size()) - 1, kMaxMaterials);

    float sizeX = TTerrainGrid::kDefaultSize, sizeZ = TTerrainGrid::kDefaultSize;
    int32_t numX = TTerrainGrid::kDefaultSide, numZ = TTerrainGrid::kDefaultSide;
    ReadFloat(props, "sizeX", sizeX);
    ReadFloat(props, "sizeZ", sizeZ);
    ReadInt(props, "NumX", numX);
    ReadInt(props, "NumZ", numZ);
    const char* reason = nullptr;
    const bool gridRead = TTerrainGrid::Acceptable(numX, numZ, sizeX, sizeZ, &reason);
    if (!gridRead) {
        // Never another grid with the file's cells poured into it: the
        // scene reader leaves the terrain out; read on its own, it stays
        // the default grid, flat.
        char why[160];
        std::snprintf(why, sizeof why, "grid %d x %d over %g x %g refused (%s)", numX, numZ, double(sizeX),
                      double(sizeZ), reason);
        g_Log.WriteLine("Terrain %s: %s", name, why);
        RefuseRead(why);
        numX = numZ = TTerrainGrid::kDefaultSide;
        sizeX = sizeZ = TTerrainGrid::kDefaultSize;
    }
    grid.Create(numX, numZ, sizeX, sizeZ);

    int badIndex = 0, badHeight = 0, extra = 0;
    // After a refused grid no cell is read, and the passes below find nothing to count.
    const TiXmlElement* cell = gridRead ? props->FirstChildElement("LandCell") : nullptr;
    for (TLandCell& c : grid.Cells()) {
        // With fewer cells than the grid has, the rest keep what Create gave them.
        if (!cell) break;
        int32_t index = c.TextIndex;
        float height = c.Height;
        ReadInt(cell, "TextIndex", index);
        ReadFloat(cell, "Height", height);
        // Checked against the size of the table, not against the number of materials this terrain
        // has.
        if (index < 0 || index >= kMaterialRecords) {
            ++badIndex;
            index = 1;
        }
        const float sane = TTerrainGrid::SaneHeight(height);
        // A NaN differs from every value, so an unreadable height of that kind is counted too
        // without a test of its own.
        if (sane != height) ++badHeight;
        c.TextIndex = index;
        c.Height = sane;
        cell = cell->NextSiblingElement("LandCell");
    }
    // The loop above stopped at the first cell that found no place in the grid; from there on they
    // are only counted.
    for (; cell; cell = cell->NextSiblingElement("LandCell")) ++extra;
    if (badIndex > 0) {
        g_Log.WriteLine("Terrain %s: %d land cells with a material outside 0..%d took 1", name, badIndex,
                        kMaterialRecords - 1);
        NoteReadLoss(std::to_string(badIndex) + " land cells with a material outside the table took 1");
    }
    if (badHeight > 0) {
        g_Log.WriteLine("Terrain %s: %d land cells with an unusable height brought into range", name, badHeight);
        NoteReadLoss(std::to_string(badHeight) + " land cells with an unusable height brought into range");
    }
    if (extra > 0) {
        g_Log.WriteLine("Terrain %s: %d land cells beyond the %d x %d grid ignored", name, extra, numX, numZ);
        NoteReadLoss(std::to_string(extra) + " land cells beyond the grid ignored");
    }

    ReadFloat(props, "fgR1", fgR1);
    ReadFloat(props, "fgG1", fgG1);
    ReadFloat(props, "fgB1", fgB1);
    ReadFloat(props, "fgDistance", fgDistance);
    ReadBool(props, "isFogged", isFogged);
    currentMaterial = materials.size() > 1 ? 1 : -1;
    selection.clear();
    Rebuild();
    dirty = 2;
}

void TNode_Terra::Update(float dt) {
    if (dirty > 0) {
        --dirty;
        // Scaling is uniform: scale.x serves all three axes. The position is written into the last
        // row afterwards, so it is neither scaled nor rotated.
        world = MatrixScaling(scale.x, scale.x, scale.x) * rotation;
        world.m[3][0] = position.x;
        world.m[3][1] = position.y;
        world.m[3][2] = position.z;
        TBox box;
        // The box spans the full ground area but a fixed height, so sculpting does not have to
        // measure it again.
        box.min = {-grid.SizeX() * 0.5f, -kBoxHalfHeight, -grid.SizeZ() * 0.5f};
        box.max = {grid.SizeX() * 0.5f, kBoxHalfHeight, grid.SizeZ() * 0.5f};
        box = TransformBox(box, world);
        boxMin = box.min;
        boxMax = box.max;
    }
    // Strokes are the editor's: a play test started during one leaves the ground be.
    if (stroking && editMode != TEM_Off && !g_Scene.playing) {
        if (TTerrainSculpt::Apply(grid, selection, editMode, dt, currentMaterial, int(materials.size()))) {
            TGridRegion r;
            // Each vertex counts as a region of one column and one row; their union is the
            // rectangle around the brush.
            for (const TBrushVertex& v : selection) r.Add({v.col, v.row, v.col, v.row});
            // Painting changes materials only, so it must not be reported as a change of heights.
            RebuildRegion(r.col0, r.row0, r.col1, r.row1, editMode != TEM_Paint);
            dirty = 2;
        }
    }
}

void TNode_Terra::ApplyManipulator() { TakeManipulatorTransform(true, true); }

void TNode_Terra::SyncManipulator() { GiveManipulatorTransform(true, true); }

bool TNode_Terra::ImportHeights(const char* path, float base, float height, std::string& why) {
    THeightImage image;
    // Reading comes first, so a file that cannot be used leaves the terrain as it was, with the
    // reason in why.
    if (!TTerrainHeightImport::Read(path, image, why)) return false;
    int nx = 0, nz = 0;
    TTerrainHeightImport::GridSize(image, nx, nz);
    const std::vector<float> grey = TTerrainHeightImport::Sample(image, nx, nz);
    // The image decides only the number of vertices; the terrain keeps its extent.
    if (!grid.Resize(nx, nz, grid.SizeX(), grid.SizeZ())) {
        why = "no grid of that size";
        return false;
    }
    TTerrainHeightImport::Apply(grid, grey, base, height);
    selection.clear();
    // Ends a stroke in progress, which would otherwise go on working over the imported heights.
    stroking = false;
    Rebuild();
    dirty = 2;
    return true;
}

// True means the ray met a vertex, even when no brush is chosen and the selection stays empty.
// Clearing first makes a miss leave no old selection behind.
bool TNode_Terra::PlaceBrush(const Vec3& origin, const Vec3& direction) {
    selection.clear();
    int col = 0, row = 0;
    if (!TTerrainSculpt::PickVertex(grid, world, origin, direction, col, row)) return false;
    if (selectedBrush >= 0 && selectedBrush < int(brushes.brushes.size()))
        selection = TTerrainSculpt::Select(grid, brushes.brushes[size_t(selectedBrush)], col, row);
    return true;
}

// Draws one kind of list, opaque or blending, for all materials. Every pass of the technique goes
// through all of them, with the material's texture and buffer bound for each.
void TNode_Terra::DrawTechnique(const TShaderRef& effect, const char* technique, bool blendLists) {
    bool any = false;
    for (size_t k = 0; k < materials.size() && k < slots.size(); ++k)
        any = any || (blendLists ? slots[k].blendTriangles : slots[k].opaqueTriangles) > 0;
    // Leaves before the technique is begun, so an empty kind costs no effect calls.
    if (!any) return;
    g_Shaders.BeginTechnique(effect, technique);
    bool first = true;
    while (g_Shaders.BeginPass(effect)) {
        for (size_t k = 0; k < materials.size() && k < slots.size(); ++k) {
            const TTerraSlot& m = slots[k];
            const uint32_t triangles = blendLists ? m.blendTriangles : m.opaqueTriangles;
            if (triangles == 0) continue;
            g_Textures.Bind(0, materials[k].texture);
            g_Buffers.Bind(0, blendLists ? m.blend : m.opaque);
            const uint32_t drawn = DrawSeenChunks([&](const TTerrainChunk& c) {
                const std::vector<TTriangleRange>& ranges = blendLists ? c.blend : c.opaque;
                // A chunk with no range for this material gives an empty one, which is skipped.
                return k < ranges.size() ? ranges[k] : TTriangleRange{};
            }, triangles);
            // Recorded in the first pass only, or a technique of two passes would list each draw
            // twice.
            if (first) lastDraws.push_back({technique, int(k), drawn});
        }
        g_Shaders.EndPass(effect);
        first = false;
    }
    g_Shaders.EndTechnique(effect);
}

// Must run after the mesh or the view changed and before the draw methods, which read chunkSeen by
// the same index as mesh.chunks.
void TNode_Terra::CullChunks() {
    // The chunk boxes are in the grid's space: the frustum takes the world
    // matrix in.
    const TFrustum view(world * g_Device.GetView() * g_Device.GetProjection());
    chunkSeen.resize(mesh.chunks.size());
    for (size_t c = 0; c < mesh.chunks.size(); ++c) {
        TBox box;
        box.min = mesh.chunks[c].lo;
        box.max = mesh.chunks[c].hi;
        chunkSeen[c] = view.CanSee(box) ? 1 : 0;
    }
}

// Joins the ranges of neighbouring chunks into one draw call. If the chunks hold triangles 0-9,
// 10-14 and 20-23, the first two go as one call of 15 and the third as another of 4, and 19 is
// returned. If the second is out of view, the calls draw 10 and 4.
template <class Pick>
uint32_t TNode_Terra::DrawSeenChunks(const Pick& pick, uint32_t inBuffer) {
    uint32_t first = 0, count = 0, drawn = 0;
    auto flush = [&] {
        // DrawPrimitive starts at a vertex but counts triangles, hence the factor on first alone.
        if (count > 0) g_Device.DrawPrimitive(D3DPT_TRIANGLELIST, first * 3, count);
        drawn += count;
        count = 0;
    };
    for (size_t c = 0; c < mesh.chunks.size() && c < chunkSeen.size(); ++c) {
        TTriangleRange r = pick(mesh.chunks[c]);
        // Never past what the buffer holds, should it hold less than the lists.
        if (r.first >= inBuffer) continue;
        // The subtraction is unsigned and cannot wrap, because ranges starting at or past inBuffer
        // have been left out.
        r.count = std::min(r.count, inBuffer - r.first);
        if (!chunkSeen[c] || r.count == 0) continue;
        // A chunk out of view leaves a gap between the ranges, so this test also ends the run
        // there.
        if (count > 0 && first + count == r.first) {
            count += r.count;
            continue;
        }
        flush();
        first = r.first;
        count = r.count;
    }
    // The last run has no chunk after it to send it off.
    flush();
    return drawn;
}

// Draws the ground as a whole, without texture and regardless of material. Render uses it for the
// black base, the separate light and the fog. In lastDraws it appears with material -1.
void TNode_Terra::DrawLighting(const TShaderRef& effect, const char* technique) {
    if (lightingTriangles == 0) return;
    g_Shaders.BeginTechnique(effect, technique);
    bool first = true;
    while (g_Shaders.BeginPass(effect)) {
        g_Textures.Bind(0, TTextureRef());
        g_Buffers.Bind(0, lightingBuffer);
        const uint32_t drawn = DrawSeenChunks([](const TTerrainChunk& c) { return c.lighting; }, lightingTriangles);
        if (first) lastDraws.push_back({technique, -1, drawn});
        g_Shaders.EndPass(effect);
        first = false;
    }
    g_Shaders.EndTechnique(effect);
}

void TNode_Terra::Render() {
    lastDraws.clear();
    if (!g_Device.GetDevice()) return;
    if (uploadPending) Upload();
    const TShaderRef effect = g_Shaders.FindEffect(kEffect);
    if (effect.index < 0) {
        if (!effectMissingLogged) g_Log.WriteLine("Terrain %s: effect %s missing, not drawn", name, kEffect);
        // The message is written once per terrain, not in every frame.
        effectMissingLogged = true;
        return;
    }
    const Matrix saved = g_Device.GetWorld();
    g_Device.SetWorld(world);
    const int directionLights = SetEffectParameters(effect);
    // Comes after Upload and before the first draw; all techniques of this frame share the result.
    CullChunks();

    // Blend triangles add up their materials' shares: the ground under
    // them starts black (and takes its depth) first.
    bool blends = false;
    for (size_t k = 0; k < materials.size() && k < slots.size(); ++k) blends = blends || slots[k].blendTriangles > 0;
    // Has to come before the materials: they add to what is there, so without the black base the
    // earlier picture would show through.
    if (blends) DrawLighting(effect, "TerraDepth");
    // Where nothing blends, each pixel's ground is one material's: it and
    // its light are drawn in one pass instead of two (an older effect file
    // without that technique draws them as before).
    const bool onePass = !blends && g_Shaders.HasTechnique(effect, "LitTerra");
    // The light's programs for the scene's number of direction lights when
    // the file has them.
    static const char* const kLitByCount[] = {"LitTerra_Lights0", "LitTerra_Lights1", "LitTerra_Lights2",
                                              "LitTerra_Lights3", "LitTerra_Lights4"};
    static const char* const kLightedByCount[] = {"LightedTerra_Lights0", "LightedTerra_Lights1",
                                                  "LightedTerra_Lights2", "LightedTerra_Lights3",
                                                  "LightedTerra_Lights4"};
    // With 2 direction lights and the matching technique in the effect, "LitTerra" becomes
    // "LitTerra_Lights2". With more than 4, with byLightCount off or without that technique, the
    // general one is used.
    auto byCount = [&](const char* general, const char* const* counted) {
        if (byLightCount && directionLights >= 0 && directionLights <= 4 &&
            g_Shaders.HasTechnique(effect, counted[directionLights]))
            return counted[directionLights];
        return general;
    };
    DrawTechnique(effect, onePass ? byCount("LitTerra", kLitByCount) : "Terra", false);
    DrawTechnique(effect, "TerraBlend", true);
    // In the two-step way the light follows once all materials have been added up, so blended
    // ground is lit once and not once per material.
    if (!onePass) DrawLighting(effect, byCount("LightedTerra", kLightedByCount));
    if (isFogged) DrawLighting(effect, "FogTerra");
    g_Device.SetWorld(saved);
    // Drawn last, over the finished ground, and not during a play test.
    if (editMode != TEM_Off && !g_Scene.playing) DrawEditorAids();
}

// Sets what all techniques of the frame share and returns the number of direction lights, by which
// Render picks its techniques. "mRot" gets the rotation alone, without scale or position.
int TNode_Terra::SetEffectParameters(const TShaderRef& effect) const {
    const Matrix& view = g_Device.GetView();
    g_Shaders.SetMatrix(effect, "matWorldViewProj", world * view * g_Device.GetProjection());
    g_Shaders.SetMatrix(effect, "mRot", rotation);
    g_Shaders.SetMatrix(effect, "mWorldView", world * view);
    const TSceneLights lights = TSceneLights::Gather({0.5f, 0.5f, 0.5f, 1});
    lights.SetOn(effect);
    const float fog[4] = {fgR1, fgG1, fgB1, 1};
    g_Shaders.SetFloatArray(effect, "FogColor", fog, 4);
    g_Shaders.SetFloat(effect, "fgDistance", fgDistance);
    g_Shaders.SetFloat(effect, "FogOn", isFogged ? 1.0f : 0.0f);
    return lights.directionCount;
}

// Null for no node and for a node of another type, so callers can pass their owner unchecked. The
// comparison is what makes the cast valid.
TNode_Terra* TNode_Terra::Of(TNode* node) {
    return node && node->GetDesc() == &TNode_Terra_Desc::Instance() ? static_cast<TNode_Terra*>(node) : nullptr;
}

void TNode_Terra::DrawEditorAids() {
    const Matrix saved = g_Device.GetWorld();
    // The marks write no depth, so they do not hide what is drawn after them.
    g_Device.SetRenderState(D3DRS_ZWRITEENABLE, 0);
    for (const TBrushVertex& v : selection) {
        if (!grid.Contains(v.col, v.row)) continue;
        // The sphere is placed in world space, so its radius does not follow the terrain's scale.
        const Vec3 p = Vec3TransformCoord(grid.Position(v.col, v.row), world);
        g_Device.DrawSphere(p.x, p.y, p.z, kBrushMarkRadius, kBrushColour);
    }
    g_Device.SetRenderState(D3DRS_ZWRITEENABLE, 1);
    g_Device.SetWorld(saved);
}
