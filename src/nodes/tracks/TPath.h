// Piecewise cubic Bezier paths shared by object tracks and camera tracks:
// the point array, segment lengths, arc-length positioning and the motion
// cursor that runs along the path turning its yaw and pitch towards the
// direction of travel.
//
// Points 0, 3, 6, ... are keys; 3k+1 is the outgoing handle of key 3k and
// 3k+2 the incoming handle of key 3k+3. A segment's curve runs with t from
// 1 at its first key down to 0 at its last.
//
// The point type supplies x, y, z and Speed; camera points add a pause,
// a look-at target and a turning speed, reached through PathPointTraits.
#pragma once

#include <cstdint>

#include "platform/Math3D.h"

constexpr int kMaxPathPoints = 150;
constexpr int kMaxPathSegments = (kMaxPathPoints - 1) / 3;
// Chords per segment used for lengths and arc-length positioning.
constexpr int kPathChords = 150;

// The cursor of a run along a path.
struct TPathMotion {
    bool finished = false;
    float speed = 0;
    float distance = 0;  // travelled inside the current segment
    float freezeLeft = 0;
    int32_t segment = 0;
    float yaw = 0;    // degrees
    float pitch = 0;  // degrees
    Vec3 position{0, 0, 0};
};

// A point of an object track.
struct TTrackPoint {
    float x = 0, y = 0, z = 0;
    float Speed = 2.0f;
};

// A point of a camera track.
struct TCameraPoint {
    float x = 0, y = 0, z = 0;
    float FreezeTime = 0;
    bool UseTPoint = false;
    float tx = 0, ty = 0, tz = 0;
    float Speed = 2.0f;
    float RotSpeed = 1.0f;
    bool autoGenTangent = false;
};

inline float PointFreezeTime(const TTrackPoint&) { return 0; }
inline float PointFreezeTime(const TCameraPoint& p) { return p.FreezeTime; }
inline bool PointTarget(const TTrackPoint&, Vec3&) { return false; }
inline bool PointTarget(const TCameraPoint& p, Vec3& target) {
    if (p.UseTPoint) target = {p.tx, p.ty, p.tz};
    return p.UseTPoint;
}
inline bool PointAutoTangent(const TTrackPoint&) { return false; }
inline bool PointAutoTangent(const TCameraPoint& p) { return p.autoGenTangent; }
inline float PointRotSpeed(const TTrackPoint&, float turnRate) { return turnRate; }
inline float PointRotSpeed(const TCameraPoint& p, float) { return p.RotSpeed; }

// Yaw in degrees of a direction, 0..360 for directions off the z axis.
float PathYaw(const Vec3& d);
// Pitch in degrees of a unit direction.
float PathPitch(const Vec3& d);

// One path: points and derived segment data.
template <class Point>
class TPath {
public:
    Point points[kMaxPathPoints] = {};
    uint16_t pointCount = 0;
    bool loped = false;
    int32_t segmentCount = 0;
    float segmentLength[kMaxPathPoints] = {};

    static Vec3 Pos(const Point& p) { return {p.x, p.y, p.z}; }

    Vec3 Curve(int segment, float t) const;
    // Recomputes segmentCount and the segment lengths.
    void Rebuild();

    // Puts the cursor on the start of a segment, looking along the curve
    // (or at the key's target). rate and pause come from the point type.
    void ResetMotion(TPathMotion& m, int segment) const;
    // Moves the cursor on by dt seconds: pauses at keys, speeds blended
    // between keys, arc-length position, and a turn towards the direction of
    // travel. turnRate serves points without a turning speed of their own.
    void AdvanceMotion(TPathMotion& m, float dt, float turnRate) const;

private:
    float TotalLength() const;
};
