/*
 * Turns strings into textured screen quads, at most one per character, and draws them in batches
 * through the shared buffer pool. Init goes before LoadTexture, which takes the texture name and
 * the grid sizes from the stored parameters; both draw methods return early until the texture is
 * loaded. A draw runs Begin, then Add for each visible glyph, then End. Begin changes two texture
 * stage states that End puts back, so nothing may return between them. DrawText places glyphs by
 * their index, while DrawTextInRect carries a pen forward by each glyph's own width.
 */
#include "engine/font/TBitmapFont.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <cstdio>
#include <cstring>

#include "log/TLogFile.h"
#include "engine/render/TRenderDevice.h"
#include "engine/render/TShaderManager.h"
#include "platform/GfxDevice.h"
#include "platform/PathResolver.h"

TBitmapFont g_Font;

namespace {
constexpr int kVertices = TBitmapFont::kBatchQuads * int(TBufferPool::kBatchQuadVertices);

uint32_t PackColour(float r, float g, float b, float a) {
    auto c = [](float v) { return uint32_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return c(a) << 24 | c(r) << 16 | c(g) << 8 | c(b);
}
}  // namespace

void TBitmapFont::Init(const TFontParams& p) {
    params = p;
    // The cell sizes are at least 1 from here on, because LoadTexture divides by the cell width.
    params.cellWidth = std::max(1, params.cellWidth);
    params.cellHeight = std::max(1, params.cellHeight);
    params.glyphCount = std::max<uint16_t>(1, params.glyphCount);
    // Filled before the file is opened, so a missing or short file leaves a full cell width in the
    // entries it does not cover.
    for (int& w : widths) w = params.cellWidth;
    if (!params.widthFile[0]) return;
    FILE* f = OpenDataFile(params.widthFile, "rb");
    if (!f) {
        g_Log.WriteLine("Font: no width file %s, the font is monospaced", params.widthFile);
        return;
    }
    // 128 short records: anything past the limit is never read.
    std::string data;
    char chunk[4096];
    size_t n;
    // The size is tested before the read, and the last chunk is trimmed to what still fits under
    // the limit.
    while (data.size() < kWidthFileLimit && (n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        data.append(chunk, std::min(n, kWidthFileLimit - data.size()));
    std::fclose(f);
    const int records = ParseWidths(data.data(), data.size(), params.cellWidth, widths);
    if (records < kGlyphWidths)
        g_Log.WriteLine("Font: width file %s ends after %d records", params.widthFile, records);
}

// With a cell width of 32, "7=10 3=40" gives out[0] = 12 and out[1] = 32 and returns 2. The first
// malformed record ends the parse; the complete ones before it stay.
int TBitmapFont::ParseWidths(const char* data, size_t size, int cellWidth, int (&out)[kGlyphWidths]) {
    // Records as "%i=%i" reads them: blanks, an integer (decimal, 0x hex or
    // 0 octal), "=" right after it, then blanks and a second integer. The
    // index is ignored: the widths are taken in file order.
    const char* p = data;
    const char* end = data + size;
    if (size >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0) p += 3;  // a UTF-8 byte-order mark
    auto blanks = [&] {
        while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f')) ++p;
    };
    // An integer with its sign; huge values saturate, nothing wraps.
    auto integer = [&](long long& v) {
        blanks();
        const char* q = p;
        bool negative = false;
        if (q < end && (*q == '+' || *q == '-')) negative = *q++ == '-';
        int base = 10;
        // The prefix counts only when a hex digit follows. "0x1F" is 31 and "010" is 8, but in
        // "0xg" the number is the single 0 and parsing stops at the x.
        if (q + 1 < end && q[0] == '0' && (q[1] == 'x' || q[1] == 'X') && q + 2 < end && std::isxdigit(static_cast<unsigned char>(q[2]))) {
            base = 16;
            q += 2;
        } else if (q < end && q[0] == '0') {
            base = 8;
        }
        auto digit = [base](char c) {
            if (c >= '0' && c <= '9' && c - '0' < base) return c - '0';
            if (base == 16 && c >= 'a' && c <= 'f') return c - 'a' + 10;
            if (base == 16 && c >= 'A' && c <= 'F') return c - 'A' + 10;
            return -1;
        };
        if (q >= end || digit(*q) < 0) return false;
        // The cap is applied after every digit, so the largest intermediate value is 16 times 2^40
        // plus 15, well within a long long.
        constexpr long long kCap = 1LL << 40;
        long long value = 0;
        for (; q < end && digit(*q) >= 0; ++q) value = std::min(kCap, value * base + digit(*q));
        v = negative ? -value : value;
        p = q;
        return true;
    };
    int records = 0;
    for (; records < kGlyphWidths; ++records) {
        long long index = 0, value = 0;
        if (!integer(index) || p >= end || *p != '=') break;
        ++p;
        if (!integer(value)) break;
        // Each width is the value plus 2, within 0 and the cell width.
        out[records] = int(std::clamp(value + 2, 0LL, (long long)std::max(0, cellWidth)));
    }
    return records;
}

bool TBitmapFont::LoadTexture() {
    if (g_Buffers.CreateVertexBuffer(buffer, VF_Screen, kVertices) < 0) return false;
    if (auto* v = static_cast<TScreenVertex*>(g_Buffers.Lock(buffer))) {
        for (int i = 0; i < kVertices; ++i) v[i] = {0, 0, 0.99f, 0.5f, 0xFFFFFFFF, 0, 0};
        g_Buffers.Unlock(buffer);
    }
    texture = g_Textures.Load(params.textureFile, kFolder, false);
    if (!IsLoaded()) return false;
    // For a 512 x 256 texture with 32 x 32 cells this gives 16 glyphs per row, cellU 0.0625 and
    // cellV 0.125.
    perRow = std::max(1, params.textureWidth / params.cellWidth);
    cellU = float(params.cellWidth) / float(std::max(1, params.textureWidth));
    cellV = float(params.cellHeight) / float(std::max(1, params.textureHeight));
    return true;
}

bool TBitmapFont::IsLoaded() const { return texture.index >= 0 && g_Textures.IsLoaded(texture.index); }

// 'A' (65) gives glyph 33; a code past the table gives 31, the cell of '?'. Checking against
// kGlyphWidths as well keeps the result a valid index into widths even when glyphCount is larger.
int TBitmapFont::GlyphOf(int code) const {
    int g = code >= 32 ? code - 32 : 0;
    if (g >= params.glyphCount || g >= kGlyphWidths) g = 31;
    return g;
}

void TBitmapFont::Begin() {
    lastQuads = lastDrawCalls = pending = 0;
    g_Textures.Bind(0, texture);
    g_Shaders.SetShaders(nullptr, nullptr);
    // The colour's alpha fades the glyphs: texture alpha times vertex alpha.
    if (GfxDevice* d = g_Device.GetDevice()) {
        d->GetTextureStageState(0, D3DTSS_ALPHAOP, &savedAlphaOp);
        d->GetTextureStageState(0, D3DTSS_ALPHAARG2, &savedAlphaArg2);
    }
    g_Device.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    g_Device.SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    g_Buffers.Bind(0, buffer);
    g_Buffers.BeginQuads(buffer);
}

void TBitmapFont::Add(float x, float y, float w, float h, uint32_t colour, float u0, float v0, float u1, float v1,
                      float z) {
    // A full batch is drawn before the next quad is added, so the buffer never holds more than
    // kBatchQuads. A line of 300 visible glyphs becomes draws of 256 and 44.
    if (pending == kBatchQuads) Flush(true);
    g_Buffers.AddQuad(x, y, w, h, colour, u0, v0, u1, v1, z);
    ++pending;
}

// The quads are closed before they are drawn, and reopened only when more will follow. With
// nothing pending the buffer is still closed, but no draw call is made or counted.
void TBitmapFont::Flush(bool more) {
    g_Buffers.EndQuads(buffer);
    if (pending > 0) {
        g_Device.DrawPrimitive(D3DPT_TRIANGLELIST, 0, uint32_t(pending * 2));
        lastQuads += pending;
        ++lastDrawCalls;
    }
    pending = 0;
    if (more) g_Buffers.BeginQuads(buffer);
}

void TBitmapFont::End() {
    Flush(false);
    g_Device.SetTextureStageState(0, D3DTSS_ALPHAOP, savedAlphaOp);
    g_Device.SetTextureStageState(0, D3DTSS_ALPHAARG2, savedAlphaArg2);
}

void TBitmapFont::DrawText(const char* text, float x, float y, float size, float red, float green, float blue,
                           float alpha, float z) {
    // Cleared ahead of the early return, so a refused draw reports zero quads instead of the
    // previous draw's count.
    lastQuads = lastDrawCalls = 0;
    if (!IsLoaded() || !text) return;
    const uint32_t colour = PackColour(red, green, blue, alpha);
    const float w = size * params.scale;
    Begin();
    for (int i = 0; text[i]; ++i) {
        // Bytes from 128 up become negative here and are drawn as a space; TextWidth measures them
        // the same way.
        const int code = static_cast<signed char>(text[i]);
        const int g = GlyphOf(code < 0 ? 32 : code);
        const float u = float(g % perRow) * cellU, v = float(g / perRow) * cellV;
        // The step is a fraction of the quad width. With the default scale 0.61 and spacing 0.6,
        // size 0.1 gives quads 0.061 wide placed 0.0366 apart, so neighbouring cells overlap.
        Add(x + params.spacing * w * float(i), y, w, size, colour, u, v, u + cellU, v + cellV, z);
    }
    End();
}

float TBitmapFont::TextWidth(const char* text, float size) const {
    float total = 0;
    if (!text) return 0;
    for (int i = 0; text[i]; ++i) {
        const int code = static_cast<signed char>(text[i]);
        total += float(widths[GlyphOf(code < 0 ? 32 : code)]) * size * params.scale / 32.0f;
    }
    return total;
}

void TBitmapFont::DrawTextInRect(const char* text, float rectX, float rectY, float rectW, float rectH, float penX,
                                 float y, float size, uint32_t colour, bool justify, float z) {
    lastQuads = lastDrawCalls = 0;
    if (!IsLoaded() || !text) return;
    const float unit = size * params.scale / 32.0f;
    // Stretching: the gaps between words (runs of spaces with a word on
    // either side) widen in proportion to their own width until the last
    // glyph ends at the rectangle's right edge.
    int firstInk = -1, lastInk = -1;
    for (int i = 0; text[i]; ++i)
        if (text[i] != ' ') {
            if (firstInk < 0) firstInk = i;
            lastInk = i;
        }
    auto advanceOf = [&](int i) { return float(widths[GlyphOf(static_cast<unsigned char>(text[i]))]) * unit * params.spacing; };
    float extra = 0, gaps = 0;
    // At least two non-space characters are needed; for an empty or blank line both indexes stay
    // -1 and nothing is stretched.
    if (justify && lastInk > firstInk) {
        const float width = TextWidth(text, size);
        if (width > 0.75f * rectW && width < rectW) {
            float end = penX;
            for (int i = 0; i < lastInk; ++i) {
                end += advanceOf(i);
                if (text[i] == ' ' && i > firstInk) gaps += advanceOf(i);
            }
            // The last glyph counts with its full width, not its spaced advance, because its right
            // edge is what must meet the rectangle.
            end += float(widths[GlyphOf(static_cast<unsigned char>(text[lastInk]))]) * unit;
            extra = rectX + rectW - end;
            // Stretching only widens, and a line without an inner gap has nothing to widen. This
            // also keeps the division by gaps below from meeting zero.
            if (extra <= 0 || gaps <= 0) extra = 0;
        }
    }
    const float right = rectX + rectW, bottom = rectY + rectH;
    const float texW = float(std::max(1, params.textureWidth));
    float pen = penX, gapsBefore = 0;
    Begin();
    for (int i = 0; text[i]; ++i) {
        const int g = GlyphOf(static_cast<unsigned char>(text[i]));
        const float w = float(widths[g]) * unit;
        // The shift grows with the gap width already passed. With extra 0.03 and gaps of 0.01 and
        // 0.02, the first word stays put, the second moves by 0.01 and the third by 0.03.
        float qx = pen + (extra > 0 ? extra * gapsBefore / gaps : 0), qy = y, qw = w, qh = size;
        // The pen moves before the clipping test, so a glyph that is skipped still takes up its
        // space.
        pen += w * params.spacing;
        if (text[i] == ' ' && i > firstInk && i < lastInk) gapsBefore += w * params.spacing;
        // A glyph is sampled as a strip centred in its cell. Glyph 33, 16 wide in a 512 texture
        // with 16 cells per row, has its centre at 1.5 * 0.0625 = 0.09375 and spans u from
        // 0.078125 to 0.109375.
        const float uc = (float(g % perRow) + 0.5f) * cellU, half = float(widths[g]) / texW * 0.5f;
        float u0 = uc - half, u1 = uc + half;
        float v0 = float(g / perRow) * cellV, v1 = v0 + cellV;
        // Quads wholly outside are dropped, and so are those without width, since the cuts below
        // divide by qw.
        if (qw <= 0 || qx + qw <= rectX || qy + qh <= rectY || qx >= right || qy >= bottom) continue;
        // Cut at the edges, the texture rectangle in the same proportion.
        if (qx < rectX) {
            // The texture edge moves first, while qw is still the uncut width. A quad at 0.10,
            // 0.04 wide, against a left edge of 0.11 loses a quarter of its strip and keeps a
            // width of 0.03.
            u0 += (u1 - u0) * (rectX - qx) / qw;
            qw -= rectX - qx;
            qx = rectX;
        }
        if (qx + qw > right) {
            // Works on what the left cut kept, so a glyph wider than the rectangle is trimmed
            // correctly on both sides.
            u1 -= (u1 - u0) * (qx + qw - right) / qw;
            qw = right - qx;
        }
        if (qy < rectY) {
            v0 += (v1 - v0) * (rectY - qy) / qh;
            qh -= rectY - qy;
            qy = rectY;
        }
        if (qy + qh > bottom) {
            v1 -= (v1 - v0) * (qy + qh - bottom) / qh;
            qh = bottom - qy;
        }
        Add(qx, qy, qw, qh, colour, u0, v0, u1, v1, z);
    }
    End();
}
