// The GUI's data: the skin (texture and element file), the colour
// dialog's pictures and a gallery dialog that uses every kind of widget.
// The look is flat and light: white fields with thin grey borders, a pale
// blue title band and accent, a stronger blue for hover, focus and press.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "ContentImage.h"
#include "DemoData.h"

namespace {
const Rgba kClear{1, 1, 1, 0};
const Rgba kWindow{0.95f, 0.96f, 0.97f, 1}, kTitle{0.84f, 0.88f, 0.96f, 1}, kBorder{0.6f, 0.64f, 0.7f, 1};
const Rgba kField{1, 1, 1, 1}, kPanel{0.91f, 0.93f, 0.95f, 1}, kAccent{0.75f, 0.83f, 0.98f, 1};
const Rgba kHot{0.86f, 0.91f, 1.0f, 1}, kFocus{0.35f, 0.5f, 0.9f, 1}, kPressed{0.62f, 0.73f, 0.96f, 1};
const Rgba kButton{0.97f, 0.97f, 0.98f, 1}, kThumb{0.7f, 0.74f, 0.8f, 1}, kThumbDrag{0.45f, 0.55f, 0.8f, 1};
const Rgba kMark{0.3f, 0.32f, 0.4f, 1};

struct Box {
    int x0, y0, x1, y1;
};

// Paints tiles left to right, row by row, and writes the element lines.
class SkinPainter {
public:
    TContentImage image{512, 512, kClear};
    std::string lines;
    int count = 0;

    Box Tile(int w, int h) {
        if (cx + w + 2 > 512) cx = 2, cy += rowH + 2, rowH = 0;
        Box b{cx, cy, cx + w, cy + h};
        cx += w + 2;
        rowH = std::max(rowH, h);
        return b;
    }
    void Fill(const Box& b, const Rgba& c) {
        for (int y = b.y0; y < b.y1; ++y)
            for (int x = b.x0; x < b.x1; ++x) image.Set(x, y, c);
    }
    // A filled rectangle with a one-pixel border and softly rounded corners.
    void Rounded(const Box& b, const Rgba& fill, const Rgba& border, float radius) {
        const float w = float(b.x1 - b.x0), h = float(b.y1 - b.y0);
        for (int y = b.y0; y < b.y1; ++y)
            for (int x = b.x0; x < b.x1; ++x) {
                const float px = float(x - b.x0) + 0.5f, py = float(y - b.y0) + 0.5f;
                const float dx = std::fmax(0.0f, std::fmax(radius - px, px - (w - radius)));
                const float dy = std::fmax(0.0f, std::fmax(radius - py, py - (h - radius)));
                const float d = std::sqrt(dx * dx + dy * dy) - radius;  // <0 inside
                if (d > 0.5f) continue;
                Rgba c = d > -0.5f || px < 1 || py < 1 || px > w - 1 || py > h - 1 ? border : fill;
                if (d > -0.5f) c.a *= 0.5f - d;
                image.Set(x, y, c);
            }
    }
    void Triangle(const Box& b, int dir, const Rgba& c) {  // 0 left, 1 right, 2 up, 3 down
        const float w = float(b.x1 - b.x0), h = float(b.y1 - b.y0), s = std::fmin(w, h) * 0.22f;
        for (int y = b.y0; y < b.y1; ++y)
            for (int x = b.x0; x < b.x1; ++x) {
                float u = float(x - b.x0) + 0.5f - w / 2, v = float(y - b.y0) + 0.5f - h / 2;
                if (dir == 0) u = -u;
                if (dir == 2) std::swap(u, v), u = -u;
                if (dir == 3) std::swap(u, v);
                if (u > -s && u < s && std::fabs(v) < (s - u) * 0.9f) image.Blend(x, y, c);
            }
    }
    void Plus(const Box& b, bool vertical, const Rgba& c) {
        const int mx = (b.x0 + b.x1) / 2, my = (b.y0 + b.y1) / 2;
        for (int i = -4; i <= 4; ++i)
            for (int t = -1; t < 1; ++t) {
                image.Set(mx + i, my + t, c);
                if (vertical) image.Set(mx + t, my + i, c);
            }
    }
    // One element: type, margins (pixels), pieces.
    void Element(int type, int l, int t, int r, int b, const std::vector<Box>& parts) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%d %d %d %d %d", type, l, t, r, b);
        lines += buf;
        for (const Box& p : parts) {
            std::snprintf(buf, sizeof buf, "  %d %d %d %d", p.x0, p.y0, p.x1, p.y1);
            lines += buf;
        }
        lines += "\n";
        ++count;
    }
    // Three pieces of a tile cut across: left cap, middle, right cap.
    static std::vector<Box> Across(const Box& b, int cap) {
        return {{b.x0, b.y0, b.x0 + cap, b.y1}, {b.x0 + cap, b.y0, b.x1 - cap, b.y1}, {b.x1 - cap, b.y0, b.x1, b.y1}};
    }
    static std::vector<Box> Down(const Box& b, int cap) {
        return {{b.x0, b.y0, b.x1, b.y0 + cap}, {b.x0, b.y0 + cap, b.x1, b.y1 - cap}, {b.x0, b.y1 - cap, b.x1, b.y1}};
    }
    // Eight frame pieces: corners tl, tr, bl, br; edges top, bottom, left, right.
    static std::vector<Box> Frame(const Box& b, int k) {
        return {{b.x0, b.y0, b.x0 + k, b.y0 + k},         {b.x1 - k, b.y0, b.x1, b.y0 + k},
                {b.x0, b.y1 - k, b.x0 + k, b.y1},         {b.x1 - k, b.y1 - k, b.x1, b.y1},
                {b.x0 + k, b.y0, b.x1 - k, b.y0 + k},     {b.x0 + k, b.y1 - k, b.x1 - k, b.y1},
                {b.x0, b.y0 + k, b.x0 + k, b.y1 - k},     {b.x1 - k, b.y0 + k, b.x1, b.y1 - k}};
    }
    Box FrameTile(int k, const Rgba& c) {
        const Box b = Tile(4 * k, 4 * k);
        Fill(b, c);
        Fill({b.x0 + k, b.y0 + k, b.x1 - k, b.y1 - k}, kClear);
        return b;
    }
    Box Solid(const Rgba& c) {
        const Box b = Tile(8, 8);
        Fill(b, c);
        return {b.x0 + 2, b.y0 + 2, b.x1 - 2, b.y1 - 2};
    }

private:
    int cx = 2, cy = 2, rowH = 0;
};

