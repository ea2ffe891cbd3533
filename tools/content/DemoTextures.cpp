// The engine font and the scene's textures.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "ContentImage.h"
#include "DemoData.h"
#include "platform/ImageCodec.h"
#include "platform/Math3D.h"

namespace {
// The font grid: 128 glyphs from character 32, 32 x 32 cells, 16 a row.
constexpr int kCell = 32;
// Smaller than the 32-pixel cell, so that a glyph, drawn one pixel below the cell's top, has room
// before the next row begins.
constexpr int kFontPixels = 26;

// An S-shaped ramp from 0 at a to 1 at b, held flat outside them. a may be the larger, which turns
// the ramp round: Smooth(1.0, 0.96, 0.98) has t = 0.5 and gives 0.5, and anything above 1.0 gives
// 0. The two must differ, since their difference divides.
float Smooth(float a, float b, float x) {
    float t = std::fmin(1.0f, std::fmax(0.0f, (x - a) / (b - a)));
    return t * t * (3 - 2 * t);
}

// The last three characters of rel choose the encoder, and whatever is neither jpg nor png is
// written as TGA. rel needs at least three characters, or substr throws. The result is noted under
// the relative name whether or not the save worked.
void SaveTexture(TContentReport& r, const TContentImage& img, const std::string& data, const std::string& rel) {
    std::string path = data + "/" + rel;
    std::string ext = rel.substr(rel.size() - 3);
    bool ok = ext == "jpg" ? img.SaveJpg(path) : ext == "png" ? img.SavePng(path) : img.SaveTga(path);
    NoteFile(r, ok, rel);
}
// The sky in every direction: blue overhead, pale at the horizon, a warm
// glow round the sun, soft clouds, and dim ground below. A cube map for
// the sky box and for reflections.
Rgba SkyColour(const Vec3& dir) {
    // Unit length, so that its dot product with a unit direction is the cosine of the angle
    // between them; dir must be normalised by the caller.
    const Vec3 sun = Vec3Normalize({0.5f, 0.4f, 0.75f});
    float up = dir.y;
    Rgba c = Mix({0.78f, 0.84f, 0.9f, 1}, {0.22f, 0.42f, 0.78f, 1}, Smooth(0.0f, 0.6f, up));
    float toSun = std::fmax(0.0f, Vec3Dot(dir, sun));
    // The eighth power keeps the glow near the sun: a cosine of 1 mixes in half of the warm
    // colour, a cosine of 0.5 only 0.5 / 256.
    c = Mix(c, {1.0f, 0.85f, 0.6f, 1}, 0.5f * std::pow(toSun, 8.0f));
    // The disc itself: it begins about 5.7 degrees from the centre (cosine 0.995) and is full
    // within about 2.6 degrees (0.999).
    c = Mix(c, {1, 1, 0.95f, 1}, Smooth(0.995f, 0.999f, toSun));
    if (up > 0) {
        // Clouds on a plane above: far ones squeeze towards the horizon.
        float x = dir.x / (up + 0.15f), z = dir.z / (up + 0.15f);
        // The second ramp starts at 0 on the horizon, so the clouds leave no edge where this
        // branch begins and their squeezed pattern there stays faint.
        float cover = Smooth(0.05f, 0.45f, Fbm(x * 1.5f, z * 1.5f, 16.0f, 5)) * Smooth(0.0f, 0.25f, up);
        c = Mix(c, {0.97f, 0.97f, 0.98f, 1}, 0.85f * cover);
    }
    // Turned-round edges: no ground at up = 0 or above, all ground from -0.15 down. It comes last
    // so that it also covers the glow.
    return Mix(c, {0.3f, 0.3f, 0.27f, 1}, Smooth(0.0f, -0.15f, up));
}

// Colours each pixel from its direction alone, so neighbouring faces agree along their shared
// edges. The Textures folder must exist already; GenerateTextures makes it before calling this.
void GenerateSky(const std::string& data, TContentReport& r) {
    constexpr int kFace = 128;
    std::vector<TContentImage> faces;
    for (int f = 0; f < 6; ++f) {
        TContentImage face(kFace, kFace);
        face.Fill([f](float u, float v) {
            // From 0..1 across the face to -1..1, with b growing downwards. On face 0 the middle
            // (0.5, 0.5) gives a = b = 0 and the direction (1, 0, 0).
            float a = 2 * u - 1, b = 2 * v - 1;
            // The cube-map face directions: +x, -x, +y, -y, +z, -z.
            const Vec3 dirs[6] = {{1, -b, -a}, {-1, -b, a}, {a, 1, b}, {a, -1, -b}, {a, -b, 1}, {-a, -b, -1}};
            return SkyColour(Vec3Normalize(dirs[f]));
        });
        faces.push_back(face);
    }
    // The faces must be in the order of the direction table above; a swapped pair would show as
    // seams in the sky.
    NoteFile(r, SaveCubeDds(data + "/Textures/sky.dds", faces, ImageFormat::DXT1), "Textures/sky.dds");
}
}  // namespace

