/*
 * Builds the shader programs of an effect text and passes parameter values on to them. Create must
 * succeed first: it fills the programs in the order of the parsed description, and both Program
 * and the parameter slots rely on that order. Values can be set by name, or by an index from
 * FindParameter that keeps one slot per program.
 */
#include "engine/render/TEffect.h"

#include <cstring>

#include "engine/render/TRenderDevice.h"
#include "platform/GfxShader.h"

// Both are defined here because GfxShader is incomplete in the header, where the unique_ptr
// members could not delete it.
TEffect::TEffect() = default;
TEffect::~TEffect() = default;

bool TEffect::Create(const char* text, size_t size, std::string* errors) {
    // Slots belong to the old programs, so parameter indices found before this call must be looked
    // up again.
    programs.clear();
    parameters.clear();
    std::string why;
    if (!ParseEffect(text, size, desc, &why)) {
        if (errors) *errors = why;
        return false;
    }
    GfxDevice* dev = g_Device.GetDevice();
    if (!dev) {
        if (errors) *errors = "no device";
        return false;
    }
    for (const TEffectProgram& p : desc.programs) {
        // #line keeps the compiler's line numbers those of the effect file.
        std::string source;
        if (!desc.common.empty()) source += "#line " + std::to_string(desc.commonLine) + "\n" + desc.common + "\n";
        source += "#line " + std::to_string(p.line) + "\n" + p.source + "\n";
        std::string log;
        auto shader = p.vertex ? dev->CreateVertexShader(source, &log) : dev->CreatePixelShader(source, &log);
        if (!shader) {
            if (errors) *errors = std::string(p.vertex ? "vertex" : "pixel") + " program " + p.name + ": " + log;
            // All or nothing: programs compiled before the failing one are dropped, so no partial
            // list is left.
            programs.clear();
            return false;
        }
        programs.push_back(std::move(shader));
    }
    return true;
}

// This and the setters below hand the value to every program, as vertex and pixel programs may
// both use the name. Before a successful Create the list is empty and the value is lost.
void TEffect::SetFloat(const char* name, float v) {
    for (auto& p : programs) p->SetFloat(name, v);
}
void TEffect::SetFloatArray(const char* name, const float* v, uint32_t count) {
    for (auto& p : programs) p->SetFloatArray(name, v, count);
}
void TEffect::SetVectorArray(const char* name, const Vec4* v, uint32_t count) {
    for (auto& p : programs) p->SetVectorArray(name, v, count);
}
void TEffect::SetMatrix(const char* name, const Matrix& m) {
    for (auto& p : programs) p->SetMatrix(name, m);
}
void TEffect::SetMatrixArray(const char* name, const Matrix* m, uint32_t count) {
    for (auto& p : programs) p->SetMatrixArray(name, m, count);
}

// A new name gets a record even if no program knows it, so a non-negative result does not prove
// the parameter exists. Slots are collected from the programs present now, hence call it after
// Create.
int TEffect::FindParameter(const char* name) {
    if (!name) return -1;
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == name) return int(i);
    Parameter p{name, {}};
    for (auto& program : programs) p.slots.push_back(program->Slot(name));
    parameters.push_back(std::move(p));
    return int(parameters.size() - 1);
}

void TEffect::SetParameter(int parameter, const float* v, uint32_t count) {
    if (parameter < 0 || size_t(parameter) >= parameters.size()) return;
    const Parameter& p = parameters[size_t(parameter)];
    // slots[i] was obtained from programs[i], so the two lists are walked in step.
    for (size_t i = 0; i < programs.size() && i < p.slots.size(); ++i) programs[i]->SetSlot(p.slots[i], v, count);
}

// A null name skips the loop and gives -1.
int TEffect::FindTechnique(const char* name) const {
    for (size_t i = 0; name && i < desc.techniques.size(); ++i)
        if (desc.techniques[i].name == name) return int(i);
    return -1;
}

int TEffect::PassCount(int t) const {
    return t >= 0 && t < int(desc.techniques.size()) ? int(desc.techniques[t].passes.size()) : 0;
}

GfxShader* TEffect::Program(int index) const {
    return index >= 0 && index < int(programs.size()) ? programs[index].get() : nullptr;
}
