/*
 * Holds a decoded model together with its placement and its skinning palette. The transform
 * setters end in UpdateWorld, which rebuilds scaleCentre and world from the box, scale, rotation
 * and position. With a graph attached, SetAnimGraph passes the bind matrices down and
 * UpdateAnimation brings the finished bone matrices back, so binding has to come before the pose
 * is asked for.
 */
#include "engine/mesh/TMesh.h"

#include <cstring>

#include "engine/files/DataPaths.h"
#include "engine/mesh/EmdReader.h"
#include "engine/files/ModelFileAccess.h"
#include "engine/mesh/TAnimGraph.h"
#include "engine/render/TRenderDevice.h"

namespace {
float ScaleOrOne(float s) { return s == 0 ? 1.0f : s; }
}  // namespace

TMesh::TMesh() { UpdateWorld(); }

bool TMesh::Load(const char* path, const std::vector<uint8_t>* image) {
    data = TMeshData();
    uploaded = false;
    palette.clear();
    rotation = Matrix();
    UpdateWorld();
    std::vector<uint8_t> own;
    image = ImageOrFile("EMD", path, image, own);
    char folder[kMeshResourceNameLength];
    FolderPart(path ? path : "", folder);
    if (!image || !DecodeEmd(image->data(), image->size(), path, folder, data)) return false;
    palette.assign(data.bones.size(), Matrix());
    // The box is known only after decoding, so the centring has to be computed again.
    UpdateWorld();
    if (g_Device.GetDevice()) {
        LoadTextures();
        Upload();
    }
    return true;
}

void TMesh::SetPosition(float x, float y, float z) {
    position = {x, y, z};
    UpdateWorld();
}

void TMesh::SetRotation(float ax, float ay, float az) {
    angles = {ax, ay, az};
    UpdateRotation();
}

void TMesh::SetRotationOrder(int order) {
    rotationOrder = order;
    UpdateRotation();
}

void TMesh::SetRotationMatrix(const Matrix& m) {
    // The angles are left alone, so a later SetRotation or SetRotationOrder replaces this matrix.
    rotation = m;
    UpdateWorld();
}

void TMesh::SetScale(float sx, float sy, float sz) {
    scale = {sx, sy, sz};
    UpdateWorld();
}

void TMesh::FitHeight(float h) {
    const float height = data.boxMax.y - data.boxMin.y;
    const float s = height != 0 ? h / height : h * kFlatModelScale;
    SetScale(s, s, s);
}

void TMesh::UpdateRotation() {
    rotation = EulerToMatrix(angles.x, angles.y, angles.z, rotationOrder);
    UpdateWorld();
}

void TMesh::UpdateWorld() {
    const Vec3 s{ScaleOrOne(scale.x), ScaleOrOne(scale.y), ScaleOrOne(scale.z)};
    const Vec3 centre = data.boxMin + (data.boxMax - data.boxMin) * 0.5f;
    scaleCentre = MatrixScaling(s.x, s.y, s.z);
    // Maps p to s * (p - centre). With x from 0 to 10 and scale 2 the offset is -10, so the ends
    // land at -10 and 10. Position is added after the rotation, so the model turns about its box
    // centre.
    scaleCentre.m[3][0] = -s.x * centre.x;
    scaleCentre.m[3][1] = -s.y * centre.y;
    scaleCentre.m[3][2] = -s.z * centre.z;
    world = scaleCentre * rotation;
    world.m[3][0] += position.x;
    world.m[3][1] += position.y;
    world.m[3][2] += position.z;
}

void TMesh::UpdateAnimation(const TShaderRef* effect) {
    if (!graph) return;
    graph->ComputePose();
    for (size_t i = 0; i < palette.size(); ++i) palette[i] = i < graph->bones.size() ? graph->bones[i].final : Matrix();
    if (effect && effect->index >= 0 && !palette.empty()) {
        // The parameter lookup is reused until another effect is given or the shader generation
        // changes.
        if (bonesParam.effect != effect->index || bonesParam.generation != g_Shaders.Generation())
            bonesParam = g_Shaders.FindParameter(*effect, "Bones");
        g_Shaders.SetMatrixArray(bonesParam, palette.data(), static_cast<uint32_t>(palette.size()));
    }
}

void TMesh::SetAnimGraph(TAnimGraph* g) {
    graph = g;
    if (!graph) return;
    // Called before every draw and attachment query: the graph's pose is
    // kept unless the matrices really change.
    bool changed = false;
    for (size_t i = 0; i < data.bones.size() && i < graph->bones.size(); ++i) {
        TAnimBone& b = graph->bones[i];
        // Equal bones are skipped, since a needless PoseChanged would discard the cached pose.
        if (b.bind == data.bones[i].bind && b.inverseBind == data.bones[i].inverseBind) continue;
        b.bind = data.bones[i].bind;
        b.inverseBind = data.bones[i].inverseBind;
        changed = true;
    }
    if (changed) graph->PoseChanged();
}

Matrix TMesh::GetAttachmentMatrix(int i) {
    if (i < 0 || i >= static_cast<int>(data.attachments.size())) return Matrix();
    const TMeshAttachment& a = data.attachments[i];
    Matrix m = a.local;
    if (graph) {
        UpdateAnimation();
        if (a.bone >= 0 && a.bone < static_cast<int>(palette.size())) m = m * palette[a.bone];
    }
    const Vec3 s{ScaleOrOne(scale.x), ScaleOrOne(scale.y), ScaleOrOne(scale.z)};
    // Only the translation is scaled, so the attachment's axes keep their length: at scale 2 with
    // centre 5, x = 8 becomes 16 - 10 = 6. world is not read, so a matrix from SetWorldMatrix has
    // no effect here.
    m.m[3][0] = m.m[3][0] * s.x + scaleCentre.m[3][0];
    m.m[3][1] = m.m[3][1] * s.y + scaleCentre.m[3][1];
    m.m[3][2] = m.m[3][2] * s.z + scaleCentre.m[3][2];
    m = m * rotation;
    m.m[3][0] += position.x;
    m.m[3][1] += position.y;
    m.m[3][2] += position.z;
    return m;
}

std::vector<TBox> TMesh::GetObjectBoxes() const {
    std::vector<TBox> boxes;
    boxes.reserve(data.objects.size());
    for (const TMeshObject& o : data.objects) {
        TBox box;
        box.min = o.boxMin;
        box.max = o.boxMax;
        // These are the boxes stored with the objects, so animation does not move them, but a
        // matrix from SetWorldMatrix does.
        boxes.push_back(TransformBox(box, world));
    }
    return boxes;
}

void TMesh::AppendAnimSuffix(char* shaderName, size_t capacity) const {
    if (!graph || !shaderName || capacity == 0) return;
    // A name the whole suffix does not fit behind is left as it is: a cut
    // suffix would name some other effect.
    const size_t used = std::strlen(shaderName), extra = std::strlen(kAnimSuffix);
    // Room for the terminator counts: with capacity 16, a name of ten characters gets the suffix
    // and one of eleven does not.
    if (used + extra >= capacity) return;
    std::memcpy(shaderName + used, kAnimSuffix, extra + 1);
}
