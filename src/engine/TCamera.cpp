/*
 * Holds the global camera and turns its yaw and pitch into a direction and a look-at view matrix.
 */
#include "engine/TCamera.h"

#include <cmath>

#include "engine/MathHelpers.h"

TCamera g_Camera;

Vec3 TCamera::Direction() const {
    float a = alpha * kDegToRad, b = betta * kDegToRad;
    return {std::cos(b) * std::cos(a), std::sin(b), std::cos(b) * std::sin(a)};
}

Matrix TCamera::ViewMatrix() const {
    Matrix view;
    LookAtMatrix(view, Eye(), Eye() + Direction(), {0, 1, 0});
    return view;
}
