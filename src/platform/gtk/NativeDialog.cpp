/*
 * Builds a modal GTK window from a tree of DialogItem and runs it against an IDialogModel, which
 * holds the state that the widgets mirror. RunNativeDialog starts the toolkit, Build makes and
 * registers the widgets, Refresh fills them, and Run turns the event loop until a result is set. A
 * user's action goes from its signal handler to the model and then to Finish, which ends the loop
 * or refreshes the widgets. Icon, stop flag and the stack of shown windows are shared by all
 * dialogs, so one opened from a model's handler lies on top of its parent.
 */
#include "platform/gtk/NativeDialog.h"

#include <cairo.h>
#include <gtk/gtk.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <map>
#include <thread>

#include "platform/TResourceBundle.h"

// Handed to posix_spawnp in OpenWebAddress, so that the launcher gets this process's environment.
extern char** environ;

namespace {
// Room between controls and around containers, in pixels at the desktop's
// scale (the toolkit scales them with everything else).
constexpr int kSpacing = 6;
// The window's own border is 2 pixels wider than this, so 10.
constexpr int kGroupPadding = 8;
// Also separates the rows of a kGrid container, while the rows of a form are only kSpacing apart.
constexpr int kColumnGap = 12;
// Captions wrap beyond this many characters, so that a long text makes its
// control taller rather than the dialog wider than the screen.
constexpr int kCaptionChars = 40;
constexpr const char* kFallbackIconName = "preferences-desktop-screensaver";

// Returns a reference to the slot, so callers assign through it. The slot owns one reference to
// the pixbuf, which SetNativeDialogIcon drops before storing another. It stays null when neither
// the resource nor the icon theme gives an icon.
GdkPixbuf*& ProgramIcon() {
    static GdkPixbuf* icon = nullptr;
    return icon;
}

// The program's own icon resource, in whatever format the toolkit reads.
GdkPixbuf* IconFromResources() {
    const TResourceBundle::Entry* e = OwnResources().Find(kResourceTypeIcon, kResourceIdIcon);
    if (!e || e->size == 0) return nullptr;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    GdkPixbuf* icon = nullptr;
    if (gdk_pixbuf_loader_write(loader, e->data, e->size, nullptr) && gdk_pixbuf_loader_close(loader, nullptr)) {
        icon = gdk_pixbuf_loader_get_pixbuf(loader);
        // The loader lets go of the pixbuf when it is released below, so a reference is taken
        // first; it passes to the caller.
        if (icon) g_object_ref(icon);
    } else {
        gdk_pixbuf_loader_close(loader, nullptr);
    }
    g_object_unref(loader);
    return icon;
}

// The slot for the caller's flag, null when none was set. Only the address is kept, so the flag
// must outlive every dialog that runs.
const volatile std::sig_atomic_t*& StopFlag() {
    static const volatile std::sig_atomic_t* flag = nullptr;
    return flag;
}

// Tries once and remembers the outcome: after a failure, a display that is set later is not
// noticed.
bool StartToolkit() {
    static int state = -1;  // -1 not tried, 0 failed, 1 running
    if (state < 0) {
        const char* display = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        // An unset or empty variable counts as no display, and with neither set gtk_init_check is
        // not called at all.
        state = ((display && *display) || (wayland && *wayland)) && gtk_init_check(nullptr, nullptr) ? 1 : 0;
        // The toolkit switches to the user's locale; numbers in our files
        // are always written with a dot.
        std::setlocale(LC_NUMERIC, "C");
        if (state == 1 && !ProgramIcon()) {
            ProgramIcon() = IconFromResources();
            if (!ProgramIcon())
                ProgramIcon() = gtk_icon_theme_load_icon(gtk_icon_theme_get_default(), kFallbackIconName, 48,
                                                         GtkIconLookupFlags(0), nullptr);
        }
    }
    return state == 1;
}

// The dialogs shown now, innermost last: a new one is put on top of it.
std::vector<GtkWidget*>& ShownWindows() {
    // Build pushes and Run pops the last one, so dialogs must end in the reverse order of their
    // opening. Opening one from inside a handler of another keeps that order, as the inner loop
    // ends first.
    static std::vector<GtkWidget*> windows;
    return windows;
}

// Buttons keep their caption on one line (a button is read as one word).
void WrapCaption(GtkWidget* w) {
    // A frame may have no label widget and a button's child need not be a label; both cases are
    // left alone.
    if (!w || !GTK_IS_LABEL(w)) return;
    GtkLabel* label = GTK_LABEL(w);
    gtk_label_set_line_wrap(label, TRUE);
    // Breaks between words, and inside a word only when it does not fit on a line by itself.
    gtk_label_set_line_wrap_mode(label, PANGO_WRAP_WORD_CHAR);
    gtk_label_set_max_width_chars(label, kCaptionChars);
    gtk_label_set_xalign(label, 0.0f);
}

// One dialog from Build to the end of Run, and also the driver through which a script works it.
// The signal handlers hold pointers to this object and to its entries, so it must stay where it is
// after Build. Run destroys the window, so the driver's methods may only be used until then.
class NativeDialog : public IDialogDriver {
public:
    NativeDialog(IDialogModel& m, int close) : model(m), closeId(close) {}

