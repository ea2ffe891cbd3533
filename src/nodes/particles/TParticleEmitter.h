// What the four particle emitter node types share: the simulation and how
// the node drives it (bursts from the node's position, turned by its
// rotation, from a box the size of its scale for the box types), start and
// stop, the nine rotation elements of the scene file, the editor's icon and
// cone, and keeping hostile parameter values in range. The types themselves
// draw: camera-facing textured squares (TNode_ParticaleEmmiter and its box
// type) or copies of a Model node (TNode_ParticaleModelEmmiter and its box
// type).
#pragma once

#include "engine/mesh/TMeshManager.h"
#include "nodes/particles/TParticleSimulation.h"
#include "scene/TNode.h"

class TParticleEmitter : public TNode {
public:
    static constexpr int kRenderLayer = 12;
    // Every emitter type is listed under this name in the per-type index.
    static constexpr const char* kIndexName = "ParticaleEmmiter";
    static constexpr const char* kIconMesh = "arrow.EMD";
    static constexpr const char* kEditorMeshFolder = "Data/Editor/Meshes/";
    // Seconds simulated at Start, so an emitter is in full flow at once.
    static constexpr float kWarmUpSeconds = 3.0f;
    static constexpr float kConeRadius = 2.0f;
    static constexpr uint32_t kConeColour = 0x5500FFFF;

    explicit TParticleEmitter(bool boxShaped) : box(boxShaped) {}

    void Init() override;
    void Update(float dt) override;
    void Start() override;
    void Stop() override;
    void Release() override;
    // Position and rotation, and for the box types the box's size.
    void ApplyManipulator() override;
    void SyncManipulator() override;

    bool IsBox() const { return box; }
    // Where the node's particles are born now.
    TParticleSimulation::Place BirthPlace() const;
    // Emission runs in the editor always, while playing only when active.
    bool Emitting() const;
    // Puts out-of-range spawn parameters (and a placement that is not a
    // number) back in range, with one log line naming the node and what
    // changed.
    void SanitizeValues();

    // The cone of directions drawn while selected: the zone of a sphere of
    // kConeRadius between these latitudes (degrees, 0 straight down), turned
    // as the emitter is (the transform holds the radius).
    struct Cone {
        float fromLatitude = 0, toLatitude = 0;
        Matrix transform;
    };
    Cone ConeShape() const;

    TParticleSimulation sim;
    TMeshRef icon;

protected:
    void WriteRotation(SceneWriter& w) const;
    void ReadRotation(const TiXmlElement* props);
    // The icon, and the cone of directions while selected: only in the
    // editor, while icons are shown or the node is selected.
    void DrawEditorAids();

private:
    const bool box;
};