void GenerateSkin(const std::string& data, TContentReport& r) {
    SkinPainter s;
    auto button = [&](const Rgba& fill, const Rgba& border) {
        const Box b = s.Tile(16, 26);
        s.Rounded(b, fill, border, 3);
        return SkinPainter::Across(b, 5);
    };
    // 0 title band, 1 window body (its margins make the client area), 2 window frame.
    Box title = s.Tile(16, 28);
    s.Fill(title, kTitle);
    s.Fill({title.x0, title.y1 - 1, title.x1, title.y1}, kBorder);
    s.Element(1, 0, 0, 0, 0, SkinPainter::Across(title, 4));
    s.Element(0, 6, 30, 6, 6, {s.Solid(kWindow)});
    Box frame = s.Tile(24, 24);
    s.Fill(frame, kWindow);
    s.Fill({frame.x0 + 6, frame.y0 + 6, frame.x1 - 6, frame.y1 - 6}, kClear);
    for (int i = 0; i < 24; ++i)
        for (int k : {0, 23}) {
            s.image.Set(frame.x0 + i, frame.y0 + k, kBorder);
            s.image.Set(frame.x0 + k, frame.y0 + i, kBorder);
        }
    s.Element(3, 0, 0, 0, 0, SkinPainter::Frame(frame, 6));
    // 3 button / framed static, 4 hot, 5 focused, 6 pressed or on.
    s.Element(2, 0, 0, 0, 0, button(kButton, kBorder));
    s.Element(2, 0, 0, 0, 0, button(kHot, kFocus));
    s.Element(2, 0, 0, 0, 0, button(kButton, kFocus));
    s.Element(2, 0, 0, 0, 0, button(kPressed, kFocus));
    // 7 slider track, 8 (nothing), 9 thumb.
    Box track = s.Tile(12, 26);
    s.Rounded({track.x0, track.y0 + 11, track.x1, track.y0 + 15}, kThumb, kThumb, 2);
    s.Element(2, 0, 0, 0, 0, SkinPainter::Across(track, 4));
    s.Element(0, 0, 0, 0, 0, {s.Tile(2, 2)});
    Box thumb = s.Tile(14, 22);
    s.Rounded(thumb, kField, kFocus, 4);
    s.Element(0, 0, 0, 0, 0, {thumb});
    // 10 spare, 11 dialog button under the mouse.
    s.Element(0, 0, 0, 0, 0, {s.Solid(kWindow)});
    s.Element(2, 0, 0, 0, 0, button(kHot, kFocus));
    // 12-16 horizontal scroll bar: track, thumb, dragged thumb, left and right arrows.
    s.Element(0, 0, 0, 0, 0, {s.Solid(kPanel)});
    for (const Rgba& c : {kThumb, kThumbDrag}) {
        Box t = s.Tile(16, 16);
        s.Rounded({t.x0, t.y0 + 3, t.x1, t.y1 - 3}, c, c, 4);
        s.Element(2, 0, 0, 0, 0, SkinPainter::Across(t, 5));
    }
    for (int dir : {0, 1}) {
        Box a = s.Tile(16, 16);
        s.Triangle(a, dir, kMark);
        s.Element(0, 0, 0, 0, 0, {a});
    }
    // 17-21 vertical scroll bar.
    s.Element(0, 0, 0, 0, 0, {s.Solid(kPanel)});
    for (const Rgba& c : {kThumb, kThumbDrag}) {
        Box t = s.Tile(16, 16);
        s.Rounded({t.x0 + 3, t.y0, t.x1 - 3, t.y1}, c, c, 4);
        s.Element(5, 0, 0, 0, 0, SkinPainter::Down(t, 5));
    }
    for (int dir : {2, 3}) {
        Box a = s.Tile(16, 16);
        s.Triangle(a, dir, kMark);
        s.Element(0, 0, 0, 0, 0, {a});
    }
    // 22 list background (its margins inset the rows), 23 list frame, 24 selection bar.
    s.Element(0, 3, 3, 3, 3, {s.Solid(kField)});
    s.Element(3, 0, 0, 0, 0, SkinPainter::Frame(s.FrameTile(1, kBorder), 1));
    s.Element(0, 0, 0, 0, 0, {s.Solid(kAccent)});
    // 25 panel, 26 panel frame.
    s.Element(0, 0, 0, 0, 0, {s.Solid(kPanel)});
    s.Element(3, 0, 0, 0, 0, SkinPainter::Frame(s.FrameTile(1, kBorder), 1));
    // 27 combo box, 28 (nothing), 29 / 30 drop button, 31 drop list, 32 its frame, 33 combo frame.
    s.Element(0, 3, 0, 3, 0, {s.Solid(kField)});
    s.Element(0, 0, 0, 0, 0, {s.Tile(2, 2)});
    for (const Rgba& c : {kButton, kPressed}) {
        Box b = s.Tile(20, 26);
        s.Rounded(b, c, kBorder, 3);
        s.Triangle(b, 3, kMark);
        s.Element(0, 0, 0, 0, 0, {b});
    }
    s.Element(0, 0, 0, 0, 0, {s.Solid(kField)});
    s.Element(3, 0, 0, 0, 0, SkinPainter::Frame(s.FrameTile(1, kBorder), 1));
    s.Element(3, 0, 0, 0, 0, SkinPainter::Frame(s.FrameTile(1, kBorder), 1));
    // 34 edit box field, 35 its frame.
    s.Element(0, 0, 0, 0, 0, {s.Solid(kField)});
    s.Element(3, 0, 0, 0, 0, SkinPainter::Frame(s.FrameTile(1, kBorder), 1));
    // 36 tab page, 37 its frame, 38 tab header, 39 current header, 40-42 header arrows.
    s.Element(0, 4, 4, 4, 4, {s.Solid(kField)});
    s.Element(3, 0, 0, 0, 0, SkinPainter::Frame(s.FrameTile(1, kBorder), 1));
    s.Element(2, 0, 0, 0, 0, button(kPanel, kBorder));
    s.Element(2, 0, 0, 0, 0, button(kAccent, kFocus));
    for (int pressed = 0; pressed < 3; ++pressed) {
        Box b = s.Tile(30, 26);
        s.Rounded(b, kButton, kBorder, 3);
        if (pressed) s.Rounded(pressed == 1 ? Box{b.x0, b.y0, b.x0 + 15, b.y1} : Box{b.x0 + 15, b.y0, b.x1, b.y1},
                               kPressed, kFocus, 3);
        s.Triangle({b.x0, b.y0, b.x0 + 15, b.y1}, 0, kMark);
        s.Triangle({b.x0 + 15, b.y0, b.x1, b.y1}, 1, kMark);
        s.Element(0, 0, 0, 0, 0, {b});
    }
    // 43 rollout header, 44 rollout body, 45 closed marker, 46 open marker.
    s.Element(2, 2, 0, 2, 0, button(kTitle, kBorder));
    s.Element(0, 0, 0, 0, 0, {s.Solid(kPanel)});
    for (bool open : {false, true}) {
        Box m = s.Tile(16, 26);
        s.Plus(m, !open, kMark);
        s.Element(0, 0, 0, 0, 0, {m});
    }
    // 47 rollout collector, 48 its frame.
    s.Element(0, 4, 4, 4, 4, {s.Solid(kWindow)});
    s.Element(3, 0, 0, 0, 0, SkinPainter::Frame(s.FrameTile(1, kBorder), 1));

    std::ofstream(data + "/GUI/Skin.txt", std::ios::binary) << s.count << "\n" << s.lines;
    NoteFile(r, s.count == 49, "GUI/Skin.txt");
    NoteFile(r, s.image.SaveTga(data + "/GUI/gui_skin.tga"), "GUI/gui_skin.tga");
}

