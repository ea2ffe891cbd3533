/*
 * Translates a D3D9 texture format into what glTexImage-style calls need, and tells from the
 * renderer name whether compressed textures are decoded on the CPU. The mapping starts from a
 * default GfxFormatGL, fills in the GL enums, and overrides the swizzle where GL would read a
 * channel differently from D3D9. The texel data itself is not touched here.
 */
#include "platform/GfxFormatGL.h"

#include <cctype>
#include <string>

bool GfxFormatToGL(D3DFORMAT f, GfxFormatGL& out) {
    out = GfxFormatGL();
    auto set = [&](GLenum i, GLenum fm, GLenum t) {
        out.internal = i;
        out.format = fm;
        out.type = t;
    };
    auto swz = [&](GLint r, GLint g, GLint b, GLint a) {
        out.swizzle[0] = r; out.swizzle[1] = g; out.swizzle[2] = b; out.swizzle[3] = a;
    };
    switch (f) {
        case D3DFMT_A8R8G8B8: set(GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE); break;
        // Same storage as A8R8G8B8, but the X byte may hold anything, so alpha is read as constant
        // one instead of from the texel.
        case D3DFMT_X8R8G8B8: set(GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE); swz(GL_RED, GL_GREEN, GL_BLUE, GL_ONE); break;
        case D3DFMT_A8B8G8R8: set(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE); break;
        case D3DFMT_X8B8G8R8: set(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE); swz(GL_RED, GL_GREEN, GL_BLUE, GL_ONE); break;
        case D3DFMT_R8G8B8: set(GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE); break;
        case D3DFMT_R5G6B5: set(GL_RGB8, GL_RGB, GL_UNSIGNED_SHORT_5_6_5); break;
        case D3DFMT_X1R5G5B5:
            set(GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV);
            swz(GL_RED, GL_GREEN, GL_BLUE, GL_ONE);
            break;
        case D3DFMT_A1R5G5B5: set(GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV); break;
        case D3DFMT_A4R4G4B4: set(GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV); break;
        // GL keeps the single channel in red, so the swizzle moves it: a stored 0.5 samples as (0,
        // 0, 0, 0.5).
        case D3DFMT_A8: set(GL_R8, GL_RED, GL_UNSIGNED_BYTE); swz(GL_ZERO, GL_ZERO, GL_ZERO, GL_RED); break;
        case D3DFMT_L8: set(GL_R8, GL_RED, GL_UNSIGNED_BYTE); swz(GL_RED, GL_RED, GL_RED, GL_ONE); break;
        case D3DFMT_A8L8: set(GL_RG8, GL_RG, GL_UNSIGNED_BYTE); swz(GL_RED, GL_RED, GL_RED, GL_GREEN); break;
        case D3DFMT_L16: set(GL_R16, GL_RED, GL_UNSIGNED_SHORT); swz(GL_RED, GL_RED, GL_RED, GL_ONE); break;
        case D3DFMT_A16B16G16R16: set(GL_RGBA16, GL_RGBA, GL_UNSIGNED_SHORT); break;
        // D3D9 reads channels a float format lacks as one, while GL would give zero for green and
        // blue.
        case D3DFMT_R16F: set(GL_R16F, GL_RED, GL_HALF_FLOAT); swz(GL_RED, GL_ONE, GL_ONE, GL_ONE); break;
        case D3DFMT_A16B16G16R16F: set(GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT); break;
        case D3DFMT_R32F: set(GL_R32F, GL_RED, GL_FLOAT); swz(GL_RED, GL_ONE, GL_ONE, GL_ONE); break;
        case D3DFMT_A32B32G32R32F: set(GL_RGBA32F, GL_RGBA, GL_FLOAT); break;
        // Block data is uploaded by its internal format alone, so format and type stay 0 and the
        // flag selects the compressed path.
        case D3DFMT_DXT1: set(GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0); out.compressed = true; break;
        // DXT2 has the block layout of DXT3, and DXT4 that of DXT5; they differ just in whether
        // colour is premultiplied by alpha.
        case D3DFMT_DXT2:
        case D3DFMT_DXT3: set(GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0); out.compressed = true; break;
        case D3DFMT_DXT4:
        case D3DFMT_DXT5: set(GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0); out.compressed = true; break;
        default: return false;
    }
    return true;
}

bool GfxDecodesBlocksInSoftware(const char* renderer) {
    if (!renderer) return false;
    std::string lower(renderer);
    // tolower is undefined for negative values, which a plain char can hold, hence the cast.
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    for (const char* name : {"llvmpipe", "softpipe", "swiftshader"})
        if (lower.find(name) != std::string::npos) return true;
    return false;
}
