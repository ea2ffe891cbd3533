// The screensaver host's own files: clock digits, the loading picture and
// its corners, the dialog and preview bitmaps, the settings and the texts.
#include <cmath>
#include <filesystem>
#include <fstream>

#include "ContentImage.h"
#include "DemoData.h"

namespace {
const Rgba kNight{0.03f, 0.05f, 0.12f, 1};
const Rgba kDusk{0.35f, 0.22f, 0.45f, 1};
const Rgba kGlow{1.0f, 0.78f, 0.45f, 1};


// Binary mode keeps the \r\n of the texts as they are; text mode on Windows would turn them into
// \r\r\n. If the file can't be opened, the write does nothing and the result is false.
bool WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    return static_cast<bool>(out);
}

// The evening-sky backdrop shared by the loading picture and the bitmaps.
TContentImage Backdrop(int w, int h) {
    // Everything is placed in fractions of the picture, so the same view fits every size asked
    // for. The layers go from far to near: sky, sun, then the ridge that covers the sun.
    TContentImage img(w, h);
    img.Fill([](float u, float v) {
        // The weight falls from 1 at the top, pure night, to 0 at the bottom, pure dusk.
        Rgba sky = Mix(kDusk, kNight, std::pow(1 - v, 1.3f));
        // A bell-shaped glow centred at 0.7 across and 0.78 down. The larger factor for v makes it
        // wider than high: it drops to 1/e after about 0.24 across but 0.16 down.
        float sun = std::exp(-((u - 0.7f) * (u - 0.7f) * 18 + (v - 0.78f) * (v - 0.78f) * 40));
        sky = Mix(sky, kGlow, sun * 0.8f);
        // The noise depends on u alone, so each column has a single ridge height and the hills
        // have no holes.
        float ridge = 0.72f + 0.08f * Fbm(u * 3, 0.5f, 0, 4);
        // Just below the ridge a quarter of the sky still shows through, fading to none 0.25
        // further down.
        if (v > ridge) sky = Mix({0.02f, 0.03f, 0.06f, 1}, sky, std::fmax(0.0f, 0.25f - (v - ridge)));
        float star = Fbm(u * 90, v * 90, 3, 1);
        // Only noise peaks above 0.62 in the upper half become stars. The last factor reaches 0 at
        // mid-height, so they fade out without an edge: a peak of 0.72 at v = 0.1 gives 0.1 * 6 *
        // 0.4 = 0.24.
        if (v < 0.5f && star > 0.62f) sky = Mix(sky, {1, 1, 1, 1}, (star - 0.62f) * 6 * (0.5f - v));
        return sky;
    });
    return img;
}

// Centres the text by its measured width. The shadow is drawn first so that the light text covers
// it; its offset is 2 pixels at any text height.
void Title(TContentImage& img, const std::string& text, float height, float y) {
    float w = TContentImage::TextWidth(SansBoldFont(), text, height);
    float x = (img.Width() - w) / 2;
    img.DrawText(SansBoldFont(), text, height, x + 2, y + 2, {0, 0, 0, 0.6f});
    img.DrawText(SansBoldFont(), text, height, x, y, {1, 0.95f, 0.85f, 1});
}

// A corner ornament: a quarter of a glowing ring, transparent elsewhere.
TContentImage Corner(bool right, bool bottom) {
    TContentImage img(256, 256, {0, 0, 0, 0});
    img.Fill([&](float u, float v) {
        // Mirrors the coordinates so that d is always measured from the picture's own outer
        // corner, and one formula serves all four.
        float x = right ? 1 - u : u, y = bottom ? 1 - v : v;
        float d = std::sqrt(x * x + y * y);
        // A main ring at d = 0.55 and a thinner one of half strength at 0.75. With the fade, alpha
        // is about 0.72 on the first (1 * 0.45 * 1.6) and 0.2 on the second, and nothing is drawn
        // from d = 1 outwards.
        float ring = std::exp(-std::pow((d - 0.55f) * 14, 2.0f)) + 0.5f * std::exp(-std::pow((d - 0.75f) * 30, 2.0f));
        float fade = std::fmax(0.0f, 1 - d);
        return Rgba{kGlow.r, kGlow.g, kGlow.b, std::fmin(1.0f, ring * fade * 1.6f)};
    });
    return img;
}
}  // namespace

