// The base of every widget of the in-engine GUI: a rectangle relative to
// its parent's client area (screen fractions), flags, a caption, owned
// children drawn in order (the last on top), mouse routing from the
// topmost child down, one keyboard focus for the whole program, and the
// modal chain that lets a widget capture the mouse while a button is held.
// The virtual slots cover every kind's operations, so the manager can act
// on a widget found by ID without knowing its kind; the base answers
// "nothing" or a neutral value. Depends on the texture cache (pictures).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/render/TTextureManager.h"

class Base_Widget;
class GUI_Skin;

// A picture of a static or button: a texture handle.
using GUI_Picture = TTextureRef;
// The value a tree-list item carries for its owner: wide enough for a
// pointer or an index, opaque to the list.
using GUI_ItemValue = std::intptr_t;
// What a tree list's selection is (GetSelection's result; 0 tests false).
enum GUI_Selection { GUI_SelNothing = 0, GUI_SelFolder = 1, GUI_SelItem = 2 };

struct GUI_Rect {
    float x = 0, y = 0, w = 0, h = 0;
};
// The overlap of two rectangles (empty: zero width or height).
GUI_Rect Intersect(const GUI_Rect& a, const GUI_Rect& b);

// Receives what widgets report: the widget and a command code.
class GUI_Command {
public:
    virtual ~GUI_Command() = default;
    virtual void Raise(Base_Widget* widget, int code) = 0;
};

class Base_Widget {
public:
    static constexpr int kTextLength = 256;
    static constexpr int kIdLength = 128;

    Base_Widget() = default;
    virtual ~Base_Widget();
    Base_Widget(const Base_Widget&) = delete;
    Base_Widget& operator=(const Base_Widget&) = delete;

    // The widget holding the keyboard focus, or null.
    static Base_Widget* Focused() { return s_focused; }

    virtual const char* GetKindName() const { return "Base_Widget"; }
    virtual void SetCommandSink(GUI_Command* sink) { commandSink = sink; }
    GUI_Command* GetCommandSink() const { return commandSink; }

    bool IsActive() const { return active; }
    bool IsVisible() const { return visible; }
    bool HasFocus() const { return focused; }
    bool IsEnabled() const { return enabled; }
    bool IsHot() const { return hot; }
    float GetWidth() const { return w; }
    float GetHeight() const { return h; }
    float GetLeft() const { return x; }
    float GetTop() const { return y; }
    void GetMargins(float& l, float& t, float& r, float& b) const { l = marginLeft, t = marginTop, r = marginRight, b = marginBottom; }
    void SetMargins(float l, float t, float r, float b) { marginLeft = l, marginTop = t, marginRight = r, marginBottom = b; }
    void GetParentPosition(float& px, float& py) const;
    virtual void GetScreenPosition(float& sx, float& sy) const;
    virtual void GetClipRect(GUI_Rect& rect, bool inner) const;
    void GetParentClipRect(GUI_Rect& rect) const;
    // The screen rectangle (inset by the margins when inner).
    GUI_Rect ScreenRect(bool inner) const;
    const char* GetID() const { return id; }
    const char* GetText() const { return text; }
    float GetAlpha() const { return alpha; }
    Base_Widget* GetParent() const { return parent; }
    Base_Widget* GetModalChild() const { return modalChild; }

    virtual bool CanTakeFocus() const { return false; }
    virtual bool HitTest(float px, float py) const;
    virtual void ApplySkin(const GUI_Skin& skin);
    virtual void SetActive(bool on);
    virtual void SetFocus(bool on);
    virtual void SetEnabled(bool on) { enabled = on; }
    virtual void Show() { visible = true; }
    // Hidden, the widget and everything below it let go of the focus, of
    // the mouse capture and of modal state, and hear OnHidden.
    virtual void Hide();
    // True when it and every ancestor are visible.
    bool IsShownOnScreen() const;
    // True when w is this widget or lies below it.
    bool Contains(const Base_Widget* w) const;
    void FitToParent(bool withMargins);
    void SetID(const char* newId);
    virtual void SetText(const char* newText);
    virtual void SetWidth(float v) { w = v; }
    virtual void SetHeight(float v) { h = v; }
    virtual void SetSize(float nw, float nh) { SetWidth(nw), SetHeight(nh); }
    void SetLeft(float v) { x = v; }
    void SetTop(float v) { y = v; }
    void SetPosition(float nx, float ny) { x = nx, y = ny; }
    void SetParent(Base_Widget* p) { parent = p; }
    virtual void AddChild(Base_Widget* child);
    // The child's own children are destroyed; the child leaves the array
    // but is not deleted.
    void RemoveChild(Base_Widget* child);
    void DestroyChildren();
    int IndexOfChild(const Base_Widget* child) const;
    Base_Widget* GetChild(int i) const;
    int GetChildCount() const { return int(children.size()); }
    Base_Widget* FindByID(const char* wanted);
    void FocusFirstChild();
    void FocusNextChild();
    void FocusPrevChild();
    void SetAlpha(float a) { alpha = a; }
    void BringToFront();
    // Modal widgets nest: a newer one elsewhere in an ancestor's tree takes
    // that ancestor's input and the older one waits below it until the
    // newer is released; a capture inside a modal widget joins its chain.
    void SetModalChild(Base_Widget* widget);
    void ReleaseModalChild(Base_Widget* widget);

