// The particle emitters without drawing: bursts into the cone, motion with
// gravity, lifetimes and slot reuse, the fixed pool, the life curve, box
// emitters, emitters carried by tracks and models, model emitters that lose
// their model, the scene file and hostile values.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "log/TLogFile.h"
#include "common/TestUtil.h"
#include "fixtures/SceneNodeFixture.h"
#include "nodes/BuiltinTypes.h"
#include "nodes/tracks/TNode_GFX_Attach.h"
#include "nodes/tracks/TNode_GFX_Track.h"
#include "nodes/TNode_Model.h"
#include "nodes/particles/TNode_ParticaleBoxEmmiter.h"
#include "nodes/particles/TNode_ParticaleEmmiter.h"
#include "nodes/particles/TNode_ParticaleModelBoxEmmiter.h"
#include "nodes/particles/TNode_ParticaleModelEmmiter.h"
#include "nodes/tracks/TNode_Track.h"
#include "platform/MessageBox.h"
#include "platform/TextUtil.h"
#include "scene/NodeTypeIndex.h"
#include "scene/TScene.h"
#include "scene/TValueContainer.h"
#include "scene/TypeTables.h"

namespace {
constexpr float kTiny = 1e-4f;  // an update that only lets the first burst out

// Shared ground for the emitter tests: a fixed random seed, an emitter with motionless particles,
// and a way to list the living ones. The tests drive a single emitter with its own Update, or the
// whole of g_Scene when playing, tracks or attachments matter.
class ParticleEmitters : public SceneNodeTest {
protected:
    void SetUp() override {
        SceneNodeTest::SetUp();
        // The emitters draw from std::rand, as the seed test below shows. With a fixed seed,
        // checks such as "a burst fills 90 % of the box" give the same answer on each run with the
        // same C library instead of failing now and then.
        std::srand(1234);
    }

    // A sprite emitter whose particles stay where they are born and live long.
    static TNode_ParticaleEmmiter* Still(const char* type = "ParticaleEmmiter", const char* name = "Still") {
        auto* e = Add<TNode_ParticaleEmmiter>(type, name);
        TParticleSpawn& s = e->sim.spawn;
        // With speed 0 a particle's position remains its birthplace, so tests can read from it
        // where the emitter stood at that moment.
        s.MinSpeed = s.MaxSpeed = 0;
        s.MinTimeLife = s.MaxTimeLife = 100;
        // The first burst leaves at once because the timer starts at 0; the next is 50 seconds
        // off. Short tests therefore see one burst unless they set a shorter interval.
        s.TimeToSpawn = 50;
        return e;
    }
    // Collects in slot order. The pointers lead into the emitter's own pool: they show later
    // changes to a particle, and a slot that has been reused shows the new one. Copy the values if
    // an earlier state is needed, and don't use them after the emitter is gone.
    static std::vector<const TParticle*> Alive(const TParticleEmitter& e) {
        std::vector<const TParticle*> out;
        for (const TParticle& p : e.sim.Slots())
            if (p.alive) out.push_back(&p);
        return out;
    }
    // 0.017453292 is pi / 180, so dividing by it turns radians into degrees.
    static float Degrees(float radians) { return radians / 0.017453292f; }
};
}  // namespace

TEST_F(ParticleEmitters, FirstBurstLeavesInsideTheCone) {
    struct Case {
        float minCone, maxCone;
        Matrix rotation;
    };
    // Angles are in degrees from the node's up axis. The last two cases turn the node, so a cone
    // measured from the world's up axis would fail there.
    const Case cases[] = {
        {0, 0, Matrix()},       // straight up
        {90, 90, Matrix()},     // almost horizontal
        {20, 45, Matrix()},     // a ring
        {0, 180, Matrix()},     // every direction
        {10, 30, MatrixRotationZ(90 * kDegToRad)},  // the cone turns with the node
        {150, 180, MatrixRotationX(40 * kDegToRad)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.minCone << ".." << c.maxCone);
        auto* e = Add<TNode_ParticaleEmmiter>("ParticaleEmmiter", "Cone");
        e->rotation = c.rotation;
        e->SetPosition(1, 2, 3);
        TParticleSpawn& s = e->sim.spawn;
        s.NumPerSpawn = 60;
        s.SpawnMinConus = c.minCone;
        s.SpawnMaxConus = c.maxCone;
        e->Update(kTiny);
        ASSERT_EQ(e->sim.Living(), 60);
        // The cone's axis is the local up direction turned by the node's rotation. The node's
        // position plays no part in it, since a direction is not moved by a translation.
        const Vec3 up = Vec3TransformNormal({0, 1, 0}, c.rotation);
        float lowest = 1e9f, highest = -1e9f, spread = 0;
        const Vec3 first = Alive(*e)[0]->direction;
        for (const TParticle* p : Alive(*e)) {
            EXPECT_NEAR(Vec3Length(p->direction), 1, 1e-4f);
            // For unit vectors the dot product is the cosine of the angle between them. Rounding
            // can push it just beyond 1, where acos returns NaN, hence the clamp.
            const float angle = Degrees(std::acos(std::clamp(Vec3Dot(p->direction, up), -1.0f, 1.0f)));
            lowest = std::min(lowest, angle);
            highest = std::max(highest, angle);
            spread = std::max(spread, Vec3Length(p->direction - first));
            // Born at the node, hardly moved yet.
            EXPECT_LT(Vec3Length(p->position - Vec3{1, 2, 3}), 3 * kTiny + 1e-5f);
            // Speed and lifetime are not set in this test, so these four limits check the default
            // ranges: 2 to 3 for speed and 0.75 to 1.25 for life. The travel limit above uses the
            // same top speed, 3 x kTiny.
            EXPECT_GE(p->speed, 2);
            EXPECT_LE(p->speed, 3);
            EXPECT_GE(p->lifetime, 0.75f);
            EXPECT_LE(p->lifetime, 1.25f);
        }
        // The cone is shifted by 0.02 degrees: 0 leans that far past straight up.
        EXPECT_GE(lowest, std::max(0.0f, c.minCone - 0.02f) - 0.01f);
        // With 0..0 the shifted angle is -0.02, which measures as 0.02 from the axis, so the
        // absolute value is taken. With 20..45 the burst has to lie between 19.98 and 44.98
        // degrees, with 0.01 to spare at both ends.
        EXPECT_LE(highest, std::max(std::fabs(c.minCone - 0.02f), std::fabs(c.maxCone - 0.02f)) + 0.01f);
        if (c.maxCone > c.minCone) {
            // Sixty random particles seldom reach both edges, so 60 % of the width is enough: 15
            // degrees for the 20..45 ring.
            EXPECT_GT(highest - lowest, (c.maxCone - c.minCone) * 0.6f);
        }
        // Random azimuths: the burst is not one direction (except straight up).
        if (c.maxCone > 1) {
            EXPECT_GT(spread, 0.3f);
        }
    }
}

