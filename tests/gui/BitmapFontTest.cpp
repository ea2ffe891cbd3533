#include <string>

#include "GuiFixture.h"

namespace {
// White columns of one pixel row (the test font's glyphs are solid blocks).
std::vector<int> WhiteRuns(const std::vector<uint32_t>& px, int row, int w) {
    std::vector<int> edges;  // start, end, start, end...
    bool in = false;
    for (int x = 0; x < w; ++x) {
        const bool white = RedOf(px[size_t(row) * w + size_t(x)]) > 128;
        if (white != in) edges.push_back(x);
        in = white;
    }
    if (in) edges.push_back(w);
    return edges;
}
}  // namespace

class BitmapFont : public GuiTest {
protected:
    TBitmapFont& font = g_GUI.Skin().font;
    std::vector<uint32_t> Draw(const std::function<void()>& draw) {
        g_Device.SetViewport(0, 0, kW, kH);
        g_Device.Clear(D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        g_Device.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
        g_Device.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        g_Device.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        draw();
        std::vector<uint32_t> px, out;
        uint32_t w = 0, h = 0;
        g_Device.GetDevice()->ReadRenderTarget(px, w, h);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) out.push_back(px[size_t(y) * w + size_t(x)]);
        return out;
    }
};

TEST_F(BitmapFont, ProportionalFontAdvancesByItsWidthTable) {
    ASSERT_TRUE(font.IsLoaded());
    EXPECT_EQ(font.GlyphWidth(1), TestGlyphWidth(1));
    const float size = 0.3f;
    // Spaces between the blocks keep them apart (glyphs overlap by the spacing).
    const char* text = "! \" #";
    const auto px = Draw([&] { font.DrawTextInRect(text, 0, 0, 1, 1, 0.02f, 0.1f, size, 0xFFFFFFFF, false, 0.5f); });
    const auto runs = WhiteRuns(px, int(0.3f * kH), kW);
    ASSERT_EQ(runs.size(), 6u) << "three separate blocks";
    const float unit = size * 0.8f / 32 * kW;  // pixels per width-table unit
    float pen = 0.02f * kW;
    int block = 0;
    for (const char* c = text; *c; ++c) {
        const int g = *c - 32;
        const float w = float(TestGlyphWidth(g)) * unit;
        if (g != 0) {
            EXPECT_NEAR(runs[size_t(2 * block)], pen, 1.5) << "glyph " << g;
            EXPECT_NEAR(runs[size_t(2 * block + 1)] - runs[size_t(2 * block)], w, 1.5) << "glyph " << g;
            ++block;
        }
        pen += w * 0.95f;
    }
    EXPECT_NEAR(font.TextWidth("!\"#", size) * kW, (12 + 16 + 20) * unit, 0.01);
}

TEST_F(BitmapFont, ClippingCutsGlyphsAtTheRectangle) {
    const float size = 0.5f;
    const float glyph = float(TestGlyphWidth(1)) * size * 0.8f / 32;
    // The rectangle ends in the middle of the glyph: it is drawn half wide.
    const auto px = Draw([&] {
        font.DrawTextInRect("!", 0.1f, 0.0f, glyph / 2, 1, 0.1f, 0.1f, size, 0xFFFFFFFF, false, 0.5f);
    });
    const auto runs = WhiteRuns(px, int(0.3f * kH), kW);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_NEAR(runs[1] - runs[0], glyph / 2 * kW, 1.5);
    EXPECT_EQ(font.LastQuads(), 1);
    // Entirely left of or above the rectangle: skipped.
    Draw([&] { font.DrawTextInRect("!", 0.5f, 0.5f, 0.2f, 0.2f, 0.1f, 0.1f, 0.05f, 0xFFFFFFFF, false, 0.5f); });
    EXPECT_EQ(font.LastQuads(), 0);
}

TEST_F(BitmapFont, LongLinesDrawInBatchesAndControlCharactersAreSpaces) {
    const std::string line(300, 'x');
    Draw([&] { font.DrawText(line.c_str(), 0, 0, 0.01f, 1, 1, 1, 1, 0.5f); });
    EXPECT_EQ(font.LastQuads(), 300);
    EXPECT_EQ(font.LastDrawCalls(), 2);
    EXPECT_EQ(font.GlyphOf('\t'), 0);
    EXPECT_EQ(font.GlyphOf(200), 31);
    const auto tab = Draw([&] { font.DrawText("\t", 0.1f, 0.1f, 0.3f, 1, 1, 1, 1, 0.5f); });
    EXPECT_TRUE(WhiteRuns(tab, int(0.2f * kH), kW).empty()) << "a control character draws the empty space cell";
    const auto bang = Draw([&] { font.DrawText("!", 0.1f, 0.1f, 0.3f, 1, 1, 1, 1, 0.5f); });
    EXPECT_FALSE(WhiteRuns(bang, int(0.2f * kH), kW).empty());
}