    void Build(const DialogItem& layout, int defaultId) {
        window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_modal(GTK_WINDOW(window), TRUE);
        gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
        if (!ShownWindows().empty()) {
            gtk_window_set_transient_for(GTK_WINDOW(window), GTK_WINDOW(ShownWindows().back()));
            gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER_ON_PARENT);
        } else {
            gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
        }
        if (ProgramIcon()) gtk_window_set_icon(GTK_WINDOW(window), ProgramIcon());
        g_signal_connect(window, "delete-event", G_CALLBACK(OnDelete), this);
        // This handler runs before the toolkit's own focus handling and replaces it whenever it
        // returns TRUE.
        g_signal_connect(window, "focus", G_CALLBACK(OnFocus), this);
        GtkWidget* content = Add(layout, 0);
        gtk_container_set_border_width(GTK_CONTAINER(window), kGroupPadding + 2);
        gtk_container_add(GTK_CONTAINER(window), content);
        // Finds the button only because Add has registered it by now. An id that is not in the
        // layout leaves the dialog without a default button.
        if (GtkWidget* ok = Widget(defaultId)) {
            gtk_widget_set_can_default(ok, TRUE);
            gtk_window_set_default(GTK_WINDOW(window), ok);
        }
        // The widgets were made with empty captions; they are filled before the window is shown,
        // so that it takes its size from the real texts.
        Refresh();
        gtk_widget_show_all(window);
        ShownWindows().push_back(window);
        // Showing the window usually puts the focus on the first control already.
        if (!gtk_window_get_focus(GTK_WINDOW(window))) MoveFocus(GTK_DIR_TAB_FORWARD);
    }

