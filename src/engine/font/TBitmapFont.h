// Text drawn from one texture holding a grid of 32 x 32 glyph cells, one
// glyph per character from code 32. Two fonts use it: the engine font
// g_Font (monospaced, the editors' overlay texts) and the GUI skin's own
// font (proportional, with a width table read from a text file of
// "index=width" lines), which draws widget captions clipped to their
// rectangles. Coordinates are fractions of the current viewport, as with
// every screen quad. Depends on the render device, the texture cache and
// the buffer pool.
#pragma once

#include <cstdint>

#include "engine/render/TBufferPool.h"
#include "engine/render/TTextureManager.h"

struct TFontParams {
    uint16_t glyphCount = 128;
    int cellWidth = 32, cellHeight = 32;
    int textureWidth = 512, textureHeight = 256;
    float spacing = 0.6f;
    char textureFile[128] = "Font.tga";
    float scale = 0.61f;
    char widthFile[260] = "";  // empty: every glyph is a cell wide
};

// A clip rectangle in viewport fractions.
struct TFontRect {
    float x = 0, y = 0, w = 1, h = 1;
};

class TBitmapFont {
public:
    static constexpr int kGlyphWidths = 128;
    static constexpr int kBatchQuads = 256;
    static constexpr const char* kFolder = "Data\\GUI\\";
    // Width files are read up to this size; 128 records need a few kilobytes.
    static constexpr size_t kWidthFileLimit = 1u << 20;

    // Reads up to 128 "index=width" records into out (each width + 2,
    // within 0 and the cell width); the entries past the last record are
    // left as they are. Returns the number of records read.
    static int ParseWidths(const char* data, size_t size, int cellWidth, int (&out)[kGlyphWidths]);

    // Stores the parameters and reads the widths (every glyph a cell wide
    // without a width file).
    void Init(const TFontParams& params);
    // The vertex buffer and the texture; false when the texture did not load.
    bool LoadTexture();
    bool IsLoaded() const;

    // A monospaced line; x, y the top-left corner, size the glyph height.
    void DrawText(const char* text, float x, float y, float size, float red, float green, float blue, float alpha,
                  float z);
    float TextWidth(const char* text, float size) const;
    // A proportional line from (penX, y) clipped to the rectangle; with
    // justify, a line filling more than three quarters of the rectangle is
    // stretched to its right edge at the spaces.
    void DrawTextInRect(const char* text, float rectX, float rectY, float rectW, float rectH, float penX, float y,
                        float size, uint32_t colour, bool justify, float z);

    int GlyphWidth(int glyph) const { return glyph >= 0 && glyph < kGlyphWidths ? widths[glyph] : 0; }
    const TFontParams& Params() const { return params; }
    // What the last draw did: quads drawn and draw calls made.
    int LastQuads() const { return lastQuads; }
    int LastDrawCalls() const { return lastDrawCalls; }

    // Glyph of a character code (codes below 32 give glyph 0, codes past the
    // glyph count glyph 31).
    int GlyphOf(int code) const;

private:
    void Begin();
    void Add(float x, float y, float w, float h, uint32_t colour, float u0, float v0, float u1, float v1, float z);
    void Flush(bool more);
    void End();

    TFontParams params;
    int widths[kGlyphWidths] = {};
    int perRow = 16;
    float cellU = 1.0f / 16, cellV = 1.0f / 8;
    TTextureRef texture;
    TBufferRef buffer = -1;
    int pending = 0, lastQuads = 0, lastDrawCalls = 0;
    uint32_t savedAlphaOp = 0, savedAlphaArg2 = 0;
};

extern TBitmapFont g_Font;
