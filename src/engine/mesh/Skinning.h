// The skinning the "_anim" vertex programs perform, on the CPU: a vertex
// moves by the weighted sum of its four bones' palette matrices. Used where
// the engine needs posed geometry without the device, and as the reference
// the rendering tests compare against. Depends on the mesh description.
#pragma once

#include <vector>

#include "engine/mesh/MeshData.h"

// Position of a skinned vertex under the palette. A bone index outside the
// palette counts as the identity.
Vec3 SkinnedPosition(const TSkinnedVertex& v, const std::vector<Matrix>& palette);
