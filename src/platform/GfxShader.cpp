/*
 * Compiles engine-supplied GLSL inside a wrapper that adapts it to D3D conventions, and keeps the
 * uniform values set on it. Wrap puts a prelude before the source and the real main after it;
 * Compile builds the full version, and GlNameFor builds reduced pixel variants on demand. The
 * setters do not call GL: they store floats stamped with a rising version, which linked programs
 * compare with what they last uploaded.
 */
#include "platform/GfxShader.h"

#include <atomic>
#include <cstring>

#include "platform/GfxGL.h"

namespace {
// Starts at 1, so no compiled shader has serial 0. Atomic, so shaders compiled on different
// threads would still get distinct numbers.
std::atomic<uint64_t> g_shaderSerial{1};

// The attribute locations are fixed here, so vertex array setup has to use the same indices.
const char* kVertexPrelude = R"(#version 330 core
layout(location = 0) in vec4 a_position;
layout(location = 1) in vec4 a_blendWeights;
layout(location = 2) in vec4 a_blendIndices;
layout(location = 3) in vec3 a_normal;
layout(location = 4) in vec4 a_color;
layout(location = 5) in vec2 a_texcoord0;
layout(location = 6) in vec2 a_texcoord1;
layout(location = 7) in vec2 a_texcoord2;
layout(location = 8) in vec2 a_texcoord3;
out vec4 v_color;
out vec2 v_tex0;
out vec2 v_tex1;
out float v_fogDist;
out float gl_ClipDistance[6];
uniform vec4 velmor_Viewport;
uniform vec4 velmor_ClipPlanes[6];
uniform float velmor_WindowTarget;  // 1: drawing straight into the window, bottom row first
)";

const char* kPixelPrelude = R"(#version 330 core
in vec4 v_color;
in vec2 v_tex0;
in vec2 v_tex1;
in float v_fogDist;
out vec4 fragColor;
uniform int velmor_AlphaFunc;
uniform float velmor_AlphaRef;
uniform vec4 velmor_Fog;  // start, end, density, mode (0 off, 1 linear, 2 exp, 3 exp2)
uniform vec3 velmor_FogColor;
)";

// Removes a #version line so the prelude's own stands.
std::string DropVersion(const std::string& s) {
    std::string out;
    size_t pos = 0;
    while (pos < s.size()) {
        size_t end = s.find('\n', pos);
        if (end == std::string::npos) end = s.size();
        std::string line = s.substr(pos, end - pos);
        size_t first = line.find_first_not_of(" \t");
        // A dropped line leaves an empty one behind, so compiler messages still point at the right
        // place in the source.
        if (first != std::string::npos && line.compare(first, 8, "#version") == 0)
            out += "\n";
        else
            out += line + "\n";
        pos = end + 1;
    }
    return out;
}
}  // namespace

// The caller owns the returned shader name. On failure the shader is deleted, the log goes to
// errors if given, and the result is 0.
unsigned GfxCompileGlShader(bool vertex, const std::string& text, std::string* errors) {
    GLuint s = glCreateShader(vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
    const char* src = text.c_str();
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        if (errors) {
            GLint len = 0;
            glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
            // The buffer holds at least one byte, so an empty log still ends in a terminator.
            std::string log(size_t(len > 0 ? len : 1), '\0');
            glGetShaderInfoLog(s, len, nullptr, log.data());
            *errors = log.c_str();
        }
        glDeleteShader(s);
        return 0;
    }
    return s;
}

std::string GfxShader::Wrap(Stage st, const std::string& source, bool clipControl, bool fixedStage, bool alphaTest,
                            bool fog) {
    std::string text = st == Stage::Vertex ? kVertexPrelude : kPixelPrelude;
    // The source's main is renamed so that the wrapper's main can call it and work on its outputs.
    text += "#define main velmor_user_main\n#line 1\n";
    text += DropVersion(source);
    text += "\n#undef main\n";
    if (st == Stage::Vertex) {
        // Varyings get defaults before the user code runs, so one it does not write is still
        // defined. Clip distances use the position as the user code left it, before y is flipped
        // for render targets and z is remapped.
        text += R"(void main() {
    v_color = vec4(1.0);
    v_tex0 = a_texcoord0;
    v_tex1 = a_texcoord1;
    v_fogDist = 0.0;
    velmor_user_main();
    vec4 p = gl_Position;
    for (int i = 0; i < 6; ++i) gl_ClipDistance[i] = dot(p, velmor_ClipPlanes[i]);
    gl_Position.y = velmor_WindowTarget > 0.5 ? p.y : -p.y;
)";
        // Fog is the layer's, after any program, as the fixed stage fogs: by
        // depth, which for a program's vertex is its clip w (the distance
        // from the eye under the engine's perspective projections). The
        // fixed stage sets its own.
        if (!fixedStage) text += "    v_fogDist = p.w;\n";
        // Without clip control GL wants depth from -w to w, while D3D gives 0 to w: for w = 1, z
        // of 0, 0.5 and 1 become -1, 0 and 1.
        if (!clipControl) text += "    gl_Position.z = 2.0 * p.z - p.w;\n";
        text += "}\n";
    } else {
        // The fog mode arrives as a float, so it is compared at the halves between modes. Linear
        // fog from 10 to 50 at distance 20 gives f = 30 / 40 = 0.75, keeping three quarters of the
        // pixel's colour; the 1e-6 prevents division by zero when start equals end.
        text += R"(bool velmor_AlphaPass(float a) {
    float r = velmor_AlphaRef;
    switch (velmor_AlphaFunc) {
        case 1: return false;
        case 2: return a < r;
        case 3: return a == r;
        case 4: return a <= r;
        case 5: return a > r;
        case 6: return a != r;
        case 7: return a >= r;
        default: return true;
    }
}
vec3 velmor_Fogged(vec3 c) {
    if (velmor_Fog.w < 0.5) return c;
    float d = abs(v_fogDist);
    float f = 1.0;
    if (velmor_Fog.w < 1.5) f = (velmor_Fog.y - d) / max(velmor_Fog.y - velmor_Fog.x, 1e-6);
    else if (velmor_Fog.w < 2.5) f = exp(-velmor_Fog.z * d);
    else f = exp(-(velmor_Fog.z * d) * (velmor_Fog.z * d));
    return mix(velmor_FogColor, c, clamp(f, 0.0, 1.0));
}
void main() {
    fragColor = vec4(1.0);
    velmor_user_main();
)";
        // The test sees the alpha the program wrote; fog follows and changes rgb alone.
        if (alphaTest) text += "    if (!velmor_AlphaPass(fragColor.a)) discard;\n";
        if (fog) text += "    fragColor.rgb = velmor_Fogged(fragColor.rgb);\n";
        text += "}\n";
    }
    return text;
}

