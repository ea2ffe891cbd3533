// Feeds arbitrary bytes to the effect-file parser: what it accepts must
// name only programs it holds, with limits kept.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/render/EffectFile.h"

// Parses the bytes as an effect and aborts when a result breaks the parser's promises, which the
// fuzzer reports as a crash. A refusal must come with a message, and an accepted effect needs at
// least one technique.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TEffectDesc d;
    std::string error;
    if (!ParseEffect(reinterpret_cast<const char*>(data), size, d, &error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    if (d.techniques.empty() || d.techniques.size() > kMaxEffectTechniques) std::abort();
    if (d.programs.size() > kMaxEffectPrograms) std::abort();
    for (const TEffectTechnique& t : d.techniques) {
        if (t.passes.size() > kMaxEffectPasses) std::abort();
        for (const TEffectPass& p : t.passes) {
            // The casts keep this signed, so a negative index passes and skips the vertex or pixel
            // kind check below.
            if (p.vertex >= int(d.programs.size()) || p.pixel >= int(d.programs.size())) std::abort();
            if (p.vertex >= 0 && !d.programs[p.vertex].vertex) std::abort();
            if (p.pixel >= 0 && d.programs[p.pixel].vertex) std::abort();
            if (p.states.size() > kMaxPassStates) std::abort();
        }
    }
    return 0;
}
