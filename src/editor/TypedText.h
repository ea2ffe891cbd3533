// Text typed into the GUI, for a fixed-size field: cut to the field's
// limit and never ending inside a UTF-8 character, whatever the widget
// that held it did (an edit box cuts its text by bytes).
// Depends on the text helpers of the platform.
#pragma once

#include <cstddef>
#include <string>

// At most limit bytes of text, a trailing incomplete character dropped.
std::string WholeCharacters(const char* text, size_t limit);
