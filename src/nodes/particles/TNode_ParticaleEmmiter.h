// A point emitter of sprites: each particle is a textured square that faces
// the camera, grows from InitSize to FinalSize and fades in and out over
// its life (smoke, sparks, fire). All living particles of the emitter are
// written into one buffer of the buffer pool and drawn with one call,
// blended additively, or over the scene by their alpha with UseAlpha.
// The spawn parameters are stored through the type's value container.
#pragma once

#include "engine/render/TBufferPool.h"
#include "engine/render/TTextureManager.h"
#include "nodes/particles/TParticleEmitter.h"
#include "scene/TNode_Desc.h"

class TNode_ParticaleEmmiter : public TParticleEmitter {
public:
    static constexpr const char* kDefaultTexture = "particle.jpg";
    static constexpr const char* kTextureFolder = "Data/Textures/";
    static constexpr int kVerticesPerParticle = 6;
    static constexpr int kVertexCount = TParticleSimulation::kSlots * kVerticesPerParticle;
    // Vertex colours peak at this share of full brightness.
    static constexpr float kColourScale = 0.6f;

    TNode_ParticaleEmmiter() : TParticleEmitter(false) {}

    void Init() override;
    void WriteProperties(SceneWriter& w) override;
    void ReadProperties(const TiXmlElement* props) override;
    void Render() override;
    TNode_Desc* GetDesc() override;

    void LoadTexture(const char* name);
    // Squares written into the buffer by the last Render.
    int LastDrawn() const { return lastDrawn; }

    char TexName[128] = "particle.jpg";
    TTextureRef texture;
    bool UseAlpha = false;
    TBufferRef vertices = -1;

protected:
    explicit TNode_ParticaleEmmiter(bool boxShaped) : TParticleEmitter(boxShaped) {}

private:
    // Writes the living particles as squares facing the camera; returns how many.
    int WriteSquares();

    int lastDrawn = 0;
};

class TNode_ParticaleEmmiter_Desc : public TNode_Desc {
public:
    static TNode_ParticaleEmmiter_Desc& Instance();
    const char* GetTypeName() override { return "ParticaleEmmiter"; }
    const char* GetCategory() override { return "Particals"; }
    const char* GetButtonCaption() override { return "Point"; }
    bool HasScale() override { return false; }
    const char* GetValuePanelName() override { return "IDD_ParticaleEmmiter"; }
    TValueContainer* GetValueContainer() override;

    // Copies what the two sprite types store; for their descriptors.
    static void CopySpriteFields(TNode* to, TNode* from);

protected:
    TNode* NewNode() override { return new TNode_ParticaleEmmiter; }
    void CopyTypeFields(TNode* to, TNode* from) override { CopySpriteFields(to, from); }
};

// The value container of the sprite types: the twelve spawn parameters.
TValueContainer* NewSpriteSpawnValues();