// Hue across, saturation down (full at the top), at lightness 0.5, as the
// colour dialog reads it.
Rgba PaletteColour(float hue, float saturation) {
    const float h = hue * 6;
    float c[3] = {std::fmin(1.0f, std::fmax(0.0f, std::fabs(h - 3) - 1)),
                  std::fmin(1.0f, std::fmax(0.0f, 2 - std::fabs(h - 2))),
                  std::fmin(1.0f, std::fmax(0.0f, 2 - std::fabs(h - 4)))};
    for (float& v : c) v = saturation * (v - 0.5f) + 0.5f;
    return {c[0], c[1], c[2], 1};
}

void GeneratePickerPictures(const std::string& data, TContentReport& r) {
    TContentImage palette(256, 256);
    palette.Fill([](float u, float v) { return PaletteColour(u, 1 - v); });
    NoteFile(r, palette.SaveJpg(data + "/GUI/Pallete.jpg", 95), "GUI/Pallete.jpg");
    // A ring that shows on any colour: white with a dark edge.
    TContentImage pointer(16, 16, kClear);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const float d = std::hypot(float(x) - 7.5f, float(y) - 7.5f);
            if (d > 4 && d < 6) pointer.Set(x, y, {1, 1, 1, 1});
            else if ((d >= 3 && d <= 4) || (d >= 6 && d <= 7)) pointer.Set(x, y, {0.1f, 0.1f, 0.15f, 1});
        }
    NoteFile(r, pointer.SaveTga(data + "/GUI/Pointer.tga"), "GUI/Pointer.tga");
    // An arrow pointing left at the lightness bar.
    TContentImage arrow(16, 16, kClear);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if (std::fabs(float(y) - 7.5f) < float(x) * 0.6f && x < 12) arrow.Set(x, y, kMark);
    NoteFile(r, arrow.SaveTga(data + "/GUI/ColorArrow.tga"), "GUI/ColorArrow.tga");
}

