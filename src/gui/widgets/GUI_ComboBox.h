// A drop-down list: a press opens it (the box grows by the drop-down
// height and captures the mouse), moving over the list selects the row
// under the cursor, and the next press closes it, raising command 10 when
// the entry differs from the one it had when it opened. While open it is
// drawn over everything else and not clipped by its parent.
#pragma once

#include "gui/widgets/GUI_ListBox.h"

class GUI_ComboBox : public GUI_ListBox {
public:
    static constexpr float kDropHeight = 0.12369792f;

    // The open combo box, drawn last by the manager.
    static GUI_ComboBox* OpenOne() { return s_open; }

    ~GUI_ComboBox() override;
    void ApplySkin(const GUI_Skin& skin) override;
    void Render(GUI_Skin& skin) override;
    void Draw(GUI_Skin& skin) override;
    void GetClipRect(GUI_Rect& rect, bool inner) const override;
    void OnLButtonDown(float px, float py) override;
    void OnLButtonUp(float px, float py) override;
    void OnMouseMove(float px, float py) override;
    void OnMouseWheel(float delta) override;
    // Hidden (itself or with its dialog), an open drop-down closes.
    void OnHidden() override;
    void SetSize(float nw, float nh) override;
    void Relayout() override;

    bool IsOpen() const { return open; }
    // Rows are shown only in the open drop-down.
    bool RowRect(int row, GUI_Rect& out) const override;
    // Draws the open drop-down on top (called by the manager).
    void RenderOpen(GUI_Skin& skin);
    void Close();

private:
    bool open = false, pressed = false;
    float boxHeight = 0;
    int selectionWhenOpened = -1;
    static GUI_ComboBox* s_open;
};
