/*
 * Turns the skin's text description into a list of elements and draws them as clipped, textured
 * quads. Parse fills the list that each draw call looks up by index, and LoadTexture supplies the
 * texture and the vertex buffer. Drawing goes through one batch at a time: BeginBatch binds the
 * texture and opens the buffer, Piece clips and adds quads, EndBatch submits them. The buffer and
 * its quad counter are shared by all drawing here, so batches must not nest and each successful
 * BeginBatch needs its EndBatch.
 */
#include "gui/GUI_Skin.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "log/TLogFile.h"
#include "engine/render/TRenderDevice.h"
#include "engine/render/TShaderManager.h"
#include "gui/GuiTextFile.h"

// Parse reads this many groups of four numbers, and DrawElement indexes up to this many parts, so
// the two stay in step only through this function. A type not listed, even a negative one, is a
// single stretched piece.
int GUI_Skin::PartCount(int type) {
    switch (type) {
        case 1: case 2: case 4: case 5: return 3;
        case 3: return 8;
        default: return 1;
    }
}

void GUI_Skin::Clear() { elements.clear(); }

bool GUI_Skin::LoadFile(const char* path) {
    std::string data;
    if (!ReadGuiTextFile(path, data)) return false;
    std::vector<std::string> problems;
    // The number of elements read is ignored: a file that opens counts as loaded even when reading
    // stops at its first element.
    Parse(data.data(), data.size(), &problems);
    for (const std::string& p : problems) g_Log.WriteLine("Skin %s: %s", path, p.c_str());
    return true;
}

// Expects the element count, then for each element its type, four margins and the corners of its
// parts. The old list is dropped first. On a cut element the index e is returned, which equals the
// number of complete elements kept.
int GUI_Skin::Parse(const char* data, size_t size, std::vector<std::string>* problems) {
    elements.clear();
    TGuiTokens tokens(data, size);
    auto problem = [&](const std::string& what) {
        if (problems) problems->push_back("line " + std::to_string(tokens.Line()) + ": " + what);
    };
    double count = 0;
    if (!tokens.NextNumber(count)) {
        problem("the element count is missing");
        return 0;
    }
    if (!(count >= 0)) count = 0;
    if (count > kMaxElements) {
        // Capping at 1e18 keeps the conversion to int64_t in range, since a token such as 1e300
        // passes as a finite number.
        problem("element count " + std::to_string(int64_t(std::fmin(count, 1e18))) + " cut to " +
                std::to_string(kMaxElements));
        count = kMaxElements;
    }
    for (int e = 0; e < int(count); ++e) {
        double n[4 + 1];
        if (!tokens.NextNumber(n[0])) {
            problem("element " + std::to_string(e) + ": no type; " + std::to_string(e) + " elements read");
            return e;
        }
        GUI_SkinElement el;
        // Clamped first because converting a double outside the range of int is undefined.
        el.type = int(std::clamp(n[0], -1e9, 1e9));
        for (int i = 0; i < 4; ++i)
            if (!tokens.NextNumber(n[i + 1])) {
                problem("element " + std::to_string(e) + ": margins cut short");
                return e;
            }
        // Pixels of the 1024 x 768 reference become screen fractions: a left margin of 8 is 8 /
        // 1024 = 0.0078.
        el.left = float(n[1] / 1024), el.top = float(n[2] / 768), el.right = float(n[3] / 1024),
        el.bottom = float(n[4] / 768);
        for (int p = 0; p < PartCount(el.type); ++p) {
            double c[4];
            for (double& v : c)
                if (!tokens.NextNumber(v)) {
                    problem("element " + std::to_string(e) + ": part " + std::to_string(p) + " cut short");
                    return e;
                }
            GUI_SkinPart part;
            // The same corners give both the screen size and the texture rectangle. Corners 0 0 64
            // 32 make w = 64 / 1024 = 0.0625, h = 32 / 768 = 0.0417, u1 = 64 / 512 = 0.125 and v1
            // = 0.0625.
            part.w = float((c[2] - c[0]) / 1024), part.h = float((c[3] - c[1]) / 768);
            part.u0 = float(c[0] / 512), part.v0 = float(c[1] / 512), part.u1 = float(c[2] / 512),
            part.v1 = float(c[3] / 512);
            el.parts.push_back(part);
        }
        // Added only once its last part is read, so a cut element never enters the list.
        elements.push_back(el);
    }
    return int(elements.size());
}

