/*
 * Draws a move, scale or rotate gizmo at a position and turns mouse drags on its handles into
 * changes of position, scale or orientation. OnMouse picks an axis while no drag is running, then
 * applies the mouse movement to it for as long as the left button is held. Draw shows the picked
 * axis highlighted. Both call UpdateSize before they build segments, because the shapes for hit
 * tests and for drawing depend on size. The buffers must be created before Draw can fill them.
 */
#include "engine/Manipulator.h"

#include <algorithm>
#include <cmath>

#include "engine/TInputDevices.h"
#include "engine/render/TRenderDevice.h"

int Manipulator::rotationSign = 1;

namespace {
constexpr float kDegrees = 0.017453292f;
constexpr uint32_t kRingHighlight = 0xFFFFFF00;
constexpr uint32_t kRingBack = 0xFF777777;
constexpr float kMinScale = 0.01f;
// A segment seen edge-on still has this much room either side.
constexpr float kMinHitSpan = 0.02f, kHitWiden = 0.01f;

struct LineVertex {
    float x, y, z;
    float nx, ny, nz;
    uint32_t colour;
    float u, v;
};
static_assert(sizeof(LineVertex) == 36, "the static layout is 36 bytes");

float& Component(Vec3& v, int a) { return a == 0 ? v.x : a == 1 ? v.y : v.z; }

// Expects 0..1 and truncates: 0.5 gives 127, 1 gives 255.
uint32_t Intensity(float t) { return uint32_t(int(t * 255.0f)) & 0xFF; }

// The third and fourth clip coordinates of a point (row vector times M).
float ClipZ(const Vec3& p, const Matrix& m) { return p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2]; }
}  // namespace

// The shift puts X in red, Y in green and Z in blue: axis 1 at 0.5 gives 0xFF007F00.
uint32_t Manipulator::AxisColour(int a, float t) { return 0xFF000000u | (Intensity(t) << (16 - 8 * a)); }

void Manipulator::CreateBuffers() {
    g_Buffers.CreateVertexBuffer(handleBuffer, VF_Static, kHandleVertices);
    g_Buffers.CreateVertexBuffer(ringBuffer, VF_Static, kRingVertices);
}

void Manipulator::SetMode(int m) {
    mode = m;
    // Ends a running drag, so with the button still held the next OnMouse picks again and measures
    // from a new hit.
    dragging = false;
}

void Manipulator::RotateBy(float ax, float ay, float az) {
    // Row vectors: multiplying on the right turns about the world axes.
    auto rx = [](float r) {
        // Only the four cells that differ from the identity are written, so Matrix must start as
        // the identity.
        Matrix m;
        m.m[1][1] = std::cos(r), m.m[1][2] = std::sin(r), m.m[2][1] = -std::sin(r), m.m[2][2] = std::cos(r);
        return m;
    };
    auto ry = [](float r) {
        Matrix m;
        m.m[0][0] = std::cos(r), m.m[0][2] = -std::sin(r), m.m[2][0] = std::sin(r), m.m[2][2] = std::cos(r);
        return m;
    };
    auto rz = [](float r) {
        Matrix m;
        m.m[0][0] = std::cos(r), m.m[0][1] = std::sin(r), m.m[1][0] = -std::sin(r), m.m[1][1] = std::cos(r);
        return m;
    };
    orientation = orientation * rx(ax * kDegrees) * ry(ay * kDegrees) * rz(az * kDegrees);
}

void Manipulator::UpdateSize() {
    const Matrix m = g_Device.GetView() * g_Device.GetProjection();
    // Clip depth grows with distance under a perspective projection, so the gizmo keeps about the
    // same size on screen: a depth of 49 gives a size of 5.
    size = std::fabs(0.1f * (ClipZ(position, m) + 1.0f));
}

