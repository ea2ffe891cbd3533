/*
 * Reads dialog or panel descriptions and builds the widget tree through the manager as it goes.
 * Read takes the top-level blocks, Block loops over the statements of one block, and Statement
 * reads one widget and calls Block again for containers. The owner passed down may be null: the
 * text is then still read and checked in full, but nothing is created. Problems, IDs and counters
 * are not reset between calls of Read, so they add up over all files read with one object.
 */
#include "gui/GuiDescription.h"

#include <algorithm>
#include <cmath>

#include "engine/render/TTextureManager.h"
#include "gui/GUI_Manager.h"
#include "gui/GuiTextFile.h"

void GuiDescription::Problem(const TGuiTokens& t, const std::string& what) {
    // A hostile file could hold millions of faults: the first thousand say enough.
    ++problemCount;
    if (problems.size() < kMaxProblems) problems.push_back({t.Line(), what});
}

// Any token passes as an ID, so a missing one shifts every value after it by one token. At the end
// of the data the ID is empty.
std::string GuiDescription::Id(TGuiTokens& t) {
    std::string id;
    if (!t.Next(id)) {
        Problem(t, "the file ends where an ID belongs");
        return id;
    }
    if (id.size() > kIdLimit) {
        Problem(t, "ID longer than " + std::to_string(kIdLimit) + " characters cut: " + id.substr(0, 40) + "...");
        id.resize(kIdLimit);
    }
    return id;
}

// A token that is no number is used up and counts as 0, so the values after it keep their places.
// The clamp also keeps the callers' casts to int in range.
double GuiDescription::Number(TGuiTokens& t, const char* what) {
    std::string token;
    double v = 0;
    if (!t.Next(token)) {
        Problem(t, std::string("the file ends where ") + what + " belongs");
        return 0;
    }
    if (!TGuiTokens::ToNumber(token, v)) {
        Problem(t, std::string("expected a number for ") + what + ", found \"" + token.substr(0, 40) + "\"");
        return 0;
    }
    return std::clamp(v, -kPixelLimit, kPixelLimit);
}

// The tokenizer splits at blanks, so the text is put together again from tokens with one space
// between them; runs of blanks and line breaks inside the quotes shrink to one space. The tokens
// "Save, the and file" give: Save the file. False only when the data ends before any token.
bool GuiDescription::Text(TGuiTokens& t, std::string& out) {
    out.clear();
    std::string token;
    if (!t.Next(token)) {
        Problem(t, "the file ends where a quoted text belongs");
        return false;
    }
    if (token[0] != '"') {
        Problem(t, "expected a quoted text, found \"" + token.substr(0, 40) + "\"");
        out = token.substr(0, kTextLimit);
        return true;
    }
    const int startLine = t.Line();
    std::string joined = token;
    // The text ends with the first token that ends in a quote (other than a lone opening quote).
    bool closed = token.size() >= 2 && token.back() == '"';
    while (!closed) {
        if (!t.Next(token)) {
            Problem(t, "text opened on line " + std::to_string(startLine) + " is never closed");
            break;
        }
        // Past the limit the text stops growing, but tokens are still used up to the closing
        // quote, or the rest would be read as statements. The 2 allows for the quotes, so an
        // overlong text is still noticed below.
        if (joined.size() <= kTextLimit + 2) joined += " " + token;
        closed = token.back() == '"';
    }
    // A closed text loses both quotes, an unclosed one only its opening quote.
    if (closed && joined.size() >= 2) joined = joined.substr(1, joined.size() - 2);
    else if (!joined.empty()) joined = joined.substr(1);
    if (joined.size() > kTextLimit) {
        Problem(t, "text longer than " + std::to_string(kTextLimit) + " characters cut");
        joined.resize(kTextLimit);
    }
    out = joined;
    return true;
}

// Nested containers use up their own "end" inside Statement, so the first "end" seen in this loop
// closes this block.
void GuiDescription::Block(TGuiTokens& t, Base_Widget* owner, int depth) {
    std::string token;
    if (!t.Next(token)) {
        Problem(t, "the file ends where \"begin\" belongs");
        return;
    }
    if (token != "begin") Problem(t, "expected \"begin\", found \"" + token.substr(0, 40) + "\"");
    while (t.Next(token)) {
        if (token == "end") return;
        const int kind = GUI_Manager::KindOf(token);
        // These four kinds have names known to KindOf but may not stand as statements inside a
        // block.
        const bool statement = kind >= 0 && kind != GUI_Manager::K_Window && kind != GUI_Manager::K_TabSheet &&
                               kind != GUI_Manager::K_ColorPicker && kind != GUI_Manager::K_EditBoxWin;
        if (!statement) {
            // Only one token is passed over, so the arguments of an unknown keyword are reported
            // one by one until a widget kind or "end" turns up.
            Problem(t, "unexpected \"" + token.substr(0, 40) + "\" skipped");
            continue;
        }
        Statement(t, kind, token, owner, depth);
    }
    Problem(t, "the file ends inside a block (\"end\" missing)");
}

