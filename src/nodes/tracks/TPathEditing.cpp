/*
 * Edits the point array of a path while keeping its layout of key, two handles, key, so that a key
 * is added or removed together with two handles and the count stays 3k+1. The functions also keep
 * the two handles of a key in line when one is moved, and keep a loop's last point on point 0.
 * They change points, count and selection but not the segment data, so the caller must rebuild the
 * path after a true result or a move. PickCandidate is separate and only finds the point under the
 * pointer.
 */
#include "nodes/tracks/TPathEditing.h"

#include <cmath>

namespace {
template <class Point>
Vec3 At(const TPath<Point>& path, int i) {
    return TPath<Point>::Pos(path.points[i]);
}

template <class Point>
void Place(TPath<Point>& path, int i, const Vec3& v) {
    path.points[i].x = v.x;
    path.points[i].y = v.y;
    path.points[i].z = v.z;
}

// A fresh handle point: the type's defaults at v.
template <class Point>
void PlaceHandle(TPath<Point>& path, int i, const Vec3& v) {
    path.points[i] = Point{};
    Place(path, i, v);
}
}  // namespace

// Finds the handle on the other side of the same key, or -1 for a key or an open end. Around key 3
// the partners are 2 and 4; in a loop of 7 points, 1 and 5 are partners across the seam.
template <class Point>
int PartnerHandle(const TPath<Point>& path, int h) {
    const int n = path.pointCount;
    if (h < 0 || h >= n || h % 3 == 0) return -1;
    if (h % 3 == 1) {
        if (h >= 4) return h - 2;
        return path.loped && n >= 4 ? n - 2 : -1;
    }
    if (h + 2 < n) return h + 2;
    return path.loped && h + 1 == n - 1 && n >= 4 ? 1 : -1;
}

template <class Point>
bool PathAddKey(TPath<Point>& path, int& selected, const Vec3& eye) {
    const int n = path.pointCount;
    // A key costs three places: 145 points may grow to 148, but 148 may not grow to 151.
    if (!IsKeyPoint(selected) || selected >= n || n + 3 > kMaxPathPoints) return false;
    int k = selected;
    // Past a loop's last point is its first: a key goes in after point 0.
    if (path.loped && k == n - 1 && n > 1) k = 0;
    const Vec3 key = At(path, k);
    // Appending adds the old end's outgoing handle at n, the new key's incoming handle at n+1 and
    // the key at n+2. A lone key thus becomes points 0 to 3.
    if (k == n - 1) {
        const int i = n;
        const int fresh = i + 2;
        MakeNewKey(path.points[fresh]);
        Place(path, fresh, eye);
        PlaceHandle(path, i + 1, eye + Vec3Normalize(key - eye) * kNewHandleLength);
        // The outgoing handle carries on from the incoming one; a lone first
        // key has none, so it points at the new key.
        const Vec3 away = k >= 1 ? key - At(path, i - 2) : eye - key;
        PlaceHandle(path, i, key + Vec3Normalize(away) * kNewHandleLength);
        path.pointCount = static_cast<uint16_t>(n + 3);
        selected = fresh;
        return true;
    }
    const int i = k + 2;
    // Opens a gap of three after the outgoing handle of k, copying from the end down so that no
    // point is overwritten before it has moved. With 4 points and k = 0, points 2 and 3 go to 5
    // and 6, and the new handle, key and handle fill 2, 3 and 4.
    for (int j = n - 1; j >= i; --j) path.points[j + 3] = path.points[j];
    path.pointCount = static_cast<uint16_t>(n + 3);
    const int fresh = i + 1;
    MakeNewKey(path.points[fresh]);
    Place(path, fresh, eye);
    // The next key now sits at k+6. Both new handles lie along the line between the neighbouring
    // keys, so the curve passes the new key without a corner.
    const Vec3 d = Vec3Normalize(At(path, i + 4) - key);
    PlaceHandle(path, i, eye - d * kNewHandleLength);
    PlaceHandle(path, i + 2, eye + d * kNewHandleLength);
    selected = fresh;
    return true;
}

template <class Point>
bool PathDeleteKey(TPath<Point>& path, int& selected) {
    const int n = path.pointCount;
    if (!IsKeyPoint(selected) || selected >= n) return false;
    // A loop keeps at least two segments (7 points), an open path at least one key.
    if (path.loped ? n <= 7 : n <= 1) return false;
    int k = selected;
    if (path.loped && k == n - 1) k = 0;
    // The three points removed are the key with its two handles; at an end, the key, its one
    // handle and the neighbour's handle facing it. With 7 points and k = 3, points 2 to 4 go and 5
    // and 6 move to 2 and 3.
    const int start = k == 0 ? 0 : k == n - 1 ? n - 3 : k - 1;
    for (int j = start; j + 3 < n; ++j) path.points[j] = path.points[j + 3];
    const int left = n - 3;
    for (int j = left; j < n; ++j) path.points[j] = Point{};
    path.pointCount = static_cast<uint16_t>(left);
    // The last point still lies on the deleted key, so it is moved onto the new point 0.
    if (path.loped && k == 0) PathCloseLoop(path);
    selected = k;
    if (selected > left - 1) selected = left - 1;
    if (path.loped && selected == left - 1) selected = 0;
    return true;
}

