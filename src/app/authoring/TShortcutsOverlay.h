// The editors' keys at a glance: a GUI window listing each key with what
// it does, shown and hidden with '?' or Ctrl+H (and closed with Escape or
// its button). The editor gives the table; the window is made at the
// first showing.
// Depends on the GUI manager and the input devices.
#pragma once

#include <string>
#include <vector>

class TShortcutsOverlay {
public:
    static constexpr const char* kDialog = "IDD_Shortcuts";
    static constexpr const char* kList = "IDSH_List";
    static constexpr const char* kClose = "IDSH_Close";
    struct Entry {
        const char* keys;
        const char* action;
    };

    explicit TShortcutsOverlay(std::vector<Entry> entries) : entries(std::move(entries)) {}

    // Once a frame: '?' or Ctrl+H shows or hides; Escape or the button
    // hides. True when the frame's keys were the overlay's.
    bool Poll(bool textFieldFocused);
    void Show(bool on);
    bool IsShown() const { return shown; }
    const std::vector<Entry>& Entries() const { return entries; }

private:
    void Build();
    std::vector<Entry> entries;
    bool built = false;
    bool shown = false;
};
