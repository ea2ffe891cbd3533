// Decoder of EMD mesh files into the CPU-side mesh description: reads the
// file, rebuilds every object's triangles over unique corners, fills the
// skinned vertex records and 16-bit index lists and computes the boxes.
// Needs no device. Depends on the mesh description and the log.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/mesh/MeshData.h"

// Decodes the image of an EMD file. Every texture slot gets textureFolder as
// its folder; sourceName only names the file in log lines. On failure one
// log line says why, out is left empty and the result is false. An object
// with more than kMaxObjectCorners unique corners is kept without vertices
// (it draws nothing) and logged; the rest of the mesh loads. When given,
// *reason receives the failure's description (a static text).
bool DecodeEmd(const uint8_t* data, size_t size, const char* sourceName, const char* textureFolder, TMeshData& out,
               const char** reason = nullptr);

// The unique corners, vertex records, base indices and index lists of one
// object from its source vertices and face groups. boneCount bounds the bone
// indices a vertex may name (others become bone 0). False when the object
// needs more than kMaxObjectCorners vertices; it is then left without any.
// Position indices must have been checked against the source vertices.
bool BuildObjectVertices(TMeshObject& object, int boneCount);

// Object boxes, centres and radii, and the mesh box over every object with
// vertices (all zero when there is none).
void ComputeMeshBoxes(TMeshData& mesh);
