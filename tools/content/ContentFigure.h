// The demo's animated figure, made from code: a human-like skeleton of 25
// bones, skinned capsule limbs, two locators ("hand" on the right hand,
// "head" on top of the head), its clips and its animation graph. The figure
// stands on y = 0, is 1.8 units tall and faces +z (its right hand on +x).
#pragma once

#include <string>
#include <vector>

#include "engine/mesh/AnimClip.h"
#include "engine/mesh/AnimGraphFile.h"
#include "engine/mesh/MeshData.h"

// Milliseconds between two keys of every clip.
constexpr int kFigureFrameMs = 40;

struct TFigureClip {
    const char* file;  // the ESA file name
    TEsaClip clip;
};

TMeshData FigureMesh();
// idle (looped), walk (looped, one stride of each foot), wave (right hand),
// look (a glance round).
std::vector<TFigureClip> FigureClips();
// The graph over those clips, which it loads from clipFolder (a folder that
// starts with a separator, from the data root).
TAnimGraphFile FigureGraph(const char* clipFolder);
