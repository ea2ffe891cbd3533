/*
 * Moves a fixed pool of particles through birth, motion, fading and death. Update drives a frame:
 * it runs spawnTimer down, calls Emit for each particle of a due burst, and calls Advance for the
 * time between and after bursts. Emit and Advance share the slots, living and firstFree, which
 * must change together with the alive flags. Sanitize keeps the spawn parameters in range, and the
 * alpha functions only read a particle's age.
 */
#include "nodes/particles/TParticleSimulation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
constexpr float kDegrees = 0.017453292f;
constexpr float M = TParticleSimulation::kMaxMagnitude;

// In each row exactly one member pointer is set: Sanitize branches on the count pointer and Get on
// the real one, so the two must not disagree.
const std::array<TSpawnField, 12> kFields = {{
    {"Gravity", &TParticleSpawn::Gravity, nullptr, 0.0f, -M, M},
    {"TimeToSpawn", &TParticleSpawn::TimeToSpawn, nullptr, 0.75f, TParticleSimulation::kMinTimeToSpawn, M},
    {"NumPerSpawn", nullptr, &TParticleSpawn::NumPerSpawn, 5.0f, 0.0f, float(TParticleSimulation::kSlots)},
    {"SpawnMinConus", &TParticleSpawn::SpawnMinConus, nullptr, 0.0f, -M, M},
    {"SpawnMaxConus", &TParticleSpawn::SpawnMaxConus, nullptr, 180.0f, -M, M},
    {"WhenBlend", &TParticleSpawn::WhenBlend, nullptr, 1.0f, 0.0f, 1.0f},
    {"InitSize", &TParticleSpawn::InitSize, nullptr, 0.55f, 0.0f, M},
    {"FinalSize", &TParticleSpawn::FinalSize, nullptr, 0.75f, 0.0f, M},
    {"MinSpeed", &TParticleSpawn::MinSpeed, nullptr, 2.0f, -M, M},
    {"MaxSpeed", &TParticleSpawn::MaxSpeed, nullptr, 3.0f, -M, M},
    {"MinTimeLife", &TParticleSpawn::MinTimeLife, nullptr, 0.75f, 0.0f, TParticleSimulation::kMaxTimeLife},
    {"MaxTimeLife", &TParticleSpawn::MaxTimeLife, nullptr, 1.25f, 0.0f, TParticleSimulation::kMaxTimeLife},
}};

// The floor is also taken when the value is not a number.
float AtLeast(float v, float floor) { return v >= floor ? v : floor; }
}  // namespace

const std::array<TSpawnField, 12>& TParticleSimulation::Fields() { return kFields; }

float TParticleSimulation::Random() { return static_cast<float>(std::rand() % 32768) * 0.00003051851f; }

void TParticleSimulation::Update(float dt, const Place& place, bool emitting) {
    // A negative or not-a-number dt becomes 0, so neither the timer nor any age moves.
    dt = AtLeast(dt, 0.0f);
    // The simulation protects itself too: the owner normally keeps the
    // parameters in range already.
    const float interval = AtLeast(spawn.TimeToSpawn, kMinTimeToSpawn);
    spawnTimer -= dt;
    if (spawnTimer < 0) {
        // A burst further back than the longest life plus two intervals
        // leaves nothing alive by the end of this update, and neither does
        // anything alive now: a very long update skips those bursts instead
        // of stepping through them.
        const double longest =
            std::min(kMaxTimeLife, std::max(AtLeast(spawn.MinTimeLife, 0.0f), AtLeast(spawn.MaxTimeLife, 0.0f)));
        const double span = longest + 2.0 * interval;
        if (-double(spawnTimer) > span) {
            // With the default spawn values the span is 1.25 + 2 * 0.75 = 2.75 s. A dt of 10 from
            // a timer of 0 skips floor(7.25 / 0.75) = 9 bursts, which leaves the timer at -3.25
            // and dt at 3.25.
            const double skipped = std::floor((-double(spawnTimer) - span) / interval);
            for (TParticle& p : slots) p.alive = false;
            living = 0;
            firstFree = 0;
            spawnTimer = float(double(spawnTimer) + skipped * interval);
            dt = float(std::max(0.0, double(dt) - skipped * interval));
        }
        const int perBurst = std::clamp(spawn.NumPerSpawn, 0, kSlots);
        int bursts = 0;
        // From a timer of 0 with interval 0.75, a dt of 2 takes the timer through -2, -1.25, -0.5
        // and 0.25: three bursts, two steps of 0.75, and 0.5 left for the last Advance. Without
        // emitting, Emit sets the timer to 0, which also ends the loop.
        do {
            spawnTimer += interval;
            for (int i = 0; i < perBurst; ++i) Emit(place, emitting);
            // The first burst belongs to the start of the update; each later
            // one comes an interval after the one before.
            if (++bursts >= 2) {
                Advance(interval);
                dt -= interval;
            }
        } while (spawnTimer < 0);
    }
    // Repeated subtraction can leave dt a rounding error below 0, which must not run particles
    // backwards.
    Advance(AtLeast(dt, 0.0f));
}

