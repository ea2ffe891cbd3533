// The demo scene as the saver plays it: generated, loaded by the engine and
// run. The flights keep clear of every mesh and of the ground, every cut
// between two flights falls while the picture is black, and the walker
// walks exactly while its track carries it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "DemoData.h"
#include "DemoParticles.h"
#include "engine/TCamera.h"
#include "engine/mesh/TAnimGraph.h"
#include "engine/mesh/TMesh.h"
#include "fixtures/GlobalGfxFixture.h"
#include "nodes/BuiltinTypes.h"
#include "nodes/TNode_Model.h"
#include "nodes/TNode_SaverController.h"
#include "nodes/sky/TNode_Fade.h"
#include "nodes/terrain/TNode_Terra.h"
#include "nodes/tracks/TNode_CameraTrack.h"
#include "nodes/tracks/TNode_GFX_Track.h"
#include "nodes/tracks/TNode_Track.h"
#include "scene/NodeTypeIndex.h"
#include "scene/TScene.h"
#include "scene/TypeTables.h"

namespace {
// What the flights keep between the eye and a prop's surface, the ground
// and the water, and round a figure's body.
constexpr float kPropClearance = 1.5f;
constexpr float kGroundClearance = 1.5f;
constexpr float kWaterClearance = 1.5f;
constexpr float kFigureClearance = 1.2f;
// A walking figure seen from its track: a box this wide and tall round the
// point the track carries it through (its middle).
constexpr float kFigureHalfWidth = 0.5f, kFigureHalfHeight = 0.9f;
constexpr float kFrame = 0.04f;

// The scene's files, generated once for every test: only what the scene
// itself reads (the sounds are not needed to follow it).
const std::filesystem::path& DemoFolder() {
    static TempDir dir;
    static bool made = [] {
        const std::string data = dir.File("Data");
        TContentReport report;
        MakeFolder(data);
        GenerateTextures(data, report);
        GenerateParticleTextures(data, report);
        GenerateEditorMeshes(data, report);
        GenerateModels(data, report);
        ScopedCwd in(dir.Path());
        GenerateScene("Data", report);
        EXPECT_TRUE(report.errors.empty());
        return true;
    }();
    (void)made;
    return dir.Path();
}

Vec3 ClosestOnTriangle(const Vec3& p, const Vec3& a, const Vec3& b, const Vec3& c) {
    const Vec3 ab = b - a, ac = c - a, ap = p - a;
    const float d1 = Vec3Dot(ab, ap), d2 = Vec3Dot(ac, ap);
    if (d1 <= 0 && d2 <= 0) return a;
    const Vec3 bp = p - b;
    const float d3 = Vec3Dot(ab, bp), d4 = Vec3Dot(ac, bp);
    if (d3 >= 0 && d4 <= d3) return b;
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
    const Vec3 cp = p - c;
    const float d5 = Vec3Dot(ab, cp), d6 = Vec3Dot(ac, cp);
    if (d6 >= 0 && d5 <= d6) return c;
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0 && d4 - d3 >= 0 && d5 - d6 >= 0) return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    const float denom = 1 / (va + vb + vc);
    return a + ab * (vb * denom) + ac * (vc * denom);
}

float DistanceToBox(const Vec3& p, const Vec3& lo, const Vec3& hi) {
    const float dx = std::max({lo.x - p.x, 0.0f, p.x - hi.x});
    const float dy = std::max({lo.y - p.y, 0.0f, p.y - hi.y});
    const float dz = std::max({lo.z - p.z, 0.0f, p.z - hi.z});
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// A still prop's triangles where the scene places them, with their box.
struct PlacedMesh {
    std::string name;
    std::vector<Vec3> corners;  // three a triangle
    Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};

    void Grow(const Vec3& p) {
        corners.push_back(p);
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }

    float Distance(const Vec3& p) const {
        float best = DistanceToBox(p, lo, hi);
        if (best > kPropClearance) return best;
        best = 1e30f;
        for (size_t i = 0; i + 2 < corners.size(); i += 3)
            best = std::min(best, Vec3Length(p - ClosestOnTriangle(p, corners[i], corners[i + 1], corners[i + 2])));
        return best;
    }
};

