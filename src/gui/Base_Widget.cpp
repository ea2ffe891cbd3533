/*
 * Keeps a tree of rectangles on the screen and carries drawing, mouse input, keyboard focus and
 * mouse capture through it. Positions and clip rectangles are found by recursing up the parent
 * links, while drawing and input run down the child array, whose last entry is drawn last and hit
 * first. Mouse input goes to a modal child before any hit test, so the modal links and the list of
 * waiting widgets decide who hears a press. Focus is one static pointer mirrored by a flag in the
 * widget. Destruction, removal and hiding drop modal links into the subtree, which needs the
 * parent links still valid at that moment.
 */
#include "gui/Base_Widget.h"

#include <algorithm>
#include <cstring>

#include "gui/GUI_Skin.h"

Base_Widget* Base_Widget::s_focused = nullptr;

// A null source gives an empty string and a zero size writes nothing. With size 4, "abcdef" stops
// at n = 3 and becomes "abc". The move tolerates overlap, so a widget's own text may be passed
// back to it.
void CopyText(char* to, const char* from, size_t size) {
    if (!size) return;
    size_t n = 0;
    if (from)
        while (n + 1 < size && from[n]) ++n;
    if (n) std::memmove(to, from, n);
    to[n] = 0;
}

GUI_Rect Intersect(const GUI_Rect& a, const GUI_Rect& b) {
    const float l = std::max(a.x, b.x), t = std::max(a.y, b.y);
    const float r = std::min(a.x + a.w, b.x + b.w), btm = std::min(a.y + a.h, b.y + b.h);
    // Rectangles that do not meet give a negative difference, clamped to zero: a spanning 0 to 0.5
    // and b spanning 0.75 to 1 give l = 0.75, r = 0.5 and width 0.
    return {l, t, std::max(0.0f, r - l), std::max(0.0f, btm - t)};
}

Base_Widget::~Base_Widget() {
    // Children go first, while this widget's parent link and modal fields still exist, because
    // each child's destructor walks up through them.
    DestroyChildren();
    if (s_focused == this) s_focused = nullptr;
    // No modal chain may keep pointing at a widget that is gone.
    ReleaseModalWithin(this);
}

bool Base_Widget::Contains(const Base_Widget* w) const {
    for (; w; w = w->parent)
        if (w == this) return true;
    return false;
}

bool Base_Widget::IsShownOnScreen() const {
    for (const Base_Widget* w = this; w; w = w->parent)
        if (!w->visible) return false;
    return true;
}

// Gives the parent's own relative position, not its screen position. Without a parent the outputs
// stay untouched, so the caller must set them beforehand.
void Base_Widget::GetParentPosition(float& px, float& py) const {
    if (!parent) return;
    px = parent->x;
    py = parent->y;
}

void Base_Widget::GetScreenPosition(float& sx, float& sy) const {
    sx = x;
    sy = y;
    if (!parent) return;
    float px = 0, py = 0;
    parent->GetScreenPosition(px, py);
    sx += px + parent->marginLeft;
    sy += py + parent->marginTop;
}

GUI_Rect Base_Widget::ScreenRect(bool inner) const {
    GUI_Rect r{0, 0, w, h};
    GetScreenPosition(r.x, r.y);
    if (inner) r = {r.x + marginLeft, r.y + marginTop, r.w - marginLeft - marginRight, r.h - marginTop - marginBottom};
    return r;
}

// Recurses through the parents' inner rectangles up to the full screen, so a widget can draw no
// further than the tightest client area above it.
void Base_Widget::GetClipRect(GUI_Rect& rect, bool inner) const {
    GUI_Rect parentClip;
    GetParentClipRect(parentClip);
    rect = Intersect(ScreenRect(inner), parentClip);
}

void Base_Widget::GetParentClipRect(GUI_Rect& rect) const {
    if (parent)
        parent->GetClipRect(rect, true);
    else
        rect = {0, 0, 1, 1};
}

// Tests the outer rectangle, margins included and clipping ignored. The comparisons are strict, so
// a point exactly on an edge misses and a widget of zero size is never hit.
bool Base_Widget::HitTest(float px, float py) const {
    const GUI_Rect r = ScreenRect(false);
    return px > r.x && px < r.x + r.w && py > r.y && py < r.y + r.h;
}

void Base_Widget::ApplySkin(const GUI_Skin&) {
    w = 1;
    h = 1;
}

