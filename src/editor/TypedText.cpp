/*
 * Cuts text to a byte limit, then checks its last character separately, since text within the
 * limit may already arrive cut.
 */
#include "editor/TypedText.h"

#include <cstdint>

#include "platform/TextUtil.h"

std::string WholeCharacters(const char* text, size_t limit) {
    std::string s = text ? text : "";
    if (s.size() > limit) s.resize(Utf8CutLength(s.data(), s.size(), limit));
    size_t lead = s.size();
    while (lead > 0 && (uint8_t(s[lead - 1]) & 0xC0) == 0x80) --lead;
    if (lead > 0) {
        const uint8_t b = uint8_t(s[lead - 1]);
        // Ending in E2 82, it needs 3 bytes but has 2.
        const size_t need = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        if (need > 1 && s.size() - (lead - 1) < need) s.resize(lead - 1);
    }
    return s;
}
