// The scene editor's free camera: a position, a yaw and a pitch in degrees
// and a speed factor the wheel changes. Mouse movement turns it, the
// movement keys set a velocity each frame, and the frame time moves it.
// Depends on the math module only, so its rules are tested without a window.
#pragma once

#include "platform/Math3D.h"

class TFlyCamera {
public:
    static constexpr float kMinSpeed = 0.25f, kMaxSpeed = 25.0f;
    static constexpr float kMaxPitch = 88.0f;
    static constexpr float kDegrees = 0.017453292f;

    TFlyCamera();

    // (cos pitch cos yaw, sin pitch, cos pitch sin yaw).
    Vec3 Forward() const;
    // Left-handed look-at from the position along Forward, up (0, 1, 0).
    Matrix View() const;
    // The wheel in its units (120 a notch): 0.0005 of speed per unit, kept
    // within kMinSpeed..kMaxSpeed.
    void Wheel(float delta);
    // Mouse movement in pixels: yaw and pitch go down by it; yaw wraps to
    // 0..359 (360 becomes 0, -1 becomes 358), pitch stays within +-88.
    void Look(float dx, float dy);
    // The velocity of this frame from the movement keys held.
    void Keys(bool forward, bool back, bool left, bool right, bool fast);
    // dtMs of frame time moves the camera by velocity x speed x dt / 100.
    void Advance(float dtMs);

    Vec3 position;
    float yaw = 0, pitch = -24;
    float speedFactor = 1;
    Vec3 velocity{0, 0, 0};
};