bool HasModifier(const TNode* n, const char* type) {
    for (TNode_GFX* g : n->gfx)
        if (std::strcmp(g->GetDesc()->GetTypeName(), type) == 0) return true;
    return false;
}

const char* TypeOf(TNode* n) { return n->GetDesc() ? n->GetDesc()->GetTypeName() : ""; }

class DemoScene : public GlobalGfx {
protected:
    void SetUp() override {
        GlobalGfx::SetUp();
        std::filesystem::create_directory_symlink(DemoFolder() / "Data", dir.Path() / "Data");
        RegisterBuiltinTypes();
        ASSERT_EQ(g_Scene.LoadScene("Data/Scene.xml"), 0);
        for (TNode* n : g_Scene.objects) n->Update(0);
    }
    void TearDown() override {
        if (g_Scene.playing) g_Scene.Stop();
        g_Scene.ClearScene();
        GlobalGfx::TearDown();
    }

    std::vector<TNode*> OfType(const char* type) const {
        std::vector<TNode*> out;
        for (TNode* n : g_Scene.objects)
            if (std::strcmp(TypeOf(n), type) == 0) out.push_back(n);
        return out;
    }

    // Every shown model that stays where the scene puts it.
    std::vector<PlacedMesh> StillProps() const {
        std::vector<PlacedMesh> props;
        for (TNode* n : OfType("Model")) {
            auto* model = static_cast<TNode_Model*>(n);
            if (!model->showOnStartUp || HasModifier(n, "Track") || HasModifier(n, "Attach") || !model->Mesh())
                continue;
            PlacedMesh placed;
            placed.name = model->GetName();
            for (const TMeshObject& o : model->Mesh()->Data().objects)
                for (const TFaceGroup& g : o.groups)
                    for (int32_t index : g.positionIndices) {
                        if (index < 0 || size_t(index) >= o.sourceVertices.size()) continue;
                        const Vec3 p = Vec3TransformCoord(o.sourceVertices[size_t(index)].position, model->world);
                        placed.Grow(p);
                    }
            if (!placed.corners.empty()) props.push_back(std::move(placed));
        }
        return props;
    }

    // Where the walking figures' middles pass: their tracks, run as the
    // engine runs them.
    std::vector<Vec3> FigurePaths() const {
        std::vector<Vec3> points;
        for (TNode* n : OfType("Model"))
            for (TNode_GFX* g : n->gfx) {
                if (std::strcmp(g->GetDesc()->GetTypeName(), "Track") != 0) continue;
                auto* track = static_cast<TNode_Track*>(g_Scene.FindNode(static_cast<TNode_GFX_Track*>(g)->TrackName));
                if (!track) continue;
                track->ResetMotion(0);
                for (int i = 0; i < 20000 && !track->motion.finished; ++i) {
                    track->AdvanceMotion(kFrame);
                    points.push_back(track->motion.position);
                }
            }
        return points;
    }
};

// The eye's places along a flight, as the saver controller moves it.
std::vector<Vec3> FlightPath(TNode_CameraTrack& t) {
    std::vector<Vec3> eye;
    t.ResetMotion(0);
    eye.push_back(t.motion.position);
    for (int i = 0; i < 100000; ++i) {
        t.AdvanceMotion(kFrame);
        if (t.motion.finished) break;
        eye.push_back(t.motion.position);
    }
    return eye;
}
}  // namespace

// The showcase holds one of everything the engine offers; a type added to
// the engine without a place in the demo shows up here.
TEST_F(DemoScene, UsesEveryNodeAndModifierType) {
    std::set<std::string> nodes, modifiers;
    for (const std::vector<TNode*>* list : {&g_Scene.controllers, &g_Scene.objects})
        for (TNode* n : *list) {
            nodes.insert(TypeOf(n));
            for (TNode_GFX* g : n->gfx) modifiers.insert(g->GetDesc()->GetTypeName());
        }
    ASSERT_GT(GetNodeDescCount(), 10);
    for (int i = 0; i < GetNodeDescCount(); ++i) {
        const char* type = GetNodeDesc(i)->GetTypeName();
        EXPECT_TRUE(nodes.count(type)) << type;
    }
    ASSERT_GT(GetGFXDescCount(), 4);
    for (int i = 0; i < GetGFXDescCount(); ++i) {
        const char* type = GetGFXDesc(i)->GetTypeName();
        EXPECT_TRUE(modifiers.count(type)) << type;
    }
}

