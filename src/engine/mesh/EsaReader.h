// Decoder of ESA clip files. Needs no device. Depends on the clip types and
// the log.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/mesh/AnimClip.h"

// Decodes an ESA file image. trackLimit is how many tracks are wanted (the
// skeleton's bone count), or -1 for the file's own bone count. A wrong magic
// or version, or a header cut short, fail with one log line. A file that ends
// inside its tracks is not a failure: out.tracks holds the tracks read whole,
// and one log line says how many were missing. Tracks (with their keys) that
// would take more memory than the file's decoding budget fail the clip with
// one log line. When given, *reason receives a failure's description (a
// static text).
bool DecodeEsa(const uint8_t* data, size_t size, int trackLimit, const char* sourceName, TEsaClip& out,
               const char** reason = nullptr);