void GenerateFont(const std::string& data, TContentReport& r) {
    MakeFolder(data + "/GUI");
    // 16 columns by 8 rows of cells hold the 128 glyphs. The clear background is white too, so
    // filtering at a glyph's edge changes only its alpha and draws no dark rim.
    TContentImage atlas(512, 256, {1, 1, 1, 0});
    std::string widths;
    for (int g = 0; g < 128; ++g) {
        int code = g + 32;
        std::string ch(1, static_cast<char>(code));
        // Only codes 32 to 126 are drawn. Cells 95 to 127 stay clear and get width 0, but still
        // have their line in the width list.
        float w = code < 127 ? TContentImage::TextWidth(SansFont(), ch, kFontPixels) : 0;
        if (code < 127) {
            // Centres the glyph in its cell. 'A' is code 65, so g = 33, column 1 and row 2: with a
            // width of 10 it is drawn at x = 32 + 11 = 43, y = 65.
            float x = (g % 16) * kCell + (kCell - w) / 2;
            float y = (g / 16) * kCell + 1;
            atlas.DrawText(SansFont(), ch, kFontPixels, x, y, {1, 1, 1, 1});
        }
        char line[32];
        // The key is the cell number, not the character code, and the width is rounded to whole
        // pixels: an 'A' 10 pixels wide becomes "33=10".
        std::snprintf(line, sizeof line, "%d=%d\r\n", g, static_cast<int>(std::lround(w)));
        widths += line;
    }
    SaveTexture(r, atlas, data, "GUI/Font.tga");
    std::ofstream(data + "/GUI/FontWidth.ini", std::ios::binary) << widths;
    NoteFile(r, true, "GUI/FontWidth.ini");
}

