// A point emitter whose particles are copies of an existing Model node,
// named by ModelName: each is that model drawn at the particle's place,
// fading in over the first half of its life and out over the second
// (pebbles thrown from a spring, petals, tumbling leaves as meshes). The
// model is looked up by name at every draw, so deleting it is safe: the
// particles then show as small yellow spheres. Sizes do not apply.
#pragma once

#include "nodes/particles/TParticleEmitter.h"
#include "scene/TNode_Desc.h"

class TNode_Model;

class TNode_ParticaleModelEmmiter : public TParticleEmitter {
public:
    static constexpr float kStandInRadius = 0.2f;
    static constexpr uint32_t kStandInColour = 0x00FFFF00;  // alpha from the fade

    TNode_ParticaleModelEmmiter() : TParticleEmitter(false) {}

    void WriteProperties(SceneWriter& w) override;
    void ReadProperties(const TiXmlElement* props) override;
    void Render() override;
    TNode_Desc* GetDesc() override;

    // The first Model node named ModelName, or null.
    TNode_Model* Template() const;
    // Particles drawn by the last Render (as the model or as stand-ins).
    int LastDrawn() const { return lastDrawn; }

    char ModelName[128] = {};

protected:
    explicit TNode_ParticaleModelEmmiter(bool boxShaped) : TParticleEmitter(boxShaped) {}

private:
    void DrawCopies(TNode_Model& model);

    int lastDrawn = 0;
};

class TNode_ParticaleModelEmmiter_Desc : public TNode_Desc {
public:
    static TNode_ParticaleModelEmmiter_Desc& Instance();
    const char* GetTypeName() override { return "ParticaleModelEmmiter"; }
    const char* GetCategory() override { return "Particals"; }
    const char* GetButtonCaption() override { return "EMD Point"; }
    bool HasScale() override { return false; }

    // Copies what the two model types store; for their descriptors.
    static void CopyModelEmitterFields(TNode* to, TNode* from);

protected:
    TNode* NewNode() override { return new TNode_ParticaleModelEmmiter; }
    void CopyTypeFields(TNode* to, TNode* from) override { CopyModelEmitterFields(to, from); }
};