    int Run(const std::function<void(IDialogDriver&)>& script) {
        if (script) {
            // Let the window appear, then play the script.
            Pump();
            // The script may end the dialog already; the loop below then does not turn at all.
            script(*this);
        }
        // A short timer wakes the loop, so a stop flag set by a signal
        // between two looks is seen within a tenth of a second.
        const guint wake = g_timeout_add(100, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
        while (result == kRunning) {
            // Looked at between events, since gtk_main_iteration waits until there is one. A
            // raised flag ends the dialog with closeId without asking the model.
            if (StopFlag() && *StopFlag()) {
                result = closeId;
                break;
            }
            gtk_main_iteration();
        }
        g_source_remove(wake);
        // The window leaves the stack before it is destroyed, so that no later dialog takes a dead
        // window as its parent. The Pump after that lets it vanish from the screen before the
        // caller goes on.
        ShownWindows().pop_back();
        gtk_widget_destroy(window);
        Pump();
        return result;
    }

    // Raises the widget's own signal, so the model hears of it just as it does from a user. An
    // unknown id only lets waiting events run; a known one must belong to a kind of button.
    void Click(int id) override {
        if (GtkWidget* w = Widget(id)) gtk_button_clicked(GTK_BUTTON(w));
        Pump();
    }
    // Choosing the item that is already active raises no signal, so the model hears nothing then.
    void Select(int id, int index) override {
        if (GtkWidget* w = Widget(id)) gtk_combo_box_set_active(GTK_COMBO_BOX(w), index);
        Pump();
    }
    // A position outside the range is clamped by the toolkit, and one equal to the present value
    // raises no signal.
    void Slide(int id, int position) override {
        if (GtkWidget* w = Widget(id)) gtk_range_set_value(GTK_RANGE(w), position);
        Pump();
    }
    void PressKey(const char* keyName) override {
        const guint keyval = gdk_keyval_from_name(keyName);
        GdkWindow* gdkWindow = gtk_widget_get_window(window);
        // An unknown key name gives GDK_KEY_VoidSymbol, and a window not yet realized has no
        // GdkWindow to send the event to.
        if (keyval == GDK_KEY_VoidSymbol || !gdkWindow) return;
        // The toolkit's key bindings look at the hardware key as well.
        GdkKeymapKey* keys = nullptr;
        gint count = 0;
        GdkDisplay* display = gtk_widget_get_display(window);
        gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys, &count);
        // The first key that yields this value is taken, or 0 when the keyboard has none.
        const guint16 code = count > 0 ? guint16(keys[0].keycode) : 0;
        g_free(keys);
        for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
            GdkEvent* event = gdk_event_new(type);
            // gdk_event_free releases the event's window, so the event needs a reference of its
            // own.
            event->key.window = GDK_WINDOW(g_object_ref(gdkWindow));
            event->key.send_event = TRUE;
            event->key.time = GDK_CURRENT_TIME;
            event->key.keyval = keyval;
            event->key.hardware_keycode = code;
            gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(display)));
            gtk_main_do_event(event);
            gdk_event_free(event);
            // When the press has ended the dialog, the release is not sent any more.
            if (result != kRunning) break;
        }
        Pump();
    }
    // Reads the widget and not the model, so a script sees what is really on show. Check boxes and
    // radio buttons are buttons to the toolkit and take that branch; trackbars and pictures give
    // an empty text.
    std::string ShownText(int id) override {
        GtkWidget* w = Widget(id);
        if (!w) return "";
        if (GTK_IS_LABEL(w)) return gtk_label_get_text(GTK_LABEL(w));
        if (GTK_IS_FRAME(w)) {
            const char* t = gtk_frame_get_label(GTK_FRAME(w));
            return t ? t : "";
        }
        if (GTK_IS_BUTTON(w)) {
            const char* t = gtk_button_get_label(GTK_BUTTON(w));
            return t ? t : "";
        }
        if (GTK_IS_COMBO_BOX_TEXT(w)) {
            // Unlike the texts above, this one is a copy that has to be freed here. It is null
            // when no item is chosen.
            gchar* t = gtk_combo_box_text_get_active_text(GTK_COMBO_BOX_TEXT(w));
            std::string s = t ? t : "";
            g_free(t);
            return s;
        }
        return "";
    }
    bool ShownEnabled(int id) override {
        GtkWidget* w = Widget(id);
        // This is the control's own flag as Refresh set it; a disabled frame around the control
        // does not count.
        return w && gtk_widget_get_sensitive(w);
    }
    bool ShownChecked(int id) override {
        GtkWidget* w = Widget(id);
        return w && GTK_IS_TOGGLE_BUTTON(w) && gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(w));
    }
    std::string ShownTitle() override {
        const char* t = gtk_window_get_title(GTK_WINDOW(window));
        return t ? t : "";
    }
    void ShownIconSize(int& width, int& height) override {
        GdkPixbuf* icon = gtk_window_get_icon(GTK_WINDOW(window));
        width = icon ? gdk_pixbuf_get_width(icon) : 0;
        height = icon ? gdk_pixbuf_get_height(icon) : 0;
    }
    void ShownWindowSize(int& width, int& height) override {
        width = gtk_widget_get_allocated_width(window);
        height = gtk_widget_get_allocated_height(window);
    }
    // Positions are relative to the window. The controls come in ascending order of id, as the map
    // holds them, not in the order of the layout.
    std::vector<DialogShownControl> ShownControls() override {
        std::vector<DialogShownControl> shown;
        for (const auto& [id, e] : entries) {
            DialogShownControl c;
            c.id = id;
            c.kind = e.kind;
            c.group = e.group;
            gtk_widget_translate_coordinates(e.widget, window, 0, 0, &c.x, &c.y);
            c.width = gtk_widget_get_allocated_width(e.widget);
            c.height = gtk_widget_get_allocated_height(e.widget);
            // The toolkit's sizes include the margins, allocations do not.
            const int across = gtk_widget_get_margin_start(e.widget) + gtk_widget_get_margin_end(e.widget);
            const int down = gtk_widget_get_margin_top(e.widget) + gtk_widget_get_margin_bottom(e.widget);
            gtk_widget_get_preferred_width(e.widget, &c.minWidth, nullptr);
            // With a start margin of 18, a control 200 wide is asked for its height at 218, and 18
            // comes off its minimum width below.
            gtk_widget_get_preferred_height_for_width(e.widget, c.width + across, &c.minHeight, nullptr);
            c.minWidth -= across;
            c.minHeight -= down;
            shown.push_back(c);
        }
        return shown;
    }
    int FocusedControl() override { return ControlOf(gtk_window_get_focus(GTK_WINDOW(window))); }
    int DefaultControl() override { return ControlOf(gtk_window_get_default_widget(GTK_WINDOW(window))); }
    // Has the widgets draw themselves into an image, so nothing that covers the window on screen
    // gets into the picture. A surface that could not be made or a file that cannot be written
    // gives false.
    bool SaveShownPicture(const std::string& path) override {
        int width = 0, height = 0;
        ShownWindowSize(width, height);
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        cairo_t* cr = cairo_create(surface);
        gtk_widget_draw(window, cr);
        cairo_destroy(cr);
        const bool ok = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
        cairo_surface_destroy(surface);
        return ok;
    }

