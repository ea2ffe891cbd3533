// The demo's static props, made from code: rocks, a pillar, a tree, a crate
// and a lantern to carry. Each stands on y = 0 in its own units; the scene
// sizes them. Materials name textures of Data/Textures.
#pragma once

#include "engine/mesh/MeshData.h"

// A boulder: a sphere pushed in and out by noise, faceted; the seed picks
// its shape. About 2 units across and 1.3 high.
TMeshData RockMesh(int seed);
// A stone column with a square base and capital, 4 units high.
TMeshData PillarMesh();
// A trunk with branches (bark) and clumps of foliage (leaves with alpha).
TMeshData TreeMesh();
// A unit wooden crate with metal edges: two materials.
TMeshData CrateMesh();
// A small lantern, 0.3 high, with a glowing glass.
TMeshData LanternMesh();
// A street lamp kLampPostHeight high: a post and a glass head whose centre
// is kLampPostGlassY above the ground.
TMeshData LampPostMesh();
constexpr float kLampPostHeight = 3.1f;
constexpr float kLampPostGlassY = 2.84f;