TEST_F(BitmapFont, JustifiedLinesEndAtTheRightEdge) {
    const float size = 0.1f;
    const char* text = "!! !! !!";
    const float width = font.TextWidth(text, size);
    // Filling more than three quarters: stretched to the right edge.
    const float rectW = width / 0.8f;
    auto px = Draw([&] { font.DrawTextInRect(text, 0.1f, 0, rectW, 1, 0.1f, 0.1f, size, 0xFFFFFFFF, true, 0.5f); });
    auto runs = WhiteRuns(px, int(0.15f * kH), kW);
    ASSERT_FALSE(runs.empty());
    const float lastW = float(TestGlyphWidth(1)) * size * 0.8f / 32;
    // The last glyph starts where the stretched pen puts it: it ends within its own width of the edge.
    EXPECT_NEAR(runs.back(), (0.1f + rectW) * kW, lastW * kW + 2);
    // Less than three quarters: left as it is.
    px = Draw([&] { font.DrawTextInRect(text, 0.1f, 0, width * 2, 1, 0.1f, 0.1f, size, 0xFFFFFFFF, true, 0.5f); });
    runs = WhiteRuns(px, int(0.15f * kH), kW);
    ASSERT_FALSE(runs.empty());
    EXPECT_LT(runs.back(), (0.1f + width * 1.1f) * kW);
}

TEST_F(BitmapFont, JustifiedLineReachesTheRightEdgeExactly) {
    const float size = 0.1f;
    // Words of different widths and a double gap: the last block ends at the edge, to the pixel.
    struct Case {
        const char* text;
        float penOffset;
    } cases[] = {{"!! !!  !!!! !", 0}, {"### ! \"\"", 0.02f}, {"!!!! !!!! !!!! ", 0}};
    for (const Case& c : cases) {
        const float width = font.TextWidth(c.text, size);
        const float rectX = 0.1f, rectW = width / 0.85f;
        const auto px = Draw([&] {
            font.DrawTextInRect(c.text, rectX, 0, rectW, 1, rectX + c.penOffset, 0.1f, size, 0xFFFFFFFF, true, 0.5f);
        });
        const auto runs = WhiteRuns(px, int(0.15f * kH), kW);
        ASSERT_GE(runs.size(), 4u) << c.text;
        EXPECT_NEAR(runs.back(), (rectX + rectW) * kW, 1.5) << c.text;
        EXPECT_NEAR(runs.front(), (rectX + c.penOffset) * kW, 1.5) << c.text << ": the first word stays";
    }
}

TEST_F(BitmapFont, WidthFileFaults) {
    struct Case {
        const char* file;
        int glyph5;
        int glyph0;
    } cases[] = {
        {nullptr, 32, 32},                    // no file: monospaced at the cell width
        {"0=3\n1=4\n", 32, 5},                // short: the rest keep the cell width
        {"0=3\nfoo\n1=4\n", 32, 5},           // garbage ends the reading
        {"0=999999\n", 32, 32},               // capped at the cell width
        {"0=-50\n", 32, 0},                   // never negative
        {"0=2147483647\n", 32, 32},           // the largest int: capped, no overflow
        {"0=-2147483648\n1=99999999999999999999999\n", 32, 0},  // beyond any integer type
        {"0=0x10\n1=010\n2=1\n", 32, 18},    // "%i" numbers: hex and octal
        {"\xEF\xBB\xBF" "0=3\n", 32, 5},   // a byte-order mark before the first record
        {"0 =3\n", 32, 32},                   // "=" right after the index
    };
    for (const Case& c : cases) {
        TFontParams p;
        if (c.file) {
            std::ofstream("widths.ini") << c.file;
            CopyText(p.widthFile, "widths.ini", sizeof p.widthFile);
        } else {
            CopyText(p.widthFile, "missing.ini", sizeof p.widthFile);
        }
        TBitmapFont f;
        f.Init(p);
        EXPECT_EQ(f.GlyphWidth(5), c.glyph5) << (c.file ? c.file : "(none)");
        EXPECT_EQ(f.GlyphWidth(0), c.glyph0) << (c.file ? c.file : "(none)");
    }
}