private:
    // Differs from the -1 that RunNativeDialog returns without a toolkit. No command id in a
    // layout may have this value, or the loop would not end on it.
    static constexpr int kRunning = -2;

    // The data of the control signals: it leads from a bare widget back to its dialog and to the
    // id the model knows. The group is the id of the nearest framed container around the control,
    // 0 when there is none.
    struct Entry {
        NativeDialog* dialog;
        int id;
        DialogControlKind kind;
        GtkWidget* widget;
        int group;
    };

    GtkWidget* Widget(int id) {
        auto it = entries.find(id);
        return it == entries.end() ? nullptr : it->second.widget;
    }

    // The control a widget belongs to (a drop-down list's inner button, a
    // caption inside a check box); 0 for none.
    int ControlOf(GtkWidget* w) {
        // Climbs from the widget towards the window and stops at the first registered one, so a
        // check box inside a frame gives its own id and not that of the frame.
        for (; w && w != window; w = gtk_widget_get_parent(w))
            for (const auto& [id, e] : entries)
                if (e.widget == w) return id;
        return 0;
    }

    // Handles what is waiting and returns without waiting for more, so that a script's next step
    // finds the effects of the last one in place.
    void Pump() {
        while (gtk_events_pending()) gtk_main_iteration();
    }

    // Goes through the layout tree together with AddContainer. Controls are registered in the
    // order in which the layout lists them, and the Tab order rests on that.
    GtkWidget* Add(const DialogItem& item, int group) {
        GtkWidget* w = item.layout == DialogItem::kControl ? AddControl(item, group) : AddContainer(item, group);
        if (item.indent > 0) gtk_widget_set_margin_start(w, item.indent * 3 * kSpacing);
        if (item.expand) {
            gtk_widget_set_hexpand(w, TRUE);
            // Only containers are told to grow downwards as well; controls just take spare width.
            if (item.layout != DialogItem::kControl) gtk_widget_set_vexpand(w, TRUE);
        }
        return w;
    }

    GtkWidget* AddContainer(const DialogItem& item, int group) {
        // A container with an id is the group of its children; one without passes on the group it
        // lies in. In a row without id inside group 20, the controls therefore record 20.
        const int inner = item.id ? item.id : group;
        GtkWidget* box = nullptr;
        switch (item.layout) {
            case DialogItem::kRow:
            case DialogItem::kColumn:
                box = gtk_box_new(item.layout == DialogItem::kRow ? GTK_ORIENTATION_HORIZONTAL : GTK_ORIENTATION_VERTICAL,
                                  item.layout == DialogItem::kRow ? kColumnGap : kSpacing);
                for (const DialogItem& c : item.children) {
                    GtkWidget* child = Add(c, inner);
                    gtk_box_pack_start(GTK_BOX(box), child, c.expand, TRUE, 0);
                }
                break;
            case DialogItem::kForm: {
                box = gtk_grid_new();
                gtk_grid_set_row_spacing(GTK_GRID(box), kSpacing);
                gtk_grid_set_column_spacing(GTK_GRID(box), kColumnGap);
                for (size_t i = 0; i < item.children.size(); ++i) {
                    GtkWidget* child = Add(item.children[i], inner);
                    // Children alternate between caption and field, so child 5 lands in row 2,
                    // column 1.
                    const int row = int(i / 2), column = int(i % 2);
                    if (column == 0) {
                        gtk_widget_set_halign(child, GTK_ALIGN_START);
                        gtk_widget_set_valign(child, GTK_ALIGN_CENTER);
                    } else {
                        gtk_widget_set_hexpand(child, TRUE);
                    }
                    gtk_grid_attach(GTK_GRID(box), child, column, row, 1, 1);
                }
                break;
            }
            case DialogItem::kGrid:
                box = gtk_grid_new();
                gtk_grid_set_row_spacing(GTK_GRID(box), kColumnGap);
                gtk_grid_set_column_spacing(GTK_GRID(box), kColumnGap);
                // A span below 1 counts as 1, since the grid takes only positive spans.
                for (const DialogItem& c : item.children)
                    gtk_grid_attach(GTK_GRID(box), Add(c, inner), c.column, c.row, std::max(1, c.columnSpan),
                                    std::max(1, c.rowSpan));
                break;
            case DialogItem::kButtonRow:
                box = gtk_button_box_new(GTK_ORIENTATION_HORIZONTAL);
                gtk_widget_set_valign(box, GTK_ALIGN_END);
                gtk_button_box_set_layout(GTK_BUTTON_BOX(box), GTK_BUTTONBOX_END);
                gtk_box_set_spacing(GTK_BOX(box), kSpacing);
                for (size_t i = 0; i < item.children.size(); ++i) {
                    GtkWidget* child = Add(item.children[i], inner);
                    gtk_container_add(GTK_CONTAINER(box), child);
                    // The first button stands apart at the start of the row.
                    if (i == 0 && item.children.size() > 1)
                        gtk_button_box_set_child_secondary(GTK_BUTTON_BOX(box), child, TRUE);
                }
                break;
            case DialogItem::kControl: break;
        }
        // Without an id there is no frame, and the container is not registered: neither the model
        // nor a script can address it.
        if (!item.id) return box;
        GtkWidget* frame = gtk_frame_new("");
        gtk_container_set_border_width(GTK_CONTAINER(box), kGroupPadding);
        gtk_container_add(GTK_CONTAINER(frame), box);
        // The frame belongs to the group outside it, not to its own. It enters the order after its
        // children, which does not disturb Tab because MoveFocus skips groups.
        Register(item.id, DialogControlKind::Group, frame, group);
        return frame;
    }

    GtkWidget* AddControl(const DialogItem& c, int group) {
        GtkWidget* w = nullptr;
        switch (c.kind) {
            case DialogControlKind::Group: w = gtk_frame_new(""); break;
            case DialogControlKind::Label:
                w = gtk_label_new("");
                WrapCaption(w);
                break;
            case DialogControlKind::Check: w = gtk_check_button_new_with_label(""); break;
            case DialogControlKind::Radio:
                // Radio buttons listed one after another form one group.
                w = gtk_radio_button_new_with_label_from_widget(
                    lastRadio ? GTK_RADIO_BUTTON(lastRadio) : nullptr, "");
                break;
            case DialogControlKind::Button: w = gtk_button_new_with_label(""); break;
            case DialogControlKind::DropDown: w = gtk_combo_box_text_new(); break;
            case DialogControlKind::Trackbar:
                // A range to begin with; Refresh puts in the model's limits.
                w = gtk_scale_new_with_range(GTK_ORIENTATION_HORIZONTAL, 0, 100, 1);
                gtk_scale_set_draw_value(GTK_SCALE(w), FALSE);
                gtk_widget_set_hexpand(w, TRUE);
                break;
            case DialogControlKind::Picture:
                w = gtk_image_new();
                gtk_widget_set_halign(w, GTK_ALIGN_CENTER);
                gtk_widget_set_valign(w, GTK_ALIGN_START);
                break;
        }
        // Any other control ends the chain, but a new container does not: radio buttons in two
        // neighbouring columns with no other control between them form one group.
        lastRadio = c.kind == DialogControlKind::Radio ? w : nullptr;
        // Has to come before the signals are connected, because the handlers get the address of
        // the entry.
        Entry& e = Register(c.id, c.kind, w, group);
        switch (c.kind) {
            case DialogControlKind::Check:
            case DialogControlKind::Radio:
            case DialogControlKind::Button: g_signal_connect(w, "clicked", G_CALLBACK(OnClicked), &e); break;
            case DialogControlKind::DropDown: g_signal_connect(w, "changed", G_CALLBACK(OnChanged), &e); break;
            case DialogControlKind::Trackbar:
                g_signal_connect(w, "value-changed", G_CALLBACK(OnValueChanged), &e);
                break;
            default: break;
        }
        return w;
    }

    // A std::map leaves its elements in place as it grows, which the pointers held by the handlers
    // rely on. Ids must differ within a layout: using one again overwrites the entry, and Widget
    // then finds only the later control.
    Entry& Register(int id, DialogControlKind kind, GtkWidget* w, int group) {
        Entry& e = entries[id];
        e = {this, id, kind, w, group};
        order.push_back(id);
        return e;
    }

    // Tab and Shift+Tab move through the controls in the order the layout
    // lists them (the toolkit's own order follows positions on screen).
    bool MoveFocus(GtkDirectionType direction) {
        // Other directions, such as the arrow keys, are left to the toolkit: false here makes
        // OnFocus return FALSE.
        if (direction != GTK_DIR_TAB_FORWARD && direction != GTK_DIR_TAB_BACKWARD) return false;
        const int n = int(order.size());
        if (n == 0) return false;
        const int current = FocusedControl();
        int start = -1;
        for (int i = 0; i < n; ++i)
            if (order[size_t(i)] == current) start = i;
        const int step = direction == GTK_DIR_TAB_FORWARD ? 1 : -1;
        // With no current control the search starts just outside the list, so the first step lands
        // on index 0 going forward and on n - 1 going back.
        if (start < 0) start = step > 0 ? -1 : n;
        for (int k = 1; k <= n; ++k) {
            // Adding n is needed because % keeps the sign. With n = 5, start = 0 and step = -1,
            // the first try is -1 % 5 + 5 = 4, the last control.
            const int i = ((start + step * k) % n + n) % n;
            const Entry& e = entries[order[size_t(i)]];
            if (e.kind == DialogControlKind::Group || e.kind == DialogControlKind::Label ||
                e.kind == DialogControlKind::Picture || order[size_t(i)] == current)
                continue;
            // Unlike ShownEnabled, this looks at the parents too, so controls inside a disabled
            // frame are passed over.
            if (!gtk_widget_is_sensitive(e.widget) || !gtk_widget_get_visible(e.widget)) continue;
            // A group of radio buttons is one stop: the chosen one.
            if (e.kind == DialogControlKind::Radio && !gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(e.widget)))
                continue;
            // A widget may decline the focus; the search then goes on with the next one.
            if (gtk_widget_child_focus(e.widget, direction)) return true;
        }
        return false;
    }

    // Puts the model's state into every widget. Signals raised while doing
    // so are not events of the user and are ignored.
    void Refresh() {
        // Filling lists and setting states and values below raises the same signals as a user
        // does. Without this flag they would reach the model and start another Refresh inside this
        // one.
        refreshing = true;
        gtk_window_set_title(GTK_WINDOW(window), model.Title().c_str());
        for (auto& [id, e] : entries) {
            DialogControlState s = model.State(id);
            GtkWidget* w = e.widget;
            gtk_widget_set_sensitive(w, s.enabled);
            switch (e.kind) {
                case DialogControlKind::Group:
                    gtk_frame_set_label(GTK_FRAME(w), s.text.c_str());
                    // Setting the text gives the frame a new label widget, so the wrapping has to
                    // be set again each time.
                    WrapCaption(gtk_frame_get_label_widget(GTK_FRAME(w)));
                    break;
                case DialogControlKind::Label: gtk_label_set_text(GTK_LABEL(w), s.text.c_str()); break;
                case DialogControlKind::Check:
                case DialogControlKind::Radio:
                    gtk_button_set_label(GTK_BUTTON(w), s.text.c_str());
                    WrapCaption(gtk_bin_get_child(GTK_BIN(w)));
                    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w), s.checked);
                    break;
                case DialogControlKind::Button: gtk_button_set_label(GTK_BUTTON(w), s.text.c_str()); break;
                case DialogControlKind::DropDown: {
                    GtkComboBoxText* box = GTK_COMBO_BOX_TEXT(w);
                    // The list is built anew on each refresh, so the choice can be set only after
                    // the items are in. An index of -1 leaves nothing chosen.
                    gtk_combo_box_text_remove_all(box);
                    for (const std::string& item : s.items) gtk_combo_box_text_append_text(box, item.c_str());
                    gtk_combo_box_set_active(GTK_COMBO_BOX(w), s.selected);
                    break;
                }
                case DialogControlKind::Trackbar:
                    // An empty or reversed range is not passed on, and the widget keeps the one it
                    // had. The range goes in before the position, which would otherwise be clamped
                    // to the old limits.
                    if (s.rangeMax > s.rangeMin) gtk_range_set_range(GTK_RANGE(w), s.rangeMin, s.rangeMax);
                    gtk_range_set_increments(GTK_RANGE(w), 1, s.pageSize);
                    gtk_range_set_value(GTK_RANGE(w), s.position);
                    break;
                case DialogControlKind::Picture:
                    if (!s.iconName.empty()) {
                        gtk_image_set_from_icon_name(GTK_IMAGE(w), s.iconName.c_str(), GTK_ICON_SIZE_DIALOG);
                    } else if (s.pictureWidth > 0 && s.pictureHeight > 0 &&
                               s.pictureRGBA.size() == size_t(s.pictureWidth) * s.pictureHeight * 4) {
                        // The pixbuf reads the vector directly, so the length has to match
                        // exactly: 2 by 3 pixels need 24 bytes. With neither an icon name nor
                        // matching pixels the earlier picture stays.
                        GdkPixbuf* pb = gdk_pixbuf_new_from_data(s.pictureRGBA.data(), GDK_COLORSPACE_RGB, TRUE, 8,
                                                                 s.pictureWidth, s.pictureHeight,
                                                                 s.pictureWidth * 4, nullptr, nullptr);
                        GdkPixbuf* copy = gdk_pixbuf_copy(pb);  // the state's pixels go away
                        gtk_image_set_from_pixbuf(GTK_IMAGE(w), copy);
                        g_object_unref(copy);
                        g_object_unref(pb);
                    }
                    break;
            }
        }
        refreshing = false;
    }

    // Ends the loop when the model said so, and otherwise shows the model's new state. The first
    // result stands: later calls neither change it nor refresh the widgets.
    void Finish(bool done, int id) {
        if (done && result == kRunning) result = id;
        if (result == kRunning) Refresh();
    }

    static void OnClicked(GtkWidget* w, Entry* e) {
        if (e->dialog->refreshing) return;
        // A radio button also reports being switched off by its neighbour.
        if (e->kind == DialogControlKind::Radio && !gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(w))) return;
        // If the command opens another dialog, that one runs to its end inside this call, and the
        // refresh comes afterwards.
        e->dialog->Finish(e->dialog->model.OnCommand(e->id), e->id);
    }
    static void OnChanged(GtkWidget* w, Entry* e) {
        if (e->dialog->refreshing) return;
        e->dialog->model.OnSelect(e->id, gtk_combo_box_get_active(GTK_COMBO_BOX(w)));
        // A choice in a list cannot end the dialog; this call only brings the other controls up to
        // date.
        e->dialog->Finish(false, e->id);
    }
    static void OnValueChanged(GtkWidget* w, Entry* e) {
        if (e->dialog->refreshing) return;
        // The toolkit reports the thumb as it moves.
        const int kThumbTrack = 5;
        // Adding 0.5 before the cast rounds positions from 0 up to the nearest whole number: 41.6
        // gives 42 and 41.4 gives 41.
        e->dialog->model.OnScroll(e->id, kThumbTrack, static_cast<int>(gtk_range_get_value(GTK_RANGE(w)) + 0.5));
        e->dialog->Finish(false, e->id);
    }
    static gboolean OnDelete(GtkWidget*, GdkEvent*, NativeDialog* d) {
        // The model hears of the close box as the command closeId, so it can do the same work as
        // for that button.
        d->Finish(d->model.OnCommand(d->closeId), d->closeId);
        if (d->result == kRunning) d->result = d->closeId;  // the close box always closes
        // TRUE keeps the toolkit from destroying the window, which Run still uses and destroys
        // itself.
        return TRUE;
    }
    static gboolean OnFocus(GtkWidget*, GtkDirectionType direction, NativeDialog* d) {
        return d->MoveFocus(direction) ? TRUE : FALSE;
    }

    IDialogModel& model;
    int closeId;
    GtkWidget* window = nullptr;
    GtkWidget* lastRadio = nullptr;
    std::map<int, Entry> entries;
    // Control ids in the order of the layout.
    std::vector<int> order;
    bool refreshing = false;
    int result = kRunning;
};

