// A caption, a framed caption (skin element 3) or a picture tinted with the
// widget's colour (then the caption is white). Reports a double click
// (command 11).
#pragma once

#include "gui/Base_Widget.h"

class GUI_Static : public Base_Widget {
public:
    const char* GetKindName() const override { return "Static"; }
    void Draw(GUI_Skin& skin) override;
    void OnDoubleClick(float px, float py) override;

    void SetFramed(bool on) override { framed = on; }
    bool IsFramed() const override { return framed; }
    void SetHighlighted(bool on) override { highlighted = on; }
    bool IsHighlighted() const override { return highlighted; }
    void SetShowsPicture(bool on) override { pictureShown = on; }
    bool ShowsPicture() const override { return pictureShown; }
    void SetPicture(const GUI_Picture& p) override { picture = p; }
    GUI_Picture GetPicture() const override { return picture; }
    void SetCentred(bool on) override { centred = on; }
    bool IsCentred() const override { return centred; }

private:
    bool framed = false, pictureShown = false, centred = false, highlighted = false;
    GUI_Picture picture;
};
