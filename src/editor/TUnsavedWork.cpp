/*
 * Puts a question between a request that would drop the scene and the action itself. Then either
 * runs the action at once or parks it in pending and opens the question; Poll collects the answer
 * in a later frame and calls Run. While either question is open, new requests are turned away and
 * Poll does nothing else. Poll also drives the recent-scenes combo and the timed recovery copy.
 */
#include "editor/TUnsavedWork.h"

#include <ctime>
#include <filesystem>

#include "app/authoring/TStateFolder.h"
#include "editor/TSceneEditing.h"
#include "gui/GUI_Manager.h"
#include "log/TLogFile.h"
#include "platform/PlatformWindow.h"
#include "scene/TScene.h"

TUnsavedWork::TUnsavedWork(TSceneEditing& e) : editing(e) {}

void TUnsavedWork::Then(Action action, const std::string& path) {
    // One question at a time: a second request is dropped, so it cannot replace the pending
    // action.
    if (unsaved.IsOpen() || recover.IsOpen()) return;
    if (!editing.Modified()) {
        Run(action, path);
        return;
    }
    pending = action;
    pendingPath = path;
    // Indexed by Action, so the order must match the enum: None, New, Load, LoadPath, Quit.
    static const char* const kWhat[] = {"going on", "a new scene", "loading", "loading", "quitting"};
    g_Log.WriteLine("Unsaved changes: asking before %s", kWhat[int(action)]);
    const std::string name = editing.SceneFileName().empty() ? std::string("The new scene") : editing.SceneFileName();
    unsaved.Ask("Unsaved changes", {name + " has changes that are not saved.", "Save them first?"},
                {{"IDUS_Save", "Save"}, {"IDUS_Discard", "Discard"}, {"IDUS_Cancel", "Cancel"}});
}

bool TUnsavedWork::MayQuit() {
    if (unsaved.IsOpen() || recover.IsOpen()) return false;
    if (editing.Modified()) {
        // The close is refused for now; if the answer lets it go ahead, Run(Quit) destroys the
        // window itself.
        Then(Action::Quit);
        return false;
    }
    recovery.Remove();
    return true;
}

void TUnsavedWork::Run(Action action, const std::string& path) {
    switch (action) {
        case Action::None: break;
        case Action::New:
            editing.NewScene();
            recovery.Remove();
            break;
        case Action::Load: editing.LoadWithDialog(); break;
        case Action::LoadPath:
            // The recovery copy and the recent list change only after a successful load; a failed
            // one leaves both as they were.
            if (editing.LoadSceneFile(path)) {
                recovery.Remove();
                Opened(editing.ScenePath());
            }
            break;
        case Action::Quit:
            recovery.Remove();
            if (PlatformWindow* w = editing.Window()) w->Destroy();
            break;
    }
}

void TUnsavedWork::Poll() {
    if (recover.IsOpen()) {
        const int answer = recover.Poll();
        // Answers count the buttons in the order given to Ask, so 0 is Restore here and Save in
        // the other question. Restore has to run before offered is cleared.
        if (answer == 0) Restore(offered);
        if (answer != TQuestionDialog::kNone) {
            recovery.Remove();
            offered = TRecoveryCopy{};
        }
        return;
    }
    if (unsaved.IsOpen()) {
        const int answer = unsaved.Poll();
        if (answer == TQuestionDialog::kNone) return;
        // Taken out before acting, so a cancelled question or save leaves no action waiting.
        const Action action = pending;
        pending = Action::None;
        // Save: the action only when the scene was saved (not cancelled).
        if (answer == 0 && !editing.SaveWithDialog(false)) return;
        if (answer == 0 || answer == 1) Run(action, pendingPath);
        return;
    }
    if (!recentFilled) FillRecent();
    if (g_GUI.IsCommand(kRecentCombo, 10)) {
        const int row = g_GUI.GetCurSel(kRecentCombo);
        // Row 0 is the "Recent scenes" heading, so row 1 means Entries()[0]. Going back to row 0
        // lets the combo act as a menu.
        g_GUI.SetCurSel(kRecentCombo, 0);
        if (row > 0 && size_t(row) <= recent.Entries().size()) Then(Action::LoadPath, recent.Entries()[size_t(row - 1)]);
    }
    const auto now = std::chrono::steady_clock::now();
    if (!editing.Modified()) {
        // The interval counts from the last poll that found the scene unmodified: with 120 seconds
        // and a change just after second 300, the copy is due at 420. A change still going on
        // delays it to the first poll after that change ends, since lastCopy does not move
        // meanwhile.
        lastCopy = now;
    } else if (std::chrono::duration<double>(now - lastCopy).count() >= recoverySeconds && !editing.ChangeGoingOn()) {
        lastCopy = now;
        WriteRecovery();
    }
}

void TUnsavedWork::WriteRecovery() {
    if (!editing.Modified()) return;
    recovery.WriteLogged(editing.ScenePath(), editing.SceneText());
}

void TUnsavedWork::OfferRecovery() {
    TRecoveryCopy copy;
    if (!recovery.TakeOffer(copy)) return;
    // The lines are made before the move below empties copy.
    const std::vector<std::string> lines = TRecoveryFile::OfferLines(copy, "an unnamed scene");
    offered = std::move(copy);
    recover.Ask("Recover unsaved work", lines, {{"IDRC_Restore", "Restore"}, {"IDRC_Discard", "Discard"}});
}

void TUnsavedWork::Restore(const TRecoveryCopy& copy) {
    // The copy reads as a scene file from a private file of its own.
    std::string why;
    const std::string temp = TStateFolder::FileIn("recovered-scene.xml", why);
    if (temp.empty() || !TStateFolder::WritePrivate(temp, copy.payload, why)) {
        g_Log.WriteLine("Recovery copy not restored: %s", why.c_str());
        return;
    }
    editing.RestoreScene(temp, copy.documentPath);
    // RestoreScene has to be finished with the temporary file when it returns.
    std::remove(temp.c_str());
}

void TUnsavedWork::Opened(const std::string& path) {
    std::string why;
    if (!recent.Add(path, why)) g_Log.WriteLine("Recent scenes not kept: %s", why.c_str());
    FillRecent();
}

void TUnsavedWork::FillRecent() {
    // Until the combo exists recentFilled stays false, so Poll tries again in the next frame; the
    // list is loaded just once, on the first fill.
    if (!g_GUI.FindByID(kRecentCombo)) return;
    if (!recentFilled) recent.Load();
    recentFilled = true;
    g_GUI.ResetContent(kRecentCombo);
    g_GUI.AddString(kRecentCombo, "Recent scenes");
    for (const std::string& e : recent.Entries()) g_GUI.AddString(kRecentCombo, e.c_str());
    g_GUI.SetCurSel(kRecentCombo, 0);
}