// A message box: the theme's icon for its kind beside the text, one OK button.
class MessageBoxModel : public IDialogModel {
public:
    // Null texts become empty, since a std::string cannot be made from a null pointer.
    MessageBoxModel(const char* t, const char* c, bool e) : text(t ? t : ""), caption(c ? c : ""), error(e) {}
    std::string Title() override { return caption; }
    DialogControlState State(int id) override {
        DialogControlState s;
        if (id == kMessageBoxIcon) s.iconName = error ? "dialog-error" : "dialog-warning";
        if (id == kMessageBoxText) s.text = text;
        if (id == kMessageBoxOk) s.text = "OK";
        return s;
    }
    // NativeMessageBox passes the same id as closeId, so the close box takes this way too.
    bool OnCommand(int id) override { return id == kMessageBoxOk; }
    void OnSelect(int, int) override {}
    void OnScroll(int, int, int) override {}

private:
    std::string text, caption;
    bool error;
};
}  // namespace

DialogItem DialogControlItem(int id, DialogControlKind kind, bool expand) {
    DialogItem item;
    item.id = id;
    item.kind = kind;
    item.expand = expand;
    return item;
}

// A groupId other than 0 makes AddContainer put a frame around the box, with a caption that the
// model supplies under that id. With 0 the box only arranges its children.
DialogItem DialogBoxItem(DialogItem::Layout layout, std::vector<DialogItem> children, int groupId) {
    DialogItem item;
    item.layout = layout;
    item.id = groupId;
    item.kind = DialogControlKind::Group;
    item.children = std::move(children);
    return item;
}