TEST_F(ParticleEmitters, PositionsFollowSpeedDirectionAndGravity) {
    auto* e = Add<TNode_ParticaleEmmiter>("ParticaleEmmiter", "Fountain");
    TParticleSpawn& s = e->sim.spawn;
    s.NumPerSpawn = 3;
    // The next burst lies far beyond the two seconds played here and the particles live for 50, so
    // the same three stay in the same slots and can be compared by index.
    s.TimeToSpawn = 100;
    s.MinTimeLife = s.MaxTimeLife = 50;
    s.Gravity = 1.5f;
    s.SpawnMinConus = 10;
    s.SpawnMaxConus = 60;
    e->SetPosition(0, 1, 0);
    e->Update(kTiny);
    // Values are copied out because the pool's particles are overwritten as they move.
    struct Start {
        Vec3 position, direction;
        float speed;
    };
    std::vector<Start> born;
    for (const TParticle* p : Alive(*e)) born.push_back({p->position, p->direction, p->speed});
    ASSERT_EQ(born.size(), 3u);
    // k steps of t: the direction's y loses t x Gravity before each move, so
    // y gains s t (k dy - G t k (k + 1) / 2); x and z go straight on.
    const float t = 0.25f;
    const int k = 8;
    // Eight steps of 0.25 take 8 x 0.25 x 1.5 = 3 off the direction's y. It starts at 1 at the
    // most, so all the particles point downwards at the end.
    for (int i = 0; i < k; ++i) e->Update(t);
    const std::vector<const TParticle*> now = Alive(*e);
    ASSERT_EQ(now.size(), 3u);
    for (size_t i = 0; i < born.size(); ++i) {
        const Start& b = born[i];
        const float run = b.speed * t * k;
        EXPECT_NEAR(now[i]->position.x, b.position.x + run * b.direction.x, 1e-3f);
        EXPECT_NEAR(now[i]->position.z, b.position.z + run * b.direction.z, 1e-3f);
        // In numbers: the steps lose 0.375 x (1 + 2 + ... + 8) = 13.5 in total, so y changes by
        // speed x 0.25 x (8 dy - 13.5). Moving before applying gravity would sum 0 to 7 instead
        // and miss this by far more than the tolerance.
        EXPECT_NEAR(now[i]->position.y,
                    b.position.y + b.speed * t * (k * b.direction.y - s.Gravity * t * k * (k + 1) / 2.0f), 1e-3f);
        // The direction is not brought back to length 1 after gravity; only its y changes.
        // Normalising it would also bend x and z and break the straight run checked above.
        EXPECT_NEAR(now[i]->direction.y, b.direction.y - s.Gravity * t * k, 1e-4f);
        EXPECT_NEAR(now[i]->age, kTiny + t * k, 1e-4f);
    }
    // Falling: gravity has turned every particle downwards by now.
    for (const TParticle* p : now) EXPECT_LT(p->direction.y, 0);
}

TEST_F(ParticleEmitters, ParticleDiesAtTheEndOfItsLifeAndItsSlotIsReused) {
    auto* e = Still();
    TParticleSpawn& s = e->sim.spawn;
    s.NumPerSpawn = 1;
    s.TimeToSpawn = 1.0f;
    // Life is a little longer than the spawn interval, so the first two particles overlap and the
    // first one's slot is free again before the third burst.
    s.MinTimeLife = s.MaxTimeLife = 1.2f;
    e->Update(kTiny);  // slot 0
    e->Update(0.5f);
    e->Update(0.5f);  // the next burst: slot 1
    ASSERT_EQ(e->sim.Living(), 2);
    EXPECT_TRUE(e->sim.Slots()[0].alive);
    EXPECT_NEAR(e->sim.Slots()[0].age, 1.0f + kTiny, 1e-5f);
    e->Update(0.19f);  // 1.19 of 1.2: still there
    EXPECT_TRUE(e->sim.Slots()[0].alive);
    e->Update(0.02f);  // past its life
    EXPECT_FALSE(e->sim.Slots()[0].alive);
    EXPECT_TRUE(e->sim.Slots()[1].alive);
    EXPECT_EQ(e->sim.Living(), 1);
    // The third burst falls due about 0.79 into this step, yet its particle ages by the full 0.8:
    // a burst is let out before the step is applied, not partway through it.
    e->Update(0.8f);  // the third burst takes the first free slot, not a new one
    EXPECT_TRUE(e->sim.Slots()[0].alive);
    EXPECT_NEAR(e->sim.Slots()[0].age, 0.8f, 1e-4f);
    EXPECT_FALSE(e->sim.Slots()[2].alive);
}

