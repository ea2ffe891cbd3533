// The terrain brush file under hostile input: every brush read must be
// whole (S x S weights and flags, S within bounds) and the count bounded.
#include <cstdint>
#include <string>

#include "nodes/terrain/TTerrainBrushes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TTerrainBrushes b;
    b.Parse(std::string(reinterpret_cast<const char*>(data), size));
    if (b.brushes.size() > size_t(TTerrainBrushes::kMaxBrushes)) __builtin_trap();
    for (const TTerrainBrush& brush : b.brushes) {
        if (brush.size < 1 || brush.size > TTerrainBrushes::kMaxSize) __builtin_trap();
        const size_t n = size_t(brush.size) * size_t(brush.size);
        if (brush.weight.size() != n || brush.paint.size() != n) __builtin_trap();
        for (int flag : brush.paint)
            if (flag != 0 && flag != 1) __builtin_trap();
    }
    return 0;
}
