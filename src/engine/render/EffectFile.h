// Our effect files (.fx): named vertex and pixel programs in GLSL, an
// optional common block placed before every program, and named techniques
// of ordered passes, each pass naming its two programs and the render
// states it sets. The format is described in data/Shaders/EffectFormat.md.
// Parsing is separate from compiling so it runs and is fuzzed without a
// device. Depends on the gfx types (render-state numbers) only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/GfxTypes.h"

constexpr size_t kEffectNameLength = 128;
constexpr size_t kMaxEffectPrograms = 64;
constexpr size_t kMaxEffectTechniques = 64;
constexpr size_t kMaxEffectPasses = 16;
constexpr size_t kMaxPassStates = 32;

struct TEffectProgram {
    std::string name;
    bool vertex = true;
    std::string source;  // the block's text
    int line = 1;        // file line the text starts on
};

struct TEffectState {
    D3DRENDERSTATETYPE state;
    uint32_t value;
};

struct TEffectPass {
    std::string name;
    int vertex = -1;  // program index; -1 is the fixed stage
    int pixel = -1;
    std::vector<TEffectState> states;
};

struct TEffectTechnique {
    std::string name;
    std::vector<TEffectPass> passes;
};

struct TEffectDesc {
    std::string common;
    int commonLine = 1;
    std::vector<TEffectProgram> programs;
    std::vector<TEffectTechnique> techniques;
};

// False with "line N: why" in error for text that is not an effect.
bool ParseEffect(const char* text, size_t size, TEffectDesc& out, std::string* error);

// The render state or value a word names (without the D3DRS_ prefix); false when unknown.
bool EffectStateByName(const std::string& name, D3DRENDERSTATETYPE& state);
bool EffectValueByName(const std::string& word, uint32_t& value);