// The editor's pointer, two pictures without alpha: the mask (white where
// the arrow and its outline cover the scene, which it blacks out) and the
// picture added over it (a white arrow in a black outline).
void GenerateCursor(const std::string& data, TContentReport& r) {
    TContentImage mask(32, 32, {0, 0, 0, 1}), cursor(32, 32, {0, 0, 0, 1});
    // The arrow: a triangle from the tip down the left edge, with a short tail.
    auto inside = [](float x, float y, float grow) {
        const bool head = y >= -grow && y <= 22 + grow && x >= -grow && x <= y * 0.68f + grow && x <= 15 + grow;
        const bool tail = y >= 14 - grow && y <= 30 + grow && std::fabs(x - (y - 14) * 0.45f - 5) <= 2.2f + grow;
        return head || tail;
    };
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const float fx = float(x) + 0.5f, fy = float(y) + 0.5f;
            if (inside(fx, fy, 1.5f)) mask.Set(x, y, {1, 1, 1, 1});
            if (inside(fx, fy, 0)) cursor.Set(x, y, {1, 1, 1, 1});
        }
    NoteFile(r, mask.SaveBmp(data + "/GUI/Cur_alpha.BMP"), "GUI/Cur_alpha.BMP");
    NoteFile(r, cursor.SaveBmp(data + "/GUI/Cur.BMP"), "GUI/Cur.BMP");
}

