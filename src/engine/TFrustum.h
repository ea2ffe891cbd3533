// The volume a view and projection can show, as six planes, for skipping
// what the camera cannot see. Built from the product view * projection in
// the row-vector convention with depth 0..w (as the device's matrices are);
// any such matrix works, so the projection's own quirks (the camera
// tracks' w = z + 1) are honoured rather than assumed away.
// Depends on the math helpers.
#pragma once

#include "engine/MathHelpers.h"

class TFrustum {
public:
    enum class Side { Outside, Partly, Inside };

    // The whole of space: everything inside.
    TFrustum();
    explicit TFrustum(const Matrix& viewProjection);

    // Outside only when the box lies wholly beyond one plane; a box
    // crossing a corner of the volume may be called Partly though it
    // misses it (the drawing then costs what it would anyway).
    Side Classify(const TBox& box) const;
    bool CanSee(const TBox& box) const { return Classify(box) != Side::Outside; }

private:
    // a x + b y + c z + d >= 0 inside.
    struct Plane {
        float a = 0, b = 0, c = 0, d = 1;
    };
    Plane planes[6];
};