template <class Point>
bool PathSetLooped(TPath<Point>& path, bool on, int& selected) {
    if (on == path.loped) return false;
    if (!on) {
        path.loped = false;
        return true;
    }
    // With counts of 3k+1 this refuses a single segment (4 points) and accepts 7.
    if (path.pointCount < 5) return false;
    path.loped = true;
    PathCloseLoop(path);
    if (selected == path.pointCount - 1) selected = 0;
    return true;
}

template <class Point>
void PathCloseLoop(TPath<Point>& path) {
    const int n = path.pointCount;
    if (n < 4) return;
    const int last = n - 1, before = n - 2;
    // The handle's length is measured before the last point moves, so closing changes its
    // direction but not its reach. With point 0 at the origin, point 1 at (0, 0, 2) and a reach of
    // 3, the handle lands at (0, 0, -3).
    const float reach = Vec3Length(At(path, before) - At(path, last));
    const Vec3 first = At(path, 0);
    Place(path, last, first);
    path.points[last].Speed = path.points[0].Speed;
    Place(path, before, first + Vec3Normalize(first - At(path, 1)) * reach);
}

template <class Point>
void PathMovePoint(TPath<Point>& path, int index, const Vec3& to) {
    const int n = path.pointCount;
    if (index < 0 || index >= n) return;
    if (path.loped && index == n - 1 && n > 1) index = 0;
    if (IsKeyPoint(index)) {
        // Both handles shift by the same amount, which keeps the curve's shape at the key. In a
        // loop the seam's last point and its incoming handle follow too.
        const Vec3 delta = to - At(path, index);
        Place(path, index, to);
        if (index >= 1) Place(path, index - 1, At(path, index - 1) + delta);
        if (index + 1 < n) Place(path, index + 1, At(path, index + 1) + delta);
        if (path.loped && index == 0 && n >= 4) {
            Place(path, n - 1, to);
            Place(path, n - 2, At(path, n - 2) + delta);
        }
        return;
    }
    Place(path, index, to);
    const int partner = PartnerHandle(path, index);
    if (partner < 0) return;
    const Vec3 key = At(path, KeyOfPoint(index));
    const Vec3 dir = Vec3Normalize(key - to);
    // A handle dropped onto its key gives no direction: the partner stays.
    if (Vec3Length(dir) == 0) return;
    // The partner turns to the opposite side but keeps its own length: with the key at the origin
    // and a partner 2 long, dragging a handle to (3, 0, 0) puts the partner at (-2, 0, 0).
    Place(path, partner, key + dir * Vec3Length(At(path, partner) - key));
}

template <class Point>
void PathTurnKey(TPath<Point>& path, int key, const Matrix& rotation) {
    const int n = path.pointCount;
    if (!IsKeyPoint(key) || key >= n) return;
    if (path.loped && key == n - 1) key = 0;
    // One handle is enough, as PathMovePoint swings its partner round. Key 0 has no incoming
    // handle, so its outgoing one is used; a lone key has neither and is left alone.
    const int handle = key == 0 ? 1 : key - 1;
    if (handle >= n) return;
    const Vec3 k = At(path, key);
    PathMovePoint(path, handle, k + Vec3TransformNormal(At(path, handle) - k, rotation));
}

int PickCandidate(const std::vector<TPickCandidate>& candidates, const Matrix& viewProj, float x, float y,
                  float halfSize) {
    int best = -1;
    float bestW = 0;
    bool found = false;
    for (const TPickCandidate& c : candidates) {
        const Vec4 clip = Vec4Transform({c.at.x, c.at.y, c.at.z, 1}, viewProj);
        // Rejects points at or behind the eye, where the division by w would mirror them; written
        // as a negation so that a NaN fails too.
        if (!(clip.w > 1e-6f) || !std::isfinite(clip.x) || !std::isfinite(clip.y)) continue;
        // Pointer coordinates run from 0 to 1 with y downwards. The pick box shrinks with
        // distance: a halfSize of 0.5 at w = 10 gives 0.025 to either side.
        const float sx = (clip.x / clip.w + 1) / 2, sy = (1 - clip.y / clip.w) / 2;
        const float half = halfSize / clip.w / 2;
        if (std::fabs(x - sx) > half || std::fabs(y - sy) > half) continue;
        // The smallest w, the nearest point, wins; on a tie the earlier candidate stays.
        if (!found || clip.w < bestW) {
            found = true;
            best = c.id;
            bestW = clip.w;
        }
    }
    return best;
}

// Instantiates the templates for both point types, since their bodies are visible only here.
#define VELMOR_PATH_EDITING(Point)                                               \
    template int PartnerHandle(const TPath<Point>&, int);                        \
    template bool PathAddKey(TPath<Point>&, int&, const Vec3&);                  \
    template bool PathDeleteKey(TPath<Point>&, int&);                            \
    template bool PathSetLooped(TPath<Point>&, bool, int&);                      \
    template void PathCloseLoop(TPath<Point>&);                                  \
    template void PathMovePoint(TPath<Point>&, int, const Vec3&);                \
    template void PathTurnKey(TPath<Point>&, int, const Matrix&);
VELMOR_PATH_EDITING(TTrackPoint)
VELMOR_PATH_EDITING(TCameraPoint)
#undef VELMOR_PATH_EDITING
