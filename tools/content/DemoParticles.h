// The demo's particles: the sprite textures (flame, spark, smoke puff and
// leaf; the default sprite, particle.jpg, is the flares' glow) and the emitters of the scene (a campfire with
// flames, smoke and sparks, a flame in the walker's lantern, leaves falling
// under the trees, and pebbles thrown up by a spring as copies of a model).
#pragma once

#include <string>

#include "DemoData.h"

class TScene;

// Writes the particle textures into dataFolder/Textures.
void GenerateParticleTextures(const std::string& dataFolder, TContentReport& report);

// Adds the emitters (and the models they need) to a scene that already
// holds the demo's trees ("Tree 1" ...) and lantern ("Lantern").
void AddParticleEmitters(TScene& scene);