void Base_Widget::SetActive(bool on) {
    active = on;
    if (on) BringToFront();
}

void Base_Widget::SetFocus(bool on) {
    if (on)
        OnSetFocus(this);
    else
        OnKillFocus(this);
}

void Base_Widget::Hide() {
    // Only this widget's flag changes. The children keep theirs, so a later Show brings back the
    // same ones as before.
    visible = false;
    // Nothing hidden keeps the keyboard or the mouse: typing would reach an
    // invisible field, a held capture would swallow the next click.
    if (s_focused && Contains(s_focused)) s_focused->SetFocus(false);
    ReleaseModalWithin(this);
    struct Notify {
        static void Down(Base_Widget* w) {
            w->hot = false;
            w->OnHidden();
            // The size is read again on each pass because OnHidden is virtual and may change the
            // array.
            for (size_t i = 0; i < w->children.size(); ++i) Down(w->children[i]);
        }
    };
    Notify::Down(this);
}

void Base_Widget::FitToParent(bool withMargins) {
    if (!parent) {
        x = y = 0;
        w = h = 1;
    } else if (withMargins) {
        // Grows the widget so that its client area, not its outline, covers the parent's size:
        // parent width 0.5 with side margins of 0.01 gives x = -0.01 and w = 0.52, leaving 0.5
        // inside.
        x = -marginLeft;
        y = -marginTop;
        w = parent->w + marginLeft + marginRight;
        h = parent->h + marginTop + marginBottom;
    } else {
        x = y = 0;
        w = parent->w;
        h = parent->h;
    }
}

void Base_Widget::SetID(const char* newId) { CopyText(id, newId, sizeof id); }
void Base_Widget::SetText(const char* newText) { CopyText(text, newText, sizeof text); }

// Takes ownership: DestroyChildren deletes the child, so it must come from new and must not sit in
// another widget's array.
void Base_Widget::AddChild(Base_Widget* child) {
    if (!child) return;
    child->parent = this;
    children.push_back(child);
}

void Base_Widget::RemoveChild(Base_Widget* child) {
    auto it = std::find(children.begin(), children.end(), child);
    if (it == children.end()) return;
    child->DestroyChildren();
    ReleaseModalWithin(child);
    // Searched afresh, so the erase does not depend on an iterator taken before the destructors
    // ran.
    children.erase(std::find(children.begin(), children.end(), child));
}

void Base_Widget::DestroyChildren() {
    // Detached first, so a child's destructor never sees a half-emptied array.
    std::vector<Base_Widget*> gone;
    gone.swap(children);
    for (Base_Widget* c : gone) {
        if (modalChild == c) modalChild = nullptr;
        delete c;
    }
}

int Base_Widget::IndexOfChild(const Base_Widget* child) const {
    for (size_t i = 0; i < children.size(); ++i)
        if (children[i] == child) return int(i);
    return -1;
}

Base_Widget* Base_Widget::GetChild(int i) const {
    return i >= 0 && i < int(children.size()) ? children[size_t(i)] : nullptr;
}

// Depth first, the widget before its children and those in array order. With duplicate IDs the
// result can therefore change after BringToFront reorders siblings.
Base_Widget* Base_Widget::FindByID(const char* wanted) {
    if (!wanted) return nullptr;
    if (std::strcmp(id, wanted) == 0) return this;
    for (Base_Widget* c : children)
        if (Base_Widget* f = c->FindByID(wanted)) return f;
    return nullptr;
}

void Base_Widget::FocusFirstChild() {
    for (Base_Widget* c : children)
        if (c->CanTakeFocus()) {
            c->SetFocus(true);
            return;
        }
}

// Works only when the focused widget is a direct child. The search wraps round: with 3 children
// and focus at 2 it tries 0, then 1, and stops before trying 2 again.
void Base_Widget::FocusNextChild() {
    const int n = int(children.size());
    const int at = IndexOfChild(s_focused);
    if (at < 0) return;
    for (int step = 1; step < n; ++step) {
        Base_Widget* c = children[size_t((at + step) % n)];
        if (c->CanTakeFocus()) {
            c->SetFocus(true);
            return;
        }
    }
}

void Base_Widget::FocusPrevChild() {
    const int n = int(children.size());
    const int at = IndexOfChild(s_focused);
    if (at < 0) return;
    for (int step = 1; step < n; ++step) {
        // The extra + n is needed because C++ keeps the sign of a remainder: at = 0, step = 1, n =
        // 3 gives -1, then 2, the last child.
        Base_Widget* c = children[size_t(((at - step) % n + n) % n)];
        if (c->CanTakeFocus()) {
            c->SetFocus(true);
            return;
        }
    }
}

