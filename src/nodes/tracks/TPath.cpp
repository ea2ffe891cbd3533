#include "nodes/tracks/TPath.h"

#include <cmath>

#include "engine/MathHelpers.h"

namespace {
constexpr float kRadToDeg = 57.29578f;
// How far ahead on the curve (in chords) the look point of a moving cursor is.
constexpr float kLookAhead = 0.035f;
}  // namespace

float PathYaw(const Vec3& d) {
    if (d.x == 0.0f) return d.z > 0 ? 90.0f : (d.z < 0 ? -90.0f : 0.0f);
    float yaw = std::atan(d.z / d.x) * kRadToDeg;
    if (d.x < 0) yaw += 180.0f;
    if (d.x > 0 && d.z < 0) yaw += 360.0f;
    return yaw;
}

float PathPitch(const Vec3& d) { return std::asin(std::fmax(-1.0f, std::fmin(1.0f, d.y))) * kRadToDeg; }

template <class Point>
Vec3 TPath<Point>::Curve(int segment, float t) const {
    int i = segment * 3;
    return BezierPoint(t, Pos(points[i]), Pos(points[i + 1]), Pos(points[i + 2]), Pos(points[i + 3]));
}

template <class Point>
void TPath<Point>::Rebuild() {
    if (pointCount > kMaxPathPoints) pointCount = kMaxPathPoints;
    segmentCount = pointCount > 0 ? (pointCount - 1) / 3 : 0;
    for (int k = 0; k < kMaxPathPoints; ++k) segmentLength[k] = 0;
    for (int k = 0; k < segmentCount; ++k) {
        float len = 0;
        Vec3 prev = Curve(k, 1.0f);
        for (int j = 1; j <= kPathChords; ++j) {
            Vec3 p = Curve(k, 1.0f - float(j) / kPathChords);
            len += Vec3Length(p - prev);
            prev = p;
        }
        segmentLength[k] = len;
    }
}

template <class Point>
float TPath<Point>::TotalLength() const {
    float total = 0;
    for (int k = 0; k < segmentCount; ++k) total += segmentLength[k];
    return total;
}

template <class Point>
void TPath<Point>::ResetMotion(TPathMotion& m, int segment) const {
    m.finished = false;
    m.distance = 0;
    m.segment = segment;
    if (segment < 0 || segment >= segmentCount) m.segment = 0;
    m.freezeLeft = pointCount > 0 ? PointFreezeTime(points[m.segment * 3]) : 0;
    if (pointCount <= 1 || segmentCount == 0) {
        m.position = pointCount > 0 ? Pos(points[0]) : Vec3{0, 0, 0};
        m.yaw = m.pitch = 0;
        return;
    }
    m.position = Curve(m.segment, 1.0f);
    Vec3 look;
    if (!PointTarget(points[m.segment * 3], look)) look = Curve(m.segment, 0.965f);
    Vec3 d = Vec3Normalize(look - m.position);
    m.pitch = PathPitch(d);
    m.yaw = PathYaw(d);
}

template <class Point>
void TPath<Point>::AdvanceMotion(TPathMotion& m, float dt, float turnRate) const {
    m.finished = false;
    if (dt <= 0) dt = 0.0001f;
    if (m.segment < 0 || m.segment >= segmentCount) m.segment = 0;

    // A pause at a key eats time first; what is left over moves the cursor.
    if (m.freezeLeft > 0) {
        m.freezeLeft -= dt;
        if (m.freezeLeft < 0) {
            dt = -m.freezeLeft;
            m.freezeLeft = 0;
        }
    }
    const bool paused = m.freezeLeft > 0;

    // A path too short to travel (no segment, or every key on one spot) is
    // over once its pause is: whoever runs it moves on.
    const float total = TotalLength();
    if (segmentCount == 0 || total <= 0) {
        m.distance = 0;
        m.finished = !paused;
        return;
    }
    if (!paused) {
        const Point& p0 = points[m.segment * 3];
        const Point& p3 = points[m.segment * 3 + 3];
        const float len = segmentLength[m.segment];
        m.speed = len > 0 ? p0.Speed + (p3.Speed - p0.Speed) * m.distance / len : p0.Speed;
        if (m.speed < 0.01f) m.speed = 0.01f;
        m.distance += dt * m.speed * 10.0f;
        // A step longer than the whole path runs past its end at least once;
        // dropping whole laps keeps the walk below short.
        if (m.distance > total) {
            m.distance = std::fmod(m.distance, total);
            m.finished = true;
        }
        while (m.distance > segmentLength[m.segment]) {
            m.distance -= segmentLength[m.segment];
            if (++m.segment >= segmentCount) {
                m.segment = 0;
                m.finished = true;
            }
            m.freezeLeft = PointFreezeTime(points[m.segment * 3]);
        }
    }

    // Paused or not, the cursor is placed and keeps turning towards where it
    // looks: a pause at a key with a target is where the view swings round.
    const float len = segmentLength[m.segment];
    if (m.distance <= 0 || len <= 0) {
        m.position = Curve(m.segment, 1.0f);
        return;
    }
    // Walk the chords until their sum reaches the distance travelled.
    float sum = 0, chord = 0;
    int j = 0;
    Vec3 prev = Curve(m.segment, 1.0f);
    while (sum < m.distance && j < kPathChords) {
        ++j;
        Vec3 p = Curve(m.segment, 1.0f - float(j) / kPathChords);
        chord = Vec3Length(p - prev);
        sum += chord;
        prev = p;
    }
    float along = chord > 0 ? (m.distance - (sum - chord)) / chord : 1.0f;
    m.position = Curve(m.segment, 1.0f - (along + float(j - 1)) / kPathChords);
    if (sum == m.distance || chord == 0) return;

    Vec3 look;
    if (!PointTarget(points[m.segment * 3], look))
        look = Curve(m.segment, 1.0f - (along + float(j - 1) + kLookAhead) / kPathChords);
    Vec3 d = Vec3Normalize(look - m.position);
    float k = dt * PointRotSpeed(points[m.segment * 3], turnRate) * 10.0f;

    float target = PathPitch(d);
    float delta = target - m.pitch;
    if (std::fabs(delta) <= std::fabs(delta * k))
        m.pitch = target;
    else
        m.pitch += delta * k;

    target = PathYaw(d);
    float yaw = m.yaw;
    if (yaw > 360.0f) yaw -= 360.0f;
    if (yaw < 0.0f) yaw += 360.0f;
    delta = target - yaw;
    for (int round = 0; round < 10 && (delta > 180.0f || delta < -180.0f); ++round)
        delta += delta > 180.0f ? -360.0f : 360.0f;
    float step = std::fabs(delta) < std::fabs(delta) * k ? delta : delta * k;
    m.yaw += step;
    if (m.yaw >= 360.0f) m.yaw -= 360.0f;
    if (m.yaw < 0.0f) m.yaw += 360.0f;
}

template class TPath<TTrackPoint>;
template class TPath<TCameraPoint>;