    virtual void Render(GUI_Skin& skin);
    virtual void Draw(GUI_Skin&) {}

    virtual void SetFramed(bool) {}
    virtual bool IsFramed() const { return false; }
    virtual void SetHighlighted(bool) {}
    virtual bool IsHighlighted() const { return false; }
    virtual void SetShowsPicture(bool) {}
    virtual bool ShowsPicture() const { return false; }
    virtual void SetPicture(const GUI_Picture&) {}
    virtual GUI_Picture GetPicture() const { return GUI_Picture(); }
    virtual void SetStyle(int s) { style = s; }
    int GetStyle() const { return style; }
    virtual void SetCheck(int c) { check = c; }
    int GetCheck() const { return check; }
    virtual void SetCentred(bool) {}
    virtual bool IsCentred() const { return false; }
    virtual void SetRange(int) {}
    virtual int GetRange() const { return 0; }
    virtual void SetPos(int) {}
    virtual int GetPos() const { return 0; }
    virtual void AddString(const char*) {}
    virtual const char* GetString(int) const { return ""; }
    virtual void DeleteString(int) {}
    virtual int GetCount() const { return -1; }
    virtual int GetCurSel() const { return -1; }
    virtual void SetCurSel(int) {}
    virtual void ResetContent() {}
    // Tree-list slots: folders are named by their path ("a/b", "\" accepted).
    virtual void AddFolder(const char*) {}
    virtual bool RenameFolder(const char*, const char*) { return false; }
    virtual bool IsFolderOpen(const char*) const { return false; }
    virtual void SetFolderOpen(const char*, int) {}
    virtual void AddItem(const char*, const char*, GUI_ItemValue) {}
    virtual void DeleteFolder(const char*) {}
    // The selected row: its folder path (256 bytes), and its item name (128
    // bytes) and value when it is an item; "", "" and 0 with nothing
    // selected, which the result tells apart from a row of the root.
    virtual GUI_Selection GetSelection(char* itemName, char* folderPath, GUI_ItemValue& value) const;
    // The same with the value cut to an int (indices).
    GUI_Selection GetSelection(char* itemName, char* folderPath, int& value) const;
    virtual void RemoveItem(const char*, const char*) {}
    virtual void SetCurrentFolder(const char*) {}
    virtual bool NextItem(char*, char*, GUI_ItemValue&) { return false; }
    bool NextItem(char* itemName, char* folderPath, int& value);
    virtual void SetColor(uint32_t c) { colour = c; }
    uint32_t GetColor() const { return colour; }

    virtual void OnMouseMove(float px, float py);
    virtual void OnLButtonDown(float px, float py);
    virtual void OnLButtonUp(float px, float py);
    virtual void OnRButtonDown(float px, float py);
    virtual void OnRButtonUp(float px, float py);
    // A widget without a meaning for double clicks takes the second press
    // as a press (a scroll arrow steps again, a button clicks again).
    virtual void OnDoubleClick(float px, float py);
    virtual void OnTripleClick(float px, float py) { OnLButtonDown(px, py); }
    // Unused wheel movement goes up to the parent (a collector scrolls).
    virtual void OnMouseWheel(float delta) {
        if (parent) parent->OnMouseWheel(delta);
    }
    virtual void OnKeys() {}
    // The widget or an ancestor was just hidden: let go of held presses.
    virtual void OnHidden() {}
    virtual void OnKillFocus(Base_Widget* widget);
    virtual void OnSetFocus(Base_Widget* widget);

protected:
    void Raise(int code);
    // The focus step of a press on the widget itself.
    void TakeFocusOnPress() {
        if (CanTakeFocus() && !focused) SetFocus(true);
    }
    // True when a capture holder below this widget gets the input instead.
    bool Forwarding() const { return modalChild && modalChild != this; }
    // The widget's caption colour with its alpha.
    uint32_t WithAlpha(uint32_t rgb) const;
    enum class Button { LeftDown, LeftUp, RightDown, RightUp, Double };
    // True when a capture holder or a child under the point took it.
    bool RouteButton(Button which, float px, float py);
    // Clears the hot flag of this widget and everything below it.
    void ClearHot();
    // Every ancestor (and this widget) forgets modal children and waiting
    // modal widgets that lie inside sub.
    static void ReleaseModalWithin(Base_Widget* sub);

    char text[kTextLength] = "";
    char id[kIdLength] = "";
    bool visible = false, focused = false, enabled = true, active = false, hot = false;
    float x = 0, y = 0, w = 0, h = 0, z = 0.75f;
    float marginLeft = 0, marginTop = 0, marginRight = 0, marginBottom = 0;
    float alpha = 255;
    bool spare = true;
    int style = 0, selection = -1, check = 0;
    uint32_t colour = 0xFFFFFFFF;
    Base_Widget* parent = nullptr;
    std::vector<Base_Widget*> children;
    Base_Widget* modalChild = nullptr;
    // Modal widgets that a newer one displaced, the oldest first.
    std::vector<Base_Widget*> modalWaiting;
    GUI_Command* commandSink = nullptr;

private:
    static Base_Widget* s_focused;
};

// Copies at most size - 1 characters and terminates.
void CopyText(char* to, const char* from, size_t size);