// The pool has 400 slots. When it is full the newcomers lose, not the oldest particles.
TEST_F(ParticleEmitters, FullPoolDropsNewParticlesAndNeverGrows) {
    auto* e = Still();
    TParticleSpawn& s = e->sim.spawn;
    s.NumPerSpawn = 300;
    s.TimeToSpawn = 0.1f;
    e->Update(kTiny);
    EXPECT_EQ(e->sim.Living(), 300);
    // The tiny first update has already used a little of the interval, so this step surely crosses
    // the 0.1 mark in spite of rounding and fires the second burst of 300.
    e->Update(0.1f);  // 100 fit, 200 are dropped
    EXPECT_EQ(e->sim.Living(), TParticleSimulation::kSlots);
    // The pool is full here, so all slots are alive and their ages can be read without checking.
    // This minimum is the baseline: a particle replaced during the next twenty bursts would show
    // an age well below it plus two seconds.
    float youngest = 1e9f;
    for (const TParticle& p : e->sim.Slots()) youngest = std::min(youngest, p.age);
    for (int i = 0; i < 20; ++i) e->Update(0.1f);
    EXPECT_EQ(e->sim.Living(), TParticleSimulation::kSlots);
    // No particle was replaced: every one has aged by the whole two seconds.
    for (const TParticle& p : e->sim.Slots()) EXPECT_GE(p.age, youngest + 2.0f - 1e-3f);
    EXPECT_EQ(e->sim.Slots().size(), size_t(TParticleSimulation::kSlots));
}

TEST_F(ParticleEmitters, BurstsOfALongFrameEachTakeTheirOwnStep) {
    // dt 2 with bursts every 0.75 from a timer of 0: three bursts; the
    // second and third are each followed by a 0.75 step of everything
    // alive, themselves included, and the last 0.5 comes at the end.
    auto* e = Still();
    e->sim.spawn.NumPerSpawn = 1;
    e->sim.spawn.TimeToSpawn = 0.75f;
    e->Update(2.0f);
    ASSERT_EQ(e->sim.Living(), 3);
    EXPECT_NEAR(e->sim.Slots()[0].age, 2.0f, 1e-5f);
    EXPECT_NEAR(e->sim.Slots()[1].age, 2.0f, 1e-5f);
    // Only the third burst misses a step: the first two get 0.75 + 0.75 + 0.5 = 2, this one 0.75 +
    // 0.5 = 1.25.
    EXPECT_NEAR(e->sim.Slots()[2].age, 1.25f, 1e-5f);
    // The timer holds the time left until the next burst. Bursts came at 0, 0.75 and 1.5, the next
    // is due at 2.25, and the frame ended at 2.
    EXPECT_NEAR(e->sim.spawnTimer, 0.25f, 1e-5f);
}

TEST_F(ParticleEmitters, SizeAndOpacityFollowTheLifeCurve) {
    struct Case {
        float whenBlend, fraction, spriteAlpha, modelAlpha;
    };
    // Sprites fade in over the first half of WhenBlend and out over the last half. With 0.2 the
    // fade lasts 0.1 of the life, so at 0.05 the alpha is 255 x 0.05 / 0.1 = 127.5. With 0 there
    // is no fade. Model particles ignore WhenBlend and rise to 255 at mid life, then fall again:
    // 0.05 gives 255 x 0.05 / 0.5 = 25.5.
    const Case cases[] = {
        {1.0f, 0.1f, 51, 51},     {1.0f, 0.25f, 127.5f, 127.5f}, {1.0f, 0.5f, 255, 255},
        {1.0f, 0.75f, 127.5f, 127.5f}, {1.0f, 0.95f, 25.5f, 25.5f},
        // Fully visible from 10 % to 90 % of the life.
        {0.2f, 0.05f, 127.5f, 25.5f}, {0.2f, 0.1f, 255, 51},     {0.2f, 0.5f, 255, 255},
        {0.2f, 0.9f, 255, 51},     {0.2f, 0.95f, 127.5f, 25.5f},
        {0.0f, 0.01f, 255, 5.1f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "WhenBlend " << c.whenBlend << " at " << c.fraction);
        auto* e = Still();
        TParticleSpawn& s = e->sim.spawn;
        s.NumPerSpawn = 1;
        s.MinTimeLife = s.MaxTimeLife = 4;
        s.InitSize = 0.5f;
        s.FinalSize = 2.5f;
        s.WhenBlend = c.whenBlend;
        e->Update(kTiny);
        // The birth step has already aged the particle by kTiny, so it is taken off here to land
        // exactly on the wanted fraction of the 4 second life.
        e->Update(4 * c.fraction - kTiny);
        const TParticle& p = e->sim.Slots()[0];
        ASSERT_TRUE(p.alive);
        // Size runs in a straight line from InitSize to FinalSize: a quarter of the way through it
        // is 0.5 + 2 x 0.25 = 1.
        EXPECT_NEAR(p.size, 0.5f + 2.0f * c.fraction, 1e-3f);
        EXPECT_NEAR(TParticleSimulation::SpriteAlpha(p, c.whenBlend), c.spriteAlpha, 0.05f);
        EXPECT_NEAR(TParticleSimulation::ModelAlpha(p), c.modelAlpha, 0.05f);
        g_Scene.ClearScene();
    }
}

