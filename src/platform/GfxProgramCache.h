// Linked GL programs of the gfx device, one per pair of vertex and pixel
// stages in use. A stage is either a program the engine supplied
// (GfxShader) or the fixed-function emulation, generated here as GLSL for
// the state combination in force (vertex layout, texture-coordinate
// routing, the colour and alpha operations of texture stages 0 and 1) and
// cached by that combination. Everything else of the fixed pipeline (alpha
// test, fog, clip planes, texture factor) is passed as uniforms, so those
// states never cost a new program; alpha test and fog sit in the wrapper
// every pixel program gets (GfxShader), so they apply to the engine's
// programs too. Platform-internal.
// Depends on libepoxy and GfxShader.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/GfxGL.h"

class GfxShader;
class GfxStateCache;

// Vertex-side choices of the fixed pipeline.
struct GfxFfpVertexKey {
    uint8_t pretransformed = 0, hasColor = 0, texCount = 0, texIndex0 = 0, texIndex1 = 1;
    uint64_t Pack() const {
        return uint64_t(pretransformed) | uint64_t(hasColor) << 1 | uint64_t(texCount) << 2 |
               uint64_t(texIndex0) << 8 | uint64_t(texIndex1) << 16;
    }
};

// Pixel-side choices: per stage colour op, its three arguments, alpha op, its
// three arguments.
struct GfxFfpPixelKey {
    uint8_t stage[2][8] = {};
    bool operator<(const GfxFfpPixelKey& o) const;
};

struct GfxLinkedProgram {
    struct Uniform {
        GLint location = -1;
        GLenum type = 0;
        GLint size = 0;
    };
    GLuint name = 0;
    std::unordered_map<std::string, Uniform> uniforms;
    // Locations of the layer's own uniforms (-1 when the program lacks one).
    GLint wvp = -1, world = -1, worldView = -1, viewport = -1, clipPlanes = -1, windowTarget = -1, tfactor = -1,
          alphaRef = -1, alphaFunc = -1, fog = -1, fogColor = -1;
    bool fixedVertex = false;      // planes arrive in world space
    uint64_t constantsSerial = 0;  // device constants last uploaded
    uint64_t transformSerial = 0;
    // What of a stage's values this program holds: the shader version it
    // last took, and the uniform each value slot feeds (null: none).
    struct StageValues {
        uint64_t applied = 0;
        std::vector<const Uniform*> slots;
    };
    StageValues vsValues, psValues;
    // Uploads float data to a uniform by name, converting to its type.
    void SetValue(const std::string& name, const float* data, size_t count) const;
    // The same for a uniform already found; never allocates.
    static void Upload(const Uniform& u, const float* data, size_t count);
    // Brings the program's copy of a stage's values up to date: only the
    // values changed since it last did.
    void TakeValues(const GfxShader& shader, StageValues& stage) const;
};

class GfxProgramCache {
public:
    GfxProgramCache(GfxStateCache* cache, bool clipControl) : cache(cache), clipControl(clipControl) {}
    ~GfxProgramCache();
    void ContextLost();  // forget GL names without deleting them

    // The program for this pair; vs or ps null means the fixed stage with
    // the key given. Null when linking failed (logged once per pair).
    // Without alphaTest the pixel stage is the variant that has no alpha
    // test (and so no discard); without fog, the one with no fog code.
    GfxLinkedProgram* Get(const GfxShader* vs, const GfxFfpVertexKey& vkey, const GfxShader* ps,
                          const GfxFfpPixelKey& pkey, bool alphaTest = true, bool fog = true);
    size_t ProgramCount() const { return programs.size(); }

    static std::string FixedVertexSource(const GfxFfpVertexKey& key);
    static std::string FixedPixelSource(const GfxFfpPixelKey& key);

private:
    GfxStateCache* cache;
    bool clipControl;
    std::map<uint64_t, std::pair<GLuint, uint64_t>> fixedVertex;          // key -> shader, id
    std::map<std::pair<GfxFfpPixelKey, int>, std::pair<GLuint, uint64_t>> fixedPixel;  // (key, variant) -> shader, id
    std::map<std::pair<uint64_t, uint64_t>, std::unique_ptr<GfxLinkedProgram>> programs;
    uint64_t nextFixedId = uint64_t(1) << 62;

    std::unique_ptr<GfxLinkedProgram> Link(GLuint vs, GLuint ps);
};
