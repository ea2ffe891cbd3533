// The demo's landscape: a terrain whose hills are shaped in code round a
// flat middle where the figures walk, falling below height 0 on the +x
// side (where a lake can lie), painted with grass, rock, dirt and sand,
// with a path and patches as decals, tufts of grass, the hills' shadows and
// fog; its textures, the black material and the editor's brush file. The
// scene's models, lights, sounds and tracks are then set on the ground.
#pragma once

#include <string>

#include "DemoData.h"

class TScene;

// Ground level of the +x side's far edge: below 0, so water placed at
// height 0 fills the low ground there.
constexpr float kDemoLakeBottom = -7;

// Writes the terrain's files under dataFolder and adds the terrain (first
// in the object list) to a scene that holds the rest of the demo already.
void AddDemoTerrain(TScene& scene, const std::string& dataFolder, TContentReport& report);