GfxShader::~GfxShader() {
    if (contextAlive && *contextAlive) {
        if (name) glDeleteShader(name);
        // A variant that failed to compile holds the full shader's name, which must not be deleted
        // twice.
        for (unsigned v : variants)
            if (v && v != name) glDeleteShader(v);
    }
}

// Returns 0 for a vertex shader or one that did not compile. Variants are compiled on first
// request and kept, so that first call needs the context current.
unsigned GfxShader::GlNameFor(bool alphaTest, bool fog) const {
    if (stage != Stage::Pixel || !name) return 0;
    if (alphaTest && fog) return name;
    unsigned& v = variants[(alphaTest ? 1 : 0) | (fog ? 2 : 0)];
    if (!v) {
        std::string errors;
        v = GfxCompileGlShader(false, Wrap(stage, source, clipControl, false, alphaTest, fog), &errors);
        // It compiled whole; should a variant fail, the whole one stands in.
        if (!v) v = name;
    }
    return v;
}

bool GfxShader::Compile(std::shared_ptr<bool> alive, Stage st, const std::string& text, bool clip,
                        std::string* errors) {
    contextAlive = std::move(alive);
    stage = st;
    serial = g_shaderSerial++;
    clipControl = clip;
    // Kept because pixel variants are compiled later; vertex shaders have none.
    if (st == Stage::Pixel) source = text;
    name = GfxCompileGlShader(st == Stage::Vertex, Wrap(st, text, clip), errors);
    return name != 0;
}

// Finds or creates the slot for a name. Slots are appended and not removed here, so an index stays
// valid; stamp 0 marks a value not set yet.
int GfxShader::Slot(const char* n) {
    if (!n) return -1;
    for (size_t i = 0; i < values.size(); ++i)
        if (values[i].name == n) return int(i);
    values.push_back({n, {}, 0});
    return int(values.size() - 1);
}

void GfxShader::SetSlot(int slot, const float* v, size_t count) {
    if (slot < 0 || size_t(slot) >= values.size() || (!v && count)) return;
    Value& val = values[size_t(slot)];
    // The same numbers again cost no upload.
    if (val.stamp != 0 && val.data.size() == count && (count == 0 || std::memcmp(val.data.data(), v, count * sizeof(float)) == 0))
        return;
    val.data.assign(v, v + count);
    // The newest stamp equals version, so a program that has applied this version can skip all the
    // values.
    val.stamp = ++version;
}

void GfxShader::Store(const char* n, const float* v, size_t count) {
    if (!n || (!v && count)) return;
    SetSlot(Slot(n), v, count);
}

void GfxShader::SetFloat(const char* n, float v) { Store(n, &v, 1); }
void GfxShader::SetFloatArray(const char* n, const float* v, uint32_t count) { Store(n, v, count); }
// Integers travel as floats and are converted back on upload, which is exact up to 2^24 in
// magnitude.
void GfxShader::SetInt(const char* n, int v) {
    float f = float(v);
    Store(n, &f, 1);
}
// Relies on the four components lying next to each other in memory, as the matrix setters do for
// their 16 floats.
void GfxShader::SetVector(const char* n, const Vec4& v) { Store(n, &v.x, 4); }
void GfxShader::SetVectorArray(const char* n, const Vec4* v, uint32_t count) {
    // A null array is passed on as null; Store accepts that with a count of 0 and otherwise
    // ignores the call.
    Store(n, v ? &v->x : nullptr, size_t(count) * 4);
}
void GfxShader::SetMatrix(const char* n, const Matrix& m) { Store(n, &m.m[0][0], 16); }
void GfxShader::SetMatrixArray(const char* n, const Matrix* m, uint32_t count) {
    Store(n, m ? &m->m[0][0] : nullptr, size_t(count) * 16);
}
