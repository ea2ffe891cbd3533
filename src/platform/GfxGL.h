// OpenGL access for the gfx device's own files (never included by headers
// that code outside the platform layer sees). In debug builds every public
// device operation ends with a check of the GL error flag, so a wrong call
// is reported where it happened instead of frames later.
// Depends on libepoxy.
#pragma once

#include <epoxy/gl.h>

#include <cstdint>

// Reports and clears pending GL errors; `where` names the operation.
void GfxReportGlErrors(const char* where);
// Number of GL errors seen since the program started (tests assert on it).
int GfxGlErrorCount();
// A number no other resource of the process had: unlike an address or a GL
// name, it is never handed out again after its owner is gone.
uint64_t GfxNewResourceSerial();

#ifndef NDEBUG
#define GFX_CHECK(where) GfxReportGlErrors(where)
#else
#define GFX_CHECK(where) ((void)0)
#endif