void Manipulator::AxisSegments(int a, Segment out[kAxisSegments]) const {
    Vec3 dir{0, 0, 0};
    Component(dir, a) = 1;
    // Cut into short pieces because HitSegment tests a box around each: one box around a slanted
    // axis would also catch clicks far from the line.
    for (int i = 0; i < kAxisSegments; ++i) {
        out[i].a = position + dir * (size / 8 * float(i));
        out[i].b = position + dir * (size / 8 * float(i + 1));
    }
}

Vec3 Manipulator::RingPoint(int a, float degrees) const {
    const float r = degrees * kDegrees;
    // The two offsets lie on a circle of radius size x 1.414: 0 degrees gives (size, size), 90
    // gives (size, -size).
    const float first = size * (std::cos(r) + std::sin(r)), second = size * (std::cos(r) - std::sin(r));
    // The ring's two in-plane axes: Y and Z for X, X and Z for Y, X and Y for Z.
    const int u = a == 0 ? 1 : 0, v = a == 2 ? 1 : 2;
    Vec3 p = position;
    Component(p, u) += first;
    Component(p, v) += second;
    return p;
}

int Manipulator::FrontRingSegments(int a, Segment out[kRingSegments]) const {
    const Matrix& view = g_Device.GetView();
    const float centreZ = Vec3TransformCoord(position, view).z;
    int count = 0;
    for (int i = 0; i < kRingSegments; ++i) {
        const Segment s{RingPoint(a, float(i) * 10.0f), RingPoint(a, float(i + 1) * 10.0f)};
        // A smaller view depth is nearer to the eye. One near end is enough, so segments crossing
        // the centre's depth count as front; Draw colours by the same test.
        if (Vec3TransformCoord(s.a, view).z < centreZ || Vec3TransformCoord(s.b, view).z < centreZ) out[count++] = s;
    }
    return count;
}

bool Manipulator::HitSegment(const Segment& s, float x, float y, const Matrix& m) {
    // A point nearer than the near plane may have a w of zero or less, so it is refused before the
    // divide.
    if (ClipZ(s.a, m) < 0 || ClipZ(s.b, m) < 0) return false;
    float sx[2], sy[2];
    const Vec3* ends[2] = {&s.a, &s.b};
    for (int i = 0; i < 2; ++i) {
        const Vec4 c = Vec4Transform({ends[i]->x, ends[i]->y, ends[i]->z, 1.0f}, m);
        sx[i] = (c.x / c.w + 1.0f) / 2.0f;
        sy[i] = (1.0f - c.y / c.w) / 2.0f;
    }
    auto inside = [](float v, float a, float b) {
        float lo = std::min(a, b), hi = std::max(a, b);
        // A vertical segment at x = 0.5 has no width, so it is widened to 0.49..0.51.
        if (hi - lo < kMinHitSpan) {
            lo -= kHitWiden;
            hi += kHitWiden;
        }
        return v > lo && v < hi;
    };
    return inside(x, sx[0], sx[1]) && inside(y, sy[0], sy[1]);
}

