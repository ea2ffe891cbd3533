/*
 * Carries a Direct3D 9 style device over OpenGL. State setters record values and raise dirty flags
 * or serials; the next draw brings GL up to date in PrepareDraw and ApplyVertexLayout. Init makes
 * the context and ends in Reset, which builds the back buffer and loads the default states, so
 * both must succeed before drawing. Images are kept top row first; a frame goes either straight
 * into the window or into a texture that Present draws to it. Resources share a flag cleared with
 * the device and call ForgetResource when they go, so bound pointers do not outlive them.
 */
#include "platform/GfxDevice.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/GfxFormatGL.h"
#include "platform/GfxGL.h"
#include "platform/GfxProgramCache.h"
#include "platform/GfxStateCache.h"
#include "platform/PlatformWindow.h"

namespace {
// The vertex numbers 0, 1 and 2 give the corners (-1, -1), (3, -1) and (-1, 3): one triangle that
// covers the whole window, with no vertex buffer.
const char* kPresentVertex = R"(#version 330 core
out vec2 uv;
void main() {
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    // The image is stored top row first; the window wants it bottom first.
    uv = vec2((p.x + 1.0) * 0.5, 1.0 - (p.y + 1.0) * 0.5);
    gl_Position = vec4(p, 0.0, 1.0);
}
)";
// Each channel is rounded to a level 0..255 and looked up in its own channel of the 256 x 1 ramp:
// 0.5 becomes 128, since 0.5 x 255 + 0.5 = 128.
const char* kPresentFragment = R"(#version 330 core
in vec2 uv;
out vec4 fragColor;
uniform sampler2D image;
uniform sampler2D ramp;
void main() {
    vec3 c = texture(image, uv).rgb;
    ivec3 i = ivec3(clamp(c, 0.0, 1.0) * 255.0 + 0.5);
    fragColor = vec4(texelFetch(ramp, ivec2(i.r, 0), 0).r, texelFetch(ramp, ivec2(i.g, 0), 0).g,
                     texelFetch(ramp, ivec2(i.b, 0), 0).b, 1.0);
}
)";
// The usual case, an identity ramp: one fetch a pixel instead of four, which
// a software rasteriser feels at full screen.
const char* kPresentPlainFragment = R"(#version 330 core
in vec2 uv;
out vec4 fragColor;
uniform sampler2D image;
void main() { fragColor = vec4(texture(image, uv).rgb, 1.0); }
)";

// Only the high byte counts, as in the lookup table DrawPresentPass builds: entries of i x 256 and
// of i x 257 both pass as the identity.
bool IsIdentityRamp(const GfxGammaRamp& ramp) {
    for (int i = 0; i < 256; ++i)
        if (ramp.red[i] >> 8 != i || ramp.green[i] >> 8 != i || ramp.blue[i] >> 8 != i) return false;
    return true;
}

// Links the full-screen present pass with the given pixel stage; 0 when it
// does not build.
GLuint LinkPresentProgram(const char* fragment, std::string& errors) {
    GLuint vs = GfxCompileGlShader(true, kPresentVertex, &errors);
    GLuint fs = GfxCompileGlShader(false, fragment, &errors);
    GLuint program = 0;
    if (vs && fs) {
        program = glCreateProgram();
        glAttachShader(program, vs);
        glAttachShader(program, fs);
        glLinkProgram(program);
    }
    // Shaders attached to a program live on until the program is deleted, and deleting the name 0
    // does nothing, so both calls fit the failed case too.
    glDeleteShader(vs);
    glDeleteShader(fs);
    return program;
}

// A factor that is not listed, 0 included, blends as GL_ONE.
GLenum GlBlend(uint32_t b) {
    switch (b) {
        case D3DBLEND_ZERO: return GL_ZERO;
        case D3DBLEND_ONE: return GL_ONE;
        case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
        case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
        case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
        case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
        case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
        case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
        case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
        case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
        case D3DBLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
        default: return GL_ONE;
    }
}

// D3DCMP_ALWAYS has no case of its own: it shares the default with values that are not listed,
// which therefore pass every test.
GLenum GlCompare(uint32_t c) {
    switch (c) {
        case D3DCMP_NEVER: return GL_NEVER;
        case D3DCMP_LESS: return GL_LESS;
        case D3DCMP_EQUAL: return GL_EQUAL;
        case D3DCMP_LESSEQUAL: return GL_LEQUAL;
        case D3DCMP_GREATER: return GL_GREATER;
        case D3DCMP_NOTEQUAL: return GL_NOTEQUAL;
        case D3DCMP_GREATEREQUAL: return GL_GEQUAL;
        default: return GL_ALWAYS;
    }
}

GLenum GlAddress(uint32_t a) {
    switch (a) {
        case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
        case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
        case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
        // Between -1 and 1 the repeating mirror shows the same texels as a single mirror.
        case D3DTADDRESS_MIRRORONCE: return GL_MIRRORED_REPEAT;
        default: return GL_REPEAT;
    }
}

// Turns a count of primitives into the count of vertices GL wants: 10 triangles take 30 vertices
// as a list, but 12 as a strip or fan. Unlisted types are taken as triangle lists.
GLenum GlPrimitive(D3DPRIMITIVETYPE t, uint32_t count, GLsizei& vertices) {
    switch (t) {
        case D3DPT_POINTLIST: vertices = GLsizei(count); return GL_POINTS;
        case D3DPT_LINELIST: vertices = GLsizei(count * 2); return GL_LINES;
        case D3DPT_LINESTRIP: vertices = GLsizei(count + 1); return GL_LINE_STRIP;
        case D3DPT_TRIANGLESTRIP: vertices = GLsizei(count + 2); return GL_TRIANGLE_STRIP;
        case D3DPT_TRIANGLEFAN: vertices = GLsizei(count + 2); return GL_TRIANGLE_FAN;
        default: vertices = GLsizei(count * 3); return GL_TRIANGLES;
    }
}

// The packed colour has alpha in its top byte, while the output order is red, green, blue, alpha:
// 0x80FF0000 gives 1, 0, 0 and about 0.502.
void ArgbToFloats(uint32_t argb, float out[4]) {
    out[0] = float((argb >> 16) & 0xFF) / 255.0f;
    out[1] = float((argb >> 8) & 0xFF) / 255.0f;
    out[2] = float(argb & 0xFF) / 255.0f;
    out[3] = float(argb >> 24) / 255.0f;
}

// Some render and sampler states carry a float as its bit pattern in a 32-bit integer; copying the
// bytes reads it back without breaking the aliasing rules.
float AsFloat(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// Attribute locations by vertex field (see GfxShader.h).
enum { kPos = 0, kWeights = 1, kIndices = 2, kNormal = 3, kColor = 4, kTex0 = 5, kAttribCount = 9 };
}  // namespace

// The flag is shared with the resources made by this device. They test it before they touch GL or
// the device pointer, so they may be destroyed after the device.
GfxDevice::GfxDevice() : alive(std::make_shared<bool>(true)) {}

GfxDevice::~GfxDevice() {
    // Resources that outlive the device find it gone and leave GL alone.
    *alive = false;
    // No context means that Init never ran or failed to make one, and then there are no GL objects
    // to free.
    if (!glContext) return;
    // Without its window the context cannot be made current; deleting the
    // context then frees its objects all the same.
    if (PlatformWindow::FromId(windowId) != window || !window->NativeHandle()) {
        programs->ContextLost();
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(glContext));
        return;
    }
    SDL_GL_MakeCurrent(static_cast<SDL_Window*>(window->NativeHandle()), glContext);
    if (activeQuery) glEndQuery(GL_SAMPLES_PASSED);
    // Released by hand while the context is current; left to the member's own destruction it would
    // go after the context.
    programs.reset();
    // The flag is already cleared here, so the automatic depth surface leaves its renderbuffer to
    // go with the context.
    ReleaseBackBuffer();
    glDeleteVertexArrays(1, &vao);
    glDeleteVertexArrays(1, &emptyVao);
    glDeleteTextures(1, &whiteTexture);
    glDeleteTextures(1, &lutTexture);
    glDeleteProgram(presentProgram);
    glDeleteProgram(presentPlainProgram);
    glDeleteSamplers(kSamplers, samplers);
    SDL_GL_MakeCurrent(nullptr, nullptr);
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(glContext));
}