// Column, row and spans are read only when the item lies directly in a kGrid container.
DialogItem DialogCell(DialogItem item, int column, int row, int columnSpan, int rowSpan) {
    item.column = column;
    item.row = row;
    item.columnSpan = columnSpan;
    item.rowSpan = rowSpan;
    return item;
}

// One step is three times kSpacing, so an indent of 2 moves the item in by 2 * 3 * 6 = 36 pixels.
DialogItem DialogIndented(DialogItem item, int indent) {
    item.indent = indent;
    return item;
}

// The first call also starts the toolkit, so a caller may use GTK once this has returned true.
bool NativeDialogsAvailable() { return StartToolkit(); }

void SetNativeDialogStopFlag(const volatile std::sig_atomic_t* flag) { StopFlag() = flag; }

void SetNativeDialogIcon(int width, int height, const std::vector<uint8_t>& rgba) {
    // The toolkit is started first, because its start fills an empty icon slot. The pixels must
    // match the size exactly: 32 by 32 needs 4096 bytes.
    if (!StartToolkit() || width <= 0 || height <= 0 || rgba.size() != size_t(width) * size_t(height) * 4) return;
    GdkPixbuf* view = gdk_pixbuf_new_from_data(rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, width, height, width * 4,
                                               nullptr, nullptr);
    if (ProgramIcon()) g_object_unref(ProgramIcon());
    // The view only borrows the caller's pixels; the copy has its own and may outlive rgba. Build
    // hands it to dialogs made from now on.
    ProgramIcon() = gdk_pixbuf_copy(view);
    g_object_unref(view);
}