void GenerateTextures(const std::string& data, TContentReport& r) {
    MakeFolder(data + "/Textures");

    // Meadow ground, tiling.
    TContentImage grass(512, 512);
    grass.Fill([](float u, float v) {
        float n = Fbm(u * 8, v * 8, 0.5f, 5, 8);
        float blades = Fbm(u * 64, v * 64, 1.5f, 2, 64);
        Rgba dark{0.16f, 0.28f, 0.08f, 1}, light{0.42f, 0.58f, 0.2f, 1}, earth{0.36f, 0.3f, 0.2f, 1};
        Rgba c = Mix(dark, light, 0.5f + 0.5f * n + 0.25f * blades);
        // Bare earth shows only where this broad noise passes 0.35 and hides the grass wholly from
        // 0.6 on.
        return Mix(c, earth, Smooth(0.35f, 0.6f, Fbm(u * 4, v * 4, 7.0f, 3, 4)));
    });
    SaveTexture(r, grass, data, "Textures/grass.jpg");


    // Grey rock with lichen.
    TContentImage rock(256, 256);
    rock.Fill([](float u, float v) {
        float n = Fbm(u * 6, v * 6, 2.5f, 6, 8);
        // The absolute value turns the lines where the noise changes sign into thin valleys at 0;
        // the ramp below darkens those under 0.08 into cracks.
        float cracks = std::fabs(Fbm(u * 12, v * 12, 9.0f, 3, 16));
        Rgba stone = Mix({0.32f, 0.31f, 0.3f, 1}, {0.62f, 0.6f, 0.56f, 1}, 0.5f + 0.6f * n);
        stone = Mix({0.1f, 0.1f, 0.1f, 1}, stone, Smooth(0.0f, 0.08f, cracks));
        return Mix(stone, {0.45f, 0.5f, 0.25f, 1}, Smooth(0.25f, 0.5f, Fbm(u * 5, v * 5, 4.0f, 3, 8)) * 0.6f);
    });
    SaveTexture(r, rock, data, "Textures/rock.jpg");
    // The rocks' own copy: block-compressed with its mip chain.
    NoteFile(r, rock.SaveDds(data + "/Textures/rock.dds", ImageFormat::DXT1), "Textures/rock.dds");

    // Pale veined stone for the pillars.
    TContentImage marble(256, 256);
    marble.Fill([](float u, float v) {
        // The sine is 0 at each half step of the sum, which makes the veins; the noise bends them.
        // The whole factors 3 and 2 bring the sine back to the same phase at the opposite edge.
        float vein = std::fabs(std::sin((u * 3 + v * 2 + 1.5f * Fbm(u * 4, v * 4, 12.0f, 5, 4)) * 3.14159f * 2));
        Rgba base = Mix({0.78f, 0.76f, 0.72f, 1}, {0.92f, 0.9f, 0.86f, 1}, 0.5f + 0.5f * Fbm(u * 8, v * 8, 13.0f, 3, 8));
        return Mix({0.45f, 0.42f, 0.4f, 1}, base, Smooth(0.0f, 0.12f, vein));
    });
    SaveTexture(r, marble, data, "Textures/marble.jpg");

    // The figure: woven cloth, and skin with a hint of a face on the front
    // of the head's capsule (u = 0.25 faces +z).
    TContentImage cloth(256, 256);
    cloth.Fill([](float u, float v) {
        // One wave for every two pixels of the 256, in both directions; the sum is scaled to stay
        // within 0 to 1.
        float weave = 0.5f + 0.25f * (std::sin(u * 256 * 3.14159f) + std::sin(v * 256 * 3.14159f));
        float n = Fbm(u * 8, v * 8, 14.0f, 3, 8);
        return Mix({0.55f, 0.55f, 0.58f, 1}, {0.85f, 0.85f, 0.88f, 1}, 0.4f * weave + 0.3f + 0.3f * n);
    });
    SaveTexture(r, cloth, data, "Textures/figure_cloth.jpg");
    TContentImage skin(128, 128);
    skin.Fill([](float u, float v) {
        Rgba c = Mix({0.78f, 0.58f, 0.46f, 1}, {0.88f, 0.68f, 0.55f, 1}, 0.5f + 0.5f * Fbm(u * 6, v * 6, 15.0f, 3, 8));
        // Distance to the nearer of two eyes, set evenly on either side of u = 0.25. Doubling the
        // v distance makes each twice as wide as high in texture coordinates.
        float eyes = std::fmin(std::hypot(u - 0.2f, (v - 0.42f) * 2), std::hypot(u - 0.3f, (v - 0.42f) * 2));
        return Mix({0.1f, 0.08f, 0.07f, 1}, c, Smooth(0.015f, 0.03f, eyes));
    });
    SaveTexture(r, skin, data, "Textures/figure_skin.png");

    GenerateSky(data, r);

    // Crate planks: the crate's second material.
    TContentImage crate(256, 256);
    crate.Fill([](float u, float v) {
        float plank = std::fmod(v * 4, 1.0f);
        float grain = Fbm(u * 2, v * 40, 3.0f, 4);
        Rgba wood = Mix({0.45f, 0.28f, 0.13f, 1}, {0.72f, 0.5f, 0.27f, 1}, 0.5f + 0.5f * grain);
        // Dark at both ends of each of the four planks: 0.02 and 0.98 both give 0.5. The smaller
        // of edge and frame wins below, so crossing gaps don't darken twice.
        float edge = std::fmin(Smooth(0.0f, 0.04f, plank), Smooth(1.0f, 0.96f, plank));
        float frame = std::fmin(Smooth(0.0f, 0.08f, u), Smooth(1.0f, 0.92f, u));
        return Mix({0.15f, 0.09f, 0.04f, 1}, wood, std::fmin(edge, frame));
    });
    SaveTexture(r, crate, data, "Textures/crate.png");
    TContentImage metal(64, 64);
    metal.Fill([](float u, float v) {
        float n = Fbm(u * 8, v * 8, 5.0f, 3, 8);
        return Mix({0.3f, 0.32f, 0.35f, 1}, {0.55f, 0.57f, 0.6f, 1}, 0.5f + 0.5f * n);
    });
    SaveTexture(r, metal, data, "Textures/metal.png");

    // Bark and a leaf cluster with alpha.
    TContentImage bark(128, 256);
    bark.Fill([](float u, float v) {
        // Sixteen steps across but only three along v stretch the noise into ridges that run up
        // the trunk.
        float n = Fbm(u * 16, v * 3, 6.0f, 4, 16);
        return Mix({0.18f, 0.12f, 0.08f, 1}, {0.42f, 0.32f, 0.22f, 1}, 0.5f + 0.7f * n);
    });
    SaveTexture(r, bark, data, "Textures/bark.jpg");
    TContentImage leaves(256, 256, {0, 0, 0, 0});
    leaves.Fill([](float u, float v) {
        float d = std::hypot(u - 0.5f, v - 0.5f) * 2;
        float n = Fbm(u * 10, v * 10, 8.0f, 4);
        // A ragged round outline times holes inside it: where n is -0.25 or less the second ramp
        // is 0 and the leaf is clear even in the middle, and from 0.05 up it cuts nothing.
        float alpha = Smooth(0.95f, 0.6f, d + 0.3f * n) * Smooth(-0.1f, 0.2f, n + 0.15f);
        Rgba c = Mix({0.1f, 0.3f, 0.06f, 1}, {0.45f, 0.7f, 0.2f, 1}, 0.5f + n);
        return Rgba{c.r, c.g, c.b, alpha};
    });
    SaveTexture(r, leaves, data, "Textures/leaves.tga");

    // A soft cloud sprite and a glow for particles and flares.
    TContentImage cloud(128, 128, {1, 1, 1, 0});
    cloud.Fill([](float u, float v) {
        float d = std::hypot(u - 0.5f, v - 0.5f) * 2;
        float n = Fbm(u * 5, v * 5, 11.0f, 5);
        return Rgba{1, 1, 1, Smooth(1.0f, 0.3f, d + 0.35f * n)};
    });
    SaveTexture(r, cloud, data, "Textures/cloud.tga");
    TContentImage glow(64, 64, {1, 1, 1, 0});
    glow.Fill([](float u, float v) {
        float d = std::hypot(u - 0.5f, v - 0.5f) * 2;
        // At d = 1 the exponential is still about 0.0025, so the ramp takes it down to 0 there;
        // otherwise the sprite's square border could show.
        return Rgba{1, 0.9f, 0.7f, std::exp(-d * d * 6) * Smooth(1.0f, 0.9f, d)};
    });
    SaveTexture(r, glow, data, "Textures/glow.tga");
    // The point lights' flare: drawn added to the scene, so black is clear.
    TContentImage flare(64, 64, {0, 0, 0, 1});
    flare.Fill([](float u, float v) {
        float d = std::hypot(u - 0.5f, v - 0.5f) * 2;
        float core = std::exp(-d * d * 14), halo = 0.45f * std::exp(-d * d * 3) * Smooth(1.0f, 0.8f, d);
        // The middle adds up to 1.45, so the sum is held at 1 before it is tinted.
        float k = std::fmin(1.0f, core + halo);
        return Rgba{k, k * 0.92f, k * 0.75f, 1};
    });
    SaveTexture(r, flare, data, "Textures/particle.jpg");

    // An animated flame: eight frames and the list that plays them.
    std::string list;
    for (int f = 0; f < 8; ++f) {
        TContentImage flame(64, 128, {1, 0.5f, 0.1f, 0});
        float phase = f / 8.0f;
        flame.Fill([&](float u, float v) {
            // The phase moves the noise along v and also through its third coordinate, so the
            // flame changes shape as well as sliding.
            float n = Fbm(u * 4, v * 3 + phase * 3, phase * 2, 4);
            // The distance from the middle line counts more as v grows, by 0.4 at v = 0 and 1.4 at
            // v = 1, so the shape narrows that way; the second ramp clears everything below v =
            // 0.05.
            float body = Smooth(0.55f, 0.0f, std::fabs(u - 0.5f) * 2 * (0.4f + v) - 0.25f * n) * Smooth(0.05f, 0.5f, v);
            Rgba c = Mix({1, 0.25f, 0.05f, 1}, {1, 0.9f, 0.5f, 1}, Smooth(0.4f, 1.0f, v));
            return Rgba{c.r, c.g, c.b, body};
        });
        char name[32];
        std::snprintf(name, sizeof name, "flame%d.tga", f);
        SaveTexture(r, flame, data, std::string("Textures/") + name);
        // Bare names, since the list lies in the same folder as its frames.
        list += std::string(name) + " 0.08\r\n";
    }
    std::ofstream(data + "/Textures/flame.ifl", std::ios::binary) << list;
    NoteFile(r, true, "Textures/flame.ifl");
}
