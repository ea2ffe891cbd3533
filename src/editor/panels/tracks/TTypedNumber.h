// One number of a panel in an edit box: the panel writes it, and takes back
// only what the user typed since. A value is never re-read from its own
// rounded text, so showing a panel changes nothing in the node.
// Depends on the GUI manager.
#pragma once

#include <string>

class TTypedNumber {
public:
    explicit TTypedNumber(const char* id) : id(id) {}
    const char* Id() const { return id; }
    // Writes the value ("%4.3f" unless told) or a text into the box.
    void Show(float value, const char* format = "%4.3f");
    void ShowText(const char* text);
    // The number typed since the last look, held to [lo, hi]; false while
    // the text is as it was or is no number.
    bool Typed(float lo, float hi, float& value);

private:
    const char* id;
    std::string seen;
};
