// What the lines of an input script that name GUI widgets need of the
// program: where a shown widget is and how to reach a row of a list, asked
// when the line's time comes (the widget may appear during the run).
// Positions are client pixels. The application core hands its script one.
#pragma once

#include <string>

class TScriptTargets {
public:
    enum RowStep {
        RowFailed,  // no such row, or the widget is not shown: see why
        RowOpen,    // a click here first (a closed combo box opens)
        RowClick,   // the row itself
    };
    virtual ~TScriptTargets() = default;
    // The centre of the shown widget with the ID (of a tab sheet: its header).
    virtual bool WidgetPoint(const std::string& id, int& x, int& y, std::string& why) = 0;
    // The point at the fraction fx (0 left, 1 right) across the shown
    // widget, at its middle height: where a slider's thumb goes.
    virtual bool WidgetPointAcross(const std::string& id, float fx, int& x, int& y, std::string& why) {
        (void)fx;
        return WidgetPoint(id, x, y, why);
    }
    // The next click on the way to the row showing text in the list, combo
    // box or tree list with the ID (scrolled to it first).
    virtual RowStep RowPoint(const std::string& id, const std::string& text, int& x, int& y, std::string& why) = 0;
};
