#include "DemoParticles.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "ContentImage.h"
#include "nodes/tracks/TNode_GFX_Attach.h"
#include "nodes/lights/TNode_GFX_PerPixelLighting.h"
#include "nodes/TNode_Model.h"
#include "nodes/particles/TNode_ParticaleBoxEmmiter.h"
#include "nodes/particles/TNode_ParticaleEmmiter.h"
#include "nodes/particles/TNode_ParticaleModelEmmiter.h"
#include "nodes/lights/TNode_PointLight.h"
#include "platform/TextUtil.h"
#include "scene/TScene.h"
#include "scene/TypeTables.h"

namespace {
constexpr float kPi = 3.14159265f;
constexpr const char* kFolder = "Particles";

float Smooth(float a, float b, float x) {
    const float t = std::clamp((x - a) / (b - a), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

void Save(TContentReport& r, const TContentImage& img, const std::string& data, const std::string& name) {
    const std::string rel = "Textures/" + name;
    const bool jpg = name.size() > 4 && name.compare(name.size() - 4, 4, ".jpg") == 0;
    NoteFile(r, jpg ? img.SaveJpg(data + "/" + rel) : img.SaveTga(data + "/" + rel), rel);
}

// Distance from the middle of the picture, 0 at the centre, 1 at the edge's middle.
float Radius(float u, float v) { return std::hypot(u - 0.5f, v - 0.5f) * 2; }

template <class T>
T* Add(TScene& scene, const char* type, const char* name) {
    TNode* n = CreateNode(type);
    n->SetName(name);
    n->SetTreePath(kFolder);
    scene.objects.push_back(n);
    return static_cast<T*>(n);
}

// A rock of the demo's set as a small stone; rocks stand on their base,
// so their centre is half their height up.
TNode_Model* AddStone(TScene& scene, const char* name, const char* file, float x, float z, float height, float yaw) {
    auto* m = Add<TNode_Model>(scene, "Model", name);
    CopyText(m->mesh.name, file);
    CopyText(m->mesh.folder, TNode_Model::kMeshFolder);
    m->mesh.index = -1;  // named only: nothing is loaded while the scene is written
    m->scale = {height, height, height};
    m->position = {x, height / 2, z};
    m->rotation = MatrixRotationY(yaw * kPi / 180);
    for (auto& row : m->rotation.m)
        for (float& cell : row) cell += 0.0f;  // no "-0.000000" in the file
    return m;
}

struct Spawn {
    float gravity, every;
    int count;
    float minCone, maxCone, whenBlend, initSize, finalSize, minSpeed, maxSpeed, minLife, maxLife;
};

void Set(TParticleSpawn& s, const Spawn& v) {
    s.Gravity = v.gravity;
    s.TimeToSpawn = v.every;
    s.NumPerSpawn = v.count;
    s.SpawnMinConus = v.minCone;
    s.SpawnMaxConus = v.maxCone;
    s.WhenBlend = v.whenBlend;
    s.InitSize = v.initSize;
    s.FinalSize = v.finalSize;
    s.MinSpeed = v.minSpeed;
    s.MaxSpeed = v.maxSpeed;
    s.MinTimeLife = v.minLife;
    s.MaxTimeLife = v.maxLife;
}

TNode_ParticaleEmmiter* AddSprites(TScene& scene, const char* type, const char* name, const Vec3& at,
                                   const char* texture, bool useAlpha, const Spawn& spawn) {
    auto* e = Add<TNode_ParticaleEmmiter>(scene, type, name);
    e->position = at;
    // The name only: the saver loads the texture when it reads the scene.
    CopyText(e->TexName, texture);
    e->UseAlpha = useAlpha;
    Set(e->sim.spawn, spawn);
    return e;
}

// Flames, smoke and sparks over a ring of stones.
void AddCampfire(TScene& scene, float x, float z) {
    const char* stones[] = {"rock_a.emd", "rock_b.emd", "rock_c.emd"};
    for (int i = 0; i < 7; ++i) {
        const float a = 2 * kPi * i / 7;
        const std::string name = "Fire stone " + std::to_string(i + 1);
        TNode_Model* stone = AddStone(scene, name.c_str(), stones[i % 3], x + 0.62f * std::cos(a),
                                      z + 0.62f * std::sin(a), 0.26f + 0.04f * float(i % 3), 40.0f * i);
        // Lit like the other props, so the fire's own light reaches them.
        TNode_GFX* lit = CreateGFX(TNode_GFX_PerPixelLighting::kTypeName);
        lit->Attach(stone);
        stone->gfx.push_back(lit);
    }
    auto* glow = Add<TNode_PointLight>(scene, "PointLight", "Campfire light");
    glow->SetPosition(x, 0.6f, z);
    glow->Radius = 4;
    glow->R = 1;
    glow->G = 0.55f;
    glow->B = 0.2f;
    // Tongues of flame rising fast from the embers and shrinking.
    auto* flames = AddSprites(scene, "ParticaleBoxEmmiter", "Campfire flames", {x, 0.15f, z}, "fire.jpg", false,
                              {-1.2f, 0.05f, 3, 0, 20, 0.6f, 0.75f, 0.2f, 0.5f, 0.9f, 0.45f, 0.8f});
    flames->scale = {0.55f, 0.1f, 0.55f};
    // Smoke leaving above the flames, widening and drifting as it goes.
    AddSprites(scene, "ParticaleEmmiter", "Campfire smoke", {x, 1.0f, z}, "smoke.tga", true,
               {-0.04f, 0.3f, 2, 0, 18, 1.0f, 0.5f, 2.4f, 0.45f, 0.75f, 3.0f, 4.5f});
    // Sparks thrown up in arcs.
    AddSprites(scene, "ParticaleEmmiter", "Campfire sparks", {x, 0.35f, z}, "spark.jpg", false,
               {1.1f, 0.25f, 5, 0, 35, 0.3f, 0.22f, 0.08f, 1.4f, 2.6f, 0.8f, 1.5f});
}

// A small flame in the glass of the lantern the walker carries.
void AddLanternFlame(TScene& scene) {
    auto* flame = AddSprites(scene, "ParticaleEmmiter", "Lantern flame", {0, 0, 0}, "fire.jpg", false,
                             {-0.5f, 0.04f, 2, 0, 12, 0.7f, 0.09f, 0.03f, 0.05f, 0.12f, 0.3f, 0.5f});
    auto* hold = static_cast<TNode_GFX_Attach*>(CreateGFX("Attach"));
    hold->Attach(flame);
    CopyText(hold->AttachName, "Lantern");
    hold->AttachSize = false;
    hold->Offset = MatrixTranslation(0, -0.02f, 0);
    flame->gfx.push_back(hold);
}

// Leaves let go from the bottom of each tree's crown and drift down.
void AddFallingLeaves(TScene& scene) {
    for (int i = 1; i <= 3; ++i) {
        const std::string tree = "Tree " + std::to_string(i);
        const TNode* t = scene.FindNode(tree.c_str());
        if (!t) continue;
        const float h = t->scale.y, k = h / 6;
        const std::string name = "Leaves " + std::to_string(i);
        auto* leaves = AddSprites(scene, "ParticaleBoxEmmiter", name.c_str(), {t->position.x, 0.56f * h, t->position.z},
                                  "leaf.tga", true, {0.22f, 0.45f, 1, 100, 170, 0.3f, 0.3f, 0.26f, 0.4f, 0.65f, 5.0f, 7.0f});
        leaves->scale = {3.4f * k, 0.6f * k, 3.4f * k};
    }
}

// Pebbles bubbling up from a spring and falling back: copies of a small
// stone model that is itself never shown.
void AddPebbleSpring(TScene& scene, float x, float z) {
    TNode_Model* pebble = AddStone(scene, "Pebble", "rock_c.emd", x, z, 0.14f, 0);
    pebble->showOnStartUp = false;
    pebble->R = 0.8f;
    pebble->G = 0.75f;
    pebble->B = 0.65f;
    auto* spring = Add<TNode_ParticaleModelEmmiter>(scene, "ParticaleModelEmmiter", "Pebble spring");
    spring->position = {x, 0.05f, z};
    CopyText(spring->ModelName, "Pebble");
    Set(spring->sim.spawn, {1.6f, 0.3f, 2, 0, 18, 1.0f, 1.0f, 1.0f, 2.2f, 2.8f, 1.1f, 1.4f});
}

// Now and then a nut drops from anywhere under the big tree's crown:
// copies of a hidden dark pebble, born in a box.
void AddFallingNuts(TScene& scene) {
    const TNode* t = scene.FindNode("Tree 2");
    if (!t) return;
    const float h = t->scale.y, k = h / 6;
    TNode_Model* nut = AddStone(scene, "Nut", "rock_c.emd", t->position.x, t->position.z, 0.09f, 0);
    nut->showOnStartUp = false;
    nut->R = 0.45f;
    nut->G = 0.3f;
    nut->B = 0.18f;
    auto* drop = Add<TNode_ParticaleModelEmmiter>(scene, "ParticaleModelBoxEmmiter", "Falling nuts");
    drop->position = {t->position.x, 0.56f * h, t->position.z};
    drop->scale = {3.0f * k, 0.4f * k, 3.0f * k};
    CopyText(drop->ModelName, "Nut");
    Set(drop->sim.spawn, {1.4f, 1.3f, 1, 150, 180, 0.85f, 1.0f, 1.0f, 0.05f, 0.1f, 1.3f, 1.5f});
}
}  // namespace

void GenerateParticleTextures(const std::string& data, TContentReport& r) {
    MakeFolder(data + "/Textures");
    constexpr int kSide = 64;

    // A tongue of flame: yellow at the heart, orange to red at the rim,
    // the top drawn out; black around it (additive).
    TContentImage fire(kSide, kSide);
    fire.Fill([](float u, float v) {
        const float dx = (u - 0.5f) * 2, dy = (v - 0.58f) * 2;
        const float d = std::hypot(dx, dy < 0 ? dy * 0.6f : dy) + 0.15f * Fbm(u * 4, v * 4, 21.0f, 3);
        const float heat = Smooth(0.95f, 0.1f, d);
        const Rgba c = Mix(Mix({0.55f, 0.06f, 0.0f, 1}, {1.0f, 0.45f, 0.05f, 1}, Smooth(0.0f, 0.5f, heat)),
                           {1.0f, 0.9f, 0.55f, 1}, Smooth(0.6f, 1.0f, heat));
        return Rgba{c.r * heat, c.g * heat, c.b * heat, 1};
    });
    Save(r, fire, data, "fire.jpg");

    // A spark: a tiny white-hot core and a short warm halo.
    TContentImage spark(kSide, kSide);
    spark.Fill([](float u, float v) {
        const float d = Radius(u, v);
        const float core = Smooth(0.22f, 0.05f, d), halo = std::exp(-d * d * 14) * 0.7f;
        return Rgba{std::min(1.0f, core + halo), std::min(1.0f, core + halo * 0.7f), std::min(1.0f, core + halo * 0.3f), 1};
    });
    Save(r, spark, data, "spark.jpg");

    // A puff of smoke: grey everywhere, its alpha a soft, ragged ball.
    TContentImage smoke(kSide, kSide, {0.4f, 0.4f, 0.4f, 0});
    smoke.Fill([](float u, float v) {
        const float d = Radius(u, v) + 0.3f * Fbm(u * 5, v * 5, 31.0f, 4);
        const float shade = 0.36f + 0.12f * Fbm(u * 6, v * 6, 33.0f, 3);
        return Rgba{shade, shade, shade * 1.03f, 0.55f * Smooth(0.95f, 0.25f, d)};
    });
    Save(r, smoke, data, "smoke.tga");

    // An autumn leaf: a pointed oval along the diagonal, green going to
    // gold and rust, with a midrib; transparent around it.
    TContentImage leaf(kSide, kSide, {0.6f, 0.45f, 0.1f, 0});
    leaf.Fill([](float u, float v) {
        // Along the leaf (a) and across it (b), the leaf lying corner to corner.
        const float x = u - 0.5f, y = v - 0.5f;
        const float a = (x + y) * 0.7071f / 0.62f, b = (x - y) * 0.7071f;
        const float halfWidth = 0.2f * std::max(0.0f, 1 - a * a) * (1 - 0.25f * a);
        const float inside = Smooth(0.01f, -0.01f, std::fabs(b) - halfWidth) * Smooth(1.0f, 0.96f, std::fabs(a));
        const float tint = 0.5f + 0.5f * Fbm(u * 3, v * 3, 41.0f, 3);
        Rgba c = Mix(Mix({0.35f, 0.5f, 0.12f, 1}, {0.85f, 0.62f, 0.12f, 1}, tint), {0.7f, 0.25f, 0.08f, 1},
                     Smooth(0.55f, 0.9f, tint));
        c = Mix(c, {0.3f, 0.2f, 0.06f, 1}, 0.7f * Smooth(0.012f, 0.0f, std::fabs(b)));
        // The stalk beyond the base.
        const float stalk = Smooth(0.012f, 0.004f, std::fabs(b)) * Smooth(-0.98f, -1.0f, a) * Smooth(-1.25f, -1.2f, a);
        return Rgba{c.r, c.g, c.b, std::max(inside, stalk)};
    });
    Save(r, leaf, data, "leaf.tga");
}

void AddParticleEmitters(TScene& scene) {
    AddCampfire(scene, -3.0f, 2.5f);
    AddLanternFlame(scene);
    AddFallingLeaves(scene);
    AddPebbleSpring(scene, 4.0f, 1.5f);
    AddFallingNuts(scene);
}
