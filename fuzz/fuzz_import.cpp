// Feeds arbitrary bytes to the model importer as a model file. A first byte
// below 16 picks the file's extension (so each of assimp's readers is
// reached) and is not part of the file; otherwise a file that opens with '{'
// is a .gltf, one that opens with '<' a Collada .dae, anything else an .obj.
// The read runs as the tool and the editor run it, in a child process, so
// what crashes assimp is refused in one line; what the child imports is
// converted once more in this process, where the converter's edges are
// seen, and both must agree. What imports is written out and read back
// with our own decoders.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "FuzzScratch.h"
#include "log/TLogFile.h"
#include "contentio/ModelImporter.h"
#include "contentio/ModelWriters.h"
#include "engine/mesh/EmdReader.h"
#include "engine/mesh/EsaReader.h"

namespace {
const char* const kExtensions[] = {"gltf", "obj", "dae", "fbx", "glb", "ply", "stl", "3ds", "x", "md5mesh", "ms3d"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TFuzzScratchFolder scratch("velmor-fuzz-import");
    const char* extension = size > 0 && data[0] == '{' ? "gltf" : size > 0 && data[0] == '<' ? "dae" : "obj";
    if (size > 0 && data[0] < 16) {
        extension = kExtensions[data[0] % std::size(kExtensions)];
        ++data;
        --size;
    }
    const std::string path = scratch.path + "/model." + extension;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    TImportedModel model;
    std::string error;
    if (ImportModel(path, {}, model, error)) {
        TImportedModel here;
        std::string hereError;
        if (!ImportModelInProcess(path, {}, here, hereError) || here.vertices != model.vertices ||
            here.triangles != model.triangles || here.mesh.bones.size() != model.mesh.bones.size() ||
            here.clips.size() != model.clips.size() || here.textures.size() != model.textures.size())
            std::abort();
        const std::vector<uint8_t> emd = WriteEmd(model.mesh);
        TMeshData mesh;
        if (!DecodeEmd(emd.data(), emd.size(), "fuzz", "", mesh)) std::abort();
        for (const TImportedClip& c : model.clips) {
            const std::vector<uint8_t> esa = WriteEsa(c.clip);
            TEsaClip clip;
            if (!DecodeEsa(esa.data(), esa.size(), -1, "fuzz", clip)) std::abort();
        }
    } else if (error.empty() || error.find('\n') != std::string::npos) {
        std::abort();
    }
    std::filesystem::remove(path);
    return 0;
}