// The end of the array is the top, both for drawing and for hit tests. A widget whose parent does
// not list it still takes the focus but is not reordered.
void Base_Widget::BringToFront() {
    if (parent) {
        auto& sib = parent->children;
        auto it = std::find(sib.begin(), sib.end(), this);
        if (it != sib.end()) {
            sib.erase(it);
            sib.push_back(this);
        }
        for (Base_Widget* s : sib)
            if (s != this && s->focused) s->SetFocus(false);
    }
    SetFocus(true);
}

// For example, with dialog A modal on the root, opening B puts A in the root's waiting list. A
// control inside B that captures the mouse becomes B's modal child, and the walk stops at the root
// because B already contains it. Releasing the control leaves B modal, and releasing B brings A
// back.
void Base_Widget::SetModalChild(Base_Widget* widget) {
    if (!parent) {
        // On the root itself: null clears the whole stack.
        if (!widget) modalWaiting.clear();
        else if (modalChild && modalChild != widget) modalWaiting.push_back(modalChild);
        modalChild = widget;
        return;
    }
    // Every ancestor without a modal child sends its input straight to the
    // widget. One whose modal child already leads to the widget (a modal
    // dialog holding the capturing control) ends the walk; one whose modal
    // child lies elsewhere (an older modal dialog) keeps it waiting below
    // the newer widget.
    for (Base_Widget* p = parent; p; p = p->parent) {
        if (p->modalChild == widget || (p->modalChild && p->modalChild->Contains(widget))) return;
        if (p->modalChild) p->modalWaiting.push_back(p->modalChild);
        p->modalChild = widget;
    }
}

void Base_Widget::ReleaseModalChild(Base_Widget* widget) {
    auto release = [widget](Base_Widget* p) {
        auto& waiting = p->modalWaiting;
        // Dropped from the waiting list even when it is not the current modal child, so a dialog
        // released out of order cannot come back later.
        waiting.erase(std::remove(waiting.begin(), waiting.end(), widget), waiting.end());
        if (p->modalChild != widget) return;
        p->modalChild = nullptr;
        if (!waiting.empty()) {
            p->modalChild = waiting.back();
            waiting.pop_back();
        }
    };
    if (!parent) {
        release(this);
        return;
    }
    for (Base_Widget* p = parent; p; p = p->parent) release(p);
}

void Base_Widget::ReleaseModalWithin(Base_Widget* sub) {
    for (Base_Widget* p = sub; p; p = p->parent) {
        auto& waiting = p->modalWaiting;
        // Purged before the pop below, so the widget that moves up cannot be one from inside sub.
        waiting.erase(std::remove_if(waiting.begin(), waiting.end(), [sub](Base_Widget* w) { return sub->Contains(w); }),
                      waiting.end());
        // Goes on upwards instead of stopping, since a higher ancestor may point into sub even
        // when this one does not.
        if (!p->modalChild || !sub->Contains(p->modalChild)) continue;
        p->modalChild = nullptr;
        if (!waiting.empty()) {
            p->modalChild = waiting.back();
            waiting.pop_back();
        }
    }
}

void Base_Widget::ClearHot() {
    hot = false;
    for (Base_Widget* c : children) c->ClearHot();
}

void Base_Widget::Render(GUI_Skin& skin) {
    Draw(skin);
    // By index: a widget may add or drop children while drawing (the
    // collector lays out, never removes; the index guards against growth).
    for (size_t i = 0; i < children.size(); ++i)
        if (children[i]->visible) children[i]->Render(skin);
}

GUI_Selection Base_Widget::GetSelection(char* itemName, char* folderPath, GUI_ItemValue& value) const {
    if (itemName) itemName[0] = 0;
    if (folderPath) folderPath[0] = 0;
    value = 0;
    return GUI_SelNothing;
}

// The type of wide selects the virtual overload, so a kind overrides only that one and serves both
// forms. Values beyond the range of int do not survive the cut.
GUI_Selection Base_Widget::GetSelection(char* itemName, char* folderPath, int& value) const {
    GUI_ItemValue wide = 0;
    const GUI_Selection kind = GetSelection(itemName, folderPath, wide);
    value = int(wide);
    return kind;
}

