// Reader of the dialog and panel description files: whitespace-separated
// tokens, "Window" (or "RolloutCollector" for panel files) blocks of
// widget statements with IDs, pixel rectangles on a 1024 x 768 reference
// and quoted captions. Reading follows the grammar as far as it matches:
// an unexpected token where a widget kind belongs is skipped, a missing
// "begin" costs one token, and every deviation is noted with its line.
// Nesting, the number of widgets and the text lengths are bounded.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class Base_Widget;
class GUI_Manager;
class TGuiTokens;

struct TGuiProblem {
    int line = 0;
    std::string message;
};

struct TGuiIdUse {
    std::string id;
    int line = 0;
};

class GuiDescription {
public:
    static constexpr int kMaxDepth = 32;
    static constexpr int kMaxWidgets = 20000;
    static constexpr size_t kTextLimit = 253;
    static constexpr size_t kIdLimit = 127;
    static constexpr double kPixelLimit = 100000;  // positions and sizes are clamped to +-this

    explicit GuiDescription(GUI_Manager& manager) : manager(manager) {}

    // Dialog file (panels false: "Window" blocks, children of the manager)
    // or panel file ("RolloutCollector" blocks, children of parent, hidden).
    // Returns the number of top-level blocks read.
    int Read(const char* data, size_t size, bool panels, Base_Widget* parent);
    // Picture files are loaded as textures only when set (a device exists).
    bool loadPictures = true;

    // The first kMaxProblems problems; problemCount counts them all.
    static constexpr size_t kMaxProblems = 1000;
    std::vector<TGuiProblem> problems;
    size_t problemCount = 0;
    // Dialogs, panels and widgets read but not created (past the widget limit).
    int notCreated = 0;
    std::vector<TGuiIdUse> ids;
    int widgets = 0;

private:
    void Block(TGuiTokens& t, Base_Widget* owner, int depth);
    // One statement whose kind keyword was just read.
    void Statement(TGuiTokens& t, int kind, const std::string& keyword, Base_Widget* owner, int depth);
    std::string Id(TGuiTokens& t);
    double Number(TGuiTokens& t, const char* what);
    bool Text(TGuiTokens& t, std::string& out);
    void Problem(const TGuiTokens& t, const std::string& what);

    GUI_Manager& manager;
};
