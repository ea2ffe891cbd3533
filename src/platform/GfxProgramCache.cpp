/*
 * Pairs a vertex and a pixel stage into a linked GL program and hands the same program back the
 * next time the pair is asked for. Get finds each stage first, taking it from a GfxShader or
 * compiling generated GLSL on first use, then looks the pair up by stage ids and calls Link on a
 * miss. Link records the uniforms, which TakeValues and SetValue later feed through Upload. Those
 * uploads write to the program in use, so it must be bound first. Failures are cached like
 * successes, so a broken stage or pair is not rebuilt on each request.
 */
#include "platform/GfxProgramCache.h"

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/GfxShader.h"
#include "platform/GfxStateCache.h"
#include "platform/GfxTypes.h"

// Byte order of the whole array serves as the map order; the key is plain bytes without padding,
// so equal settings compare equal.
bool GfxFfpPixelKey::operator<(const GfxFfpPixelKey& o) const { return std::memcmp(stage, o.stage, sizeof(stage)) < 0; }

// Needs the GL context current unless ContextLost has emptied the maps. Failed links are null
// entries and are skipped; failed shaders are name 0, which glDeleteShader ignores.
GfxProgramCache::~GfxProgramCache() {
    for (auto& [key, p] : programs)
        if (p) glDeleteProgram(p->name);
    for (auto& [key, s] : fixedVertex) glDeleteShader(s.first);
    for (auto& [key, s] : fixedPixel) glDeleteShader(s.first);
}

// Pointers handed out by Get are dead after this. nextFixedId keeps counting, so stages rebuilt
// later get fresh ids.
void GfxProgramCache::ContextLost() {
    programs.clear();
    fixedVertex.clear();
    fixedPixel.clear();
}

std::string GfxProgramCache::FixedVertexSource(const GfxFfpVertexKey& k) {
    std::string s = "uniform mat4 u_wvp;\nuniform mat4 u_world;\nuniform mat4 u_worldView;\nvoid main() {\n";
    if (k.pretransformed) {
        // Pixels of the render target with reciprocal w; the viewport is
        // already applied, so undo the one GL will apply.
        s += "    vec4 p = a_position;\n"
             "    float w = p.w != 0.0 ? 1.0 / p.w : 1.0;\n"
             "    vec2 ndc = vec2((p.x - velmor_Viewport.x) / velmor_Viewport.z * 2.0 - 1.0,\n"
             "                    1.0 - (p.y - velmor_Viewport.y) / velmor_Viewport.w * 2.0);\n"
             "    gl_Position = vec4(ndc * w, p.z * w, w);\n"
             "    v_fogDist = w;\n";
    } else {
        // The vector stands on the left because the matrices follow D3D's row-vector convention.
        // Fog distance is the view-space depth.
        s += "    vec4 pos = vec4(a_position.xyz, 1.0);\n"
             "    gl_Position = pos * u_wvp;\n"
             "    v_fogDist = (pos * u_worldView).z;\n";
    }
    s += k.hasColor ? "    v_color = a_color;\n" : "    v_color = vec4(1.0);\n";
    // A coordinate set the vertex layout lacks becomes a constant zero: with texCount 1, index 0
    // gives a_texcoord0 and index 1 gives vec2(0.0).
    auto coord = [&](int index) -> std::string {
        if (index >= k.texCount || index > 3) return "vec2(0.0)";
        return "a_texcoord" + std::to_string(index);
    };
    s += "    v_tex0 = " + coord(k.texIndex0) + ";\n";
    s += "    v_tex1 = " + coord(k.texIndex1) + ";\n";
    s += "}\n";
    return s;
}

