/*
 * Runs what the emitter nodes share: placement, value checks, stepping the simulation and the
 * editor's aids. Drawing the particles is left to the derived types, whose Render calls
 * DrawEditorAids first. Update repairs values, then rebuilds world and bounds while dirty, and
 * last steps sim from BirthPlace; that order keeps bad placement numbers out of new particles. The
 * flag box tells the two shapes apart and decides how scale is used for the bounds and the icon.
 */
#include "nodes/particles/TParticleEmitter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "log/SceneWriter.h"
#include "log/TLogFile.h"
#include "engine/MathHelpers.h"
#include "engine/mesh/TMesh.h"
#include "engine/render/TRenderDevice.h"
#include "scene/NodeTypeIndex.h"
#include "scene/PropertyIO.h"
#include "scene/RenderLayerList.h"
#include "scene/TNode_Desc.h"
#include "scene/TScene.h"

namespace {
const char* const kRotationNames[3][3] = {{"m11", "m12", "m13"}, {"m21", "m22", "m23"}, {"m31", "m32", "m33"}};
}  // namespace

void TParticleEmitter::Init() {
    renderLayer = kRenderLayer;
    RegisterRender(this, RenderNodeCallback, nullptr, renderLayer);
    icon = g_Meshes.Load(kIconMesh, kEditorMeshFolder);
    // Derived emitter types that use this Init share the one index name, and Release must remove
    // the node under the same one.
    AddToTypeIndex(this, kIndexName);
    dirty = 2;
}

void TParticleEmitter::Release() {
    UnregisterRender(this, RenderNodeCallback, nullptr);
    RemoveFromTypeIndex(this, kIndexName);
}

TParticleSimulation::Place TParticleEmitter::BirthPlace() const {
    TParticleSimulation::Place place;
    place.position = position;
    // The place points at the node's own matrix, so it must not outlive the node.
    place.rotation = &rotation;
    place.box = box;
    place.boxSize = scale;
    return place;
}

// While the scene is not playing, inactive emitters emit too, so their effect can be seen in the
// editor.
bool TParticleEmitter::Emitting() const { return active || !g_Scene.playing; }

void TParticleEmitter::SanitizeValues() {
    char report[512];
    bool changed = sim.Sanitize(report, sizeof report);
    // The placement comes from the file too; a cell that is not a number
    // would carry into every particle.
    size_t used = std::strlen(report);
    auto note = [&](const char* what) {
        changed = true;
        const int n = std::snprintf(report + used, sizeof report - used, "%s%s", used ? ", " : "", what);
        // snprintf returns the length it wanted, not what fitted. With 500 used and a note of 20,
        // the sum 520 is cut to 511, so the next write stays inside the buffer.
        if (n > 0) used = std::min(sizeof report - 1, used + size_t(n));
    };
    bool rotationBad = false;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) rotationBad |= !std::isfinite(rotation.m[r][c]);
    // One bad cell resets the whole matrix, as the others would no longer form a rotation with it.
    if (rotationBad) {
        rotation = Matrix();
        note("rotation -> identity");
    }
    if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z)) {
        position = {0, 0, 0};
        note("position -> 0, 0, 0");
    }
    if (!std::isfinite(scale.x) || !std::isfinite(scale.y) || !std::isfinite(scale.z)) {
        scale = {1, 1, 1};
        note("scale -> 1, 1, 1");
    }
    if (!changed) return;
    // World and bounds were built from the old values, so they are rebuilt by the loop in Update.
    dirty = 2;
    TNode_Desc* desc = GetDesc();
    g_Log.WriteLine("%s \"%s\": out-of-range values changed: %s", desc ? desc->GetTypeName() : kIndexName, name,
                    report);
}

void TParticleEmitter::Update(float dt) {
    // Values edited in the editor's rollouts pass through here too.
    SanitizeValues();
    while (dirty > 0) {
        --dirty;
        world = rotation;
        world.m[3][0] = position.x;
        world.m[3][1] = position.y;
        world.m[3][2] = position.z;
        TBox b;
        if (box) {
            // The bounds are relative to the node: a scale of 4 gives -2 to 2. They are not
            // rotated, because the box stays aligned with the world axes.
            b.max = scale * 0.5f;
            b.min = -b.max;
        } else if (TMesh* m = g_Meshes.Get(icon.index)) {
            // The icon stands as tall as the node's scale.
            const Vec3 lo = m->Data().boxMin, hi = m->Data().boxMax;
            const float h = hi.y - lo.y;
            // A mesh from -1 to 3 is 4 high; with scale.y at 2, k is 0.5 and the bounds run from
            // -0.5 to 1.5 before rotation. A flat mesh keeps its size instead of dividing by zero.
            const float k = h > 0 ? scale.y / h : 1.0f;
            b.min = lo * k;
            b.max = hi * k;
            b = TransformBox(b, rotation);
        } else {
            // Without the icon mesh the old bounds stay, but dirty has already counted down, so
            // the loop still ends.
            continue;
        }
        boxMin = b.min;
        boxMax = b.max;
    }
    sim.Update(dt, BirthPlace(), Emitting());
}

void TParticleEmitter::Start() {
    sim.Clear();
    // The scene activates its nodes right after starting them: an emitter
    // that is about to be active starts in full flow.
    if (active || activeOnStartUp) {
        SanitizeValues();
        // Passes true rather than Emitting(), which can still be false here when only
        // activeOnStartUp is set.
        sim.Update(kWarmUpSeconds, BirthPlace(), true);
    }
}

void TParticleEmitter::Stop() { sim.Clear(); }

void TParticleEmitter::WriteRotation(SceneWriter& w) const {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) w.WriteFloat(5, kRotationNames[r][c], rotation.m[r][c]);
}

void TParticleEmitter::ReadRotation(const TiXmlElement* props) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) ReadFloat(props, kRotationNames[r][c], rotation.m[r][c]);
}

void TParticleEmitter::DrawEditorAids() {
    if (g_Scene.playing || !(g_Scene.showAllIcons || selected)) return;
    if (TMesh* m = g_Meshes.Get(icon.index)) {
        // A box emitter's scale is the size of its box, so its icon keeps a fixed height of 1.
        m->FitHeight(box ? 1.0f : scale.y);
        m->SetRotationMatrix(rotation);
        m->SetPosition(position.x, position.y, position.z);
        m->Draw();
    }
    if (selected) {
        const Cone c = ConeShape();
        g_Device.DrawSphereZone(position.x, position.y, position.z, c.fromLatitude, c.toLatitude, c.transform,
                                kConeColour);
    }
}

TParticleEmitter::Cone TParticleEmitter::ConeShape() const {
    const TParticleSpawn& s = sim.spawn;
    Cone c;
    // Subtracting from 180 swaps the ends: a cone from 10 to 30 degrees becomes latitudes 150 to
    // 170, still in rising order.
    c.fromLatitude = 180 - s.SpawnMaxConus;
    c.toLatitude = 180 - s.SpawnMinConus;
    c.transform = MatrixScaling(kConeRadius, kConeRadius, kConeRadius) * rotation;
    return c;
}

void TParticleEmitter::ApplyManipulator() { TakeManipulatorTransform(true, box); }

void TParticleEmitter::SyncManipulator() { GiveManipulatorTransform(true, box); }
