// The one simulation behind every particle emitter: a fixed pool of slots,
// timed bursts of new particles sent in random directions inside a cone,
// linear motion with gravity and a random lifetime. Nothing is allocated
// while it runs; a full pool drops new particles. Randomness is the C
// library's rand(), so a program (or a test) fixes the sequence with srand.
// Knows nothing of drawing or of nodes: the emitter node types hand it their
// place and read its slots.
// Depends on the math module only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/Math3D.h"

// One particle slot.
struct TParticle {
    Vec3 position{0, 0, 0};
    float speed = 0;
    Vec3 direction{0, 0, 0};
    bool alive = false;
    float age = 0;       // seconds
    float lifetime = 0;  // seconds
    float peakAlpha = 255;
    float fadeStart = -1;  // -1: the symmetric fade of the emitter
    float size = 0;        // current edge length
    float initSize = 0, finalSize = 0;
};

// What every emitter stores about its bursts.
struct TParticleSpawn {
    float Gravity = 0;  // taken off the direction's y per second
    float TimeToSpawn = 0.75f;
    int32_t NumPerSpawn = 5;
    float SpawnMinConus = 0, SpawnMaxConus = 180;  // degrees from straight up
    float WhenBlend = 1.0f;  // sprites: fraction of the life spent fading
    float InitSize = 0.55f, FinalSize = 0.75f;
    float MinSpeed = 2, MaxSpeed = 3;
    float MinTimeLife = 0.75f, MaxTimeLife = 1.25f;
};

// One stored spawn parameter: its element name, where it lives, its default
// and the range a file or the editor may give it. A value outside the range
// (or not a number) would hang the bursts, overflow the motion or divide by
// nothing, so it is brought back in (see Sanitize).
struct TSpawnField {
    const char* name;
    float TParticleSpawn::*real;    // null for the count
    int32_t TParticleSpawn::*count;  // null for the reals
    float fallback;                  // for a value that is not a number
    float lo, hi;
};

class TParticleSimulation {
public:
    static constexpr int kSlots = 400;
    // Bursts closer together than this would only spin: the interval never
    // goes below it.
    static constexpr float kMinTimeToSpawn = 0.01f;
    // No particle lives longer; with the interval's floor it bounds how many
    // bursts one update can still see the effect of.
    static constexpr float kMaxTimeLife = 600.0f;
    // Speeds, sizes, gravity and angles stay below this in size, so the
    // motion stays finite for any lifetime.
    static constexpr float kMaxMagnitude = 1.0e6f;

    // The spawn parameters in the order of the sprite emitters' value
    // container: Gravity, TimeToSpawn, NumPerSpawn, SpawnMinConus,
    // SpawnMaxConus, WhenBlend, InitSize, FinalSize, MinSpeed, MaxSpeed,
    // MinTimeLife, MaxTimeLife.
    static const std::array<TSpawnField, 12>& Fields();
    static float Get(const TParticleSpawn& s, const TSpawnField& f) {
        return f.real ? s.*f.real : static_cast<float>(s.*f.count);
    }

    // Where particles are born: the emitter's position and orientation and,
    // for a box emitter, the size of its box (centred on the position,
    // aligned with the world axes).
    struct Place {
        Vec3 position{0, 0, 0};
        const Matrix* rotation = nullptr;  // null: identity
        bool box = false;
        Vec3 boxSize{1, 1, 1};
    };

    // One frame: the bursts due in dt (each later one followed by its own
    // step of TimeToSpawn), then the rest of dt. Without emitting, a due
    // burst only resets the timer.
    void Update(float dt, const Place& place, bool emitting);
    // One particle into the first free slot; dropped when the pool is full.
    void Emit(const Place& place, bool emitting);
    // Moves every living particle on by t seconds; those past their life die.
    void Advance(float t);
    // Every slot dies, the timer starts again.
    void Clear();

    // Brings every spawn parameter into its range. When something changed,
    // a description such as "NumPerSpawn -5 -> 0" (several joined by ", ")
    // goes into report (cut to capacity) and the answer is true.
    bool Sanitize(char* report, size_t capacity);

    int Living() const { return living; }
    const std::array<TParticle, kSlots>& Slots() const { return slots; }

    // 0..1 from the C library's generator: its low 15 bits over 32767.
    static float Random();
    // 0..255: a sprite fades in over the first WhenBlend / 2 of its life and
    // out over the last (or, with a fade start, out after it).
    static float SpriteAlpha(const TParticle& p, float whenBlend);
    // 0..255: a model particle fades in over the first half, out over the second.
    static float ModelAlpha(const TParticle& p);
    // age / lifetime, 1 for a particle with no life.
    static float LifeFraction(const TParticle& p);

    TParticleSpawn spawn;
    float spawnTimer = 0;

private:
    std::array<TParticle, kSlots> slots{};
    int living = 0;
    // Every slot below this index is alive: the search for a free one
    // starts here, so a full pool costs nothing to search.
    int firstFree = 0;
};
