// The editor's picture of a path: the curve in white, the handle lines in
// yellow, lines to look-at targets in red (all from one line buffer of the
// pool), and every point as a small sphere coloured by its role.
// Depends on the path geometry, the buffer pool and the render device.
#pragma once

#include "engine/render/TBufferPool.h"
#include "nodes/tracks/TPath.h"

// Vertices of the line buffer per segment: the curve in 25 lines, two
// handle lines and two target lines.
constexpr int kPathCurveLines = 25;
constexpr int kPathLineVertices = 58;

constexpr uint32_t kPathCurveColour = 0xFFFFFFFF;
constexpr uint32_t kPathHandleLineColour = 0xFFFFFF00;
constexpr uint32_t kPathTargetLineColour = 0xFFFF0000;
constexpr uint32_t kPathSelectedColour = 0xAAFF00FF;
constexpr uint32_t kPathKeyColour = 0xAA00FFFF;
constexpr uint32_t kPathHandleColour = 0xAA00FF00;
constexpr uint32_t kPathTargetColour = 0xAAFF0000;
constexpr float kPathPointRadius = 0.25f;

// Fills lines (created or grown as needed) and draws the path with its
// points; the selected point, or the look-at target of the key
// selectedTarget, in the selection's colour.
template <class Point>
void DrawPathForEditor(const TPath<Point>& path, TBufferRef& lines, int selectedPoint, int selectedTarget = -1);