GfxResult GfxDevice::Init(PlatformWindow* w, GfxPresentParams& pp) {
    window = w;
    // The id is kept beside the pointer: the destructor looks the id up and compares the result
    // with the pointer before it uses the window.
    windowId = w->Id();
    SDL_Window* sdl = static_cast<SDL_Window*>(w->NativeHandle());
    SDL_GLContext ctx = SDL_GL_CreateContext(sdl);
    if (!ctx) {
        std::fprintf(stderr, "gfx: cannot create an OpenGL 3.3 context: %s\n", SDL_GetError());
        return D3DERR_NOTAVAILABLE;
    }
    // From here on a failing return leaves the context set, and the destructor frees whatever had
    // been made by then.
    glContext = ctx;
    SDL_GL_MakeCurrent(sdl, ctx);
    SDL_GL_SetSwapInterval(pp.WaitForVerticalBlank ? 1 : 0);
    const GLubyte* renderer = glGetString(GL_RENDERER);
    rendererName = renderer ? reinterpret_cast<const char*>(renderer) : "";
    // With clip control GL takes clip depth from 0 to 1, as Direct3D does, instead of -1 to 1. The
    // program cache and the shader compiler are told which of the two holds.
    clipControl = epoxy_gl_version() >= 45 || epoxy_has_gl_extension("GL_ARB_clip_control");
    if (clipControl) glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
    cache = std::make_unique<GfxStateCache>();
    programs = std::make_unique<GfxProgramCache>(cache.get(), clipControl);
    // Rows are packed without padding. Under GL's default of 4, a row of three RGB pixels, 9
    // bytes, would be read as 12.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glFrontFace(GL_CCW);

    glGenVertexArrays(1, &vao);
    glGenVertexArrays(1, &emptyVao);
    glGenSamplers(kSamplers, samplers);
    // Unbound stages read white, so an untextured draw shows its colours.
    const uint32_t white = 0xFFFFFFFF;
    glGenTextures(1, &whiteTexture);
    cache->BindTextureForEdit(GL_TEXTURE_2D, whiteTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &white);
    // Only level 0 exists. Without this limit the default minifying filter expects a full mipmap
    // chain, and the texture would count as incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glGenTextures(1, &lutTexture);
    cache->BindTextureForEdit(GL_TEXTURE_2D, lutTexture);
    // Only the storage is made here; DrawPresentPass fills it when gammaDirty is set.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, 256, 1, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    std::string errors;
    presentProgram = LinkPresentProgram(kPresentFragment, errors);
    presentPlainProgram = LinkPresentProgram(kPresentPlainFragment, errors);
    if (!presentProgram || !presentPlainProgram) {
        std::fprintf(stderr, "gfx: present program: %s\n", errors.c_str());
        return D3DERR_NOTAVAILABLE;
    }
    // Sampler uniforms stay with their program, so once is enough. Units 0 and 1 are the ones
    // DrawPresentPass binds the image and the ramp to.
    cache->UseProgram(presentProgram);
    glUniform1i(glGetUniformLocation(presentProgram, "image"), 0);
    glUniform1i(glGetUniformLocation(presentProgram, "ramp"), 1);
    cache->UseProgram(presentPlainProgram);
    glUniform1i(glGetUniformLocation(presentPlainProgram, "image"), 0);

    // The window's own depth and stencil, which the auto depth surface
    // stands for when frames go straight into the window.
    GLint depthBits = 0, stencilBits = 0;
    cache->BindFramebuffer(0);
    glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE,
                                          &depthBits);
    glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, GL_STENCIL, GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE,
                                          &stencilBits);
    const GLenum windowStatus = glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER);
    // The attachment queries can raise errors on a window that lacks a depth or stencil buffer;
    // they are drained so that later checks do not report them.
    while (glGetError() != GL_NO_ERROR) {}
    // A window with less depth or stencil than this is not drawn into directly; ChooseBackBuffer
    // then keeps to the texture.
    windowHasDepth = windowStatus == GL_FRAMEBUFFER_COMPLETE && depthBits >= 24 && stencilBits >= 8;
    // A context starts with the viewport at its drawable's size. SDL's
    // offscreen driver never resizes that drawable with the window.
    GLint initialViewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, initialViewport);
    const char* driver = SDL_GetCurrentVideoDriver();
    // With this driver ChooseBackBuffer compares the back buffer with the size noted here rather
    // than asking SDL for the drawable's size.
    fixedSurface = driver && std::strcmp(driver, "offscreen") == 0;
    surfaceWidth = initialViewport[2];
    surfaceHeight = initialViewport[3];

    // The high byte of entry i is i, which IsIdentityRamp accepts.
    for (int i = 0; i < 256; ++i) gamma.red[i] = gamma.green[i] = gamma.blue[i] = uint16_t(i * 256);
    // Reset comes last because it calls ChooseBackBuffer, which reads the window's depth support
    // and surface size found above.
    GfxResult r = Reset(pp);
    GFX_CHECK("GfxDevice::Init");
    return r;
}

