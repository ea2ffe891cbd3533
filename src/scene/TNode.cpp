/*
 * Base behaviour of a scene node: names, transform, simple commands and the exchange of the
 * transform with the manipulator. Each method here that changes the transform sets dirty to 2 and
 * Update counts it down by one, so a change stays marked after the next Update.
 */
#include "scene/TNode.h"

#include <cmath>

#include "engine/Manipulator.h"
#include "platform/TextUtil.h"
#include "scene/TNode_GFX.h"

void TNode::RenderGFX() {
    for (TNode_GFX* g : gfx) g->Render();
}

void TNode::Update(float) {
    if (dirty > 0) --dirty;
}

void TNode::SetName(const char* text) { CopyText(name, text); }

void TNode::SetTreePath(const char* text) { CopyText(treePath, text); }

void TNode::SetPosition(float x, float y, float z) {
    position = {x, y, z};
    dirty = 2;
}

void TNode::Move(float dx, float dy, float dz) {
    position.x += dx;
    // The y step is subtracted: from y 5, a dy of 2 gives 3.
    position.y -= dy;
    position.z += dz;
    dirty = 2;
}

void TNode::Rotate(float ax, float ay, float az) {
    // Angles are in degrees. The X, Y, Z order matters, as matrix products do not commute.
    rotation = rotation * MatrixRotationX(ax * kDegToRad);
    rotation = rotation * MatrixRotationY(ay * kDegToRad);
    rotation = rotation * MatrixRotationZ(az * kDegToRad);
    dirty = 2;
}

void TNode::Scale(float x, float y, float z) {
    float s = scale.x;
    // The first non-zero argument is added to scale.x and the sum goes to all three axes: 1 with
    // (0, 0.5, 2) gives 1.5. The floor of 0.01 keeps the scale positive.
    float step = x != 0.0f ? x : (y != 0.0f ? y : z);
    if (step != 0.0f) {
        s += step;
        if (s < 0.01f) s = 0.01f;
    }
    scale = {s, s, s};
    dirty = 2;
}

void TNode::Command(const char* command, int, const TCommandParams) {
    if (EqualsNoCase(command, "Show"))
        Show(true);
    else if (EqualsNoCase(command, "Hide"))
        Show(false);
    else if (EqualsNoCase(command, "Activate"))
        Activate(true);
    else if (EqualsNoCase(command, "Deactivate"))
        Activate(false);
}

void TNode::TakeManipulatorTransform(bool withRotation, bool withScale) {
    if (!manipulator || !movable) return;
    position = manipulator->position;
    if (withRotation) rotation = manipulator->orientation;
    if (withScale) scale = manipulator->scale;
    dirty = 2;
}

void TNode::GiveManipulatorTransform(bool withRotation, bool withScale) {
    if (!manipulator) return;
    // A node that cannot be moved hides the manipulator.
    if (!movable) {
        manipulator->visible = false;
        return;
    }
    manipulator->position = position;
    manipulator->orientation = withRotation ? rotation : Matrix();
    manipulator->scale = withScale ? scale : Vec3{1, 1, 1};
    manipulator->visible = true;
}
