// How each device format is stored and uploaded in OpenGL (platform-internal).
// Depends on libepoxy.
#pragma once

#include "platform/GfxGL.h"
#include "platform/GfxTypes.h"

struct GfxFormatGL {
    GLenum internal = 0, format = 0, type = 0;
    bool compressed = false;
    GLint swizzle[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
};

// False for formats the device cannot hold as textures.
bool GfxFormatToGL(D3DFORMAT format, GfxFormatGL& out);

// True for renderers that decode block-compressed (DXT) textures in software
// on every fetch (Mesa's llvmpipe and softpipe, SwiftShader), judged by the
// GL renderer string: there an uncompressed texture draws faster.
bool GfxDecodesBlocksInSoftware(const char* renderer);
