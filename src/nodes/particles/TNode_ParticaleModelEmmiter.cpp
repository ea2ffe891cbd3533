/*
 * Stores an emitter's spawn values and draws its living particles as copies of a named model.
 * Reading and writing walk the same field list through ForEachStoredField, so the two stay
 * matched. Render looks the model up through Template, then either lends it to DrawCopies, which
 * moves and fades it once per particle, or draws a sphere for each.
 */
#include "nodes/particles/TNode_ParticaleModelEmmiter.h"

#include <cstring>

#include "log/SceneWriter.h"
#include "engine/render/TRenderDevice.h"
#include "nodes/TNode_Model.h"
#include "platform/TextUtil.h"
#include "scene/NodeTypeIndex.h"
#include "scene/PropertyIO.h"

namespace {
// The spawn parameters as the model types store them: the sprite order
// without WhenBlend (model particles fade by halves), Gravity last.
template <class F>
void ForEachStoredField(F&& f) {
    const TSpawnField* gravity = nullptr;
    for (const TSpawnField& field : TParticleSimulation::Fields()) {
        if (field.real == &TParticleSpawn::WhenBlend) continue;
        if (field.real == &TParticleSpawn::Gravity) {
            gravity = &field;
            continue;
        }
        f(field);
    }
    // Relies on Fields() holding a Gravity entry, since the pointer is used unchecked.
    f(*gravity);
}
}  // namespace

TNode_ParticaleModelEmmiter_Desc& TNode_ParticaleModelEmmiter_Desc::Instance() {
    static TNode_ParticaleModelEmmiter_Desc desc;
    return desc;
}

void TNode_ParticaleModelEmmiter_Desc::CopyModelEmitterFields(TNode* to, TNode* from) {
    auto* t = static_cast<TNode_ParticaleModelEmmiter*>(to);
    auto* f = static_cast<TNode_ParticaleModelEmmiter*>(from);
    t->sim.spawn = f->sim.spawn;
    CopyText(t->ModelName, f->ModelName);
}

TNode_Desc* TNode_ParticaleModelEmmiter::GetDesc() { return &TNode_ParticaleModelEmmiter_Desc::Instance(); }

void TNode_ParticaleModelEmmiter::WriteProperties(SceneWriter& w) {
    WriteRotation(w);
    ForEachStoredField([&](const TSpawnField& f) {
        if (f.count)
            w.WriteInt(5, f.name, sim.spawn.*f.count);
        else
            w.WriteFloat(5, f.name, sim.spawn.*f.real);
    });
    w.WriteString(5, "ModelName", ModelName);
}

void TNode_ParticaleModelEmmiter::ReadProperties(const TiXmlElement* props) {
    ReadRotation(props);
    ForEachStoredField([&](const TSpawnField& f) {
        if (f.count)
            ReadInt(props, f.name, sim.spawn.*f.count);
        else
            ReadFloat(props, f.name, sim.spawn.*f.real);
    });
    ReadString(props, "ModelName", ModelName);
    // Runs after all fields are read, so the rotation and the spawn values are checked together.
    SanitizeValues();
}

TNode_Model* TNode_ParticaleModelEmmiter::Template() const {
    // An empty name means no template, even if some model is itself unnamed.
    if (!ModelName[0]) return nullptr;
    std::vector<TNode*>* models = FindTypeIndex("Model");
    if (!models) return nullptr;
    for (TNode* n : *models)
        if (std::strcmp(n->GetName(), ModelName) == 0) return dynamic_cast<TNode_Model*>(n);
    return nullptr;
}

void TNode_ParticaleModelEmmiter::DrawCopies(TNode_Model& model) {
    // The model is borrowed: everything a copy changes is put back.
    const Vec3 position = model.position;
    // Each copy is scaled from this saved alpha, not from the model's current one, so fades do not
    // multiply up from copy to copy. With ModelAlpha at 127.5 and a model at 0.8, the copy gets
    // 127.5 * 0.003921569 * 0.8, about 0.4.
    const float alpha = model.Alpha, targetAlpha = model.targetAlpha;
    const Matrix world = model.world;
    const Vec3 boxMin = model.boxMin, boxMax = model.boxMax;
    const int32_t dirty = model.dirty;
    for (const TParticle& p : sim.Slots()) {
        if (!p.alive) continue;
        // The goal of the model's own fade follows, so updating does not undo the copy's alpha.
        model.Alpha = model.targetAlpha = TParticleSimulation::ModelAlpha(p) * 0.003921569f * alpha;
        model.SetPosition(p.position.x, p.position.y, p.position.z);
        // The step is 0 so that drawing many copies in one frame passes no time to the model.
        model.Update(0);
        model.Render();
        ++lastDrawn;
    }
    model.position = position;
    model.Alpha = alpha;
    model.targetAlpha = targetAlpha;
    model.world = world;
    model.boxMin = boxMin;
    model.boxMax = boxMax;
    // Goes back together with world and the box, so an update the model was still owed before the
    // copies stays owed.
    model.dirty = dirty;
}

void TNode_ParticaleModelEmmiter::Render() {
    DrawEditorAids();
    // Reset before the early return, so an emitter with no living particles reports 0.
    lastDrawn = 0;
    if (sim.Living() == 0) return;
    if (TNode_Model* model = Template()) {
        DrawCopies(*model);
        return;
    }
    for (const TParticle& p : sim.Slots()) {
        if (!p.alive) continue;
        // The fade has to fit the top byte: 128 gives 0x80FFFF00, yellow at about half alpha.
        const auto alpha = static_cast<uint32_t>(TParticleSimulation::ModelAlpha(p));
        g_Device.DrawSphere(p.position.x, p.position.y, p.position.z, kStandInRadius, (alpha << 24) | kStandInColour);
        ++lastDrawn;
    }
}
