// Writers of the EMD mesh, ESA clip and .eap animation-graph formats, the
// inverse of the engine's decoders: content tools make demo data with them
// and tests build their fixtures in code. Depends on the engine's model,
// clip and graph descriptions and the indenting text writer.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/mesh/AnimClip.h"
#include "engine/mesh/AnimGraphFile.h"
#include "engine/mesh/MeshData.h"

// The file image of a mesh in the given version (0x300, 0x303, 0x305 or
// 0x306). Only what the file holds is written: materials, bones (rotation
// and position from 0x303 on), attachment points (0x306), objects with their
// source vertices and face groups as read. Older material forms carry the
// first two texture names; fields the version lacks are left out.
std::vector<uint8_t> WriteEmd(const TMeshData& mesh, uint16_t version = kEmdVersion306);

// The file image of a clip: header, then every track; the declared bone
// count is the number of tracks.
std::vector<uint8_t> WriteEsa(const TEsaClip& clip);

// Writes an .eap file in the editor's exact layout. False when the file
// cannot be created.
bool WriteAnimGraphFile(const char* path, const TAnimGraphFile& graph);

// Writes bytes to a file; false when it cannot be created or written.
bool WriteBinaryFile(const char* path, const std::vector<uint8_t>& bytes);