const char* const kGallery = R"(Window IDD_GALLERY 112 84 800 600 "Widget gallery"
begin
  Static GAL_TITLE 20 10 540 26 0 0 0 "Every kind of widget, drawn by the engine"
  Static GAL_FRAMED 20 44 170 26 1 1 0 "Framed, centred"
  Static GAL_HIGHLIGHT 200 44 180 26 0 0 0 "A plain caption"
  Button GAL_PUSH 20 82 110 28 1 0 "Push"
  Button GAL_TOGGLE 140 82 110 28 1 2 "Toggle"
  Button GAL_LEFT 260 82 120 28 0 0 "Left caption"
  EditBox GAL_EDIT 20 124 170 26 "Edit me"
  EditBox GAL_NUMBER 200 124 180 26 "-12.5"
  Slider GAL_SLIDER 20 164 360 26 ""
  ScrollBar GAL_HSCROLL 20 202 360 18 0 ""
  ScrollBar GAL_VSCROLL 760 44 18 240 1 ""
  ComboBox GAL_COMBO 20 234 170 26 ""
  ListBox GAL_LIST 400 44 170 240 ""
  TreeList GAL_TREE 580 44 170 240 ""
  Panel GAL_PANEL 20 300 360 150 ""
  begin
    Static GAL_PANEL_LABEL 10 10 200 24 0 0 0 "Inside a panel"
    EditBox GAL_PANEL_EDIT 10 44 200 26 "42"
    Button GAL_PANEL_BUTTON 220 44 110 28 1 0 "Apply"
  end
  TabControl GAL_TABS 400 300 370 150 ""
  RolloutCollector GAL_ROLLOUTS 20 460 360 90 ""
  begin
    Rollout GAL_ROLLOUT 0 0 340 70 "Rollout"
    begin
      EditBox GAL_ROLLOUT_EDIT 10 6 150 24 "in a rollout"
    end
  end
  WinButton GAL_OK 560 -10 100 30 "OK"
  WinButton GAL_CANCEL 670 -10 100 30 "Cancel"
end
)";
}  // namespace

void GenerateGui(const std::string& data, TContentReport& r) {
    MakeFolder(data + "/GUI");
    MakeFolder(data + "/Editor");
    GenerateSkin(data, r);
    GeneratePickerPictures(data, r);
    GenerateCursor(data, r);
    std::ofstream(data + "/Editor/Gallery_GUI.txt", std::ios::binary) << kGallery;
    NoteFile(r, true, "Editor/Gallery_GUI.txt");
}