TEST_F(ParticleEmitters, BoxEmittersStartTheirParticlesInsideTheBox) {
    // The sprite and the model variant are handled through their common emitter type, since
    // spawning in a box has to work the same for both.
    for (const char* type : {"ParticaleBoxEmmiter", "ParticaleModelBoxEmmiter"}) {
        SCOPED_TRACE(type);
        auto* e = static_cast<TParticleEmitter*>(CreateNode(type));
        g_Scene.objects.push_back(e);
        TParticleSpawn& s = e->sim.spawn;
        s.MinSpeed = s.MaxSpeed = 0;
        s.MinTimeLife = s.MaxTimeLife = 10;
        s.NumPerSpawn = 300;
        e->SetPosition(5, 2, -3);
        // Scale is the full edge length, centred on the node: around (5, 2, -3) it gives x from 3
        // to 7, y from 1.5 to 2.5 and z from -4 to -2.
        e->scale = {4, 1, 2};
        // The box keeps to the world axes whatever the node's rotation.
        e->rotation = MatrixRotationY(45 * kDegToRad);
        e->Update(kTiny);
        ASSERT_EQ(e->sim.Living(), 300);
        // The limits start inside out, so the first particle sets both of them.
        Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
        for (const TParticle* p : Alive(*e)) {
            lo = {std::min(lo.x, p->position.x), std::min(lo.y, p->position.y), std::min(lo.z, p->position.z)};
            hi = {std::max(hi.x, p->position.x), std::max(hi.y, p->position.y), std::max(hi.z, p->position.z)};
        }
        EXPECT_GE(lo.x, 3.0f);
        EXPECT_LE(hi.x, 7.0f);
        EXPECT_GE(lo.y, 1.5f);
        EXPECT_LE(hi.y, 2.5f);
        EXPECT_GE(lo.z, -4.0f);
        EXPECT_LE(hi.z, -2.0f);
        // ... and fills it.
        EXPECT_GT(hi.x - lo.x, 3.6f);
        // These widths are 90 % of the edges 4, 1 and 2. Together with the outer limits they rule
        // out both a box that is too big and particles bunched at the centre.
        EXPECT_GT(hi.y - lo.y, 0.9f);
        EXPECT_GT(hi.z - lo.z, 1.8f);
        // The node's box is the emission box.
        EXPECT_NEAR(e->boxMax.x, 2, 1e-5f);
        // The box is kept relative to the node: half an edge to each side, without the node's
        // position.
        EXPECT_NEAR(e->boxMin.z, -1, 1e-5f);
    }
    // A point emitter ignores its scale: everything starts at the node.
    auto* point = Still();
    point->scale = {4, 4, 4};
    point->sim.spawn.NumPerSpawn = 20;
    point->Update(kTiny);
    for (const TParticle* p : Alive(*point)) EXPECT_LT(Vec3Length(p->position), 1e-6f);
}

TEST_F(ParticleEmitters, TheSameSeedGivesTheSameParticles) {
    auto burst = [&](unsigned seed) {
        // Seeding inside the helper makes each call independent of the ones before it, so it
        // doesn't matter in which order the two arguments of a comparison are evaluated. The
        // floats are compared exactly, since equal seeds have to repeat the same arithmetic.
        std::srand(seed);
        auto* e = Add<TNode_ParticaleEmmiter>("ParticaleEmmiter", "Seeded");
        e->Update(kTiny);
        std::vector<float> v;
        for (const TParticle* p : Alive(*e)) v.insert(v.end(), {p->direction.x, p->direction.z, p->speed, p->lifetime});
        return v;
    };
    EXPECT_EQ(burst(99), burst(99));
    EXPECT_NE(burst(99), burst(100));
}

TEST_F(ParticleEmitters, ActivationSwitchesEmissionWhilePlaying) {
    auto* e = Add<TNode_ParticaleEmmiter>("ParticaleEmmiter", "Smoke");
    e->sim.spawn.TimeToSpawn = 0.2f;
    auto* quiet = Add<TNode_ParticaleModelEmmiter>("ParticaleModelEmmiter", "Quiet");
    quiet->activeOnStartUp = false;
    // Play runs the active emitters ahead, so that smoke doesn't start from nothing on the first
    // frame. An emitter with activeOnStartUp off gets no such start and stays empty.
    g_Scene.Play();
    // Already in full flow: particles of many ages, up to the longest life.
    ASSERT_GT(e->sim.Living(), 10);
    float youngest = 1e9f, oldest = 0;
    for (const TParticle* p : Alive(*e)) {
        youngest = std::min(youngest, p->age);
        oldest = std::max(oldest, p->age);
    }
    // Ages on both sides of 0.75, the shortest life, show that the start holds a mixture and not a
    // single burst.
    EXPECT_LT(youngest, 0.75f);
    EXPECT_GT(oldest, 0.75f);
    EXPECT_EQ(quiet->sim.Living(), 0);
    g_Scene.Update(1.0f);
    EXPECT_EQ(quiet->sim.Living(), 0);

    // Deactivated: no new particles, the old ones live out their lives.
    e->Command("Deactivate", 0, nullptr);
    const int before = e->sim.Living();
    g_Scene.Update(0.3f);
    EXPECT_LE(e->sim.Living(), before);
    // Together with the 0.3 before, 1.6 seconds have passed since the command. The longest life is
    // 1.25, so nothing can be left unless the emitter is still emitting.
    g_Scene.Update(1.3f);
    EXPECT_EQ(e->sim.Living(), 0);
    e->Command("Activate", 0, nullptr);
    g_Scene.Update(0.8f);
    EXPECT_GT(e->sim.Living(), 0);

    // In the editor every emitter emits; stopping clears them all.
    g_Scene.Stop();
    EXPECT_EQ(e->sim.Living(), 0);
    EXPECT_EQ(quiet->sim.Living(), 0);
    // Out of play the start-up flag is not consulted, so the emitter that was silent during the
    // game emits here.
    g_Scene.Update(1.0f);
    EXPECT_GT(quiet->sim.Living(), 0);
}

