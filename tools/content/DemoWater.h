// The demo's sea: an Ocean at water level 0 reaching to the horizon round
// the scene, mirroring the figures, the trees and the pillars, with the sky
// from its cube map ("cubemap.dds") and its foam list
// ("Water2/water.ifl" and its frames, which the FlatOcean type reads too);
// and the same sea calm, a hidden FlatOcean ("Still sea") that the scene's
// cut fades show in the Ocean's place every other flight.
#pragma once

#include <string>

#include "DemoData.h"

class TScene;

// Writes the water's textures into dataFolder/Textures and adds the sea and
// its Reflection modifiers to a scene that already holds the figures, the
// props and the sky.
void AddWater(TScene& scene, const std::string& dataFolder, TContentReport& report);
