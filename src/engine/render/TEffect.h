// A compiled effect: the programs of an effect file built on the gfx device
// and its techniques of passes. Parameters are uniforms set by name on every
// program of the effect; a name no program uses is ignored. The shader
// manager runs techniques pass by pass. Owned by the shader manager.
// Depends on the effect file parser and the render device.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/render/EffectFile.h"
#include "platform/Math3D.h"

class GfxShader;

class TEffect {
public:
    TEffect();
    ~TEffect();
    TEffect(const TEffect&) = delete;
    TEffect& operator=(const TEffect&) = delete;

    // Parses and compiles; false with the parser's or compiler's message
    // (naming the program) in errors.
    bool Create(const char* text, size_t size, std::string* errors);

    void SetFloat(const char* name, float v);
    void SetFloatArray(const char* name, const float* v, uint32_t count);
    void SetVectorArray(const char* name, const Vec4* v, uint32_t count);
    void SetMatrix(const char* name, const Matrix& m);
    void SetMatrixArray(const char* name, const Matrix* m, uint32_t count);

    // A parameter found once, for callers that set it every frame: its
    // index (stable for the effect's life), -1 for no name. Setting by index
    // spares the search of every program's values by name.
    int FindParameter(const char* name);
    // count floats (16 per matrix); an unknown index is ignored.
    void SetParameter(int parameter, const float* v, uint32_t count);

    // -1 when there is no such technique.
    int FindTechnique(const char* name) const;
    int PassCount(int technique) const;
    const TEffectPass& Pass(int technique, int pass) const { return desc.techniques[technique].passes[pass]; }
    // Null for the fixed stage.
    GfxShader* Program(int index) const;

private:
    struct Parameter {
        std::string name;
        std::vector<int> slots;  // one per program
    };
    TEffectDesc desc;
    std::vector<std::unique_ptr<GfxShader>> programs;
    std::vector<Parameter> parameters;
};
