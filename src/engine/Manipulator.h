// The scene editor's transform manipulator: three coloured axis handles
// (move and scale) or three rings (rotate) drawn at its position, picked
// under the mouse and dragged. It owns only a position, an orientation and
// a scale; the selected node copies them to and from itself
// (ApplyManipulator / SyncManipulator). The scene manager owns one and
// draws it for the selected node.
// Depends on the render device (view, projection, drawing), the buffer
// pool and the input devices (left button, mouse movement).
#pragma once

#include <cstdint>

#include "engine/render/TBufferPool.h"
#include "platform/Math3D.h"

class Manipulator {
public:
    enum Mode { Move = 0, Rotate = 1, Scale = 2 };
    static constexpr int kHandleVertices = 144;
    static constexpr int kRingVertices = 72;
    static constexpr int kAxisSegments = 12;
    static constexpr int kRingSegments = 36;

    // A segment of a handle or ring, world space.
    struct Segment {
        Vec3 a, b;
    };

    void CreateBuffers();
    void SetMode(int m);
    bool IsEngaged() const { return axis[0] || axis[1] || axis[2]; }
    // Degrees, about the world axes in order X, Y, Z.
    void RotateBy(float ax, float ay, float az);
    void UpdateSize();
    // x, y: the cursor as fractions of the viewport (y downward); the other
    // five mouse values of the editor's mouse call are not used.
    void OnMouse(float x, float y, float = 0, float = 0, float = 0, float = 0, float = 0);
    void Draw(float intensity);

    // The cursor (viewport fractions) hits the screen image of a segment.
    static bool HitSegment(const Segment& s, float x, float y, const Matrix& viewProj);
    // The segments of axis a's handle, and the front segments of its ring.
    void AxisSegments(int a, Segment out[kAxisSegments]) const;
    int FrontRingSegments(int a, Segment out[kRingSegments]) const;
    static uint32_t AxisColour(int a, float intensity);

    int mode = Move;
    bool axis[3] = {false, false, false};
    bool dragging = false;
    // 0 uniform, 1 X and Y free, 2 all free.
    int scaleMode = 0;
    float size = 5.0f;
    bool visible = true;
    Vec3 position{0, 0, 0};
    Matrix orientation;
    Vec3 scale{1, 1, 1};
    Vec3 previousHit[3] = {};

    // The rotation sign of the ring grabbed last (shared by the program).
    static int rotationSign;

private:
    Vec3 RingPoint(int a, float degrees) const;
    TBufferRef handleBuffer = -1, ringBuffer = -1;
};