namespace {
// Builds the GLSL for one stage argument. The result is a single operand that Op can multiply or
// extend with .rgb, which is why the complement is wrapped in parentheses.
std::string Arg(uint8_t arg, int stage, bool alpha) {
    std::string base;
    switch (arg & D3DTA_SELECTMASK) {
        case D3DTA_DIFFUSE: base = "v_color"; break;
        case D3DTA_CURRENT: base = "cur"; break;
        case D3DTA_TEXTURE: base = "tex" + std::to_string(stage); break;
        case D3DTA_TFACTOR: base = "u_tfactor"; break;
        case D3DTA_TEMP: base = "temp"; break;
        default: base = "vec4(0.0, 0.0, 0.0, 1.0)"; break;  // no specular colour here
    }
    // Alpha is replicated before the complement is taken, so diffuse with both flags becomes
    // (vec4(1.0) - vec4(v_color.a)).
    std::string v = (alpha || (arg & D3DTA_ALPHAREPLICATE)) ? "vec4(" + base + ".a)" : base;
    if (arg & D3DTA_COMPLEMENT) v = "(vec4(1.0) - " + v + ")";
    return v;
}

// One operation on vec4 arguments; the caller takes .rgb or .a.
std::string Op(uint8_t op, const std::string& a0, const std::string& a1, const std::string& a2, int stage) {
    std::string tex = "tex" + std::to_string(stage);
    switch (op) {
        case D3DTOP_SELECTARG1: return a1;
        case D3DTOP_SELECTARG2: return a2;
        case D3DTOP_MODULATE: return a1 + " * " + a2;
        case D3DTOP_MODULATE2X: return "2.0 * " + a1 + " * " + a2;
        case D3DTOP_MODULATE4X: return "4.0 * " + a1 + " * " + a2;
        case D3DTOP_ADD: return a1 + " + " + a2;
        case D3DTOP_ADDSIGNED: return a1 + " + " + a2 + " - vec4(0.5)";
        case D3DTOP_ADDSIGNED2X: return "2.0 * (" + a1 + " + " + a2 + " - vec4(0.5))";
        case D3DTOP_SUBTRACT: return a1 + " - " + a2;
        case D3DTOP_ADDSMOOTH: return a1 + " + " + a2 + " - " + a1 + " * " + a2;
        // mix(a2, a1, t) yields the first argument at t = 1 and the second at t = 0, as the D3D
        // blend operations do.
        case D3DTOP_BLENDDIFFUSEALPHA: return "mix(" + a2 + ", " + a1 + ", v_color.a)";
        case D3DTOP_BLENDTEXTUREALPHA: return "mix(" + a2 + ", " + a1 + ", " + tex + ".a)";
        case D3DTOP_BLENDFACTORALPHA: return "mix(" + a2 + ", " + a1 + ", u_tfactor.a)";
        case D3DTOP_BLENDCURRENTALPHA: return "mix(" + a2 + ", " + a1 + ", cur.a)";
        case D3DTOP_DOTPRODUCT3:
            return "vec4(dot(" + a1 + ".rgb * 2.0 - 1.0, " + a2 + ".rgb * 2.0 - 1.0))";
        case D3DTOP_MULTIPLYADD: return a0 + " + " + a1 + " * " + a2;
        case D3DTOP_LERP: return "mix(" + a2 + ", " + a1 + ", " + a0 + ")";
        // Operations without a case of their own are treated as a plain modulate.
        default: return a1 + " * " + a2;
    }
}
}  // namespace

std::string GfxProgramCache::FixedPixelSource(const GfxFfpPixelKey& k) {
    std::string s =
        "uniform sampler2D s0;\nuniform sampler2D s1;\nuniform vec4 u_tfactor;\nvoid main() {\n"
        "    vec4 cur = v_color;\n    vec4 temp = vec4(0.0);\n";
    for (int st = 0; st < 2; ++st) {
        const uint8_t* e = k.stage[st];
        // The first disabled colour stage ends the chain, so stage 1 has no effect when stage 0 is
        // off; with both off the output is the vertex colour.
        if (e[0] == D3DTOP_DISABLE) break;
        std::string tex = "tex" + std::to_string(st);
        s += "    vec4 " + tex + " = texture(s" + std::to_string(st) + ", v_tex" + std::to_string(st) + ");\n";
        // Bytes 1 and 2 of the key are the first and second arguments, byte 3 is argument 0, used
        // by MULTIPLYADD and LERP. The alpha half repeats this order from byte 4.
        std::string colour = Op(e[0], Arg(e[3], st, false), Arg(e[1], st, false), Arg(e[2], st, false), st);
        // With the alpha operation disabled, the alpha of the previous stage passes through.
        std::string alpha = e[4] == D3DTOP_DISABLE
                                ? "cur"
                                : Op(e[4], Arg(e[7], st, true), Arg(e[5], st, true), Arg(e[6], st, true), st);
        // Colour and alpha go into one assignment so that both read the previous stage's cur. The
        // clamp keeps a stage's result in range for the next: MODULATE2X of 0.8 and 0.8 gives
        // 1.28, stored as 1.0.
        s += "    cur = clamp(vec4((" + colour + ").rgb, (" + alpha + ").a), 0.0, 1.0);\n";
    }
    // Fog follows in the layer's wrapper, for programs alike.
    s += "    fragColor = cur;\n}\n";
    return s;
}