// The result speaks for the texture alone. If quads is still negative afterwards, BeginBatch tries
// to create the buffer again.
bool GUI_Skin::LoadTexture() {
    texture = g_Textures.Load("gui_skin.tga", "Data/GUI/", true);
    // In place: the ref may hold a buffer of an earlier device.
    g_Buffers.CreateVertexBuffer(quads, VF_Screen, kBatchQuads * TBufferPool::kBatchQuadVertices);
    return texture.index >= 0 && g_Textures.IsLoaded(texture.index);
}

// The pointer leads into the elements vector, so it must not be kept across Clear, Parse or
// LoadFile.
const GUI_SkinElement* GUI_Skin::Element(int e) const {
    return e >= 0 && e < int(elements.size()) ? &elements[size_t(e)] : nullptr;
}

float GUI_Skin::PartWidth(int e, int p) const {
    const GUI_SkinElement* el = Element(e);
    return el && p >= 0 && p < int(el->parts.size()) ? el->parts[size_t(p)].w : 0;
}
float GUI_Skin::PartHeight(int e, int p) const {
    const GUI_SkinElement* el = Element(e);
    return el && p >= 0 && p < int(el->parts.size()) ? el->parts[size_t(p)].h : 0;
}

// On false no batch is open and the caller must return without calling EndBatch.
bool GUI_Skin::BeginBatch(const TTextureRef& tex) {
    if (!g_Device.GetDevice()) return false;
    if (quads < 0 && g_Buffers.CreateVertexBuffer(quads, VF_Screen, kBatchQuads * TBufferPool::kBatchQuadVertices) < 0)
        return false;
    g_Textures.Bind(0, tex);
    g_Shaders.SetShaders(nullptr, nullptr);
    g_Buffers.Bind(0, quads);
    g_Buffers.BeginQuads(quads);
    batched = 0;
    return true;
}

// Each quad is two triangles. When clipping removed every piece, the buffer is still closed but
// nothing is drawn.
void GUI_Skin::EndBatch() {
    g_Buffers.EndQuads(quads);
    if (batched > 0) g_Device.DrawPrimitive(D3DPT_TRIANGLELIST, 0, uint32_t(batched * 2));
    batched = 0;
}

void GUI_Skin::Piece(float x, float y, float w, float h, const GUI_SkinPart& p, const GUI_Rect& clip,
                     uint32_t colour, float z) {
    // Middle pieces get a zero or negative size when the rectangle is smaller than its two ends;
    // they are dropped here.
    if (w <= 0 || h <= 0) return;
    float u0 = p.u0, v0 = p.v0, u1 = p.u1, v1 = p.v1;
    const float r = clip.x + clip.w, b = clip.y + clip.h;
    if (x >= r || y >= b || x + w <= clip.x || y + h <= clip.y) return;
    // The texture edge moves before w shrinks, because the ratio needs the old width. With x =
    // 0.1, w = 0.4, clip.x = 0.2 and u from 0 to 1, u0 becomes 0.1 / 0.4 = 0.25 and w becomes 0.3.
    if (x < clip.x) {
        u0 += (u1 - u0) * (clip.x - x) / w;
        w -= clip.x - x;
        x = clip.x;
    }
    // Works on the values left by the first cut, whose ratio of texture to width is unchanged.
    // Continuing with r = 0.4, the excess is 0.1, so u1 = 1 - 0.75 * 0.1 / 0.3 = 0.75 and w = 0.2.
    if (x + w > r) {
        u1 -= (u1 - u0) * (x + w - r) / w;
        w = r - x;
    }
    if (y < clip.y) {
        v0 += (v1 - v0) * (clip.y - y) / h;
        h -= clip.y - y;
        y = clip.y;
    }
    if (y + h > b) {
        v1 -= (v1 - v0) * (y + h - b) / h;
        h = b - y;
    }
    // A full buffer is drawn and reopened; EndBatch resets the counter, and the bindings made by
    // BeginBatch are not repeated.
    if (batched == kBatchQuads) {
        EndBatch();
        g_Buffers.BeginQuads(quads);
    }
    g_Buffers.AddQuad(x, y, w, h, colour, u0, v0, u1, v1, z);
    ++batched;
}