TEST_F(ParticleEmitters, EmitterOnATrackMovesWithIt) {
    auto* rail = Add<TNode_Track>("Track", "Rail");
    rail->path.pointCount = 4;
    // Four points in a line along x, at 0, 10, 20 and 30.
    for (int i = 0; i < 4; ++i) {
        rail->path.points[i] = {};
        rail->path.points[i].x = 10.0f * i;
    }
    // The points were written straight into the path, so it is rebuilt before anything rides on
    // it.
    rail->RebuildPath();
    for (const char* type : {"ParticaleEmmiter", "ParticaleModelBoxEmmiter"}) {
        SCOPED_TRACE(type);
        auto* e = static_cast<TParticleEmitter*>(CreateNode(type));
        e->SetName("Rider");
        g_Scene.objects.push_back(e);
        TParticleSpawn& s = e->sim.spawn;
        s.MinSpeed = s.MaxSpeed = 0;
        s.MinTimeLife = s.MaxTimeLife = 10;
        s.TimeToSpawn = 0.1f;
        s.NumPerSpawn = 1;
        e->scale = {0, 0, 0};  // the box type emits from its centre too
        auto* g = static_cast<TNode_GFX_Track*>(CreateGFX("Track"));
        g->Attach(e);
        // The rider refers to its track by name and not by pointer, so the name has to match the
        // rail's.
        CopyText(g->TrackName, "Rail");
        e->gfx.push_back(g);
        g_Scene.Play();
        for (int frame = 0; frame < 10; ++frame) {
            // Read before the update on purpose: the emitter lets its particles out first and is
            // carried along the track afterwards. Compared with the new position, the newest
            // particle would be 2 units off.
            const Vec3 before = e->position;
            g_Scene.Update(0.1f);  // 2 units a frame along x
            // This frame's particle was born where the emitter stood.
            const TParticle* newest = nullptr;
            for (const TParticle* p : Alive(*e))
                if (!newest || p->age < newest->age) newest = p;
            ASSERT_TRUE(newest);
            EXPECT_LT(Vec3Length(newest->position - before), 1e-3f);
        }
        // Ten frames of 2 units end at 20 of 30, so the end of the track and what happens there
        // stay out of this test.
        EXPECT_NEAR(e->position.x, 20, 0.1f);
        g_Scene.Stop();
        g_Scene.ClearScene();
        // ClearScene removed the rail together with the rider, so the old pointer is dead and the
        // next type needs a new track.
        rail = Add<TNode_Track>("Track", "Rail");
        rail->path.pointCount = 4;
        for (int i = 0; i < 4; ++i) {
            rail->path.points[i] = {};
            rail->path.points[i].x = 10.0f * i;
        }
        rail->RebuildPath();
    }
}

TEST_F(ParticleEmitters, EmitterAttachedToAModelFollowsIt) {
    auto* lamp = Add<TNode_Model>("Model", "Lamp");
    auto* e = Still("ParticaleEmmiter", "Flame");
    e->sim.spawn.TimeToSpawn = 0.2f;
    auto* a = static_cast<TNode_GFX_Attach*>(CreateGFX("Attach"));
    a->Attach(e);
    CopyText(a->AttachName, "Lamp");
    // The offset is added to the model's position: the lamp at (4, 0, -2) puts the flame at (4, 1,
    // -2).
    a->Offset = MatrixTranslation(0, 1, 0);
    e->gfx.push_back(a);
    lamp->SetPosition(4, 0, -2);
    g_Scene.Update(0.1f);
    EXPECT_NEAR(e->position.x, 4, 1e-4f);
    EXPECT_NEAR(e->position.y, 1, 1e-4f);
    lamp->SetPosition(-6, 2, 0);
    g_Scene.Update(0.25f);
    // The second step is needed because particles are let out before the emitter is moved. The
    // burst in the first step can still start at the lamp's old place; the one in this step starts
    // at the new place.
    g_Scene.Update(0.25f);
    EXPECT_NEAR(e->position.x, -6, 1e-4f);
    EXPECT_NEAR(e->position.y, 3, 1e-4f);
    const TParticle* newest = nullptr;
    for (const TParticle* p : Alive(*e))
        if (!newest || p->age < newest->age) newest = p;
    ASSERT_TRUE(newest);
    EXPECT_LT(Vec3Length(newest->position - Vec3{-6, 3, 0}), 1e-3f);
}

TEST_F(ParticleEmitters, ModelEmitterFindsItsModelByNameAndOutlivesIt) {
    auto* shape = Add<TNode_Model>("Model", "Pebble");
    auto* e = Add<TNode_ParticaleModelEmmiter>("ParticaleModelEmmiter", "Spring");
    CopyText(e->ModelName, "Pebble");
    // The model is looked up through its name in the scene; no pointer was handed over.
    EXPECT_EQ(e->Template(), shape);
    e->Update(0.5f);
    ASSERT_GT(e->sim.Living(), 0);
    e->Render();
    // One drawn shape for each living particle, whether the model is there or, further down,
    // missing.
    EXPECT_EQ(e->LastDrawn(), e->sim.Living());
    // The model is deleted as the editor deletes nodes.
    g_Scene.objects.erase(std::find(g_Scene.objects.begin(), g_Scene.objects.end(), shape));
    shape->Release();
    delete shape;
    EXPECT_EQ(e->Template(), nullptr);
    e->Update(0.1f);
    e->Render();  // stand-ins now
    EXPECT_EQ(e->LastDrawn(), e->sim.Living());
    // Another model of that name is found again; an empty name finds none.
    auto* again = Add<TNode_Model>("Model", "Pebble");
    EXPECT_EQ(e->Template(), again);
    // A model whose own name is empty would match an empty ModelName in a plain comparison. It is
    // added to show that an empty name means "no model" and not "the unnamed one".
    auto* unnamed = Add<TNode_Model>("Model", "");
    (void)unnamed;
    e->ModelName[0] = '\0';
    EXPECT_EQ(e->Template(), nullptr);
}

