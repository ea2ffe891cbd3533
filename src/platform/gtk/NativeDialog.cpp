#include "platform/gtk/NativeDialog.h"

#include <gtk/gtk.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <map>
#include <thread>

extern char** environ;

namespace {
constexpr double kUnitToPixel = 1.75;

bool StartToolkit() {
    static int state = -1;  // -1 not tried, 0 failed, 1 running
    if (state < 0) {
        const char* display = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        state = ((display && *display) || (wayland && *wayland)) && gtk_init_check(nullptr, nullptr) ? 1 : 0;
        // The toolkit switches to the user's locale; numbers in our files
        // are always written with a dot.
        std::setlocale(LC_NUMERIC, "C");
    }
    return state == 1;
}

int Px(int units) { return static_cast<int>(units * kUnitToPixel + 0.5); }

class NativeDialog : public IDialogDriver {
public:
    NativeDialog(IDialogModel& m, int close) : model(m), closeId(close) {}

    void Build(const std::vector<DialogControl>& controls, int width, int height) {
        window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_modal(GTK_WINDOW(window), TRUE);
        gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
        gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
        gtk_widget_set_size_request(window, Px(width), Px(height));
        g_signal_connect(window, "delete-event", G_CALLBACK(OnDelete), this);
        GtkWidget* fixed = gtk_fixed_new();
        gtk_container_add(GTK_CONTAINER(window), fixed);
        // Groups first, so that the controls inside them stay on top.
        for (int pass = 0; pass < 2; ++pass)
            for (const DialogControl& c : controls)
                if ((c.kind == DialogControlKind::Group) == (pass == 0)) Add(GTK_FIXED(fixed), c);
        Refresh();
        gtk_widget_show_all(window);
    }

    int Run(const std::function<void(IDialogDriver&)>& script) {
        if (script) {
            // Let the window appear, then play the script.
            while (gtk_events_pending()) gtk_main_iteration();
            script(*this);
        }
        while (result == kRunning) gtk_main_iteration();
        gtk_widget_destroy(window);
        while (gtk_events_pending()) gtk_main_iteration();
        return result;
    }

    void Click(int id) override {
        if (GtkWidget* w = Widget(id)) gtk_button_clicked(GTK_BUTTON(w));
        Pump();
    }
    void Select(int id, int index) override {
        if (GtkWidget* w = Widget(id)) gtk_combo_box_set_active(GTK_COMBO_BOX(w), index);
        Pump();
    }
    void Slide(int id, int position) override {
        if (GtkWidget* w = Widget(id)) gtk_range_set_value(GTK_RANGE(w), position);
        Pump();
    }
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
            gchar* t = gtk_combo_box_text_get_active_text(GTK_COMBO_BOX_TEXT(w));
            std::string s = t ? t : "";
            g_free(t);
            return s;
        }
        return "";
    }
    bool ShownEnabled(int id) override {
        GtkWidget* w = Widget(id);
        return w && gtk_widget_get_sensitive(w);
    }
    bool ShownChecked(int id) override {
        GtkWidget* w = Widget(id);
        return w && GTK_IS_TOGGLE_BUTTON(w) && gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(w));
    }

