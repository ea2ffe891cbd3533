/*
 * Gets a file name from a scripted answer or from a GTK chooser, then completes and checks it in
 * the same way for both. ChooseFile holds the working directory for its whole run and writes the
 * caller's path only when everything succeeded.
 */
#include "platform/gtk/FileChooser.h"

#include <gtk/gtk.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <algorithm>
#include <filesystem>

#include "platform/ScriptedFileAnswers.h"
#include "platform/gtk/NativeDialog.h"

namespace {
// Puts the working directory back when the dialog is over.
class KeepWorkingDirectory {
public:
    // Assigned in the body because ec is declared after before and does not exist yet while before
    // is initialized.
    KeepWorkingDirectory() { before = std::filesystem::current_path(ec); }
    ~KeepWorkingDirectory() {
        std::error_code again;
        // Nothing is restored when the folder could not be read at the start. The second error
        // code keeps the destructor from throwing.
        if (!ec) std::filesystem::current_path(before, again);
    }
    KeepWorkingDirectory(const KeepWorkingDirectory&) = delete;
    KeepWorkingDirectory& operator=(const KeepWorkingDirectory&) = delete;

private:
    std::filesystem::path before;
    std::error_code ec;
};

void WithExtension(std::string& path, const std::string& extension) {
    if (extension.empty() || path.empty()) return;
    // "scene" becomes "scene.xml", while "scene.v2" already has an extension and stays.
    if (std::filesystem::path(path).has_extension()) return;
    path += extension;
}

bool Acceptable(const FileChooserRequest& r, const std::string& path) {
    if (path.empty()) return false;
    std::error_code ec;
    // A folder, or a path that cannot be examined, counts as missing.
    if (r.mustExist && !std::filesystem::is_regular_file(path, ec)) return false;
    return true;
}

bool RunChooser(const FileChooserRequest& r, std::string& path) {
    GtkWidget* dialog = gtk_file_chooser_dialog_new(
        r.title.c_str(), nullptr, r.save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancel",
        GTK_RESPONSE_CANCEL, r.save ? "_Save" : "_Open", GTK_RESPONSE_ACCEPT, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    if (r.save) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    std::error_code ec;
    if (!r.folder.empty() && std::filesystem::is_directory(r.folder, ec))
        gtk_file_chooser_set_current_folder(chooser, r.folder.c_str());
    if (!r.pattern.empty()) {
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, r.filterLabel.c_str());
        // Several patterns are separated by ';' ("*.emd;*.gltf").
        for (size_t at = 0; at <= r.pattern.size();) {
            // For "*.emd;*.gltf" the first end is 5 and the next part starts at 6; then find
            // fails, end becomes the length 12, and at = 13 ends the loop.
            const size_t end = std::min(r.pattern.find(';', at), r.pattern.size());
            const std::string one = r.pattern.substr(at, end - at);
            // To the toolkit "*.*" would demand a dot in the name, so it becomes "*".
            if (!one.empty()) gtk_file_filter_add_pattern(filter, one == "*.*" ? "*" : one.c_str());
            at = end + 1;
        }
        gtk_file_chooser_add_filter(chooser, filter);
    }
    bool ok = false;
    if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
        // Null when the choice has no local file name; the answer then counts as cancelled.
        if (char* name = gtk_file_chooser_get_filename(chooser)) {
            path = name;
            g_free(name);
            ok = true;
        }
    }
    gtk_widget_destroy(dialog);
    while (gtk_events_pending()) gtk_main_iteration();
    return ok;
}
}  // namespace

bool ChooseFile(const FileChooserRequest& request, std::string& path) {
    KeepWorkingDirectory keep;
    std::string answer;
    bool cancelled = false;
    // A scripted run never falls through to the real chooser. NativeDialogsAvailable also starts
    // the toolkit, so it has to be asked before RunChooser.
    if (ScriptedFileAnswers::Take(answer, cancelled)) {
        if (cancelled) return false;
    } else if (cancelled || ScriptedFileAnswers::IsScripted() || !NativeDialogsAvailable()) {
        return false;
    } else if (!RunChooser(request, answer)) {
        return false;
    }
    // The extension goes on first, so that the check below looks at the final name.
    if (request.save) WithExtension(answer, request.defaultExtension);
    if (!Acceptable(request, answer)) return false;
    path = answer;
    return true;
}
