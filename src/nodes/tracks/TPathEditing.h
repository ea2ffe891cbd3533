// The editor's operations on a path, free of the GUI: adding a key point
// (appended after the last key or inserted after another), deleting one with
// its two handles, closing and opening the loop, moving a point (a key takes
// its handles along; a moved handle turns its partner onto the line through
// their key), turning a key's handles, and finding the point under the
// pointer in the view.
//
// Every operation keeps the path within its point array and leaves a looped
// path's last point on point 0. The caller rebuilds the path's derived data
// (segments, lengths, automatic tangents) afterwards.
// Depends on the path geometry only.
#pragma once

#include <vector>

#include "nodes/tracks/TPath.h"

// Length of the handles a new key point gets.
constexpr float kNewHandleLength = 7.0f;

// What a new key point is: the point type's defaults, Speed 2; camera keys
// compute their tangents.
inline void MakeNewKey(TTrackPoint& p) { p = TTrackPoint{}; }
inline void MakeNewKey(TCameraPoint& p) {
    p = TCameraPoint{};
    p.autoGenTangent = true;
}

inline bool IsKeyPoint(int index) { return index >= 0 && index % 3 == 0; }

// The key a handle belongs to (a key is its own key).
inline int KeyOfPoint(int index) { return index % 3 == 1 ? index - 1 : index % 3 == 2 ? index + 1 : index; }

// The other handle of the same key, or -1 when there is none (the first
// key's incoming and the last key's outgoing side of an open path). On a
// looped path the first handle and the last one are partners across the
// joint.
template <class Point>
int PartnerHandle(const TPath<Point>& path, int handle);

// A key point at eye, after the selected key (appended when it is the last
// point, else inserted before the next key). False, nothing changed, when
// the selection is not a key or the point array has no room for three more.
template <class Point>
bool PathAddKey(TPath<Point>& path, int& selected, const Vec3& eye);

// The selected key point and its two neighbours removed. False, nothing
// changed, when the selection is not a key or too few points would remain
// (an open path keeps one point, a looped one seven).
template <class Point>
bool PathDeleteKey(TPath<Point>& path, int& selected);

// Switches the loop: on needs at least five points and puts the last point
// onto point 0 (see PathCloseLoop); off only clears the flag. False when
// nothing changed.
template <class Point>
bool PathSetLooped(TPath<Point>& path, bool on, int& selected);

// The last point takes point 0's position and Speed; the handle before it
// goes onto the line from point 1 through point 0, beyond point 0, keeping
// its distance from the last point.
template <class Point>
void PathCloseLoop(TPath<Point>& path);

// Moves one point to `to`: a key takes its handles (and on a looped path
// point 0 the last point and its incoming handle) along; a handle turns its
// partner onto the line through their key, keeping the partner's length.
template <class Point>
void PathMovePoint(TPath<Point>& path, int index, const Vec3& to);

// Turns the handle that steers the key's rotation (its incoming one, the
// outgoing one for point 0) about the key by the rotation's 3 x 3 part; the
// partner follows onto the line.
template <class Point>
void PathTurnKey(TPath<Point>& path, int key, const Matrix& rotation);

// A point of the view a pick may find: its id (a point index, or a
// target's id) and where it is.
struct TPickCandidate {
    int id = -1;
    Vec3 at;
};

// The candidate in front of the camera, nearest it (smallest clip w), whose
// square of halfSize clip units about it, divided by w and mapped to screen
// fractions, holds the pointer (x, y: fractions of the view, y down); -1
// when there is none.
int PickCandidate(const std::vector<TPickCandidate>& candidates, const Matrix& viewProj, float x, float y,
                  float halfSize = 1.0f);