private:
    static constexpr int kRunning = -2;

    struct Entry {
        NativeDialog* dialog;
        int id;
        DialogControlKind kind;
        GtkWidget* widget;
    };

    GtkWidget* Widget(int id) {
        auto it = entries.find(id);
        return it == entries.end() ? nullptr : it->second.widget;
    }

    void Pump() {
        while (gtk_events_pending()) gtk_main_iteration();
    }

    void Add(GtkFixed* fixed, const DialogControl& c) {
        GtkWidget* w = nullptr;
        switch (c.kind) {
            case DialogControlKind::Group: w = gtk_frame_new(""); break;
            case DialogControlKind::Label:
                w = gtk_label_new("");
                gtk_label_set_xalign(GTK_LABEL(w), 0.0f);
                gtk_label_set_line_wrap(GTK_LABEL(w), TRUE);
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
                w = gtk_scale_new_with_range(GTK_ORIENTATION_HORIZONTAL, 0, 100, 1);
                gtk_scale_set_draw_value(GTK_SCALE(w), FALSE);
                break;
            case DialogControlKind::Picture: w = gtk_image_new(); break;
        }
        lastRadio = c.kind == DialogControlKind::Radio ? w : nullptr;
        gtk_widget_set_size_request(w, Px(c.width), Px(c.height));
        gtk_fixed_put(fixed, w, Px(c.x), Px(c.y));
        Entry& e = entries[c.id];
        e = {this, c.id, c.kind, w};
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
    }

    // Puts the model's state into every widget. Signals raised while doing
    // so are not events of the user and are ignored.
    void Refresh() {
        refreshing = true;
        gtk_window_set_title(GTK_WINDOW(window), model.Title().c_str());
        for (auto& [id, e] : entries) {
            DialogControlState s = model.State(id);
            GtkWidget* w = e.widget;
            gtk_widget_set_sensitive(w, s.enabled);
            switch (e.kind) {
                case DialogControlKind::Group: gtk_frame_set_label(GTK_FRAME(w), s.text.c_str()); break;
                case DialogControlKind::Label: gtk_label_set_text(GTK_LABEL(w), s.text.c_str()); break;
                case DialogControlKind::Check:
                case DialogControlKind::Radio:
                    gtk_button_set_label(GTK_BUTTON(w), s.text.c_str());
                    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w), s.checked);
                    break;
                case DialogControlKind::Button: gtk_button_set_label(GTK_BUTTON(w), s.text.c_str()); break;
                case DialogControlKind::DropDown: {
                    GtkComboBoxText* box = GTK_COMBO_BOX_TEXT(w);
                    gtk_combo_box_text_remove_all(box);
                    for (const std::string& item : s.items) gtk_combo_box_text_append_text(box, item.c_str());
                    gtk_combo_box_set_active(GTK_COMBO_BOX(w), s.selected);
                    break;
                }
                case DialogControlKind::Trackbar:
                    if (s.rangeMax > s.rangeMin) gtk_range_set_range(GTK_RANGE(w), s.rangeMin, s.rangeMax);
                    gtk_range_set_increments(GTK_RANGE(w), 1, s.pageSize);
                    gtk_range_set_value(GTK_RANGE(w), s.position);
                    break;
                case DialogControlKind::Picture:
                    if (s.pictureWidth > 0 && s.pictureHeight > 0 &&
                        s.pictureRGBA.size() == size_t(s.pictureWidth) * s.pictureHeight * 4) {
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

    void Finish(bool done, int id) {
        if (done && result == kRunning) result = id;
        if (result == kRunning) Refresh();
    }

    static void OnClicked(GtkWidget* w, Entry* e) {
        if (e->dialog->refreshing) return;
        // A radio button also reports being switched off by its neighbour.
        if (e->kind == DialogControlKind::Radio && !gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(w))) return;
        e->dialog->Finish(e->dialog->model.OnCommand(e->id), e->id);
    }
    static void OnChanged(GtkWidget* w, Entry* e) {
        if (e->dialog->refreshing) return;
        e->dialog->model.OnSelect(e->id, gtk_combo_box_get_active(GTK_COMBO_BOX(w)));
        e->dialog->Finish(false, e->id);
    }
    static void OnValueChanged(GtkWidget* w, Entry* e) {
        if (e->dialog->refreshing) return;
        // The toolkit reports the thumb as it moves.
        const int kThumbTrack = 5;
        e->dialog->model.OnScroll(e->id, kThumbTrack, static_cast<int>(gtk_range_get_value(GTK_RANGE(w)) + 0.5));
        e->dialog->Finish(false, e->id);
    }
    static gboolean OnDelete(GtkWidget*, GdkEvent*, NativeDialog* d) {
        d->Finish(d->model.OnCommand(d->closeId), d->closeId);
        if (d->result == kRunning) d->result = d->closeId;  // the close box always closes
        return TRUE;
    }

    IDialogModel& model;
    int closeId;
    GtkWidget* window = nullptr;
    GtkWidget* lastRadio = nullptr;
    std::map<int, Entry> entries;
    bool refreshing = false;
    int result = kRunning;
};
}  // namespace

bool NativeDialogsAvailable() { return StartToolkit(); }

int RunNativeDialog(const std::vector<DialogControl>& controls, int width, int height, IDialogModel& model,
                    int closeId, const std::function<void(IDialogDriver&)>& script) {
    if (!StartToolkit()) return -1;
    NativeDialog dialog(model, closeId);
    dialog.Build(controls, width, height);
    return dialog.Run(script);
}

bool NativeMessageBox(const char* text, const char* caption, bool error) {
    if (!StartToolkit()) return false;
    GtkWidget* box = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, error ? GTK_MESSAGE_ERROR : GTK_MESSAGE_WARNING,
                                            GTK_BUTTONS_OK, "%s", text ? text : "");
    gtk_window_set_title(GTK_WINDOW(box), caption ? caption : "");
    gtk_dialog_run(GTK_DIALOG(box));
    gtk_widget_destroy(box);
    while (gtk_events_pending()) gtk_main_iteration();
    return true;
}

bool OpenWebAddress(const std::string& url) {
    if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) return false;
    char* argv[] = {const_cast<char*>("xdg-open"), const_cast<char*>(url.c_str()), nullptr};
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t pid;
    const bool started = posix_spawnp(&pid, "xdg-open", nullptr, &attributes, argv, environ) == 0;
    posix_spawnattr_destroy(&attributes);
    if (!started) return false;
    // The launcher may wait for the browser for as long as that runs: the
    // dialog goes on, and a thread of its own collects the launcher's end.
    std::thread([pid] {
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
    }).detach();
    return true;
}
