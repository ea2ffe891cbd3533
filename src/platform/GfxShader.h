// A vertex or pixel program of the gfx device, written in GLSL 330 against
// the conventions the layer adds around it:
//  - no #version line is needed (one is dropped if present);
//  - vertex programs read the vertex fields as a_position (vec4; w is 1 for
//    3-component positions, the reciprocal w for pre-transformed ones),
//    a_blendWeights, a_blendIndices (0..255 as floats), a_normal, a_color
//    (0..1, BGRA order already swapped to RGBA), a_texcoord0 .. a_texcoord3,
//    and write gl_Position in the engine's clip space (row vectors, depth
//    0..1, y up); they may write v_color, v_tex0, v_tex1 for the fixed pixel
//    stage; velmor_Viewport holds (x, y, width, height) of the viewport;
//  - pixel programs read v_color, v_tex0, v_tex1 and write fragColor; the
//    alpha test of the render state applies to fragColor.a, and the fog of
//    the render state to fragColor.rgb afterwards, as on the fixed stage
//    (by depth: the clip w of a program's vertices);
//  - uniforms are set by name; matrices arrive so that `v * m` in GLSL is
//    the engine's v x M; a sampler uniform whose name ends in a digit N reads
//    texture stage N (otherwise stage 0).
// Values set on a shader apply to every draw that uses it; an unknown name
// is ignored. A value is found by name or, cheaper, by the slot Slot() gave
// for its name once; setting a value to what it holds already changes
// nothing, and a draw uploads only the values changed since that program's
// last draw. Created and owned by whoever asked GfxDevice for it.
// Depends on the platform math module.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Math3D.h"

class GfxShader {
public:
    enum class Stage { Vertex, Pixel };
    struct Value {
        std::string name;
        std::vector<float> data;
        uint64_t stamp = 0;  // the shader's version when the data last changed; 0: never set
    };

    ~GfxShader();
    GfxShader(const GfxShader&) = delete;
    GfxShader& operator=(const GfxShader&) = delete;

    Stage GetStage() const { return stage; }
    void SetFloat(const char* name, float v);
    void SetFloatArray(const char* name, const float* v, uint32_t count);
    void SetInt(const char* name, int v);
    void SetVector(const char* name, const Vec4& v);
    void SetVectorArray(const char* name, const Vec4* v, uint32_t count);
    void SetMatrix(const char* name, const Matrix& m);
    void SetMatrixArray(const char* name, const Matrix* m, uint32_t count);
    // The slot of a value name (made, unset, when new), valid for the
    // shader's life; -1 for no name.
    int Slot(const char* name);
    // Sets the value in a slot (an unknown slot is ignored).
    void SetSlot(int slot, const float* v, size_t count);

    // For the device.
    const std::vector<Value>& Values() const { return values; }
    uint64_t Version() const { return version; }
    uint64_t Serial() const { return serial; }
    unsigned GlName() const { return name; }
    // The pixel program with or without the alpha test and the fog code:
    // without the test there is no discard, so the rasteriser can test depth
    // before running it; draws with fog off need no fog code. The variants
    // are compiled on first use. 0 for vertex programs.
    unsigned GlNameFor(bool alphaTest, bool fog) const;
    // Adds the layer's prelude and wrapper to a program text; fixedStage
    // for the layer's own emulation of the fixed pipeline; alphaTest false
    // leaves the alpha test out of a pixel program, fog false the fog.
    static std::string Wrap(Stage stage, const std::string& source, bool clipControl, bool fixedStage = false,
                            bool alphaTest = true, bool fog = true);

private:
    friend class GfxDevice;
    GfxShader() = default;
    bool Compile(std::shared_ptr<bool> alive, Stage stage, const std::string& source, bool clipControl,
                 std::string* errors);
    void Store(const char* name, const float* v, size_t count);

    std::shared_ptr<bool> contextAlive;
    Stage stage = Stage::Vertex;
    unsigned name = 0;
    mutable unsigned variants[3] = {};  // by alpha test (1) and fog (2); the whole program is name
    std::string source;  // pixel programs: for the variant without the alpha test
    bool clipControl = false;
    uint64_t serial = 0, version = 1;
    std::vector<Value> values;
};

// Compiles one GL shader object; 0 and the compiler's text on failure.
unsigned GfxCompileGlShader(bool vertex, const std::string& text, std::string* errors);
