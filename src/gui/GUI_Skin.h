// The look of the GUI: numbered skin elements cut from one 512 x 512
// texture ("gui_skin.tga"), described by the skin file "Data/GUI/Skin.txt",
// the GUI's own proportional font, and the quad buffer every widget draws
// through. An element is drawn into a rectangle by its type (a stretched
// piece, horizontal or vertical three-piece bands, or an eight-piece
// frame); every piece is clipped to the widget's clip rectangle with its
// texture rectangle cut in proportion. Depends on the font, the texture
// cache and the buffer pool.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/font/TBitmapFont.h"
#include "gui/Base_Widget.h"

struct GUI_SkinPart {
    float w = 0, h = 0;  // on-screen size at 1024 x 768, in screen fractions
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
};

struct GUI_SkinElement {
    int type = 0;
    float left = 0, top = 0, right = 0, bottom = 0;  // margins, screen fractions
    std::vector<GUI_SkinPart> parts;
};

class GUI_Skin {
public:
    static constexpr int kMaxElements = 4096;  // a larger count in a file is cut here
    static constexpr float kDepth = 0.75f;
    static constexpr int kBatchQuads = 64;

    // Pieces an element of the type has.
    static int PartCount(int type);

    void Clear();
    // Reads a skin file; false when it cannot be opened. Problems (and
    // where reading stopped) are logged.
    bool LoadFile(const char* path);
    // Reads skin text: elements are kept up to the first one that is cut
    // short or malformed. Each problem is one line in problems when given.
    int Parse(const char* data, size_t size, std::vector<std::string>* problems);
    bool LoadTexture();

    int ElementCount() const { return int(elements.size()); }
    const GUI_SkinElement* Element(int e) const;
    // The size of piece p of element e (0 when there is none).
    float PartWidth(int e, int p) const;
    float PartHeight(int e, int p) const;

    // Element e into the rectangle, clipped.
    void DrawElement(int e, float x, float y, float w, float h, const GUI_Rect& clip, uint32_t colour,
                     float z = kDepth);
    // A texture (or plain colour for a ref without texture) over the rectangle, clipped.
    void DrawPicture(const TTextureRef& picture, float x, float y, float w, float h, float u0, float v0, float u1,
                     float v1, const GUI_Rect& clip, uint32_t colour, float z = kDepth);
    // A caption: centred both ways in the rectangle, or starting 0.0075 right of its left edge.
    void DrawText(const char* text, const GUI_Rect& rect, const GUI_Rect& clip, float size, uint32_t colour,
                  bool centred);

    TBitmapFont font;
    std::vector<GUI_SkinElement> elements;
    TBufferRef quads = -1;
    TTextureRef texture;

private:
    void Piece(float x, float y, float w, float h, const GUI_SkinPart& p, const GUI_Rect& clip, uint32_t colour,
               float z);
    bool BeginBatch(const TTextureRef& tex);
    void EndBatch();
    int batched = 0;
};
