// The pictures a model names or carries, made into textures the engine
// reads: the file's own bytes when the engine's decoder reads all of them,
// else the pixels of whatever stb_image reads (written as PNG). Depends on
// the image codec and stb_image.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "contentio/ModelImporter.h"

// Pixels of any picture stb_image reads, as 0xAARRGGBB rows top first;
// false for what it cannot read or what is larger than a texture may be.
bool DecodeToArgb(const uint8_t* data, size_t size, std::vector<uint32_t>& argb, uint32_t& width, uint32_t& height);

// The texture for a picture file's bytes and lower-case extension (".png"):
// t.bytes (kept as they are) or t.argb, width and height, and the
// extension the file is to be written with (".jpeg" as ".jpg", converted
// pictures ".png"). False when neither decoder reads the picture whole.
bool ReadModelTexture(std::vector<uint8_t> bytes, const std::string& extension, TImportedTexture& t,
                      std::string& writtenExtension);