GfxLinkedProgram* GfxProgramCache::Get(const GfxShader* vs, const GfxFfpVertexKey& vkey, const GfxShader* ps,
                                       const GfxFfpPixelKey& pkey, bool alphaTest, bool fog) {
    GLuint vsName = 0, psName = 0;
    uint64_t vsId = 0, psId = 0;
    if (vs) {
        vsName = vs->GlName();
        vsId = vs->Serial();
    } else {
        // The packed fields must not overlap: the two flags have to be 0 or 1 and texCount below
        // 64. A layout with colour, one coordinate set and default routing packs to 2 + 4 + 65536
        // = 65542.
        uint64_t packed = vkey.Pack();
        auto it = fixedVertex.find(packed);
        if (it == fixedVertex.end()) {
            std::string errors;
            GLuint s = GfxCompileGlShader(
                true, GfxShader::Wrap(GfxShader::Stage::Vertex, FixedVertexSource(vkey), clipControl, true), &errors);
            if (!s) std::fprintf(stderr, "gfx: fixed vertex stage failed: %s\n", errors.c_str());
            // Stored even when s is 0, so a failing stage is compiled and logged once.
            it = fixedVertex.emplace(packed, std::make_pair(s, nextFixedId++)).first;
        }
        vsName = it->second.first;
        vsId = it->second.second;
    }
    if (ps) {
        // Serials stay below 2^61; the top bits tell the variants apart.
        psName = ps->GlNameFor(alphaTest, fog);
        // A shader with serial 5 gets id 5 with both features, 5 + 2^63 without alpha test and 5 +
        // 2^61 without fog. Ids of generated stages start at 2^62, clear of all these.
        psId = ps->Serial() | (alphaTest ? 0 : uint64_t(1) << 63) | (fog ? 0 : uint64_t(1) << 61);
    } else {
        const int variant = (alphaTest ? 1 : 0) | (fog ? 2 : 0);
        auto it = fixedPixel.find({pkey, variant});
        if (it == fixedPixel.end()) {
            std::string errors;
            GLuint s = GfxCompileGlShader(
                false,
                GfxShader::Wrap(GfxShader::Stage::Pixel, FixedPixelSource(pkey), clipControl, true, alphaTest, fog),
                &errors);
            if (!s) std::fprintf(stderr, "gfx: fixed pixel stage failed: %s\n", errors.c_str());
            it = fixedPixel.emplace(std::make_pair(pkey, variant), std::make_pair(s, nextFixedId++)).first;
        }
        psName = it->second.first;
        psId = it->second.second;
    }
    // Ids are used instead of GL names because GL may reuse a name after its shader is deleted,
    // which would return a program linked from the old one.
    auto key = std::make_pair(vsId, psId);
    auto it = programs.find(key);
    if (it == programs.end()) {
        std::unique_ptr<GfxLinkedProgram> p;
        // A stage that failed to compile leaves p null, and the null is cached for this pair.
        if (vsName && psName) p = Link(vsName, psName);
        if (p) p->fixedVertex = vs == nullptr;
        it = programs.emplace(key, std::move(p)).first;
    }
    return it->second.get();
}

