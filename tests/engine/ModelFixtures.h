// Meshes, clips and graphs built in code for the model tests; the writers
// turn them into file images.
#pragma once

#include <vector>

#include "engine/AnimClip.h"
#include "engine/AnimGraphFile.h"
#include "engine/MeshData.h"

// A source vertex with the given weights, one normal (0, 1, 0) and one
// texture-coordinate set holding (u, v).
TSourceVertex FixtureVertex(const Vec3& p, std::vector<TBoneWeight> weights = {}, Vec2 uv = {});

// A face group over the position triples; every corner names normal 0 and
// texture coordinate 0 of set 0.
TFaceGroup FixtureGroup(int material, const std::vector<int32_t>& positions);

// An axis-aligned box as one object of 8 vertices and 12 triangles with one
// material of one texture.
TMeshData FixtureBox(const Vec3& min, const Vec3& max);

// A chain of bones along +y, each rotated by q and placed 1 unit above its
// parent, with a strip of vertices weighted to them and one attachment
// point on the last bone.
TMeshData FixtureSkinned(int bones);

// A clip of the given bones whose key k holds position (k, 0, 0) and a
// rotation of k x 10 degrees about y; keys = length / frame + 1.
TEsaClip FixtureClip(int bones, int length, int frameDuration, const char* namePrefix = "bone");

// A node as the editor writes it.
TAnimNode FixtureNode(const char* name, int clip, bool looped, std::vector<TAnimLink> links = {},
                      int defaultLink = -1);
TAnimLink FixtureLink(const char* command, const char* target, float blendTime = kDefaultBlendTime);
