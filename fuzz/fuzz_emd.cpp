// Feeds arbitrary bytes to the EMD decoder, then places the mesh the way a
// model does (fitting, transform, attachment points, boxes).
#include <cstdint>
#include <vector>

#include "engine/mesh/TMesh.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    TMesh mesh;
    if (!mesh.Load("Data\\Meshes\\fuzz.emd", &bytes)) return 0;
    mesh.FitHeight(10);
    mesh.SetRotation(10, 20, 30);
    for (int i = 0; i < static_cast<int>(mesh.Data().attachments.size()); ++i) mesh.GetAttachmentMatrix(i);
    mesh.GetObjectBoxes();
    return 0;
}