// The light on the meadow comes from where the sky shows the sun: both
// turn their second row towards it.
TEST_F(DemoScene, SunlightComesFromTheSunInTheSky) {
    const std::vector<TNode*> lights = OfType("DirectionLight"), suns = OfType("Sun");
    ASSERT_EQ(lights.size(), 1u);
    ASSERT_EQ(suns.size(), 1u);
    const auto row = [](const TNode* n) { return Vec3{n->rotation.m[1][0], n->rotation.m[1][1], n->rotation.m[1][2]}; };
    const Vec3 light = row(lights[0]), sun = row(suns[0]);
    EXPECT_GT(Vec3Dot(Vec3Normalize(light), Vec3Normalize(sun)), 0.9995f);
    // Low: the long light of an evening.
    EXPECT_LT(Vec3Normalize(sun).y, std::sin(20 * 3.14159265f / 180));
    EXPECT_GT(Vec3Normalize(sun).y, 0);
}

TEST_F(DemoScene, FlightsKeepClearOfPropsFiguresGroundAndWater) {
    const std::vector<PlacedMesh> props = StillProps();
    ASSERT_GE(props.size(), 20u);
    const std::vector<Vec3> figures = FigurePaths();
    ASSERT_FALSE(figures.empty());
    const std::vector<TNode*> lands = OfType("Terrain");
    ASSERT_EQ(lands.size(), 1u);
    const auto* land = static_cast<TNode_Terra*>(lands[0]);
    const std::vector<TNode*> flights = OfType("CameraTrack");
    ASSERT_GE(flights.size(), 4u);

    for (TNode* n : flights) {
        SCOPED_TRACE(n->GetName());
        const std::vector<Vec3> eye = FlightPath(*static_cast<TNode_CameraTrack*>(n));
        ASSERT_GT(eye.size(), 10u);
        float nearestProp = 1e30f, lowestOverGround = 1e30f, lowestOverWater = 1e30f, nearestFigure = 1e30f;
        std::string prop;
        Vec3 where{}, low{}, byFigure{};
        for (const Vec3& p : eye) {
            for (const PlacedMesh& m : props) {
                const float d = m.Distance(p);
                if (d < nearestProp) {
                    nearestProp = d;
                    prop = m.name;
                    where = p;
                }
            }
            const float overGround = p.y - land->HeightAt(p.x, p.z);
            if (overGround < lowestOverGround) {
                lowestOverGround = overGround;
                low = p;
            }
            lowestOverWater = std::min(lowestOverWater, p.y);
            for (const Vec3& f : figures) {
                const Vec3 half{kFigureHalfWidth, kFigureHalfHeight, kFigureHalfWidth};
                const float d = DistanceToBox(p, f - half, f + half);
                if (d < nearestFigure) {
                    nearestFigure = d;
                    byFigure = p;
                }
            }
        }
        EXPECT_GE(nearestProp, kPropClearance) << prop << " at " << where.x << ", " << where.y << ", " << where.z;
        EXPECT_GE(lowestOverGround, kGroundClearance) << "at " << low.x << ", " << low.y << ", " << low.z;
        EXPECT_GE(lowestOverWater, kWaterClearance);
        EXPECT_GE(nearestFigure, kFigureClearance) << "at " << byFigure.x << ", " << byFigure.y << ", " << byFigure.z;
    }
}