void Manipulator::OnMouse(float x, float y, float, float, float, float, float) {
    if (!visible) return;
    UpdateSize();
    const Matrix viewProj = g_Device.GetView() * g_Device.GetProjection();
    // The axis stays fixed during a drag, so the cursor may leave the handle without losing it.
    if (!dragging) {
        axis[0] = axis[1] = axis[2] = false;
        for (int a = 0; a < 3 && !IsEngaged(); ++a) {
            if (mode == Rotate) {
                Segment front[kRingSegments];
                const int n = FrontRingSegments(a, front);
                for (int i = 0; i < n; ++i) {
                    if (!HitSegment(front[i], x, y, viewProj)) continue;
                    axis[a] = true;
                    // Which side of the ring was grabbed decides the way it turns.
                    if (a != 1) {
                        // The X ring is judged by Z, the Z ring by X; the Y ring follows
                        // horizontal movement and needs no sign.
                        const int c = a == 0 ? 2 : 0;
                        const float centre = Component(position, c);
                        rotationSign = Component(front[i].a, c) < centre || Component(front[i].b, c) < centre ? -1 : 1;
                    }
                    break;
                }
            } else {
                Segment segs[kAxisSegments];
                AxisSegments(a, segs);
                for (const Segment& s : segs)
                    if (HitSegment(s, x, y, viewProj)) {
                        axis[a] = true;
                        break;
                    }
            }
        }
    }
    if (!g_Input.IsMouseButtonDown(0)) {
        dragging = false;
        return;
    }
    if (mode == Move || mode == Scale) {
        Matrix inverseView;
        MatrixInverse(inverseView, g_Device.GetView());
        const Matrix& p = g_Device.GetProjection();
        // Undoes the projection for a view direction with depth 1: the screen centre, 0.5 and 0.5,
        // gives 0 and 0, so d is the camera's forward axis.
        const float px = (2 * x - 1) / p.m[0][0], py = -(2 * y - 1) / p.m[1][1];
        Vec3 d;
        for (int c = 0; c < 3; ++c)
            Component(d, c) = px * inverseView.m[0][c] + py * inverseView.m[1][c] + inverseView.m[2][c];
        const Vec3 eye{inverseView.m[3][0], inverseView.m[3][1], inverseView.m[3][2]};
        // The line runs from the eye along the cursor's direction; taken
        // through 1000 x D alone it would lean towards the origin, and a
        // drag would fall short by the eye's distance from it over 1000.
        const Vec3 far = eye + d * 1000.0f;
        // X and Z slide on the horizontal plane, Y on the upright one.
        const Vec3 normals[3] = {{0, 1, 0}, {0, 0, 1}, {0, 1, 0}};
        for (int a = 0; a < 3; ++a) {
            Vec3 hit;
            // A line parallel to the plane finds no hit: that axis keeps
            // its value and its previous hit this frame.
            if (!PlaneIntersectLine(hit, PlaneFromPointNormal(position, normals[a]), eye, far)) continue;
            // On the first frame of a press dragging is still false, so the hit is only recorded
            // and the handle does not jump to the cursor.
            if (axis[a] && dragging) {
                const float change = Component(hit, a) - Component(previousHit[a], a);
                if (mode == Move) {
                    Component(position, a) += change;
                } else {
                    // scaleMode decides how many components are separate: at 0 each axis drives x,
                    // at 1 Y has its own, at 2 Z has its own too.
                    const int target = a == 1 && scaleMode >= 1 ? 1 : a == 2 && scaleMode == 2 ? 2 : 0;
                    float& s = Component(scale, target);
                    s = std::max(kMinScale, s + change);
                }
            }
            previousHit[a] = hit;
        }
    } else {
        const float dX = g_Input.MouseDeltaX(), dY = g_Input.MouseDeltaY();
        if (axis[0]) RotateBy(dY * float(rotationSign) * 0.5f, 0, 0);
        if (axis[1]) RotateBy(0, dX * -0.5f, 0);
        if (axis[2]) RotateBy(0, 0, dY * float(-rotationSign) * 0.5f);
    }
    // Set even when no axis was hit, so a press begun beside the handles does not catch one while
    // passing over it.
    dragging = true;
}