void GenerateHostFiles(const std::string& data, TContentReport& r) {
    // The folders come first, since opening an output file stream does not create missing ones.
    for (const char* sub : {"Digits", "Notification", "Bitmap", "cfg"}) MakeFolder(data + "/" + sub);

    // Clock digits: light glyphs on black, 64 x 64.
    const char* digitNames[15] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "ddot", "dot", "A", "M", "P"};
    // Runs parallel to digitNames: entry i is drawn into the file named by entry i there, so both
    // need the same order and length. The names differ for ':' and '.', as Windows allows no colon
    // in a file name.
    const char* digitText[15] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ":", ".", "A", "M", "P"};
    for (int i = 0; i < 15; ++i) {
        TContentImage img(64, 64, {0, 0, 0, 1});
        float w = TContentImage::TextWidth(MonoBoldFont(), digitText[i], 60);
        img.DrawText(MonoBoldFont(), digitText[i], 60, (64 - w) / 2, -2, {0.85f, 0.93f, 1, 1});
        std::string rel = std::string("Digits/digit_") + digitNames[i] + ".JPG";
        NoteFile(r, img.SaveJpg(data + "/" + rel, 95), rel);
    }

    TContentImage loader = Backdrop(1024, 512);
    Title(loader, "Velmor", 110, 150);
    // The text and its height are repeated in the measurement that centres it; change them in both
    // places.
    loader.DrawText(SansFont(), "loading the scene...", 28,
                    (1024 - TContentImage::TextWidth(SansFont(), "loading the scene...", 28)) / 2, 290,
                    {0.9f, 0.85f, 1, 0.9f});
    NoteFile(r, loader.SaveJpg(data + "/Notification/Loader.jpg"), "Notification/Loader.jpg");
    // The flags must agree with the name: lu has its corner at the left and top, rd at the right
    // and bottom.
    const struct {
        const char* name;
        bool right, bottom;
    } corners[] = {{"loader_lu.tga", false, false}, {"loader_ld.tga", false, true}, {"loader_ru.tga", true, false},
                   {"loader_rd.tga", true, true}};
    for (const auto& c : corners) {
        std::string rel = std::string("Notification/") + c.name;
        NoteFile(r, Corner(c.right, c.bottom).SaveTga(data + "/" + rel), rel);
    }

    TContentImage preview = Backdrop(152, 112);
    Title(preview, "Velmor", 30, 30);
    NoteFile(r, preview.SaveBmp(data + "/Bitmap/Preview.bmp"), "Bitmap/Preview.bmp");
    TContentImage logo = Backdrop(160, 100);
    Title(logo, "Velmor", 36, 25);
    NoteFile(r, logo.SaveBmp(data + "/Bitmap/Logo.bmp"), "Bitmap/Logo.bmp");
    // The program's icon: the build attaches it to the demo saver (ICON 224),
    // and the settings dialog shows it.
    TContentImage icon = Backdrop(48, 48);
    Title(icon, "V", 40, 2);
    NoteFile(r, icon.SavePng(data + "/Bitmap/Icon.png"), "Bitmap/Icon.png");
    TContentImage settings = Backdrop(290, 190);
    Title(settings, "Velmor", 48, 40);
    // Starts at a fixed x instead of a measured one, so a longer text would grow to the right and
    // no longer look centred.
    settings.DrawText(SansFont(), "3D screensaver", 18, 88, 110, {0.9f, 0.85f, 1, 1});
    NoteFile(r, settings.SaveBmp(data + "/Bitmap/screen_settings.bmp"), "Bitmap/screen_settings.bmp");

    // The adjacent literals join into one string, so each line needs its own \r\n; without it two
    // keys would run together.
    const std::string settingsText =
        "[settings]\r\n"
        "Reg_Path=Software\\Velmor\\Demo Saver\r\n"
        "main_web_site_url=https://velmor.example.org/\r\n"
        "ShowFPS=false\r\n"
        "ExitOnMouseMove=true\r\n"
        "MasterVolume=80\r\n"
        "MusicVolume=70\r\n"
        "SoundVolume=90\r\n"
        "Music=true\r\n"
        "SFX=true\r\n"
        "Width=800\r\n"
        "Height=600\r\n"
        "BitCount=32\r\n"
        "FSAA=0\r\n"
        "UseDktpSet=true\r\n"
        "DigClock_24H=true\r\n"
        "GammControl=100\r\n";
    NoteFile(r, WriteText(data + "/cfg/settings.txt", settingsText), "cfg/settings.txt");

    // Some keys, such as ShowFPS and MasterVolume, are also in the settings text; there they hold
    // a value, here the words of a label.
    const std::string dialogText =
        "[DIALOG]\r\n"
        "OptionsCaption=Velmor Screensaver Settings\r\n"
        "VideoModeSelection=Video mode\r\n"
        "Bits=bits\r\n"
        "UseDesktop=Use the desktop's resolution\r\n"
        "SoundControl=Sound\r\n"
        "MasterVolume=Volume\r\n"
        "EnableMusic=Music\r\n"
        "EnableSFX=Effects\r\n"
        "Graphics=Graphics\r\n"
        "Gamma=Brightness\r\n"
        "FullscreenAA=Antialiasing\r\n"
        "AASamples=samples\r\n"
        "AANone=None\r\n"
        "MiscOptions=Options\r\n"
        "ShowFPS=Show frame rate\r\n"
        "ShowTime=Show the time\r\n"
        "style12h=12-hour clock\r\n"
        "style24h=24-hour clock\r\n"
        "ExitMouseMove=Close when the mouse moves\r\n"
        "Products=More scenes\r\n"
        "Visitsite=New scenes are on our web site.\r\n"
        "Visit=Visit...\r\n"
        "About=About...\r\n"
        "RestoreDef=Defaults\r\n"
        "Ok=OK\r\n"
        "Cancel=Cancel\r\n"
        "AboutCaption=About Velmor\r\n"
        "AboutCredits=Velmor 3D screensaver%A scene played by the Velmor engine.%%Made with free software.\r\n"
        "AboutButton=Close\r\n"
        "RenderScale=Render scale\r\n";
    NoteFile(r, WriteText(data + "/cfg/text.txt", dialogText), "cfg/text.txt");
}