std::unique_ptr<GfxLinkedProgram> GfxProgramCache::Link(GLuint vs, GLuint ps) {
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, ps);
    glLinkProgram(p);
    // The linked program no longer needs its shaders; while attached, a deleted shader would
    // linger until the program went too.
    glDetachShader(p, vs);
    glDetachShader(p, ps);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(p, sizeof(log), nullptr, log);
        std::fprintf(stderr, "gfx: program link failed: %s\n", log);
        glDeleteProgram(p);
        return nullptr;
    }
    auto prog = std::make_unique<GfxLinkedProgram>();
    prog->name = p;
    // glUniform1i below writes to the program in use, so it is bound here, through the state cache
    // rather than by calling GL directly.
    cache->UseProgram(p);
    GLint count = 0;
    glGetProgramiv(p, GL_ACTIVE_UNIFORMS, &count);
    for (GLint i = 0; i < count; ++i) {
        char name[256];
        GLsizei len = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(p, GLuint(i), sizeof(name), &len, &size, &type, name);
        std::string n(name, size_t(len));
        // GL reports an array by its first element; "bones[0]" is stored as "bones" so that
        // callers can use the plain name.
        if (n.size() > 3 && n.compare(n.size() - 3, 3, "[0]") == 0) n.resize(n.size() - 3);
        GfxLinkedProgram::Uniform u;
        u.location = glGetUniformLocation(p, n.c_str());
        u.type = type;
        u.size = size;
        prog->uniforms[n] = u;
        if (type == GL_SAMPLER_2D || type == GL_SAMPLER_CUBE || type == GL_SAMPLER_3D) {
            int unit = 0;
            // The last digit of a sampler's name picks its texture unit: s1 reads unit 1, and a
            // name without a digit reads unit 0.
            if (!n.empty() && n.back() >= '0' && n.back() <= '9') unit = n.back() - '0';
            glUniform1i(u.location, unit);
        }
    }
    auto loc = [&](const char* n) { return glGetUniformLocation(p, n); };
    prog->wvp = loc("u_wvp");
    prog->world = loc("u_world");
    prog->worldView = loc("u_worldView");
    prog->viewport = loc("velmor_Viewport");
    prog->clipPlanes = loc("velmor_ClipPlanes");
    prog->windowTarget = loc("velmor_WindowTarget");
    prog->tfactor = loc("u_tfactor");
    prog->alphaRef = loc("velmor_AlphaRef");
    prog->alphaFunc = loc("velmor_AlphaFunc");
    prog->fog = loc("velmor_Fog");
    prog->fogColor = loc("velmor_FogColor");
    GFX_CHECK("GfxProgramCache::Link");
    return prog;
}

void GfxLinkedProgram::SetValue(const std::string& n, const float* data, size_t count) const {
    auto it = uniforms.find(n);
    if (it != uniforms.end()) Upload(it->second, data, count);
}

// Pass the StageValues that belongs to this shader's stage in this program. The slots hold
// pointers into uniforms, which stay valid because the map is filled in Link and its nodes do not
// move.
void GfxLinkedProgram::TakeValues(const GfxShader& shader, StageValues& stage) const {
    if (stage.applied == shader.Version()) return;
    const std::vector<GfxShader::Value>& values = shader.Values();
    // Names are looked up once per slot, the first time the program sees it.
    while (stage.slots.size() < values.size()) {
        auto it = uniforms.find(values[stage.slots.size()].name);
        stage.slots.push_back(it == uniforms.end() ? nullptr : &it->second);
    }
    // A value is sent if it changed after the last visit: with applied at 7 and stamps 3, 8 and 9,
    // the last two go up.
    for (size_t i = 0; i < values.size(); ++i)
        if (stage.slots[i] && values[i].stamp > stage.applied)
            Upload(*stage.slots[i], values[i].data.data(), values[i].data.size());
    stage.applied = shader.Version();
}

void GfxLinkedProgram::Upload(const Uniform& u, const float* data, size_t count) {
    if (count == 0) return;
    // Counts whole elements and caps them at the declared array size: 10 floats for a vec4[4]
    // upload two elements and the last two floats are dropped.
    auto elements = [&](size_t per) { return GLsizei(std::min<size_t>(count / per, size_t(u.size))); };
    switch (u.type) {
        case GL_FLOAT: glUniform1fv(u.location, elements(1), data); break;
        case GL_FLOAT_VEC2: glUniform2fv(u.location, elements(2), data); break;
        case GL_FLOAT_VEC3: glUniform3fv(u.location, elements(3), data); break;
        case GL_FLOAT_VEC4: glUniform4fv(u.location, elements(4), data); break;
        // GL_TRUE transposes on upload, since the data is row by row while GL stores columns.
        case GL_FLOAT_MAT4: glUniformMatrix4fv(u.location, elements(16), GL_TRUE, data); break;
        case GL_INT:
        case GL_BOOL:
        case GL_SAMPLER_2D:
        case GL_SAMPLER_CUBE:
        case GL_SAMPLER_3D: {
            // Integer uniforms are flags, counts and sampler units: a few
            // at most, converted on the stack.
            constexpr size_t kMaxInts = 64;
            GLint ints[kMaxInts];
            const size_t n = std::min(size_t(elements(1)), kMaxInts);
            for (size_t i = 0; i < n; ++i) ints[i] = GLint(data[i]);
            if (n > 0) glUniform1iv(u.location, GLsizei(n), ints);
            break;
        }
        default: break;
    }
}