bool Base_Widget::NextItem(char* itemName, char* folderPath, int& value) {
    GUI_ItemValue wide = 0;
    const bool more = NextItem(itemName, folderPath, wide);
    value = int(wide);
    return more;
}

void Base_Widget::OnMouseMove(float px, float py) {
    // The second test prevents endless recursion when a widget is its own modal child, which
    // SetModalChild on a root allows.
    if (modalChild && modalChild != this) {
        // What the mouse left while something else holds it is no longer under it.
        for (Base_Widget* c : children)
            if (!c->Contains(modalChild)) c->ClearHot();
        modalChild->OnMouseMove(px, py);
        return;
    }
    Base_Widget* under = nullptr;
    for (size_t i = children.size(); i-- > 0 && !under;)
        if (children[i]->visible && children[i]->HitTest(px, py)) under = children[i];
    // A widget the mouse left takes its children's hover with it.
    for (Base_Widget* c : children)
        if (c != under) c->ClearHot();
    if (!under) return;
    // A disabled widget still becomes hot and hides those beneath it from the hover, but is not
    // told of the move. RouteButton differs: it skips disabled children and tries the next one
    // below.
    under->hot = true;
    if (under->enabled) under->OnMouseMove(px, py);
}

bool Base_Widget::RouteButton(Button which, float px, float py) {
    if (modalChild && modalChild != this) {
        switch (which) {
            case Button::LeftDown: modalChild->OnLButtonDown(px, py); break;
            case Button::LeftUp: modalChild->OnLButtonUp(px, py); break;
            case Button::RightDown: modalChild->OnRButtonDown(px, py); break;
            case Button::RightUp: modalChild->OnRButtonUp(px, py); break;
            case Button::Double: modalChild->OnDoubleClick(px, py); break;
        }
        return true;
    }
    // Done before the children are tried, so a child that takes the focus on the same press ends
    // up holding it.
    if ((which == Button::LeftDown || which == Button::RightDown) && CanTakeFocus() && !focused) SetFocus(true);
    // A copy: a handler may bring its dialog to the front and so reorder.
    const std::vector<Base_Widget*> order(children);
    for (size_t i = order.size(); i-- > 0;) {
        Base_Widget* c = order[i];
        if (IndexOfChild(c) < 0 || !c->visible || !c->enabled || !c->HitTest(px, py)) continue;
        switch (which) {
            case Button::LeftDown: c->OnLButtonDown(px, py); break;
            case Button::LeftUp: c->OnLButtonUp(px, py); break;
            case Button::RightDown: c->OnRButtonDown(px, py); break;
            case Button::RightUp: c->OnRButtonUp(px, py); break;
            case Button::Double: c->OnDoubleClick(px, py); break;
        }
        // Returns straight after the handler without touching c again; only the topmost fitting
        // child gets the event.
        return true;
    }
    return false;
}

void Base_Widget::OnLButtonDown(float px, float py) { RouteButton(Button::LeftDown, px, py); }
void Base_Widget::OnLButtonUp(float px, float py) { RouteButton(Button::LeftUp, px, py); }
void Base_Widget::OnRButtonDown(float px, float py) { RouteButton(Button::RightDown, px, py); }
void Base_Widget::OnRButtonUp(float px, float py) { RouteButton(Button::RightUp, px, py); }
void Base_Widget::OnDoubleClick(float px, float py) {
    if (!RouteButton(Button::Double, px, py)) OnLButtonDown(px, py);
}

void Base_Widget::OnKillFocus(Base_Widget*) {
    if (s_focused == this) s_focused = nullptr;
    focused = false;
}

void Base_Widget::OnSetFocus(Base_Widget*) {
    // The old holder is told while it is still recorded, so its OnKillFocus clears both the
    // pointer and its flag before the new holder is set.
    if (s_focused && s_focused != this) s_focused->OnKillFocus(s_focused);
    s_focused = this;
    focused = true;
}

void Base_Widget::Raise(int code) {
    if (commandSink) commandSink->Raise(this, code);
}

// Replaces the top byte with the widget's alpha: alpha 128 and 0x11FF8000 give 0x80FF8000. The
// clamp comes first, as 300 would otherwise spill out of the byte.
uint32_t Base_Widget::WithAlpha(uint32_t rgb) const {
    const uint32_t a = uint32_t(std::clamp(alpha, 0.0f, 255.0f));
    return a << 24 | (rgb & 0xFFFFFF);
}
