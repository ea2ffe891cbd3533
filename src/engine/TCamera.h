// The program's one camera: eye position and yaw/pitch in degrees. Driven
// by the saver controller, the camera tracks and the editor's fly camera;
// stored in the scene file.
#pragma once

#include "platform/Math3D.h"

struct TCamera {
    float xc = 0, yc = 0, zc = 0;
    float alpha = 0;  // yaw, degrees
    float betta = 0;  // pitch, degrees

    Vec3 Eye() const { return {xc, yc, zc}; }
    // (cos betta cos alpha, sin betta, cos betta sin alpha)
    Vec3 Direction() const;
    // Left-handed look-at from the eye along the direction, up (0, 1, 0);
    // looking straight up or down falls back to (0, 0, 1) as up.
    Matrix ViewMatrix() const;
};

extern TCamera g_Camera;
