// A question of the editor to its user, as a GUI dialog of its own: a
// window with a caption, a few lines of text and up to three buttons
// (each with the GUI ID the caller gives, for scripts and tests), shown
// modal in the middle of the screen. Made in the GUI at the first question;
// Escape answers with the last button (the one that cancels).
// Depends on the GUI manager.
#pragma once

#include <string>
#include <vector>

class TQuestionDialog {
public:
    static constexpr int kNone = -1;
    struct Button {
        std::string id, caption;
    };

    // id: the dialog window's GUI ID.
    explicit TQuestionDialog(std::string id) : id(std::move(id)) {}

    void Ask(const std::string& caption, const std::vector<std::string>& lines, const std::vector<Button>& buttons);
    // Once a frame while open: the index of the button chosen this frame
    // (the dialog then closes), else kNone.
    int Poll();
    bool IsOpen() const { return open; }
    void Close();
    const std::string& Id() const { return id; }

private:
    static constexpr int kMaxLines = 4;
    void Build();
    std::string id;
    std::vector<Button> buttons;
    bool built = false;
    bool open = false;
};
