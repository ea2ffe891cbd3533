// Pages under a strip of tab headers: its children are GUI_TabSheets and
// exactly the current one is shown. A press on a header makes that tab
// current; the arrows at the right end of the strip scroll the headers
// when there are more tabs than fit. No command is raised.
#pragma once

#include "gui/Base_Widget.h"

class GUI_TabControl : public Base_Widget {
public:
    static constexpr float kTabWidth = 0.09765625f;
    static constexpr float kCharSize = 0.0225f;

    const char* GetKindName() const override { return "TabControl"; }
    void ApplySkin(const GUI_Skin& skin) override;
    void Draw(GUI_Skin& skin) override;
    void AddChild(Base_Widget* child) override;
    void SetSize(float nw, float nh) override;
    void OnLButtonDown(float px, float py) override;
    void OnLButtonUp(float px, float py) override;
    // Hidden while held: the press is over.
    void OnHidden() override { pressed = false, arrowState = 0; }

    int CurrentTab() const { return current; }
    int FirstVisibleTab() const { return firstVisible; }
    int VisibleTabCount() const { return visibleCount; }
    void SetCurrentTab(int i);
    float HeaderHeight() const { return headerHeight; }
    // Whether there are more tabs than fit, so the scroll arrows show.
    bool Arrows() const { return GetChildCount() > visibleCount; }
    // The screen rectangle of tab i's header while it is in the strip.
    bool HeaderRect(int i, GUI_Rect& out) const;

private:
    void ShowCurrent();
    int firstVisible = 0, current = 0, visibleCount = 2;
    float headerHeight = 0.03f, arrowWidth = 0.03f;
    int arrowState = 0;
    bool pressed = false;
};
