/*
 * Works out sizes for pixel formats and vertex layouts, and keeps two process-wide counters, one
 * for resource serials and one for GL errors. The counters are atomic; the size functions depend
 * on their arguments alone. GfxFormatRowBytes times GfxFormatRowCount is the size of a tightly
 * packed level.
 */
#include "platform/GfxTypes.h"

#include <atomic>
#include <cstdio>

#include "platform/GfxGL.h"

namespace {
std::atomic<int> g_glErrors{0};
std::atomic<uint64_t> g_resourceSerial{1};
}  // namespace

uint64_t GfxNewResourceSerial() { return g_resourceSerial++; }

void GfxReportGlErrors(const char* where) {
    // Each glGetError call returns and clears one flag, so the loop drains them; a leftover would
    // be reported under a later caller's name.
    for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError()) {
        ++g_glErrors;
        std::fprintf(stderr, "gfx: GL error 0x%04X in %s\n", e, where);
    }
}

int GfxGlErrorCount() { return g_glErrors.load(); }

bool GfxFormatIsCompressed(D3DFORMAT f) {
    return f == D3DFMT_DXT1 || f == D3DFMT_DXT2 || f == D3DFMT_DXT3 || f == D3DFMT_DXT4 || f == D3DFMT_DXT5;
}

bool GfxFormatIsDepth(D3DFORMAT f) {
    return f == D3DFMT_D16 || f == D3DFMT_D16_LOCKABLE || f == D3DFMT_D24S8 || f == D3DFMT_D24X8 || f == D3DFMT_D32;
}

static uint32_t PixelBytes(D3DFORMAT f) {
    switch (f) {
        case D3DFMT_A8:
        case D3DFMT_L8: return 1;
        case D3DFMT_R5G6B5:
        case D3DFMT_X1R5G5B5:
        case D3DFMT_A1R5G5B5:
        case D3DFMT_A4R4G4B4:
        case D3DFMT_A8L8:
        case D3DFMT_L16:
        case D3DFMT_R16F:
        case D3DFMT_D16:
        case D3DFMT_D16_LOCKABLE: return 2;
        case D3DFMT_R8G8B8: return 3;
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8:
        case D3DFMT_A8B8G8R8:
        case D3DFMT_X8B8G8R8:
        case D3DFMT_R32F:
        case D3DFMT_D24S8:
        case D3DFMT_D24X8:
        case D3DFMT_D32: return 4;
        case D3DFMT_A16B16G16R16:
        case D3DFMT_A16B16G16R16F: return 8;
        case D3DFMT_A32B32G32R32F: return 16;
        default: return 0;
    }
}

uint32_t GfxFormatRowBytes(D3DFORMAT f, uint32_t width) {
    if (GfxFormatIsCompressed(f)) {
        uint32_t blocks = (width + 3) / 4;
        // Width 5 gives 2 blocks, 16 bytes in DXT1; width 0 still counts as one block.
        if (blocks == 0) blocks = 1;
        return blocks * (f == D3DFMT_DXT1 ? 8 : 16);
    }
    return PixelBytes(f) * width;
}

uint32_t GfxFormatRowCount(D3DFORMAT f, uint32_t height) {
    if (GfxFormatIsCompressed(f)) return height == 0 ? 1 : (height + 3) / 4;
    return height;
}

uint32_t GfxFvfStride(uint32_t fvf) {
    uint32_t size = 0;
    // Position kinds are values, not separate bits: XYZB1 (0x006) has the bits of XYZ and XYZRHW,
    // so the masked field is compared whole.
    switch (fvf & D3DFVF_POSITION_MASK) {
        case D3DFVF_XYZ: size += 12; break;
        case D3DFVF_XYZRHW: size += 16; break;
        case D3DFVF_XYZB1: size += 16; break;
        case D3DFVF_XYZB2: size += 20; break;
        case D3DFVF_XYZB3: size += 24; break;
        case D3DFVF_XYZB4: size += 28; break;
        case D3DFVF_XYZB5: size += 32; break;
        default: break;
    }
    if (fvf & D3DFVF_NORMAL) size += 12;
    if (fvf & D3DFVF_PSIZE) size += 4;
    if (fvf & D3DFVF_DIFFUSE) size += 4;
    if (fvf & D3DFVF_SPECULAR) size += 4;
    // Each texture set counts as two floats: 0x142 (XYZ, DIFFUSE, TEX1) gives 12 + 4 + 8 = 24.
    size += 8 * ((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT);
    return size;
}
