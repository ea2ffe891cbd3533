// How mesh, clip and graph files are fetched: from the disk through the
// path resolver, or in packed mode from the executable's media archive (into
// memory, or through a temporary file for readers that need a path).
// Depends on the path resolver, the media archive, the data-file helpers
// and the log.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/files/DataFileLimits.h"

// Reads a whole file; the path goes through the resolver (either separator,
// any letter case). False (and out empty) when it cannot be opened or read,
// or is larger than kMaxDataFileBytes.
bool ReadModelFile(const char* path, std::vector<uint8_t>& out);

// The file image a loader works on: data when the caller has it, else path
// read into own. Null, with a log line tagged with module, when it cannot be
// read.
const std::vector<uint8_t>* ImageOrFile(const char* module, const char* path, const std::vector<uint8_t>* data,
                                        std::vector<uint8_t>& own);

// Extracts a file of the media archive (resource 455 of this program) into
// out; false, logged, when it is not there.
bool ExtractModelFile(const char* pathInArchive, std::vector<uint8_t>& out);

// Extracts a file of the media archive to a fresh owner-only temporary file
// named with the prefix, calls use with its path, then deletes it. False
// when the entry cannot be extracted or written; otherwise use's result.
bool UseExtractedTempFile(const char* pathInArchive, const char* prefix,
                          const std::function<bool(const char* tempPath)>& use);
