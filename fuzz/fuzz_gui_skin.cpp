// Skin file reader under hostile input: counts, types, margins and pieces;
// every element read must have the pieces its type asks for.
#include <cstdint>

#include "gui/GUI_Skin.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    GUI_Skin skin;
    std::vector<std::string> problems;
    const int n = skin.Parse(reinterpret_cast<const char*>(data), size, &problems);
    if (n != skin.ElementCount() || n > GUI_Skin::kMaxElements) __builtin_trap();
    for (int e = 0; e < n; ++e) {
        const GUI_SkinElement* el = skin.Element(e);
        if (!el || int(el->parts.size()) != GUI_Skin::PartCount(el->type)) __builtin_trap();
        skin.PartWidth(e, 0);
        skin.PartHeight(e, 7);
    }
    return 0;
}
