/*
 * Decides when the graph counts as changed and what may happen to it then. The editor hands over
 * the graph's text from before a change, the snapshots compare it with the text now, and the
 * history's modified flag drives the title, the question and the recovery copy. A request that
 * must wait for an answer is parked in pending by Then, picked up by Poll in a later frame and
 * carried out by Run, so nothing here blocks and Poll has to be called each frame.
 */
#include "animeditor/TGraphEditorWork.h"

#include <ctime>
#include <filesystem>

#include "animeditor/CAnimGraphEditor.h"
#include "log/TLogFile.h"
#include "platform/PlatformWindow.h"

namespace {
// The graph editor's keys, for the overlay.
std::vector<TShortcutsOverlay::Entry> GraphKeys() {
    return {{"Ctrl+Z", "undo"},
            {"Ctrl+Shift+Z", "redo"},
            {"? or Ctrl+H", "show or hide these keys"},
            {"Ctrl+P", "add a node"},
            {"Ctrl+O", "add a logic node"},
            {"Ctrl+I", "copy the selected node"},
            {"Ctrl+U", "delete the selected node"},
            {"Ctrl+Y", "delete the selected link"},
            {"left click", "select a node or a link"},
            {"left drag", "move the node"},
            {"right drag", "link two nodes"},
            {"both buttons", "pan the canvas"},
            {"double click", "the node's or link's dialog"}};
}
}  // namespace

// The snapshots keep this object's address as the owner they hand back to Apply, so the object
// must stay where it was built.
TGraphEditorWork::TGraphEditorWork(CAnimGraphEditor& e) : editor(e), snapshots(history, &Apply, this), shortcuts(GraphKeys()) {}

std::string TGraphEditorWork::Now() const { return editor.project.Write(); }

// Call it after the change is made: the new state is read here through Now, and only the old one
// is passed in.
void TGraphEditorWork::Record(std::string before) {
    if (snapshots.Record(std::move(before), Now())) UpdateTitle();
}

// Undo and redo both arrive here with the whole graph text to put back; owner is the object given
// to the snapshots in the constructor.
void TGraphEditorWork::Apply(void* owner, const std::string& state) {
    static_cast<TGraphEditorWork*>(owner)->editor.PutGraph(state);
}

bool TGraphEditorWork::Undo() {
    const bool done = history.Undo();
    // An undo can bring the graph back to its saved state or away from it, so the star may go or
    // come.
    UpdateTitle();
    return done;
}

bool TGraphEditorWork::Redo() {
    const bool done = history.Redo();
    UpdateTitle();
    return done;
}

void TGraphEditorWork::Loaded(const std::string& path) {
    // Cleared before the title is made, which reads the modified flag. A recent list that cannot
    // be written is only logged; the load stands.
    history.Clear();
    std::string why;
    if (!recent.Add(path, why)) g_Log.WriteLine("Recent graphs not kept: %s", why.c_str());
    UpdateTitle();
}

void TGraphEditorWork::Cleared() {
    history.Clear();
    UpdateTitle();
}

void TGraphEditorWork::Saved(const std::string& path) {
    history.MarkSaved();
    // The file holds the work now: no copy of it is kept aside.
    recovery.Remove();
    std::string why;
    if (!recent.Add(path, why)) g_Log.WriteLine("Recent graphs not kept: %s", why.c_str());
    UpdateTitle();
}

// A request made while a question is open is dropped, not queued. With unsaved changes this only
// stores the action and returns; the caller must not take it as done.
void TGraphEditorWork::Then(Action action) {
    if (IsAsking()) return;
    if (!history.IsModified()) {
        Run(action);
        return;
    }
    pending = action;
    // Indexed by the action's number, so the order must follow the enum: Load is 2 and gives
    // "loading".
    static const char* const kWhat[] = {"going on", "a new graph", "loading", "quitting"};
    g_Log.WriteLine("Unsaved changes: asking before %s", kWhat[int(action)]);
    const std::string& path = editor.GraphPath();
    const std::string name = path.empty() ? std::string("The new graph") : std::filesystem::path(path).filename().string();
    // The buttons' order is the answer's number that Poll tests: 0 save, 1 discard, 2 cancel.
    unsaved.Ask("Unsaved changes", {name + " has changes that are not saved.", "Save them first?"},
                {{"IDUS_Save", "Save"}, {"IDUS_Discard", "Discard"}, {"IDUS_Cancel", "Cancel"}});
}

