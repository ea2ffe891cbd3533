// The editor's ground grid: unit-spaced lines on the plane y = 0 from -7 to
// 7 in both directions, the two centre lines darker than the rest, drawn
// while editing.
// Depends on the render device and the buffer pool.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/render/TBufferPool.h"
#include "platform/Math3D.h"

class TEditorGrid {
public:
    static constexpr int kHalf = 7;
    static constexpr int kLines = 2 * (2 * kHalf + 1);
    static constexpr uint32_t kCentreColour = 0xFF333333, kLineColour = 0xFF777777;

    struct Line {
        Vec3 a, b;
        uint32_t colour;
    };

    // The lines; the buffer too when a device is there.
    void Build();
    void Draw();
    const std::vector<Line>& Lines() const { return lines; }

private:
    std::vector<Line> lines;
    TBufferRef buffer = -1;
};