TEST_F(ParticleEmitters, DescriptorsAndTypeIndex) {
    struct Case {
        const char* type;
        const char* caption;
        bool scale;
        const char* valuePanel;
        bool container;
    };
    // Only box types offer scale, because a point emitter doesn't use it. The model types have
    // neither a value panel nor a value container, which the empty string and the false stand for.
    const Case cases[] = {{"ParticaleBoxEmmiter", "Box", true, "IDD_ParticaleBoxEmmiter", true},
                          {"ParticaleEmmiter", "Point", false, "IDD_ParticaleEmmiter", true},
                          {"ParticaleModelBoxEmmiter", "EMD Box", true, "", false},
                          {"ParticaleModelEmmiter", "EMD Point", false, "", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        TNode_Desc* d = FindNodeDesc(c.type);
        ASSERT_TRUE(d);
        EXPECT_STREQ(d->GetCategory(), "Particals");
        EXPECT_STREQ(d->GetButtonCaption(), c.caption);
        EXPECT_EQ(d->HasScale(), c.scale);
        EXPECT_TRUE(d->HasPosition());
        EXPECT_FALSE(d->HasRotationMatrix());
        EXPECT_TRUE(d->IsCloneable());
        EXPECT_TRUE(d->IsVisibleWhenPlaying());
        EXPECT_STREQ(d->GetValuePanelName(), c.valuePanel);
        EXPECT_EQ(d->GetValueContainer() != nullptr, c.container);
        EXPECT_EQ(std::string(d->GetPanelFile()), std::string("Data\\Editor\\Node GUI\\") + c.type + "_GUI.txt");
        TNode* n = CreateNode(c.type);
        g_Scene.objects.push_back(n);
        EXPECT_EQ(n->renderLayer, 12);
        // All four types, the model ones included, are listed under this one name, so code that
        // walks the list reaches them all and can't assume that an entry is a sprite emitter.
        std::vector<TNode*>* list = FindTypeIndex("ParticaleEmmiter");
        ASSERT_TRUE(list);
        EXPECT_NE(std::find(list->begin(), list->end(), n), list->end());
        EXPECT_TRUE(IsGFXCompatible(c.type, "Track"));
        EXPECT_TRUE(IsGFXCompatible(c.type, "Attach"));
    }
    // The sprite value container: twelve entries, Gravity in its own rollout.
    TValueContainer* vc = FindNodeDesc("ParticaleEmmiter")->GetValueContainer();
    // The loop above added one node per case, so index 1 is the plain ParticaleEmmiter. The node
    // is set before the values are bound to it.
    vc->SetNode(g_Scene.objects[1]);
    vc->BindValues();
    const char* names[] = {"Gravity",  "TimeToSpawn", "NumPerSpawn", "SpawnMinConus", "SpawnMaxConus", "WhenBlend",
                           "InitSize", "FinalSize",   "MinSpeed",    "MaxSpeed",      "MinTimeLife",   "MaxTimeLife"};
    ASSERT_EQ(vc->Entries().size(), 12u);
    for (int i = 0; i < 12; ++i) {
        EXPECT_STREQ(vc->Entries()[i].name, names[i]);
        // NumPerSpawn, at index 2, is the only whole number among the twelve.
        EXPECT_EQ(vc->Entries()[i].kind, i == 2 ? TValueContainer::kInt : TValueContainer::kFloat);
        EXPECT_STREQ(vc->Entries()[i].group, i == 0 ? "Gravity" : "Spawn properties");
    }
}

TEST_F(ParticleEmitters, SceneFileRoundTripsEveryProperty) {
    TScene scene;
    scene.Reset();
    // Most values depend on k, so a mix-up between nodes shows, and they differ from one another
    // within a node, so swapped fields show too.
    auto spawnOf = [](int k) {
        TParticleSpawn s;
        s.Gravity = 0.5f + k;
        s.TimeToSpawn = 0.3f + k;
        s.NumPerSpawn = 17 + k;
        s.SpawnMinConus = 12.5f + k;
        s.SpawnMaxConus = 77.25f + k;
        s.WhenBlend = 0.375f;
        s.InitSize = 0.125f + k;
        s.FinalSize = 1.5f + k;
        s.MinSpeed = 0.25f + k;
        s.MaxSpeed = 4.75f + k;
        s.MinTimeLife = 1.5f + k;
        s.MaxTimeLife = 2.5f + k;
        return s;
    };
    const char* types[] = {"ParticaleEmmiter", "ParticaleBoxEmmiter", "ParticaleModelEmmiter",
                           "ParticaleModelBoxEmmiter"};
    for (int k = 0; k < 4; ++k) {
        auto* e = static_cast<TParticleEmitter*>(CreateNode(types[k]));
        e->SetName(types[k]);
        e->sim.spawn = spawnOf(k);
        e->position = {1.5f + k, -2.25f, 3.0f};
        e->scale = {2.0f, 0.5f, 3.5f};
        // Two turns about different axes fill more of the matrix than one would, so swapped rows
        // and columns don't go unnoticed.
        e->rotation = MatrixRotationX(30 * kDegToRad) * MatrixRotationY(-70 * kDegToRad);
        // The two flags follow different patterns, which gives the four nodes all four
        // combinations. A loader that mixes them up fails on the second or third node.
        e->activeOnStartUp = k % 2 == 0;
        e->showOnStartUp = k < 2;
        if (k < 2) {
            auto* s = static_cast<TNode_ParticaleEmmiter*>(e);
            CopyText(s->TexName, k ? "smoke.tga" : "spark.jpg");
            s->UseAlpha = k == 1;
        } else {
            CopyText(static_cast<TNode_ParticaleModelEmmiter*>(e)->ModelName, k == 2 ? "Pebble" : "Leaf model");
        }
        scene.objects.push_back(e);
    }
    const std::string path = dir.File("particles.xml");
    ASSERT_EQ(scene.SaveScene(path.c_str()), 0);
    const std::string text = ReadWholeFile(path);
    // The model types write their spawn parameters in their own order, without WhenBlend.
    const size_t model = text.find("ParticaleModelEmmiter\"");
    ASSERT_NE(model, std::string::npos);
    std::vector<size_t> at;
    for (const char* name : {"<m11 ", "<m33 ", "<TimeToSpawn ", "<NumPerSpawn ", "<SpawnMinConus ", "<SpawnMaxConus ",
                             "<InitSize ", "<FinalSize ", "<MinSpeed ", "<MaxSpeed ", "<MinTimeLife ", "<MaxTimeLife ",
                             "<Gravity ", "<ModelName "})
        at.push_back(text.find(name, model));
    EXPECT_TRUE(std::is_sorted(at.begin(), at.end()));
    EXPECT_EQ(text.find("<WhenBlend ", model), std::string::npos);
    // 19 is 17 + 2, the count given to the third node, k = 2.
    EXPECT_NE(text.find("<NumPerSpawn val=\"19\">"), std::string::npos);
    EXPECT_NE(text.find("<TexName val=\"smoke.tga\">"), std::string::npos);

    TScene loaded;
    loaded.Reset();
    ASSERT_EQ(loaded.LoadScene(path.c_str()), 0);
    ASSERT_EQ(loaded.objects.size(), 4u);
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(types[k]);
        auto* a = static_cast<TParticleEmitter*>(scene.objects[k]);
        auto* b = static_cast<TParticleEmitter*>(loaded.objects[k]);
        ASSERT_STREQ(b->GetDesc()->GetTypeName(), types[k]);
        EXPECT_STREQ(b->GetName(), types[k]);
        for (const TSpawnField& f : TParticleSimulation::Fields()) {
            // The saved emitter had 0.375. Since the model types leave the value out of the file,
            // the loaded one comes back with the default of 1.
            if (k >= 2 && f.real == &TParticleSpawn::WhenBlend) {
                EXPECT_EQ(b->sim.spawn.WhenBlend, 1.0f) << "model types do not store it";
                continue;
            }
            EXPECT_NEAR(TParticleSimulation::Get(b->sim.spawn, f), TParticleSimulation::Get(a->sim.spawn, f), 1e-5f)
                << f.name;
        }
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) EXPECT_NEAR(b->rotation.m[r][c], a->rotation.m[r][c], 1e-5f);
        EXPECT_NEAR(b->position.x, a->position.x, 1e-5f);
        EXPECT_NEAR(b->position.y, a->position.y, 1e-5f);
        const bool box = k == 1 || k == 3;
        // All four were given a scale of 3.5 in z, but a point emitter loses it on the way through
        // the file and comes back with 1.
        EXPECT_NEAR(b->scale.z, box ? 3.5f : 1.0f, 1e-5f);
        EXPECT_EQ(b->activeOnStartUp, a->activeOnStartUp);
        EXPECT_EQ(b->showOnStartUp, a->showOnStartUp);
        if (k < 2) {
            auto* sa = static_cast<TNode_ParticaleEmmiter*>(a);
            auto* sb = static_cast<TNode_ParticaleEmmiter*>(b);
            EXPECT_STREQ(sb->TexName, sa->TexName);
            // Loading also has to pass the name on to the texture itself, not just fill the text
            // field.
            EXPECT_STREQ(sb->texture.name, sa->TexName);
            EXPECT_STREQ(sb->texture.folder, "Data/Textures/");
            EXPECT_EQ(sb->UseAlpha, sa->UseAlpha);
        } else {
            EXPECT_STREQ(static_cast<TNode_ParticaleModelEmmiter*>(b)->ModelName,
                         static_cast<TNode_ParticaleModelEmmiter*>(a)->ModelName);
        }
        // A copy carries the same settings.
        TNode* copy = CloneNode(b);
        auto* c = static_cast<TParticleEmitter*>(copy);
        EXPECT_EQ(c->sim.spawn.NumPerSpawn, a->sim.spawn.NumPerSpawn);
        EXPECT_EQ(c->sim.spawn.MaxTimeLife, b->sim.spawn.MaxTimeLife);
        if (k < 2) {
            EXPECT_STREQ(static_cast<TNode_ParticaleEmmiter*>(c)->TexName,
                         static_cast<TNode_ParticaleEmmiter*>(a)->TexName);
        } else {
            EXPECT_STREQ(static_cast<TNode_ParticaleModelEmmiter*>(c)->ModelName,
                         static_cast<TNode_ParticaleModelEmmiter*>(a)->ModelName);
        }
        copy->Release();
        delete copy;
    }

    // Every element is optional: an empty node keeps the defaults.
    WriteWholeFile(dir.File("bare.xml"),
                   "<Scene><SceneObjects><Node><Type val=\"ParticaleEmmiter\"/><Properties/></Node>"
                   "<Node><Type val=\"ParticaleModelEmmiter\"/><Properties/></Node></SceneObjects></Scene>");
    TScene bare;
    bare.Reset();
    ASSERT_EQ(bare.LoadScene(dir.File("bare.xml").c_str()), 0);
    ASSERT_EQ(bare.objects.size(), 2u);
    auto* sprite = static_cast<TNode_ParticaleEmmiter*>(bare.objects[0]);
    EXPECT_STREQ(sprite->TexName, "particle.jpg");
    EXPECT_FALSE(sprite->UseAlpha);
    // A freshly built TParticleSpawn is the yardstick, so this check keeps working when a default
    // changes. The values must match exactly, since nothing was read from the file.
    const TParticleSpawn defaults;
    for (TNode* n : bare.objects)
        for (const TSpawnField& f : TParticleSimulation::Fields())
            EXPECT_EQ(TParticleSimulation::Get(static_cast<TParticleEmitter*>(n)->sim.spawn, f),
                      TParticleSimulation::Get(defaults, f));
    EXPECT_STREQ(static_cast<TNode_ParticaleModelEmmiter*>(bare.objects[1])->ModelName, "");
}