// False with unsaved changes does not lose the wish to close: the answer leads to Run, which
// destroys the window itself.
bool TGraphEditorWork::MayQuit() {
    if (IsAsking()) return false;
    if (history.IsModified()) {
        Then(Action::Quit);
        return false;
    }
    recovery.Remove();
    return true;
}

void TGraphEditorWork::Run(Action action) {
    switch (action) {
        case Action::None: break;
        case Action::New:
            editor.NewProject();
            recovery.Remove();
            break;
        case Action::Load:
            // When the load returns false the recovery copy stays where it is.
            if (editor.LoadWithDialog()) recovery.Remove();
            break;
        case Action::Quit:
            recovery.Remove();
            if (PlatformWindow* w = editor.Window()) w->Destroy();
            break;
    }
}

// An open question returns early, so neither the timed copy nor the title check runs until it is
// answered.
void TGraphEditorWork::Poll(bool changeGoingOn) {
    if (recover.IsOpen()) {
        const int answer = recover.Poll();
        if (answer == 0) {
            editor.RestoreGraph(offered.payload, offered.documentPath);
            // Cleared after the restore, so that no step from before it can be undone into the
            // restored graph.
            history.Clear(false);
            UpdateTitle();
        }
        // Either answer uses the offer up; while there is none, the copy stays on disk and in
        // offered.
        if (answer != TQuestionDialog::kNone) {
            recovery.Remove();
            offered = TRecoveryCopy{};
        }
        return;
    }
    if (unsaved.IsOpen()) {
        const int answer = unsaved.Poll();
        if (answer == TQuestionDialog::kNone) return;
        // Taken out before anything runs, so a cancelled question or save leaves no action behind.
        const Action action = pending;
        pending = Action::None;
        // Save: the action only once the graph is saved (not cancelled).
        if (answer == 0 && !editor.SaveWithDialog()) return;
        if (answer == 0 || answer == 1) Run(action);
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (!history.IsModified()) {
        // The time moves along while nothing is unsaved, so the interval counts from the first
        // change: changed at 300 s with an interval of 120, the copy is due at 420 s. A change
        // going on only delays it to the first frame after.
        lastCopy = now;
    } else if (std::chrono::duration<double>(now - lastCopy).count() >= recoverySeconds && !changeGoingOn) {
        lastCopy = now;
        WriteRecovery();
    }
    // Catches a changed flag or path that no call here announced. The initial -1 equals neither 0
    // nor 1, so the first check always sets the title.
    if (int(history.IsModified()) != titleShown || titlePath != editor.GraphPath()) UpdateTitle();
}

void TGraphEditorWork::WriteRecovery() {
    if (!history.IsModified()) return;
    recovery.WriteLogged(editor.GraphPath(), Now());
}

void TGraphEditorWork::OfferRecovery() {
    TRecoveryCopy copy;
    if (!recovery.TakeOffer(copy)) return;
    // Made before the copy is moved into offered, which empties it. Poll needs offered until the
    // answer comes.
    const std::vector<std::string> lines = TRecoveryFile::OfferLines(copy, "an unnamed graph");
    offered = std::move(copy);
    recover.Ask("Recover unsaved work", lines, {{"IDRC_Restore", "Restore"}, {"IDRC_Discard", "Discard"}});
}

void TGraphEditorWork::UpdateTitle() {
    // Noted even without a window, so that Poll does not come back here every frame.
    titleShown = int(history.IsModified());
    titlePath = editor.GraphPath();
    PlatformWindow* w = editor.Window();
    if (!w) return;
    std::string title = titlePath.empty() ? std::string("Velmor animation graph - untitled")
                                          : "Velmor animation graph - " + std::filesystem::path(titlePath).filename().string();
    if (titleShown) title += " *";
    w->SetCaption(title.c_str());
}