void GUI_Skin::DrawElement(int e, float x, float y, float w, float h, const GUI_Rect& clip, uint32_t colour,
                           float z) {
    const GUI_SkinElement* el = Element(e);
    // The part count is checked because elements is public and may hold an entry with too few
    // parts for its type. BeginBatch comes last so that no failed check leaves a batch open.
    if (!el || el->parts.size() < size_t(PartCount(el->type)) || !BeginBatch(texture)) return;
    x += el->left;
    y += el->top;
    w -= el->left + el->right;
    h -= el->top + el->bottom;
    const auto& p = el->parts;
    switch (el->type) {
        case 1:
        case 2: {
            // Type 1 keeps the height of its middle part, type 2 fills the rectangle's height. The
            // ends keep their width and the middle takes the rest: 0.3 wide with ends of 0.05
            // leaves 0.2.
            const float bh = el->type == 1 ? p[1].h : h;
            Piece(x, y, p[0].w, bh, p[0], clip, colour, z);
            Piece(x + p[0].w, y, w - p[0].w - p[2].w, bh, p[1], clip, colour, z);
            Piece(x + w - p[2].w, y, p[2].w, bh, p[2], clip, colour, z);
            break;
        }
        case 4:
        case 5: {
            const float bw = el->type == 4 ? p[1].w : w;
            Piece(x, y, bw, p[0].h, p[0], clip, colour, z);
            Piece(x, y + p[0].h, bw, h - p[0].h - p[2].h, p[1], clip, colour, z);
            Piece(x, y + h - p[2].h, bw, p[2].h, p[2], clip, colour, z);
            break;
        }
        case 3: {
            // Corners top-left, top-right, bottom-left, bottom-right; edges top, bottom, left, right.
            Piece(x, y, p[0].w, p[0].h, p[0], clip, colour, z);
            Piece(x + w - p[1].w, y, p[1].w, p[1].h, p[1], clip, colour, z);
            Piece(x, y + h - p[2].h, p[2].w, p[2].h, p[2], clip, colour, z);
            Piece(x + w - p[3].w, y + h - p[3].h, p[3].w, p[3].h, p[3], clip, colour, z);
            // Each edge spans the gap between the two corners it touches, so corners of different
            // sizes still meet their edges.
            Piece(x + p[0].w, y, w - p[0].w - p[1].w, p[4].h, p[4], clip, colour, z);
            Piece(x + p[2].w, y + h - p[5].h, w - p[2].w - p[3].w, p[5].h, p[5], clip, colour, z);
            Piece(x, y + p[0].h, p[6].w, h - p[0].h - p[2].h, p[6], clip, colour, z);
            Piece(x + w - p[7].w, y + p[1].h, p[7].w, h - p[1].h - p[3].h, p[7], clip, colour, z);
            break;
        }
        default: Piece(x, y, w, h, p[0], clip, colour, z); break;
    }
    EndBatch();
}

void GUI_Skin::DrawPicture(const TTextureRef& picture, float x, float y, float w, float h, float u0, float v0,
                           float u1, float v1, const GUI_Rect& clip, uint32_t colour, float z) {
    if (!BeginBatch(picture)) return;
    // Piece takes only the texture corners from the part; the size comes from its own arguments.
    GUI_SkinPart part{w, h, u0, v0, u1, v1};
    Piece(x, y, w, h, part, clip, colour, z);
    EndBatch();
}

void GUI_Skin::DrawText(const char* text, const GUI_Rect& rect, const GUI_Rect& clip, float size, uint32_t colour,
                        bool centred) {
    if (!text || !text[0]) return;
    // The text is clipped to clip, not to rect, so a caption wider than rect can run past its
    // edges.
    const float px = centred ? rect.x + rect.w / 2 - font.TextWidth(text, size) / 2 : rect.x + 0.0075f;
    const float py = rect.y + rect.h / 2 - size / 2;
    font.DrawTextInRect(text, clip.x, clip.y, clip.w, clip.h, px, py, size, colour, false, kDepth);
}