void Manipulator::Draw(float intensity) {
    if (!visible) return;
    UpdateSize();
    const bool dimmed = intensity < 1.0f;
    if (dimmed) g_Device.SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    g_Device.SetTexture(0, nullptr);
    auto put = [](LineVertex* v, const Vec3& p, uint32_t colour) { *v = {p.x, p.y, p.z, 0, 0, 0, colour, 0, 0}; };
    if (mode == Move || mode == Scale) {
        // Vertices 0 to 17 hold the handles, 18 to 35 the same in the highlight colour, 36 to 143
        // the arrow tips (3 axes x 18 lines x 2).
        auto* v = static_cast<LineVertex*>(g_Buffers.Lock(handleBuffer));
        if (v) {
            const float s = size;
            const float wing = mode == Move ? 0.5f : 0.25f;
            // Three lines: the shaft, then two wings whose ends meet those of the other handles.
            // In Move mode X and Y meet at (0.5, 0.5) x size and form a square corner; in Scale
            // mode they meet at (0.25, 0.25) x size, halfway along a slanted line.
            const Vec3 base[6] = {{1.5f * s, 0, 0}, {0, 0, 0},           {0.5f * s, 0, 0},
                                  {wing * s, mode == Move ? 0.5f * s : 0.25f * s, 0},
                                  {0.5f * s, 0, 0}, {wing * s, 0, mode == Move ? 0.5f * s : 0.25f * s}};
            // Y and Z handles are the X handle with its coordinates turned round.
            auto turn = [](const Vec3& p, int a) {
                return a == 0 ? p : a == 1 ? Vec3{p.z, p.x, p.y} : Vec3{p.y, p.z, p.x};
            };
            const uint32_t highlight = 0xFF000000u | (Intensity(intensity) << 16) | (Intensity(intensity) << 8);
            for (int a = 0; a < 3; ++a)
                for (int i = 0; i < 6; ++i) {
                    put(v + a * 6 + i, position + turn(base[i], a), AxisColour(a, intensity));
                    put(v + 18 + a * 6 + i, position + turn(base[i], a), highlight);
                }
            for (int a = 0; a < 3; ++a)
                for (int k = 0; k < 18; ++k) {
                    const float phi = float(k) * 20.0f * kDegrees;
                    const float c = 0.05f * s * (std::cos(phi) + std::sin(phi)),
                                d = 0.05f * s * (std::cos(phi) - std::sin(phi));
                    Vec3 tip{0, 0, 0}, foot;
                    Component(tip, a) = 1.5f * s;
                    if (a == 0) foot = {1.25f * s, c, d};
                    else if (a == 1) foot = {c, 1.25f * s, d};
                    else foot = {d, c, 1.25f * s};
                    put(v + 36 + a * 36 + k * 2, position + tip, AxisColour(a, intensity));
                    put(v + 36 + a * 36 + k * 2 + 1, position + foot, AxisColour(a, intensity));
                }
            g_Buffers.Unlock(handleBuffer);
            g_Buffers.Bind(0, handleBuffer);
            g_Device.DrawPrimitive(D3DPT_LINELIST, 0, 9);
            for (int a = 0; a < 3; ++a)
                if (axis[a]) g_Device.DrawPrimitive(D3DPT_LINELIST, uint32_t(18 + a * 6), 3);
            g_Device.DrawPrimitive(D3DPT_LINELIST, 36, 54);
        }
    } else {
        const Matrix& view = g_Device.GetView();
        const float centreZ = Vec3TransformCoord(position, view).z;
        for (int a = 0; a < 3; ++a) {
            // One buffer serves all three rings, so each is drawn before the next overwrites it.
            auto* v = static_cast<LineVertex*>(g_Buffers.Lock(ringBuffer));
            // Leaves the loop instead of returning, so the depth test is still restored at the
            // end.
            if (!v) break;
            for (int i = 0; i < kRingSegments; ++i) {
                const Vec3 p0 = RingPoint(a, float(i) * 10.0f), p1 = RingPoint(a, float(i + 1) * 10.0f);
                const bool front = Vec3TransformCoord(p0, view).z < centreZ || Vec3TransformCoord(p1, view).z < centreZ;
                const uint32_t colour = !front ? kRingBack : axis[a] ? kRingHighlight : AxisColour(a, intensity);
                put(v + i * 2, p0, colour);
                put(v + i * 2 + 1, p1, colour);
            }
            g_Buffers.Unlock(ringBuffer);
            g_Buffers.Bind(0, ringBuffer);
            g_Device.DrawPrimitive(D3DPT_LINELIST, 0, kRingSegments);
        }
    }
    if (dimmed) g_Device.SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
}
