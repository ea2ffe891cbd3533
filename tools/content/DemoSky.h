// The demo's sky: a sky box whose six faces are painted here (a gradient
// sky with clouds and a warm glow round a low sun), the sun with its corona
// and lens-flare sprites, a cloud of glowing billboards by the trees that
// fades out and in, and a black fade ("Curtain") that lifts in the first
// second.
#pragma once

#include <string>

#include "DemoData.h"
#include "platform/Math3D.h"

class TScene;

// Writes the sky's textures under dataFolder/Textures and adds its nodes
// (and the triggers that drive them) to the scene.
void AddSky(TScene& scene, const std::string& dataFolder, TContentReport& report);

// Towards the sun, which stands low over the lake; the sky's light comes
// from here too.
Vec3 DemoSunDirection();