TEST_F(ParticleEmitters, HostileValuesAreClampedWithOneLogLineEach) {
    const std::string big(400, 'x');
    // Flood mostly goes too high, Drain goes below zero, and both carry numbers that are not
    // finite and a name of 400 characters. Calm asks for a lot but stays within the limits: 400
    // particles is exactly the pool size.
    WriteWholeFile(dir.File("hostile.xml"),
                   "<Scene><SceneObjects>"
                   "<Node><Name val=\"Flood\"/><Type val=\"ParticaleEmmiter\"/><Properties>"
                   "<NumPerSpawn val=\"2147483647\"/><TimeToSpawn val=\"0\"/><MaxTimeLife val=\"1e30\"/>"
                   "<MinTimeLife val=\"-4\"/><WhenBlend val=\"nan\"/><InitSize val=\"-inf\"/><m11 val=\"nan\"/>"
                   "<TexName val=\"" + big + "\"/></Properties></Node>"
                   "<Node><Name val=\"Drain\"/><Type val=\"ParticaleModelBoxEmmiter\"/><Properties>"
                   "<NumPerSpawn val=\"-5\"/><TimeToSpawn val=\"-3\"/><Gravity val=\"nan\"/><MaxSpeed val=\"1e38\"/>"
                   "<sx val=\"inf\"/><ModelName val=\"" + big + "\"/></Properties></Node>"
                   "<Node><Name val=\"Calm\"/><Type val=\"ParticaleBoxEmmiter\"/><Properties>"
                   "<NumPerSpawn val=\"400\"/><TimeToSpawn val=\"0.01\"/></Properties></Node>"
                   "</SceneObjects></Scene>");
    TScene scene;
    scene.Reset();
    ASSERT_EQ(scene.LoadScene(dir.File("hostile.xml").c_str()), 0);
    ASSERT_EQ(scene.objects.size(), 3u);
    auto* flood = static_cast<TNode_ParticaleEmmiter*>(scene.objects[0]);
    auto* drain = static_cast<TNode_ParticaleModelBoxEmmiter*>(scene.objects[1]);
    auto* calm = static_cast<TNode_ParticaleBoxEmmiter*>(scene.objects[2]);
    const TParticleSpawn& f = flood->sim.spawn;
    // Finite values outside the range go to the nearest limit: 2147483647 becomes 400 and a life
    // of -4 becomes 0. NaN and infinity have no sensible nearest limit and go to a fixed value
    // instead: -inf for InitSize gives 0.55, NaN for WhenBlend gives 1.
    EXPECT_EQ(f.NumPerSpawn, TParticleSimulation::kSlots);
    EXPECT_EQ(f.TimeToSpawn, TParticleSimulation::kMinTimeToSpawn);
    EXPECT_EQ(f.MaxTimeLife, TParticleSimulation::kMaxTimeLife);
    EXPECT_EQ(f.MinTimeLife, 0);
    EXPECT_EQ(f.WhenBlend, 1.0f);
    EXPECT_EQ(f.InitSize, 0.55f);
    EXPECT_EQ(flood->rotation.m[0][0], 1.0f);
    // Names that are too long are cut to fit, with the last byte of the array kept for the
    // terminator.
    EXPECT_EQ(std::strlen(flood->TexName), sizeof flood->TexName - 1);
    const TParticleSpawn& d = drain->sim.spawn;
    EXPECT_EQ(d.NumPerSpawn, 0);
    EXPECT_EQ(d.TimeToSpawn, TParticleSimulation::kMinTimeToSpawn);
    EXPECT_EQ(d.Gravity, 0);
    EXPECT_EQ(d.MaxSpeed, TParticleSimulation::kMaxMagnitude);
    EXPECT_EQ(drain->scale.x, 1.0f);
    EXPECT_EQ(std::strlen(drain->ModelName), sizeof drain->ModelName - 1);

    // The log is closed so that all of it is in the file before it is read. A second file is
    // opened afterwards, which keeps messages from the play part out of the text checked here.
    g_Log.CloseLog();
    const std::string log = ReadWholeFile(dir.File("Log.txt"));
    // Counts how often the quoted node name occurs. That equals the number of log lines as long as
    // a line names its node once, so all the corrections of a node have to share a single line.
    auto lines = [&](const std::string& name) {
        size_t n = 0;
        for (size_t at = log.find("\"" + name + "\""); at != std::string::npos; at = log.find("\"" + name + "\"", at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(lines("Flood"), 1u) << log;
    EXPECT_EQ(lines("Drain"), 1u) << log;
    EXPECT_EQ(lines("Calm"), 0u) << log;
    EXPECT_NE(log.find("NumPerSpawn 2147483647 -> 400"), std::string::npos) << log;
    EXPECT_NE(log.find("NumPerSpawn -5 -> 0"), std::string::npos) << log;
    g_Log.OpenLog(dir.File("Log2.txt").c_str());

    // Playing them is quick and stays within the pool, even across a huge
    // pause; values set later (in the editor) are brought back too.
    const auto start = std::chrono::steady_clock::now();
    // Swapping the lists hands the loaded nodes to g_Scene without copying them, so flood, drain
    // and calm still point to the same objects.
    std::swap(g_Scene.objects, scene.objects);
    g_Scene.Play();
    g_Scene.Update(0.5f);
    // At one burst every 0.01 seconds this pause would hold 400 million bursts. The time limit
    // below can only be met if the update doesn't work through them one by one.
    g_Scene.Update(4.0e6f);  // the longest pause a millisecond clock can report
    // These are written straight into the fields, past the checks made on loading, so it is the
    // next update that has to correct them.
    calm->sim.spawn.TimeToSpawn = std::numeric_limits<float>::quiet_NaN();
    calm->sim.spawn.NumPerSpawn = -1;
    g_Scene.Update(0.5f);
    // The limit is generous so that slow machines and debug builds pass; it is there to catch an
    // update that practically never ends.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    for (TNode* n : g_Scene.objects) {
        const auto* e = static_cast<TParticleEmitter*>(n);
        EXPECT_LE(e->sim.Living(), TParticleSimulation::kSlots);
        for (const TParticle* p : Alive(*e)) EXPECT_TRUE(std::isfinite(p->position.x) && std::isfinite(p->position.y));
    }
    // The same rules as on loading: NaN goes back to the default interval of 0.75, and a negative
    // count goes to the limit 0.
    EXPECT_EQ(calm->sim.spawn.TimeToSpawn, 0.75f);
    EXPECT_EQ(calm->sim.spawn.NumPerSpawn, 0);
    // After the huge pause the emitter must still be working, not merely empty and within its
    // limits.
    EXPECT_GT(flood->sim.Living(), 0);
    g_Scene.Stop();
}