// Blocks until the dialog ends and returns the id of the command that ended it, closeId for the
// close box or the stop flag, and -1 when the toolkit did not start. The layout is read only while
// building; the model is used until the return.
int RunNativeDialog(const DialogItem& layout, IDialogModel& model, int closeId, int defaultId,
                    const std::function<void(IDialogDriver&)>& script) {
    if (!StartToolkit()) return -1;
    NativeDialog dialog(model, closeId);
    dialog.Build(layout, defaultId);
    return dialog.Run(script);
}

bool NativeMessageBox(const char* text, const char* caption, bool error,
                      const std::function<void(IDialogDriver&)>& script) {
    using K = DialogControlKind;
    const DialogItem layout = DialogBoxItem(
        DialogItem::kColumn,
        {DialogBoxItem(DialogItem::kRow, {DialogControlItem(kMessageBoxIcon, K::Picture),
                                          DialogControlItem(kMessageBoxText, K::Label, true)}),
         DialogBoxItem(DialogItem::kButtonRow, {DialogControlItem(kMessageBoxOk, K::Button)})});
    MessageBoxModel model(text, caption, error);
    // However the box is closed, by its button, the close box or the stop flag, the result is
    // kMessageBoxOk. The comparison sorts out the -1 of a toolkit that did not start.
    return RunNativeDialog(layout, model, kMessageBoxOk, kMessageBoxOk, script) >= 0;
}

bool OpenWebAddress(const std::string& url) {
    if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) return false;
    char* argv[] = {const_cast<char*>("xdg-open"), const_cast<char*>(url.c_str()), nullptr};
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A session of its own detaches the launcher from this program's terminal, so Ctrl+C there
    // does not reach it.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t pid;
    // Searches PATH and passes the address as one argument without a shell, so characters such as
    // & in it keep their plain meaning.
    const bool started = posix_spawnp(&pid, "xdg-open", nullptr, &attributes, argv, environ) == 0;
    posix_spawnattr_destroy(&attributes);
    if (!started) return false;
    // The launcher may wait for the browser for as long as that runs: the
    // dialog goes on, and a thread of its own collects the launcher's end.
    std::thread([pid] {
        // Without this wait the ended launcher would stay a zombie until the program exits. A
        // signal may interrupt the wait, which then starts again.
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
    }).detach();
    // Tells that the launcher was started, not that a page was opened.
    return true;
}