// The saver's controller picks the flights in random order; whatever the
// order and the frame rate, the picture is black at every cut and clear in
// the middle of each flight, and the two seas take turns only in the dark.
TEST_F(DemoScene, EveryCutFallsWhileThePictureIsBlack) {
    auto* curtain = static_cast<TNode_Fade*>(g_Scene.FindNode("Curtain"));
    ASSERT_NE(curtain, nullptr);
    ASSERT_FALSE(g_Scene.controllers.empty());
    auto* director = static_cast<TNode_SaverController*>(g_Scene.controllers[0]);
    const TNode* sea = g_Scene.FindNode("Sea");
    const TNode* still = g_Scene.FindNode("Still sea");
    ASSERT_TRUE(sea && still);
    struct Case {
        unsigned seed;
        float frame;
        float jitter;  // frame times vary by this share
    };
    const Case cases[] = {{1, 0.04f, 0}, {7, 1 / 60.0f, 0}, {3, 1 / 30.0f, 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "frame " << c.frame << " jitter " << c.jitter);
        std::srand(c.seed);
        g_Scene.Play();
        const TNode_CameraTrack* playing = director->lastTrack;
        bool rough = sea->IsShown();
        int swaps = 0;
        int cuts = 0, step = 0;
        float time = 0, sinceCut = 0;
        float clearest = 1;
        while (cuts < 6) {
            const float dt = c.frame * (1 + c.jitter * std::sin(float(step++) * 2.1f));
            g_Scene.Update(dt);
            time += dt;
            sinceCut += dt;
            if (director->lastTrack != playing) {
                ++cuts;
                playing = director->lastTrack;
                EXPECT_GE(curtain->opacity, 0.98f) << "cut " << cuts << " at " << time << " s";
                EXPECT_LE(clearest, 0.0f) << "before cut " << cuts;
                sinceCut = 0;
                clearest = 1;
            }
            if (sinceCut > 5 && sinceCut < 15) clearest = std::min(clearest, curtain->opacity);
            // One sea at a time, changed only in the dark.
            ASSERT_NE(sea->IsShown(), still->IsShown()) << "at " << time << " s";
            if (sea->IsShown() != rough) {
                ++swaps;
                rough = sea->IsShown();
                EXPECT_GE(curtain->opacity, 0.98f) << "sea swapped at " << time << " s";
            }
            ASSERT_LT(time, 400.0f) << "the flights do not end";
        }
        EXPECT_GE(swaps, cuts - 1);
        EXPECT_LE(swaps, cuts + 1);
        g_Scene.Stop();
    }
}

// Over two minutes of the scene each walking figure's clip is the walk
// exactly on the frames its track moves it (the clip it had when the frame
// began, as the track moves it before the triggers of that frame speak);
// the walker both walks and stands.
TEST_F(DemoScene, FiguresWalkExactlyWhileTheirTracksMoveThem) {
    struct Figure {
        TNode_Model* model;
        int moving = 0, standing = 0;
    };
    std::vector<Figure> figures;
    for (TNode* n : OfType("Model"))
        if (HasModifier(n, "Track")) figures.push_back({static_cast<TNode_Model*>(n)});
    ASSERT_GE(figures.size(), 2u);
    g_Scene.Play();
    for (int frame = 0; frame < int(120 / kFrame); ++frame) {
        std::vector<bool> walking;
        std::vector<Vec3> before;
        for (const Figure& f : figures) {
            ASSERT_NE(f.model->AnimGraph(), nullptr) << f.model->GetName();
            const TAnimNode* clip = f.model->AnimGraph()->CurrentNode();
            ASSERT_NE(clip, nullptr);
            walking.push_back(std::strcmp(clip->name, "Walk") == 0);
            before.push_back(f.model->position);
        }
        g_Scene.Update(kFrame);
        for (size_t i = 0; i < figures.size(); ++i) {
            Figure& f = figures[i];
            const bool moved = Vec3Length(f.model->position - before[i]) > 1e-4f;
            ASSERT_EQ(walking[i], moved) << f.model->GetName() << " at " << frame * kFrame << " s, clip "
                                         << f.model->AnimGraph()->CurrentNode()->name;
            ++(moved ? f.moving : f.standing);
        }
    }
    const auto walker = std::find_if(figures.begin(), figures.end(),
                                     [](const Figure& f) { return std::strcmp(f.model->GetName(), "Walker") == 0; });
    ASSERT_NE(walker, figures.end());
    EXPECT_GT(walker->moving, walker->standing);
    EXPECT_GT(walker->standing, int(4 / kFrame));
}
