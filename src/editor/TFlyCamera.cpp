#include "editor/TFlyCamera.h"

#include <algorithm>
#include <cmath>

TFlyCamera::TFlyCamera() {
    // Back from the origin along -x, raised so the origin is in the middle
    // of the picture at the starting pitch.
    const float a = 24.0f * kDegrees;
    position = {-25.0f * std::cos(a), 1.5f + 25.0f * std::sin(a), 0};
}

Vec3 TFlyCamera::Forward() const {
    const float y = yaw * kDegrees, p = pitch * kDegrees;
    return {std::cos(p) * std::cos(y), std::sin(p), std::cos(p) * std::sin(y)};
}

Matrix TFlyCamera::View() const { return MatrixLookAtLH(position, position + Forward(), {0, 1, 0}); }

void TFlyCamera::Wheel(float delta) { speedFactor = std::clamp(speedFactor + delta * 0.0005f, kMinSpeed, kMaxSpeed); }

void TFlyCamera::Look(float dx, float dy) {
    yaw -= dx;
    if (yaw > 359) yaw -= 360;
    if (yaw < 0) yaw += 359;
    // A jump of more than a turn (a lost frame) still ends within range.
    yaw = std::fmod(yaw, 360.0f);
    if (yaw < 0) yaw += 360;
    pitch = std::clamp(pitch - dy, -kMaxPitch, kMaxPitch);
}

void TFlyCamera::Keys(bool forward, bool back, bool left, bool right, bool fast) {
    velocity = {0, 0, 0};
    const Vec3 f = Forward();
    const float y = yaw * 0.017444444f;
    const Vec3 side{-std::sin(y), 0, std::cos(y)};
    if (forward) velocity = velocity + f;
    if (back) velocity = velocity - f;
    if (left) velocity = velocity + side;
    if (right) velocity = velocity - side;
    velocity = velocity * (fast ? 5.0f : 1.0f);
}

void TFlyCamera::Advance(float dtMs) { position = position + velocity * (dtMs * 0.01f * speedFactor); }