void TParticleSimulation::Emit(const Place& place, bool emitting) {
    if (!emitting) {
        spawnTimer = 0;
        return;
    }
    if (living >= kSlots) return;
    int i = firstFree;
    while (i < kSlots && slots[i].alive) ++i;
    if (i >= kSlots) return;
    // Every slot below i is alive and slot i is about to be, so the next search may start one
    // further on.
    firstFree = i + 1;

    const TParticleSpawn& s = spawn;
    // For a fixed srand seed the order of the Random calls is part of the result. A particle
    // dropped above draws no numbers.
    const float speed = s.MinSpeed + Random() * (s.MaxSpeed - s.MinSpeed);
    const float lifetime = s.MinTimeLife + Random() * (s.MaxTimeLife - s.MinTimeLife);
    const float azimuth = Random() * 360.0f * kDegrees;
    const float cone = (s.SpawnMinConus - 0.02f) + Random() * (s.SpawnMaxConus - s.SpawnMinConus);
    // The cone angle is measured from straight up, the elevation from the horizontal: a cone of 90
    // gives an elevation near 0, a cone near 180 one near -90.
    const float elevation = (89.99f - cone) * kDegrees;
    Vec3 direction{std::cos(elevation) * std::cos(azimuth), std::sin(elevation),
                   std::cos(elevation) * std::sin(azimuth)};
    if (place.rotation) direction = Vec3TransformNormal(direction, *place.rotation);
    Vec3 position = place.position;
    if (place.box) {
        // A box width of 4 gives offsets from -2 to 2. The rotation turns only the direction, not
        // the box.
        position.x += Random() * place.boxSize.x - place.boxSize.x / 2;
        position.y += Random() * place.boxSize.y - place.boxSize.y / 2;
        position.z += Random() * place.boxSize.z - place.boxSize.z / 2;
    }

    TParticle& p = slots[i];
    p.position = position;
    p.speed = speed;
    p.direction = direction;
    p.alive = true;
    p.age = 0;
    p.lifetime = lifetime;
    p.peakAlpha = 255;
    p.fadeStart = -1;
    p.size = s.InitSize;
    p.initSize = s.InitSize;
    p.finalSize = s.FinalSize;
    ++living;
}

void TParticleSimulation::Advance(float t) {
    if (living == 0) return;
    const float fall = t * spawn.Gravity;
    for (int i = 0; i < kSlots; ++i) {
        TParticle& p = slots[i];
        if (!p.alive) continue;
        // Gravity bends the direction before the move, and the length is not restored, so its pull
        // scales with speed: gravity 1, speed 2 and t 0.5 lower y by 0.5 and the height by 0.5 *
        // 0.5 * 2 = 0.5.
        p.direction.y -= fall;
        p.position += p.direction * (t * p.speed);
        p.age += t;
        if (p.age > p.lifetime) {
            p.alive = false;
            --living;
            // Without this Emit would pass over the freed slot and could drop particles while
            // there was room.
            firstFree = std::min(firstFree, i);
            continue;
        }
        p.size = p.initSize + (p.finalSize - p.initSize) * LifeFraction(p);
    }
}

void TParticleSimulation::Clear() {
    for (TParticle& p : slots) p.alive = false;
    living = 0;
    firstFree = 0;
    spawnTimer = 0;
}

bool TParticleSimulation::Sanitize(char* report, size_t capacity) {
    bool changed = false;
    size_t used = 0;
    if (!capacity) report = nullptr;
    if (report) report[0] = '\0';
    for (const TSpawnField& f : kFields) {
        int n = 0;
        const char* sep = used ? ", " : "";
        if (f.count) {
            const int32_t before = spawn.*f.count;
            const int32_t after = std::clamp(before, int32_t(f.lo), int32_t(f.hi));
            if (after == before) continue;
            spawn.*f.count = after;
            if (report) n = std::snprintf(report + used, capacity - used, "%s%s %d -> %d", sep, f.name, before, after);
        } else {
            const float before = spawn.*f.real;
            // Infinities take the fallback too, not the nearer bound: a TimeToSpawn of 0 becomes
            // 0.01, an infinite one 0.75.
            const float after = std::isfinite(before) ? std::clamp(before, f.lo, f.hi) : f.fallback;
            // Not a number compares unequal to everything, so it is caught here too.
            if (after == before) continue;
            spawn.*f.real = after;
            if (report)
                n = std::snprintf(report + used, capacity - used, "%s%s %g -> %g", sep, f.name, double(before),
                                  double(after));
        }
        changed = true;
        // snprintf returns the uncut length. Capping used at capacity - 1 keeps the next write
        // inside the report, with room for the terminator alone once it is full.
        if (n > 0) used = std::min(capacity - 1, used + size_t(n));
    }
    return changed;
}

float TParticleSimulation::LifeFraction(const TParticle& p) { return p.lifetime > 0 ? p.age / p.lifetime : 1.0f; }

float TParticleSimulation::SpriteAlpha(const TParticle& p, float whenBlend) {
    float v = p.peakAlpha;
    if (p.fadeStart >= 0) {
        const float span = p.lifetime - p.fadeStart;
        if (p.age > p.fadeStart) v = span > 0 ? p.peakAlpha * (p.lifetime - p.age) / span : 0;
    } else {
        // With a lifetime of 2 and whenBlend 0.5, w is 0.5: alpha rises until age 0.5, holds the
        // peak, and falls from age 1.5. With whenBlend 0 there is no fade, and w is not divided
        // by.
        const float w = p.lifetime * whenBlend * 0.5f;
        if (p.age < w)
            v = p.peakAlpha * p.age / w;
        else if (p.age > p.lifetime * (1 - whenBlend * 0.5f))
            v = w > 0 ? p.peakAlpha * (p.lifetime - p.age) / w : 0;
    }
    return std::clamp(v, 0.0f, 255.0f);
}

float TParticleSimulation::ModelAlpha(const TParticle& p) {
    if (p.fadeStart >= 0) return SpriteAlpha(p, 0);
    const float half = p.lifetime / 2;
    // Also catches a lifetime that is not a number. For a lifetime of 2 the alpha is 127.5 at age
    // 0.5, 255 at 1 and 127.5 at 1.5.
    if (!(half > 0)) return 0;
    const float v = p.age < half ? p.peakAlpha * p.age / half : p.peakAlpha * (p.lifetime - p.age) / half;
    return std::clamp(v, 0.0f, 255.0f);
}