GfxResult GfxDevice::Reset(GfxPresentParams& pp) {
    if (!glContext) return D3DERR_INVALIDCALL;
    int cw = 0, ch = 0;
    window->GetClientSize(cw, ch);
    // A size of 0 means the window's client area, or 1 when that is empty too. The chosen values
    // are written back, so the caller sees what was used.
    if (pp.BackBufferWidth == 0) pp.BackBufferWidth = cw > 0 ? uint32_t(cw) : 1;
    if (pp.BackBufferHeight == 0) pp.BackBufferHeight = ch > 0 ? uint32_t(ch) : 1;
    if (pp.BackBufferFormat == D3DFMT_UNKNOWN) pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    // Refused before anything is released: the current back buffer and params stay in use.
    if (pp.BackBufferWidth > 16384 || pp.BackBufferHeight > 16384) return D3DERR_INVALIDCALL;
    // A running query must end before the images it counts in are deleted.
    if (activeQuery) EndActiveQuery(activeQuery);
    if (!window->IsForeign()) {
        SDL_Window* sdl = static_cast<SDL_Window*>(window->NativeHandle());
        // Full screen covers the display at the desktop's own mode; the back
        // buffer is scaled to it, so the desktop never changes resolution.
        SDL_SetWindowFullscreen(sdl, pp.Windowed ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
    // Stored before the rebuild, since CreateBackBuffer, ChooseBackBuffer and SetDefaultStates all
    // read params rather than pp.
    params = pp;
    ReleaseBackBuffer();
    if (!CreateBackBuffer()) return D3DERR_OUTOFVIDEOMEMORY;
    // Comes after CreateBackBuffer because it depends on the sample count set there.
    ChooseBackBuffer();
    SetDefaultStates();
    // Cleared only when every step has worked; after a failed Reset a lost device stays lost.
    loss = Loss::None;
    GFX_CHECK("GfxDevice::Reset");
    return D3D_OK;
}

bool GfxDevice::CreateBackBuffer() {
    glGenTextures(1, &backBufferTexture);
    cache->BindTextureForEdit(GL_TEXTURE_2D, backBufferTexture);
    // Drained so that the check after the texture calls reports only errors raised here, such as
    // running out of memory.
    while (glGetError() != GL_NO_ERROR) {}
    // GL_RGB565 became a required desktop format with GL 4.1; below that, and for the other
    // formats, the back buffer has 8 bits a channel.
    GLenum internal = params.BackBufferFormat == D3DFMT_R5G6B5 && epoxy_gl_version() >= 41 ? GL_RGB565 : GL_RGBA8;
    glTexImage2D(GL_TEXTURE_2D, 0, internal, GLsizei(params.BackBufferWidth), GLsizei(params.BackBufferHeight), 0,
                 GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    if (glGetError() != GL_NO_ERROR) return false;
    // A multisampled back buffer is drawn into a multisampled image and
    // resolved into the texture above before it is shown or read.
    samples = params.MultiSampleType >= 2 ? params.MultiSampleType : 0;
    // Sample types 0 and 1 leave samples at 0: drawing then goes into the texture itself, and
    // ResolveBackBuffer has nothing to do.
    if (samples) {
        glGenRenderbuffers(1, &msaaColour);
        glBindRenderbuffer(GL_RENDERBUFFER, msaaColour);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, GLsizei(samples), internal,
                                         GLsizei(params.BackBufferWidth), GLsizei(params.BackBufferHeight));
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glGenFramebuffers(1, &resolveFbo);
        cache->BindFramebuffer(resolveFbo);
        // The resolve framebuffer holds the plain texture and is the destination of the blit in
        // ResolveBackBuffer.
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, backBufferTexture, 0);
        if (glGetError() != GL_NO_ERROR) return false;
    }
    if (params.EnableAutoDepthStencil) {
        autoDepth.reset(new GfxDepthSurface());
        D3DFORMAT f = params.AutoDepthStencilFormat == D3DFMT_UNKNOWN ? D3DFMT_D24S8 : params.AutoDepthStencilFormat;
        // The depth surface takes the same sample count as the colour image, because GL treats a
        // framebuffer with differing counts as incomplete.
        if (!autoDepth->Create(this, alive, params.BackBufferWidth, params.BackBufferHeight, f, samples)) return false;
    }
    renderTarget = GfxSurface();
    depthSurface = autoDepth.get();
    targetsDirty = true;
    return true;
}

void GfxDevice::ReleaseBackBuffer() {
    // The whole list goes, not just the entries for the back buffer; FramebufferFor makes those
    // still needed again. The state cache is told before each name is deleted, because GL may hand
    // the number out again and the stale binding would look current.
    for (auto& [key, fbo] : framebuffers) {
        cache->ForgetFramebuffer(fbo);
        glDeleteFramebuffers(1, &fbo);
    }
    framebuffers.clear();
    if (backBufferTexture) {
        cache->ForgetTexture(backBufferTexture);
        glDeleteTextures(1, &backBufferTexture);
        backBufferTexture = 0;
    }
    if (resolveFbo) {
        cache->ForgetFramebuffer(resolveFbo);
        glDeleteFramebuffers(1, &resolveFbo);
        resolveFbo = 0;
    }
    if (msaaColour) glDeleteRenderbuffers(1, &msaaColour);
    msaaColour = 0;
    samples = 0;
    // Its destructor calls ForgetResource while the device lives; the framebuffer list is already
    // empty by then, so nothing is deleted twice.
    autoDepth.reset();
    depthSurface = nullptr;
}

void GfxDevice::SetDefaultStates() {
    std::memset(renderStates, 0, sizeof(renderStates));
    // Values go straight into the array, past SetRenderState and its comparison with the old
    // value. That is why the flags and serials are raised together at the end.
    auto rs = [&](D3DRENDERSTATETYPE s, uint32_t v) { renderStates[s] = v; };
    // Depth testing starts switched on only if the device has a depth surface of its own.
    rs(D3DRS_ZENABLE, params.EnableAutoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE);
    rs(D3DRS_FILLMODE, D3DFILL_SOLID);
    rs(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
    rs(D3DRS_ZWRITEENABLE, 1);
    rs(D3DRS_SRCBLEND, D3DBLEND_ONE);
    rs(D3DRS_DESTBLEND, D3DBLEND_ZERO);
    rs(D3DRS_CULLMODE, D3DCULL_CCW);
    rs(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    rs(D3DRS_ALPHAFUNC, D3DCMP_ALWAYS);
    rs(D3DRS_FOGEND, 0x3F800000);      // 1.0f
    rs(D3DRS_FOGDENSITY, 0x3F800000);  // 1.0f
    rs(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    // The value 1 is D3DSTENCILOP_KEEP, so stencil contents stay unchanged until a caller asks for
    // something else.
    rs(D3DRS_STENCILFAIL, 1);
    rs(D3DRS_STENCILZFAIL, 1);
    rs(D3DRS_STENCILPASS, 1);
    rs(D3DRS_STENCILMASK, 0xFFFFFFFF);
    rs(D3DRS_STENCILWRITEMASK, 0xFFFFFFFF);
    rs(D3DRS_TEXTUREFACTOR, 0xFFFFFFFF);
    rs(D3DRS_CLIPPING, 1);
    rs(D3DRS_LIGHTING, 1);
    rs(D3DRS_COLORVERTEX, 1);
    rs(D3DRS_COLORWRITEENABLE, 0xF);
    rs(D3DRS_BLENDOP, D3DBLENDOP_ADD);
    for (int s = 0; s < kStages; ++s) {
        uint32_t* st = stageStates[s];
        std::memset(st, 0, sizeof(stageStates[s]));
        // Only stage 0 starts active, multiplying the texture by the current colour. The later
        // stages stay off until their operation is set.
        st[D3DTSS_COLOROP] = s == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        st[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        st[D3DTSS_COLORARG2] = D3DTA_CURRENT;
        st[D3DTSS_ALPHAOP] = s == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        st[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        st[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        // Each stage reads the texture coordinate set of its own number.
        st[D3DTSS_TEXCOORDINDEX] = uint32_t(s);
        st[D3DTSS_COLORARG0] = st[D3DTSS_ALPHAARG0] = st[D3DTSS_RESULTARG] = D3DTA_CURRENT;
        textures[s] = nullptr;
    }
    for (int s = 0; s < kSamplers; ++s) {
        uint32_t* sm = samplerStates[s];
        std::memset(sm, 0, sizeof(samplerStates[s]));
        sm[D3DSAMP_ADDRESSU] = sm[D3DSAMP_ADDRESSV] = sm[D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
        sm[D3DSAMP_MAGFILTER] = sm[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
        sm[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
        sm[D3DSAMP_MAXANISOTROPY] = 1;
    }
    world = view = projection = Matrix();
    // The viewport covers the whole back buffer, which CreateBackBuffer has just made the render
    // target.
    viewport = GfxViewport{0, 0, params.BackBufferWidth, params.BackBufferHeight, 0.0f, 1.0f};
    std::memset(clipPlanes, 0, sizeof(clipPlanes));
    fvf = 0;
    declaration = nullptr;
    stream = indices = nullptr;
    streamSerial = 0;
    vertexShader = pixelShader = nullptr;
    rasterDirty = programDirty = layoutDirty = texturesDirty = targetsDirty = true;
    // One bit for each sampler: all of them are written again at the next draw.
    samplerDirty = ~0u;
    // Programs remember the serial they were last filled at. Raising both serials makes each one
    // take its uniforms again when it is next used.
    ++constantsSerial;
    ++transformSerial;
}

GfxResult GfxDevice::TestCooperativeLevel() {
    switch (loss) {
        // The loss is reported in two steps: the first call says lost, and the following ones say
        // not reset until Reset succeeds. A caller that waits for the second answer before
        // resetting therefore gets there by asking again.
        case Loss::Lost: loss = Loss::NotReset; return D3DERR_DEVICELOST;
        case Loss::NotReset: return D3DERR_DEVICENOTRESET;
        default: return D3D_OK;
    }
}

void GfxDevice::SimulateDeviceLoss() { loss = Loss::Lost; }

GfxResult GfxDevice::BeginScene() { return loss == Loss::None ? D3D_OK : D3DERR_DEVICELOST; }
GfxResult GfxDevice::EndScene() { return D3D_OK; }

void GfxDevice::GetDeviceCaps(GfxCaps* caps) const {
    if (!caps) return;
    // This value stands if the query below writes nothing.
    GLint maxSize = 4096;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    caps->DevCaps = D3DDEVCAPS_TLVERTEXSYSTEMMEMORY;
    caps->VertexShaderVersion = 0x300;
    caps->PixelShaderVersion = 0x300;
    caps->MaxVertexBlendMatrices = 4;
    caps->MaxTextureWidth = caps->MaxTextureHeight = uint32_t(maxSize);
    caps->MaxUserClipPlanes = kClipPlanes;
    caps->MaxSimultaneousTextures = kStages;
}

void GfxDevice::SetGammaRamp(const GfxGammaRamp& ramp) {
    gamma = ramp;
    // The table is uploaded by the next DrawPresentPass, so setting several ramps in a row costs
    // one upload.
    gammaDirty = true;
    gammaIdentity = IsIdentityRamp(ramp);
    // A ramp other than the identity needs the present pass from the next
    // draw on.
    if (glContext) ChooseBackBuffer();
}

void GfxDevice::GetGammaRamp(GfxGammaRamp& ramp) const { ramp = gamma; }

// ---- states -------------------------------------------------------------

GfxResult GfxDevice::SetRenderState(D3DRENDERSTATETYPE s, uint32_t value) {
    // The cast makes a negative value very large, so one comparison covers both ends of the array.
    if (uint32_t(s) >= uint32_t(kGfxRenderStateCount)) return D3DERR_INVALIDCALL;
    // Setting the value already held raises no flag, so repeated calls cost the next draw nothing.
    if (renderStates[s] == value) return D3D_OK;
    renderStates[s] = value;
    // States are sorted by who reads them: those that pick a program variant, those sent as
    // uniforms, and the rest, which ApplyRasterState hands to GL.
    switch (s) {
        case D3DRS_ALPHATESTENABLE:
        case D3DRS_FOGENABLE:
        case D3DRS_FOGTABLEMODE:
        case D3DRS_FOGVERTEXMODE:
            // Draws without the test use pixel programs without discard,
            // draws without fog programs without the fog code.
            programDirty = true;
            ++constantsSerial;
            break;
        case D3DRS_ALPHAREF:
        case D3DRS_ALPHAFUNC:
        case D3DRS_FOGCOLOR:
        case D3DRS_FOGSTART:
        case D3DRS_FOGEND:
        case D3DRS_FOGDENSITY:
        case D3DRS_TEXTUREFACTOR: ++constantsSerial; break;
        case D3DRS_CLIPPLANEENABLE:
            // The enable mask is read in two places: ApplyRasterState switches the clip distances,
            // and UploadTransforms writes zero planes for those that are off.
            rasterDirty = true;
            ++transformSerial;
            break;
        default: rasterDirty = true; break;
    }
    return D3D_OK;
}

GfxResult GfxDevice::GetRenderState(D3DRENDERSTATETYPE s, uint32_t* value) const {
    if (uint32_t(s) >= uint32_t(kGfxRenderStateCount) || !value) return D3DERR_INVALIDCALL;
    *value = renderStates[s];
    return D3D_OK;
}

GfxResult GfxDevice::SetTextureStageState(uint32_t stage, D3DTEXTURESTAGESTATETYPE type, uint32_t value) {
    if (stage >= uint32_t(kStages) || uint32_t(type) >= uint32_t(kGfxStageStateCount)) return D3DERR_INVALIDCALL;
    if (stageStates[stage][type] == value) return D3D_OK;
    stageStates[stage][type] = value;
    // Stage states are part of the key from which PrepareDraw picks the pixel program, so the
    // program is looked up again.
    programDirty = true;
    return D3D_OK;
}

GfxResult GfxDevice::GetTextureStageState(uint32_t stage, D3DTEXTURESTAGESTATETYPE type, uint32_t* value) const {
    if (stage >= uint32_t(kStages) || uint32_t(type) >= uint32_t(kGfxStageStateCount) || !value)
        return D3DERR_INVALIDCALL;
    *value = stageStates[stage][type];
    return D3D_OK;
}

GfxResult GfxDevice::SetSamplerState(uint32_t sampler, D3DSAMPLERSTATETYPE type, uint32_t value) {
    if (sampler >= uint32_t(kSamplers) || uint32_t(type) >= uint32_t(kGfxSamplerStateCount))
        return D3DERR_INVALIDCALL;
    if (samplerStates[sampler][type] == value) return D3D_OK;
    samplerStates[sampler][type] = value;
    // Only the sampler objects marked here are rewritten by ApplySamplers.
    samplerDirty |= 1u << sampler;
    return D3D_OK;
}

GfxResult GfxDevice::GetSamplerState(uint32_t sampler, D3DSAMPLERSTATETYPE type, uint32_t* value) const {
    if (sampler >= uint32_t(kSamplers) || uint32_t(type) >= uint32_t(kGfxSamplerStateCount) || !value)
        return D3DERR_INVALIDCALL;
    *value = samplerStates[sampler][type];
    return D3D_OK;
}

GfxResult GfxDevice::SetTexture(uint32_t stage, GfxTexture* texture) {
    if (stage >= uint32_t(kStages)) return D3DERR_INVALIDCALL;
    if (textures[stage] == texture) return D3D_OK;
    textures[stage] = texture;
    texturesDirty = true;
    return D3D_OK;
}

GfxTexture* GfxDevice::GetTexture(uint32_t stage) const {
    return stage < uint32_t(kStages) ? textures[stage] : nullptr;
}

GfxResult GfxDevice::SetTransform(D3DTRANSFORMSTATETYPE type, const Matrix& m) {
    Matrix* target = type == D3DTS_WORLD ? &world : type == D3DTS_VIEW ? &view : type == D3DTS_PROJECTION ? &projection
                                                                                                          : nullptr;
    // World, view and projection are the only transforms kept; others, texture matrices included,
    // are refused.
    if (!target) return D3DERR_INVALIDCALL;
    // An equal matrix leaves the serial alone and so saves the uploads for every program drawn
    // with afterwards.
    if (*target == m) return D3D_OK;
    *target = m;
    ++transformSerial;
    return D3D_OK;
}

GfxResult GfxDevice::GetTransform(D3DTRANSFORMSTATETYPE type, Matrix* m) const {
    if (!m) return D3DERR_INVALIDCALL;
    if (type == D3DTS_WORLD) *m = world;
    else if (type == D3DTS_VIEW) *m = view;
    else if (type == D3DTS_PROJECTION) *m = projection;
    else return D3DERR_INVALIDCALL;
    return D3D_OK;
}

GfxResult GfxDevice::SetViewport(const GfxViewport& vp) {
    uint32_t w = 0, h = 0;
    GetSurfaceSize(renderTarget, w, h);
    // The rectangle must fit the current target, so the target has to be set first. The sums are
    // made in 64 bits: an X of 4294967295 with a width of 2 would wrap to 1 in 32 bits and pass.
    if (vp.Width == 0 || vp.Height == 0 || uint64_t(vp.X) + vp.Width > w || uint64_t(vp.Y) + vp.Height > h)
        return D3DERR_INVALIDCALL;
    viewport = vp;
    rasterDirty = true;
    ++constantsSerial;
    return D3D_OK;
}

GfxResult GfxDevice::GetViewport(GfxViewport* vp) const {
    if (!vp) return D3DERR_INVALIDCALL;
    *vp = viewport;
    return D3D_OK;
}

GfxResult GfxDevice::SetClipPlane(uint32_t index, const float* plane) {
    if (index >= uint32_t(kClipPlanes) || !plane) return D3DERR_INVALIDCALL;
    // Four floats are copied, so the caller's array need not live on. They are read in world space
    // when the fixed vertex stage draws and in clip space when a vertex shader does;
    // UploadTransforms makes the difference.
    std::memcpy(clipPlanes[index], plane, sizeof(clipPlanes[index]));
    ++transformSerial;
    return D3D_OK;
}

// ---- resources ----------------------------------------------------------

std::unique_ptr<GfxBuffer> GfxDevice::CreateVertexBuffer(uint32_t bytes, uint32_t vertexFormat) {
    // The constructor is private with the device as friend, so std::make_unique cannot be used. If
    // Create fails, the returned null comes after the half-made buffer has been destroyed.
    std::unique_ptr<GfxBuffer> b(new GfxBuffer());
    if (!b->Create(this, cache.get(), alive, GfxBuffer::Kind::Vertex, bytes, vertexFormat)) return nullptr;
    return b;
}

std::unique_ptr<GfxBuffer> GfxDevice::CreateIndexBuffer(uint32_t bytes) {
    std::unique_ptr<GfxBuffer> b(new GfxBuffer());
    if (!b->Create(this, cache.get(), alive, GfxBuffer::Kind::Index, bytes, 0)) return nullptr;
    return b;
}

std::unique_ptr<GfxVertexDeclaration> GfxDevice::CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements) {
    if (!elements) return nullptr;
    return std::make_unique<GfxVertexDeclaration>(elements);
}

GfxResult GfxDevice::SetVertexDeclaration(GfxVertexDeclaration* decl) {
    if (declaration != decl) {
        declaration = decl;
        // The declaration decides both the attribute pointers and the vertex key, hence the two
        // flags.
        layoutDirty = programDirty = true;
    }
    return D3D_OK;
}

GfxResult GfxDevice::SetFVF(uint32_t f) {
    // A vertex format other than 0 wins over a declaration in PrepareDraw and ApplyVertexLayout.
    // To draw with a declaration the format has to be 0.
    if (fvf != f) {
        fvf = f;
        layoutDirty = programDirty = true;
    }
    return D3D_OK;
}

GfxResult GfxDevice::SetStreamSource(uint32_t s, GfxBuffer* buffer, uint32_t offset, uint32_t stride) {
    // There is one vertex stream; elements of other streams are skipped in ApplyVertexLayout.
    if (s != 0) return D3DERR_INVALIDCALL;
    // A buffer made where a released one lived has its address but not its
    // serial; the vertex array still points at the old GL buffer.
    const uint64_t serial = buffer ? buffer->Serial() : 0;
    if (stream != buffer || streamSerial != serial || streamOffset != offset || streamStride != stride) {
        stream = buffer;
        streamSerial = serial;
        streamOffset = offset;
        streamStride = stride;
        layoutDirty = true;
    }
    return D3D_OK;
}

GfxResult GfxDevice::SetIndices(GfxBuffer* buffer) {
    // No flag is needed: DrawIndexedPrimitive binds the index buffer at each draw.
    indices = buffer;
    return D3D_OK;
}

std::unique_ptr<GfxTexture> GfxDevice::CreateTexture(uint32_t w, uint32_t h, uint32_t levels, uint32_t usage,
                                                     D3DFORMAT format) {
    std::unique_ptr<GfxTexture> t(new GfxTexture());
    if (!t->Create(this, cache.get(), alive, GfxTextureType::Texture2D, w, h, 1, levels, usage, format)) return nullptr;
    // Makes the next draw bind all texture stages again instead of relying on bindings made before
    // this texture.
    texturesDirty = true;
    GFX_CHECK("GfxDevice::CreateTexture");
    return t;
}

std::unique_ptr<GfxTexture> GfxDevice::CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage,
                                                         D3DFORMAT format) {
    std::unique_ptr<GfxTexture> t(new GfxTexture());
    if (!t->Create(this, cache.get(), alive, GfxTextureType::Cube, edge, edge, 1, levels, usage, format))
        return nullptr;
    texturesDirty = true;
    GFX_CHECK("GfxDevice::CreateCubeTexture");
    return t;
}

std::unique_ptr<GfxTexture> GfxDevice::CreateVolumeTexture(uint32_t w, uint32_t h, uint32_t d, uint32_t levels,
                                                           D3DFORMAT format) {
    std::unique_ptr<GfxTexture> t(new GfxTexture());
    if (!t->Create(this, cache.get(), alive, GfxTextureType::Volume, w, h, d, levels, 0, format)) return nullptr;
    texturesDirty = true;
    GFX_CHECK("GfxDevice::CreateVolumeTexture");
    return t;
}

std::unique_ptr<GfxDepthSurface> GfxDevice::CreateDepthStencilSurface(uint32_t w, uint32_t h, D3DFORMAT format) {
    // Sizes and formats are checked here, before any GL object exists. The surface is made without
    // multisampling, so it matches single-sampled targets only.
    if (w == 0 || h == 0 || w > 16384 || h > 16384 || !GfxFormatIsDepth(format)) return nullptr;
    std::unique_ptr<GfxDepthSurface> d(new GfxDepthSurface());
    if (!d->Create(this, alive, w, h, format, 0)) return nullptr;
    return d;
}

std::unique_ptr<GfxShader> GfxDevice::CreateVertexShader(const std::string& source, std::string* errors) {
    std::unique_ptr<GfxShader> s(new GfxShader());
    if (!s->Compile(alive, GfxShader::Stage::Vertex, source, clipControl, errors)) return nullptr;
    return s;
}

std::unique_ptr<GfxShader> GfxDevice::CreatePixelShader(const std::string& source, std::string* errors) {
    std::unique_ptr<GfxShader> s(new GfxShader());
    if (!s->Compile(alive, GfxShader::Stage::Pixel, source, clipControl, errors)) return nullptr;
    return s;
}

GfxResult GfxDevice::SetVertexShader(GfxShader* shader) {
    // A shader of the other stage is refused and the current one stays set; null is accepted.
    if (shader && shader->GetStage() != GfxShader::Stage::Vertex) return D3DERR_INVALIDCALL;
    if (vertexShader != shader) {
        vertexShader = shader;
        programDirty = true;
    }
    return D3D_OK;
}

GfxResult GfxDevice::SetPixelShader(GfxShader* shader) {
    if (shader && shader->GetStage() != GfxShader::Stage::Pixel) return D3DERR_INVALIDCALL;
    if (pixelShader != shader) {
        pixelShader = shader;
        programDirty = true;
    }
    return D3D_OK;
}

std::unique_ptr<GfxQuery> GfxDevice::CreateQuery() {
    GLint counterBits = 0;
    glGetQueryiv(GL_SAMPLES_PASSED, GL_QUERY_COUNTER_BITS, &counterBits);
    // A counter of 0 bits means the driver cannot count samples. The caller gets null and has to
    // do without the query.
    if (noOcclusionQueries || counterBits == 0) return nullptr;
    std::unique_ptr<GfxQuery> q(new GfxQuery());
    q->device = this;
    q->contextAlive = alive;
    glGenQueries(1, &q->name);
    return q;
}

void GfxDevice::BeginActiveQuery(GfxQuery* q) {
    // GL allows one samples-passed query at a time. Another one still running is ended and marked
    // as issued, so its count up to here can be read. Starting the new GL query is left to the
    // caller.
    if (activeQuery && activeQuery != q) {
        glEndQuery(GL_SAMPLES_PASSED);
        activeQuery->active = false;
        activeQuery->issued = true;
    } else if (activeQuery == q) {
        glEndQuery(GL_SAMPLES_PASSED);
    }
    activeQuery = q;
}

void GfxDevice::EndActiveQuery(GfxQuery* q) {
    // A query that is no longer the running one, because another took its place, has already been
    // ended; ending again would be a GL error or would stop the wrong query.
    if (activeQuery != q) return;
    glEndQuery(GL_SAMPLES_PASSED);
    q->active = false;
    activeQuery = nullptr;
}

uint64_t GfxDevice::StateCallsIssued() const { return cache->callsIssued; }
uint64_t GfxDevice::StateCallsFiltered() const { return cache->callsFiltered; }
void GfxDevice::ResetStateCounters() { cache->ResetCounters(); }
size_t GfxDevice::ProgramCount() const { return programs->ProgramCount(); }

// ---- targets ------------------------------------------------------------

void GfxDevice::GetSurfaceSize(const GfxSurface& s, uint32_t& w, uint32_t& h) const {
    if (!s.texture) {
        w = params.BackBufferWidth;
        h = params.BackBufferHeight;
    } else {
        w = s.texture->LevelWidth(s.level);
        h = s.texture->LevelHeight(s.level);
    }
}

GfxResult GfxDevice::SetRenderTarget(uint32_t index, const GfxSurface& s) {
    if (index != 0) return D3DERR_INVALIDCALL;
    // Accepted are the back buffer, an existing level of a 2D render-target texture with face 0,
    // and an existing level of a cube with a face from 0 to 5. Volumes are refused.
    if (s.texture && (!s.texture->IsRenderTarget() || s.level >= s.texture->Levels() ||
                      s.texture->Type() == GfxTextureType::Volume ||
                      (s.texture->Type() == GfxTextureType::Cube ? s.face >= 6 : s.face != 0)))
        return D3DERR_INVALIDCALL;
    renderTarget = s;
    uint32_t w = 0, h = 0;
    GetSurfaceSize(s, w, h);
    // Changing the target always resets the viewport to the whole surface and the depth range to
    // 0..1. A caller that wants its old viewport must set it after this call, as
    // TWaterReflection::Render does.
    viewport = GfxViewport{0, 0, w, h, 0.0f, 1.0f};
    targetsDirty = rasterDirty = true;
    ++constantsSerial;
    return D3D_OK;
}

GfxResult GfxDevice::SetDepthStencilSurface(GfxDepthSurface* surface) {
    if (depthSurface != surface) {
        depthSurface = surface;
        targetsDirty = rasterDirty = true;
        // Whether drawing lands in the window also depends on the depth surface, and
        // UploadConstants passes that answer to the programs.
        ++constantsSerial;
    }
    return D3D_OK;
}

bool GfxDevice::TargetIsWindow() const {
    // Another depth surface than the automatic one cannot go with the
    // window's colour: such draws land in the device's image.
    return intoWindow && !renderTarget.texture && (!depthSurface || depthSurface == autoDepth.get());
}

void GfxDevice::ChooseBackBuffer() {
    int w = surfaceWidth, h = surfaceHeight;
    if (!fixedSurface) SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(window->NativeHandle()), &w, &h);
    // Direct drawing needs a window that could show the frame unchanged. A back buffer of 800 x
    // 600 in a drawable of 1024 x 768 has to be scaled, a gamma ramp has to be applied and samples
    // have to be resolved, so each of these keeps the texture and the present pass.
    const bool into = !keepOffscreen && windowHasDepth && !window->IsForeign() && samples == 0 && gammaIdentity &&
                      params.EnableAutoDepthStencil && w == int(params.BackBufferWidth) &&
                      h == int(params.BackBufferHeight);
    if (into == intoWindow) return;
    intoWindow = into;
    // The window's rows run the other way, so the viewport, the winding and the programs' target
    // uniform all change with this choice.
    targetsDirty = rasterDirty = true;
    ++constantsSerial;
}

void GfxDevice::KeepOffscreenBackBuffer(bool keep) {
    keepOffscreen = keep;
    ChooseBackBuffer();
}

unsigned GfxDevice::FramebufferFor(const GfxSurface& colour, GfxDepthSurface* depth) {
    // Framebuffer 0 is the window. The test matches TargetIsWindow, but for the surfaces passed in
    // instead of the current ones.
    if (intoWindow && !colour.texture && (!depth || depth == autoDepth.get())) return 0;
    bool multisampled = !colour.texture && msaaColour;
    unsigned colourName = colour.texture ? colour.texture->GlName() : multisampled ? msaaColour : backBufferTexture;
    // Keyed by serials, not GL names: a driver hands a released name out
    // again, and the cached framebuffer would still hold the old image. The
    // back buffer is serial 0; its level tells the multisampled one apart.
    auto key = std::make_tuple(colour.texture ? colour.texture->Serial() : 0, multisampled ? ~0u : colour.level,
                               colour.face, depth ? depth->Serial() : 0);
    auto it = framebuffers.find(key);
    // Each pair of colour and depth is built once and then reused until one of them goes or the
    // back buffer is rebuilt.
    if (it != framebuffers.end()) return it->second;
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    cache->BindFramebuffer(fbo);
    if (multisampled)
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msaaColour);
    else if (colour.texture && colour.texture->Type() == GfxTextureType::Cube)
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_CUBE_MAP_POSITIVE_X + colour.face,
                               colourName, GLint(colour.level));
    else
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colourName, GLint(colour.level));
    // A format with stencil has to be attached to both points at once; the plain depth point would
    // leave the stencil test without a buffer.
    if (depth)
        glFramebufferRenderbuffer(GL_FRAMEBUFFER,
                                  depth->HasStencil() ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                                  GL_RENDERBUFFER, depth->GlName());
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    // An incomplete pair is still stored, so the message appears when it is made and not at each
    // draw.
    if (status != GL_FRAMEBUFFER_COMPLETE) std::fprintf(stderr, "gfx: incomplete target (0x%04X)\n", status);
    framebuffers[key] = fbo;
    return fbo;
}

void GfxDevice::BindTargets() {
    if (!targetsDirty) return;
    // FramebufferFor may bind a framebuffer of its own while building it; the bind here settles on
    // the one to draw into.
    cache->BindFramebuffer(FramebufferFor(renderTarget, depthSurface));
    targetsDirty = false;
}

void GfxDevice::DropFramebuffers(uint64_t colourSerial, uint64_t depthSerial) {
    for (auto it = framebuffers.begin(); it != framebuffers.end();) {
        // A serial of 0 means that side is not asked about. Without that test, entries for the
        // back buffer or without depth, which have 0 in the key, would match by accident.
        const bool uses = (colourSerial && std::get<0>(it->first) == colourSerial) ||
                          (depthSerial && std::get<3>(it->first) == depthSerial);
        if (!uses) {
            ++it;
            continue;
        }
        cache->ForgetFramebuffer(it->second);
        glDeleteFramebuffers(1, &it->second);
        // erase returns the next entry, which is why the loop header does not advance the
        // iterator.
        it = framebuffers.erase(it);
        targetsDirty = true;
    }
}

void GfxDevice::ForgetResource(GfxBuffer* b) {
    // Called from the buffer's destructor. With the pointer cleared, PrepareDraw refuses the next
    // draw instead of reading a buffer that is gone.
    if (stream == b) {
        stream = nullptr;
        streamSerial = 0;
        layoutDirty = true;
    }
    if (indices == b) indices = nullptr;
}

void GfxDevice::ForgetResource(GfxTexture* t) {
    // The framebuffers go first, while the texture's serial can still be read and before GL
    // deletes the image they hold.
    DropFramebuffers(t->Serial(), 0);
    for (GfxTexture*& bound : textures)
        if (bound == t) {
            bound = nullptr;
            texturesDirty = true;
        }
    // Drawing goes on into the back buffer, as after SetRenderTarget with it.
    if (renderTarget.texture == t) SetRenderTarget(0, GfxSurface());
}

void GfxDevice::ForgetResource(GfxDepthSurface* d) {
    DropFramebuffers(0, d->Serial());
    if (depthSurface == d) {
        depthSurface = nullptr;
        // Drawing goes on without depth: ApplyRasterState turns the depth and stencil tests off
        // when no surface is set.
        targetsDirty = rasterDirty = true;
    }
}

GfxResult GfxDevice::Clear(uint32_t flags, uint32_t argb, float z, uint32_t stencil) {
    if (loss != Loss::None) return D3DERR_DEVICELOST;
    BindTargets();
    GLbitfield mask = 0;
    if (flags & D3DCLEAR_TARGET) {
        float c[4];
        ArgbToFloats(argb, c);
        glClearColor(c[0], c[1], c[2], c[3]);
        // glClear obeys the write masks, whereas a Direct3D clear does not, so the masks are
        // opened here and below. rasterDirty brings the caller's masks back at the next draw.
        cache->ColorMask(0xF);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    // Without a depth surface the flag is passed over and the other parts are still cleared.
    if ((flags & D3DCLEAR_ZBUFFER) && depthSurface) {
        glClearDepth(std::clamp(z, 0.0f, 1.0f));
        cache->DepthMask(true);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if ((flags & D3DCLEAR_STENCIL) && depthSurface && depthSurface->HasStencil()) {
        glClearStencil(GLint(stencil));
        glStencilMask(0xFF);
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    // Only the viewport's rectangle is cleared.
    cache->Enable(GL_SCISSOR_TEST, true);
    // The scissor rectangle is turned round for the window, whose rows count from the bottom.
    const int sy = TargetIsWindow() ? WindowRow(int(viewport.Y), int(viewport.Height)) : int(viewport.Y);
    cache->Scissor(int(viewport.X), sy, int(viewport.Width), int(viewport.Height));
    if (mask) glClear(mask);
    cache->Enable(GL_SCISSOR_TEST, false);
    rasterDirty = true;
    GFX_CHECK("GfxDevice::Clear");
    return D3D_OK;
}

void GfxDevice::ResolveBackBuffer() {
    if (!msaaColour) return;
    GLint w = GLint(params.BackBufferWidth), h = GLint(params.BackBufferHeight);
    // Source and destination differ, so both are bound directly, past the state cache.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, FramebufferFor(GfxSurface(), autoDepth.get()));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo);
    // A blit is cut by the scissor test, which has to be off for the whole picture to be copied.
    cache->Enable(GL_SCISSOR_TEST, false);
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // The cache still believes in the binding it made earlier. Forgetting it makes the next bind
    // really happen.
    cache->ForgetFramebuffer(cache->BoundFramebuffer());
    targetsDirty = true;
}

bool GfxDevice::ReadRenderTarget(std::vector<uint32_t>& argb, uint32_t& w, uint32_t& h) {
    GetSurfaceSize(renderTarget, w, h);
    // Multisampled images cannot be read directly: they are resolved first and the resolved
    // texture is read.
    if (!renderTarget.texture && msaaColour) {
        ResolveBackBuffer();
        cache->BindFramebuffer(resolveFbo);
        targetsDirty = true;
    } else {
        BindTargets();
    }
    argb.assign(size_t(w) * h, 0);
    // This format and type pack each pixel as alpha, red, green, blue from the top byte down:
    // opaque red reads as 0xFFFF0000.
    glReadPixels(0, 0, GLsizei(w), GLsizei(h), GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, argb.data());
    // Rows are swapped in pairs from the outside in; with 5 rows, 0 changes with 4 and 1 with 3,
    // while row 2 stays.
    if (TargetIsWindow()) {
        // Bottom row first in the window: turned to top first.
        for (uint32_t y = 0; y < h / 2; ++y)
            std::swap_ranges(argb.begin() + std::ptrdiff_t(y * w), argb.begin() + std::ptrdiff_t((y + 1) * w),
                             argb.begin() + std::ptrdiff_t((h - 1 - y) * w));
    }
    GFX_CHECK("GfxDevice::ReadRenderTarget");
    return true;
}

// ---- present ------------------------------------------------------------

void GfxDevice::DrawPresentPass(int width, int height) {
    // The table is uploaded only after a change of ramp, not for every frame.
    if (gammaDirty) {
        uint8_t lut[256 * 3];
        // The high byte of each entry is the output level.
        for (int i = 0; i < 256; ++i) {
            lut[i * 3 + 0] = uint8_t(gamma.red[i] >> 8);
            lut[i * 3 + 1] = uint8_t(gamma.green[i] >> 8);
            lut[i * 3 + 2] = uint8_t(gamma.blue[i] >> 8);
        }
        cache->BindTextureForEdit(GL_TEXTURE_2D, lutTexture);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 256, 1, GL_RGB, GL_UNSIGNED_BYTE, lut);
        gammaDirty = false;
    }
    cache->BindFramebuffer(0);
    cache->Viewport(0, 0, width, height);
    cache->DepthRange(0.0f, 1.0f);
    // The tests and blending left by the last draw would otherwise act on the full-screen
    // triangle, so each is set explicitly.
    cache->Enable(GL_DEPTH_TEST, false);
    cache->Enable(GL_BLEND, false);
    cache->Enable(GL_CULL_FACE, false);
    cache->Enable(GL_SCISSOR_TEST, false);
    cache->Enable(GL_STENCIL_TEST, false);
    cache->ColorMask(0xF);
    cache->PolygonMode(GL_FILL);
    cache->ClipDistances(0);
    cache->UseProgram(gammaIdentity ? presentPlainProgram : presentProgram);
    cache->BindTexture(0, GL_TEXTURE_2D, backBufferTexture);
    // With no sampler object bound, the textures' own filters apply: linear for the image, which
    // may be scaled, and nearest for the ramp.
    cache->BindSampler(0, 0);
    cache->BindTexture(1, GL_TEXTURE_2D, lutTexture);
    cache->BindSampler(1, 0);
    // The core profile refuses to draw without a vertex array; this one has no attributes, as the
    // corners come from the vertex number.
    cache->BindVertexArray(emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    // The device's own bindings must be applied again on the next draw.
    rasterDirty = programDirty = layoutDirty = texturesDirty = targetsDirty = true;
    samplerDirty = ~0u;
    // The pointer no longer names the program in use, so PrepareDraw has to pick one again.
    program = nullptr;
}

GfxResult GfxDevice::Present() {
    if (loss != Loss::None) return D3DERR_DEVICELOST;
    // Ended first, so that the pixels of the present pass are not counted.
    if (activeQuery) EndActiveQuery(activeQuery);
    int w = 0, h = 0;
    window->GetClientSize(w, h);
    // An empty client area, as with a minimised window, falls back to the back buffer's size.
    if (w <= 0 || h <= 0) {
        w = int(params.BackBufferWidth);
        h = int(params.BackBufferHeight);
    }
    if (intoWindow) {
        cache->BindFramebuffer(0);
        targetsDirty = true;
    } else {
        ResolveBackBuffer();
        DrawPresentPass(w, h);
    }
    // The copy is taken before the swap, because afterwards the contents of the window's back
    // buffer are undefined. Rows are stored top first.
    if (keepPresented) {
        presented.assign(size_t(w) * size_t(h), 0);
        std::vector<uint32_t> rows(size_t(w) * size_t(h));
        glReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, rows.data());
        for (int y = 0; y < h; ++y)
            std::memcpy(&presented[size_t(y) * size_t(w)], &rows[size_t(h - 1 - y) * size_t(w)], size_t(w) * 4);
        presentedW = uint32_t(w);
        presentedH = uint32_t(h);
    }
    SDL_GL_SwapWindow(static_cast<SDL_Window*>(window->NativeHandle()));
    // Decided again between two frames, so a window resized in the meantime changes the way of
    // drawing from the next frame on.
    ChooseBackBuffer();
    GFX_CHECK("GfxDevice::Present");
    return D3D_OK;
}

// ---- drawing ------------------------------------------------------------

void GfxDevice::ApplyRasterState() {
    const uint32_t* rs = renderStates;
    // Without a depth surface the test is off, whatever the render state says. GL writes no depth
    // while the test is off, so the write mask matters only inside the branch below.
    bool depth = depthSurface && rs[D3DRS_ZENABLE] != D3DZB_FALSE;
    cache->Enable(GL_DEPTH_TEST, depth);
    if (depth) {
        cache->DepthFunc(GlCompare(rs[D3DRS_ZFUNC]));
        cache->DepthMask(rs[D3DRS_ZWRITEENABLE] != 0);
    }
    bool blend = rs[D3DRS_ALPHABLENDENABLE] != 0;
    cache->Enable(GL_BLEND, blend);
    if (blend) {
        cache->BlendFunc(GlBlend(rs[D3DRS_SRCBLEND]), GlBlend(rs[D3DRS_DESTBLEND]));
        // Indexed by the D3DBLENDOP values 1..5, from add to maximum; 0 and values above 5 mean
        // add.
        static const GLenum ops[] = {GL_FUNC_ADD, GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN,
                                     GL_MAX};
        uint32_t op = rs[D3DRS_BLENDOP];
        cache->BlendEquation(ops[op <= 5 ? op : 1]);
    }
    // Images are kept top row first, so a triangle clockwise on the screen
    // is counter-clockwise to GL: front.
    uint32_t cull = rs[D3DRS_CULLMODE];
    cache->Enable(GL_CULL_FACE, cull == D3DCULL_CW || cull == D3DCULL_CCW);
    // Direct3D names the winding to remove, GL the side: removing counter-clockwise triangles is
    // removing back faces.
    if (cull == D3DCULL_CW || cull == D3DCULL_CCW) cache->CullFace(cull == D3DCULL_CCW ? GL_BACK : GL_FRONT);
    uint32_t fill = rs[D3DRS_FILLMODE];
    cache->PolygonMode(fill == D3DFILL_WIREFRAME ? GL_LINE : fill == D3DFILL_POINT ? GL_POINT : GL_FILL);
    cache->ColorMask(rs[D3DRS_COLORWRITEENABLE] & 0xF);
    // Formats without stencil bits switch the test off instead of testing against nothing.
    bool stencil = rs[D3DRS_STENCILENABLE] != 0 && depthSurface && depthSurface->HasStencil();
    cache->Enable(GL_STENCIL_TEST, stencil);
    if (stencil) {
        static const GLenum sops[] = {GL_KEEP, GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR_WRAP,
                                      GL_DECR_WRAP};
        // Indexed by the D3DSTENCILOP values 1..8; anything else keeps the stencil value.
        auto sop = [&](uint32_t v) { return sops[v <= 8 ? v : 1]; };
        glStencilFunc(GlCompare(rs[D3DRS_STENCILFUNC]), GLint(rs[D3DRS_STENCILREF]), rs[D3DRS_STENCILMASK]);
        glStencilOp(sop(rs[D3DRS_STENCILFAIL]), sop(rs[D3DRS_STENCILZFAIL]), sop(rs[D3DRS_STENCILPASS]));
        glStencilMask(rs[D3DRS_STENCILWRITEMASK]);
    }
    // Six planes, one bit each. With D3DRS_CLIPPING off none is used, whatever the enable mask
    // holds.
    cache->ClipDistances(rs[D3DRS_CLIPPING] ? (rs[D3DRS_CLIPPLANEENABLE] & 0x3F) : 0);
    // The window keeps its rows bottom first: the picture is not turned
    // over there, which turns the triangles' winding round.
    const bool toWindow = TargetIsWindow();
    // The winding is set directly, so the device remembers it here and calls GL only when the kind
    // of target changes.
    if (toWindow != frontIsClockwise) {
        glFrontFace(toWindow ? GL_CW : GL_CCW);
        frontIsClockwise = toWindow;
    }
    const int vy = toWindow ? WindowRow(int(viewport.Y), int(viewport.Height)) : int(viewport.Y);
    cache->Viewport(int(viewport.X), vy, int(viewport.Width), int(viewport.Height));
    cache->DepthRange(viewport.MinZ, viewport.MaxZ);
    cache->Enable(GL_SCISSOR_TEST, false);
    rasterDirty = false;
}

void GfxDevice::ApplySamplers() {
    for (int s = 0; s < kSamplers; ++s) {
        if (samplerDirty & (1u << s)) {
            const uint32_t* sm = samplerStates[s];
            GLuint so = samplers[s];
            glSamplerParameteri(so, GL_TEXTURE_WRAP_S, GLint(GlAddress(sm[D3DSAMP_ADDRESSU])));
            glSamplerParameteri(so, GL_TEXTURE_WRAP_T, GLint(GlAddress(sm[D3DSAMP_ADDRESSV])));
            glSamplerParameteri(so, GL_TEXTURE_WRAP_R, GLint(GlAddress(sm[D3DSAMP_ADDRESSW])));
            float border[4];
            ArgbToFloats(sm[D3DSAMP_BORDERCOLOR], border);
            glSamplerParameterfv(so, GL_TEXTURE_BORDER_COLOR, border);
            // Filters above linear, such as anisotropic, are treated as linear.
            bool magLinear = sm[D3DSAMP_MAGFILTER] >= D3DTEXF_LINEAR;
            bool minLinear = sm[D3DSAMP_MINFILTER] >= D3DTEXF_LINEAR;
            uint32_t mip = sm[D3DSAMP_MIPFILTER];
            GLenum minFilter = minLinear ? GL_LINEAR : GL_NEAREST;
            // Without a mip filter the plain minifying filter stays and only the base level is
            // sampled; point takes the nearest level and linear blends two.
            if (mip == D3DTEXF_POINT) minFilter = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
            if (mip >= D3DTEXF_LINEAR) minFilter = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
            glSamplerParameteri(so, GL_TEXTURE_MAG_FILTER, magLinear ? GL_LINEAR : GL_NEAREST);
            glSamplerParameteri(so, GL_TEXTURE_MIN_FILTER, GLint(minFilter));
            glSamplerParameterf(so, GL_TEXTURE_LOD_BIAS, AsFloat(sm[D3DSAMP_MIPMAPLODBIAS]));
            // The Direct3D state names the largest level that may be used, which is GL's lowest
            // level of detail: 2 keeps levels 0 and 1 out.
            glSamplerParameterf(so, GL_TEXTURE_MIN_LOD, float(sm[D3DSAMP_MAXMIPLEVEL]));
        }
        // Bound for every sampler, changed or not, because DrawPresentPass takes the first two
        // off.
        cache->BindSampler(s, samplers[s]);
    }
    samplerDirty = 0;
}

void GfxDevice::ApplyVertexLayout() {
    // Bound even when the layout is unchanged: the draw and the index buffer binding work on the
    // current vertex array.
    cache->BindVertexArray(vao);
    if (!layoutDirty) return;
    cache->BindArrayBuffer(stream ? stream->GlName() : 0);
    bool enabled[kAttribCount] = {};
    size_t base = streamOffset;
    auto attrib = [&](int loc, GLint size, GLenum type, bool normalized, size_t offset) {
        // Locations end at 8, so texture coordinate sets 0..3 are passed on and further ones are
        // dropped.
        if (loc >= kAttribCount) return;
        enabled[loc] = true;
        glEnableVertexAttribArray(GLuint(loc));
        glVertexAttribPointer(GLuint(loc), size, type, normalized ? GL_TRUE : GL_FALSE, GLsizei(streamStride),
                              reinterpret_cast<const void*>(base + offset));
    };
    if (stream && fvf) {
        // Fields follow each other in the fixed order of the vertex format. Position, normal,
        // diffuse colour and one texture set lie at 0, 12, 24 and 28 in a vertex of 36 bytes.
        size_t off = 0;
        uint32_t pos = fvf & D3DFVF_POSITION_MASK;
        if (pos == D3DFVF_XYZRHW) {
            attrib(kPos, 4, GL_FLOAT, false, off);
            off += 16;
        } else if (pos) {
            attrib(kPos, 3, GL_FLOAT, false, off);
            off += 12;
            // The position codes with blend values rise in steps of 2, so the third one gives (4 /
            // 2) + 1 = 3 values. When the last value holds four byte indices it is not counted as
            // a weight.
            int betas = pos == D3DFVF_XYZ ? 0 : int((pos - D3DFVF_XYZB1) / 2 + 1);
            int weights = betas - ((fvf & D3DFVF_LASTBETA_UBYTE4) ? 1 : 0);
            if (weights > 0) attrib(kWeights, std::min(weights, 4), GL_FLOAT, false, off);
            // The offset moves past all weights, even those above the four that an attribute can
            // carry.
            off += size_t(weights) * 4;
            if (fvf & D3DFVF_LASTBETA_UBYTE4) {
                attrib(kIndices, 4, GL_UNSIGNED_BYTE, false, off);
                off += 4;
            }
        }
        if (fvf & D3DFVF_NORMAL) {
            attrib(kNormal, 3, GL_FLOAT, false, off);
            off += 12;
        }
        // Point size and specular colour are not passed on, but their 4 bytes still have to be
        // skipped.
        if (fvf & D3DFVF_PSIZE) off += 4;
        if (fvf & D3DFVF_DIFFUSE) {
            // GL_BGRA as the size reorders the bytes of a packed Direct3D colour into red, green,
            // blue, alpha, and normalising maps 255 to 1.
            attrib(kColor, GL_BGRA, GL_UNSIGNED_BYTE, true, off);
            off += 4;
        }
        if (fvf & D3DFVF_SPECULAR) off += 4;
        uint32_t texCount = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
        for (uint32_t t = 0; t < texCount; ++t, off += 8) attrib(kTex0 + int(t), 2, GL_FLOAT, false, off);
    } else if (stream && declaration) {
        for (const D3DVERTEXELEMENT9& e : declaration->Elements()) {
            if (e.Stream != 0) continue;
            int loc = -1;
            switch (e.Usage) {
                case D3DDECLUSAGE_POSITION:
                case D3DDECLUSAGE_POSITIONT: loc = kPos; break;
                case D3DDECLUSAGE_BLENDWEIGHT: loc = kWeights; break;
                case D3DDECLUSAGE_BLENDINDICES: loc = kIndices; break;
                case D3DDECLUSAGE_NORMAL: loc = kNormal; break;
                case D3DDECLUSAGE_COLOR: loc = e.UsageIndex == 0 ? kColor : -1; break;
                case D3DDECLUSAGE_TEXCOORD: loc = kTex0 + e.UsageIndex; break;
                default: break;
            }
            if (loc < 0) continue;
            switch (e.Type) {
                case D3DDECLTYPE_FLOAT1:
                case D3DDECLTYPE_FLOAT2:
                case D3DDECLTYPE_FLOAT3:
                // The float types are numbered from 0, so type + 1 is the number of components.
                case D3DDECLTYPE_FLOAT4: attrib(loc, GLint(e.Type) + 1, GL_FLOAT, false, e.Offset); break;
                case D3DDECLTYPE_D3DCOLOR: attrib(loc, GL_BGRA, GL_UNSIGNED_BYTE, true, e.Offset); break;
                case D3DDECLTYPE_UBYTE4: attrib(loc, 4, GL_UNSIGNED_BYTE, false, e.Offset); break;
                default: break;
            }
        }
    }
    for (int loc = 0; loc < kAttribCount; ++loc) {
        if (enabled[loc]) continue;
        glDisableVertexAttribArray(GLuint(loc));
        // A shader input without data reads this constant instead: white for the colour, so
        // untinted vertices show the texture as it is, and w = 1 for the position.
        if (loc == kColor) glVertexAttrib4f(GLuint(loc), 1, 1, 1, 1);
        else if (loc == kPos) glVertexAttrib4f(GLuint(loc), 0, 0, 0, 1);
        else glVertexAttrib4f(GLuint(loc), 0, 0, 0, 0);
    }
    layoutDirty = false;
}

void GfxDevice::UploadTransforms(GfxLinkedProgram* p) {
    // Matrices are for row vectors, so the order is world, view, projection from left to right.
    // GL_TRUE has GL transpose them on the way in.
    Matrix worldView = MatrixMultiply(world, view);
    // A location below 0 means that the program has no such uniform.
    if (p->wvp >= 0) {
        Matrix wvp = MatrixMultiply(worldView, projection);
        glUniformMatrix4fv(p->wvp, 1, GL_TRUE, &wvp.m[0][0]);
    }
    if (p->world >= 0) glUniformMatrix4fv(p->world, 1, GL_TRUE, &world.m[0][0]);
    if (p->worldView >= 0) glUniformMatrix4fv(p->worldView, 1, GL_TRUE, &worldView.m[0][0]);
    if (p->clipPlanes >= 0) {
        // Distances are taken in clip space; the fixed pipeline's planes are
        // given in world space and are carried over: c = (View x Proj)^-1 w.
        float planes[kClipPlanes][4];
        std::memcpy(planes, clipPlanes, sizeof(planes));
        Matrix inv;
        // With a view and projection that have no inverse, the planes go up as they were given.
        if (p->fixedVertex && renderStates[D3DRS_CLIPPLANEENABLE] &&
            MatrixInverse(inv, MatrixMultiply(view, projection))) {
            for (int i = 0; i < kClipPlanes; ++i)
                for (int r = 0; r < 4; ++r)
                    planes[i][r] = inv.m[r][0] * clipPlanes[i][0] + inv.m[r][1] * clipPlanes[i][1] +
                                   inv.m[r][2] * clipPlanes[i][2] + inv.m[r][3] * clipPlanes[i][3];
        }
        // A plane that is not enabled clips nothing even where the driver
        // keeps clipping after its distance is disabled (llvmpipe does, for a
        // program already in use): its distance is made 0.
        const uint32_t enabled = renderStates[D3DRS_CLIPPING] ? renderStates[D3DRS_CLIPPLANEENABLE] : 0;
        for (int i = 0; i < kClipPlanes; ++i)
            if (!((enabled >> i) & 1)) std::memset(planes[i], 0, sizeof(planes[i]));
        glUniform4fv(p->clipPlanes, kClipPlanes, &planes[0][0]);
    }
    // The serial is kept for each program, so one that was not in use during a change catches up
    // when it is next drawn with.
    p->transformSerial = transformSerial;
}

void GfxDevice::UploadConstants(GfxLinkedProgram* p) {
    if (p->viewport >= 0)
        glUniform4f(p->viewport, float(viewport.X), float(viewport.Y), float(viewport.Width), float(viewport.Height));
    if (p->windowTarget >= 0) glUniform1f(p->windowTarget, TargetIsWindow() ? 1.0f : 0.0f);
    const uint32_t* rs = renderStates;
    if (p->tfactor >= 0) {
        float c[4];
        ArgbToFloats(rs[D3DRS_TEXTUREFACTOR], c);
        glUniform4fv(p->tfactor, 1, c);
    }
    // 8 is D3DCMP_ALWAYS: with the test switched off every pixel passes.
    if (p->alphaFunc >= 0) glUniform1i(p->alphaFunc, rs[D3DRS_ALPHATESTENABLE] ? GLint(rs[D3DRS_ALPHAFUNC]) : 8);
    // The reference value is a byte, so 128 becomes about 0.502.
    if (p->alphaRef >= 0) glUniform1f(p->alphaRef, float(rs[D3DRS_ALPHAREF] & 0xFF) / 255.0f);
    if (p->fog >= 0)
        glUniform4f(p->fog, AsFloat(rs[D3DRS_FOGSTART]), AsFloat(rs[D3DRS_FOGEND]), AsFloat(rs[D3DRS_FOGDENSITY]),
                    float(FogMode()));
    if (p->fogColor >= 0) {
        float c[4];
        ArgbToFloats(rs[D3DRS_FOGCOLOR], c);
        glUniform3fv(p->fogColor, 1, c);
    }
    p->constantsSerial = constantsSerial;
}

int GfxDevice::FogMode() const {
    const uint32_t* rs = renderStates;
    uint32_t mode = 0;
    // The table mode wins, and the vertex mode counts only when the table mode is 0.
    if (rs[D3DRS_FOGENABLE]) mode = rs[D3DRS_FOGTABLEMODE] ? rs[D3DRS_FOGTABLEMODE] : rs[D3DRS_FOGVERTEXMODE];
    // The modes are renumbered for the shaders: 1 linear, 2 exponential, 3 squared exponential,
    // and 0 for no fog.
    return mode == D3DFOG_LINEAR ? 1 : mode == D3DFOG_EXP ? 2 : mode == D3DFOG_EXP2 ? 3 : 0;
}

bool GfxDevice::PrepareDraw() {
    // A draw needs a vertex stream and some description of its vertices; the index buffer is
    // checked by DrawIndexedPrimitive.
    if (loss != Loss::None || !stream || (!fvf && !declaration)) return false;
    BindTargets();
    if (rasterDirty) ApplyRasterState();
    if (programDirty) {
        GfxFfpVertexKey vk;
        if (fvf) {
            vk.pretransformed = (fvf & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW;
            vk.hasColor = (fvf & D3DFVF_DIFFUSE) != 0;
            vk.texCount = uint8_t((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT);
        } else {
            for (const D3DVERTEXELEMENT9& e : declaration->Elements()) {
                if (e.Usage == D3DDECLUSAGE_POSITIONT) vk.pretransformed = 1;
                if (e.Usage == D3DDECLUSAGE_COLOR && e.UsageIndex == 0) vk.hasColor = 1;
                // The highest set number counts, not how many there are: a declaration with sets 0
                // and 2 gives 3.
                if (e.Usage == D3DDECLUSAGE_TEXCOORD) vk.texCount = std::max<uint8_t>(vk.texCount, e.UsageIndex + 1);
            }
        }
        // The low three bits are the set number; the bits above, which ask for generated
        // coordinates, are dropped.
        vk.texIndex0 = uint8_t(stageStates[0][D3DTSS_TEXCOORDINDEX] & 0x7);
        vk.texIndex1 = uint8_t(stageStates[1][D3DTSS_TEXCOORDINDEX] & 0x7);
        GfxFfpPixelKey pk;
        for (int s = 0; s < 2; ++s) {
            const uint32_t* st = stageStates[s];
            // The chain ends at the first disabled stage, so stage 1 is off whenever stage 0 is.
            // Leaving the rest of the key at its initial value lets such states share one program.
            bool off = st[D3DTSS_COLOROP] == D3DTOP_DISABLE || (s == 1 && pk.stage[0][0] == D3DTOP_DISABLE);
            if (off) {
                pk.stage[s][0] = D3DTOP_DISABLE;
                continue;
            }
            const D3DTEXTURESTAGESTATETYPE order[8] = {D3DTSS_COLOROP, D3DTSS_COLORARG1, D3DTSS_COLORARG2,
                                                       D3DTSS_COLORARG0, D3DTSS_ALPHAOP, D3DTSS_ALPHAARG1,
                                                       D3DTSS_ALPHAARG2, D3DTSS_ALPHAARG0};
            for (int i = 0; i < 8; ++i) pk.stage[s][i] = uint8_t(st[order[i]]);
        }
        // The last two arguments choose variants with or without the alpha test and fog.
        GfxLinkedProgram* p = programs->Get(vertexShader, vk, pixelShader, pk,
                                            renderStates[D3DRS_ALPHATESTENABLE] != 0, FogMode() != 0);
        if (p != program) {
            program = p;
        }
        // Lowered even if no program came back: later draws are then refused by the test below,
        // without another lookup, until some state changes.
        programDirty = false;
    }
    if (!program) return false;
    // Has to come before the uploads, since glUniform calls act on the program in use.
    cache->UseProgram(program->name);
    if (program->transformSerial != transformSerial) UploadTransforms(program);
    if (program->constantsSerial != constantsSerial) UploadConstants(program);
    if (vertexShader) program->TakeValues(*vertexShader, program->vsValues);
    if (pixelShader) program->TakeValues(*pixelShader, program->psValues);
    if (texturesDirty) {
        for (int s = 0; s < kStages; ++s) {
            GfxTexture* t = textures[s];
            // The 2D binding always gets a texture: white when the stage is empty or holds a cube
            // or a volume, which are bound at their own targets beside it.
            GLuint flat = whiteTexture;
            if (t && t->Type() == GfxTextureType::Texture2D) flat = t->GlName();
            cache->BindTexture(s, GL_TEXTURE_2D, flat);
            if (t && t->Type() == GfxTextureType::Cube) cache->BindTexture(s, GL_TEXTURE_CUBE_MAP, t->GlName());
            if (t && t->Type() == GfxTextureType::Volume) cache->BindTexture(s, GL_TEXTURE_3D, t->GlName());
        }
        texturesDirty = false;
    }
    ApplySamplers();
    return true;
}

GfxResult GfxDevice::DrawPrimitive(D3DPRIMITIVETYPE type, uint32_t startVertex, uint32_t count) {
    // While the device is lost, draws do nothing and still report success; Clear and Present are
    // the calls that tell the caller.
    if (loss != Loss::None) return D3D_OK;
    if (count == 0) return D3D_OK;
    // Comes before the size check because it makes sure that stream is set.
    if (!PrepareDraw()) return D3DERR_INVALIDCALL;
    GLsizei vertices = 0;
    GLenum mode = GlPrimitive(type, count, vertices);
    // The whole vertex range must lie inside the buffer. With a stride of 36, a strip of 2
    // triangles from vertex 10 needs (10 + 4) x 36 = 504 bytes.
    if (streamStride == 0 || size_t(streamOffset) + (size_t(startVertex) + size_t(vertices)) * streamStride >
                                 stream->Size())
        return D3DERR_INVALIDCALL;
    ApplyVertexLayout();
    glDrawArrays(mode, GLint(startVertex), vertices);
    GFX_CHECK("GfxDevice::DrawPrimitive");
    return D3D_OK;
}

GfxResult GfxDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, int32_t baseVertex, uint32_t minIndex,
                                          uint32_t numVertices, uint32_t startIndex, uint32_t count) {
    if (loss != Loss::None) return D3D_OK;
    if (count == 0) return D3D_OK;
    if (!indices || !PrepareDraw()) return D3DERR_INVALIDCALL;
    GLsizei n = 0;
    GLenum mode = GlPrimitive(type, count, n);
    // Indices take two bytes each, so 6 indices from position 12 need 36 bytes.
    if ((size_t(startIndex) + size_t(n)) * 2 > indices->Size()) return D3DERR_INVALIDCALL;
    // The vertex range the caller names must lie inside the buffer.
    int64_t lastVertex = int64_t(baseVertex) + int64_t(minIndex) + int64_t(numVertices);
    // lastVertex is one past the end of the range. A negative base vertex is refused before the
    // conversion to unsigned could turn it into a huge number.
    if (baseVertex < 0 || streamStride == 0 ||
        uint64_t(streamOffset) + uint64_t(lastVertex) * streamStride > stream->Size())
        return D3DERR_INVALIDCALL;
    ApplyVertexLayout();
    // The element buffer binding is stored in the vertex array, so it must follow
    // ApplyVertexLayout, which binds that array.
    cache->BindElementBuffer(indices->GlName());
    // The start is passed as an offset in bytes, and GL adds baseVertex to each index it reads.
    glDrawElementsBaseVertex(mode, n, GL_UNSIGNED_SHORT, reinterpret_cast<const void*>(size_t(startIndex) * 2),
                             baseVertex);
    GFX_CHECK("GfxDevice::DrawIndexedPrimitive");
    return D3D_OK;
}