// All arguments are read before anything is created, so the reading position does not depend on
// the limits. The order is ID, rectangle, the flags of the kind, then the quoted text.
void GuiDescription::Statement(TGuiTokens& t, int kind, const std::string& keyword, Base_Widget* owner, int depth) {
    const std::string id = Id(t);
    // Taken before the numbers are read, because Line follows the last token.
    const int line = t.Line();
    const double x = Number(t, "x"), y = Number(t, "y"), w = Number(t, "width"), h = Number(t, "height");
    int centred = 0, framed = 0, picture = 0, style = 0;
    std::string pictureFile;
    if (kind == GUI_Manager::K_Static) {
        centred = int(Number(t, "the centred flag"));
        framed = int(Number(t, "the framed flag"));
        picture = int(Number(t, "the picture flag"));
        // The file name stands in the text only when the flag is 1; for buttons only with styles 1
        // and 3.
        if (picture == 1) Text(t, pictureFile);
    } else if (kind == GUI_Manager::K_Button) {
        centred = int(Number(t, "the centred flag"));
        style = int(Number(t, "the button style"));
        if (style == 1 || style == 3) Text(t, pictureFile);
    } else if (kind == GUI_Manager::K_ScrollBar) {
        style = int(Number(t, "the orientation"));
    }
    std::string text;
    Text(t, text);
    // Recorded even when the widget is not created.
    ids.push_back({id, line});

    const bool container = kind == GUI_Manager::K_Panel || kind == GUI_Manager::K_Rollout ||
                           kind == GUI_Manager::K_RolloutCollector;
    Base_Widget* made = nullptr;
    // Reported only under an existing owner: the contents of a container that was refused raise
    // notCreated without a further message each.
    if (owner && widgets >= kMaxWidgets) Problem(t, "more than " + std::to_string(kMaxWidgets) + " widgets: the rest is not created");
    else if (owner && container && depth >= kMaxDepth) Problem(t, keyword + " \"" + id + "\" nested too deep: not created");
    if (!owner || widgets >= kMaxWidgets || (container && depth >= kMaxDepth)) ++notCreated;
    if (owner && widgets < kMaxWidgets && !(container && depth >= kMaxDepth)) {
        // Pixels become fractions of the 1024 x 768 reference: x = 512 and y = 384 both give 0.5.
        made = manager.Create(kind, owner, id.c_str(), float(x / 1024), float(y / 768), float(w / 1024),
                              float(h / 768));
        ++widgets;
    }
    if (made) {
        switch (kind) {
            case GUI_Manager::K_Static:
                made->SetCentred(centred == 1);
                made->SetFramed(framed == 1);
                made->SetShowsPicture(picture == 1);
                break;
            case GUI_Manager::K_Button:
                made->SetCentred(centred == 1);
                made->SetStyle(style);
                break;
            case GUI_Manager::K_ScrollBar: made->SetStyle(style == 1 ? 1 : 0); break;
            default: break;
        }
        if (!pictureFile.empty() && loadPictures) made->SetPicture(g_Textures.Load(pictureFile.c_str(), "", true));
        made->SetText(text.c_str());
    }
    if (!container) return;
    if (depth < kMaxDepth) {
        // made is null when the container was refused; its block is still read to find the
        // matching "end".
        Block(t, made, depth + 1);
        return;
    }
    // Too deep to follow by recursion: the block is passed over by counting.
    std::string token;
    // The first "begin" raises the count to 1 and its own "end" brings it back to 0. An "end"
    // before any "begin" also stops here.
    int open = 0;
    while (t.Next(token)) {
        if (token == "begin") ++open;
        else if (token == "end" && --open <= 0) return;
    }
    Problem(t, "the file ends inside a block (\"end\" missing)");
}

// The keyword of the first block decides whether the data is read at all, and empty data gives 0
// without a problem. Blocks that were read but not created count in the result too.
int GuiDescription::Read(const char* data, size_t size, bool panels, Base_Widget* parent) {
    TGuiTokens t(data, size);
    const char* top = panels ? "RolloutCollector" : "Window";
    std::string token;
    int blocks = 0;
    if (!t.Next(token)) return 0;
    if (token != top) {
        Problem(t, std::string("the file does not begin with \"") + top + "\"");
        return 0;
    }
    do {
        const std::string id = Id(t);
        const int line = t.Line();
        const double x = Number(t, "x"), y = Number(t, "y"), w = Number(t, "width"), h = Number(t, "height");
        std::string text;
        Text(t, text);
        ids.push_back({id, line});
        Base_Widget* made = nullptr;
        if (widgets >= kMaxWidgets && parent) {
            Problem(t, std::string(top) + " \"" + id.substr(0, 40) + "\" not created: more than " +
                           std::to_string(kMaxWidgets) + " widgets");
        }
        // A null parent is no problem to report, yet its blocks still count as not created.
        if (widgets >= kMaxWidgets || !parent) ++notCreated;
        if (widgets < kMaxWidgets && parent) {
            made = manager.Create(panels ? GUI_Manager::K_RolloutCollector : GUI_Manager::K_Window, parent,
                                  id.c_str(), float(x / 1024), float(y / 768), float(w / 1024), float(h / 768));
            ++widgets;
        }
        if (made) {
            made->SetText(text.c_str());
            if (!panels) made->Hide();
        }
        Block(t, made, 1);
        if (made && panels) made->Hide();
        ++blocks;
        if (!t.Next(token)) break;
        // Anything but another top-level keyword ends the reading; the blocks before it stay.
        if (token != top) {
            Problem(t, "reading stops at \"" + token.substr(0, 40) + "\" (expected \"" + top + "\")");
            break;
        }
    } while (true);
    return blocks;
}
