// What keeps the graph editor's user from losing work: the undo history
// (each change a pair of whole graphs, put back by reading the graph text
// again), the " *" of the window title while the graph differs from its
// file, the question before New, Load and Quit with unsaved changes
// ("IDD_Unsaved": save, discard or cancel), the recovery copy (every two
// minutes with unsaved changes and when a signal ends the run) that the
// next start offers ("IDD_Recover"), the recent graphs and the keys overlay.
// Depends on the editor's application, the undo history, the question
// dialog, the recovery file, the recent-files list and the keys overlay.
#pragma once

#include <chrono>
#include <string>

#include "app/authoring/TQuestionDialog.h"
#include "app/authoring/TRecentFiles.h"
#include "app/authoring/TRecoveryFile.h"
#include "app/authoring/TShortcutsOverlay.h"
#include "app/authoring/TUndoHistory.h"

class CAnimGraphEditor;

class TGraphEditorWork {
public:
    static constexpr double kRecoverySeconds = 120;
    enum class Action { None, New, Load, Quit };

    explicit TGraphEditorWork(CAnimGraphEditor& editor);

    // A change of the graph from before (its text) to the graph now: one
    // undo step, the redo steps dropped; nothing when both are equal.
    void Record(std::string before);
    // The graph's text now.
    std::string Now() const;
    bool Undo();
    bool Redo();
    TUndoHistory& History() { return history; }
    bool IsModified() const { return history.IsModified(); }
    // The graph was loaded or made new (the history is forgotten) / saved.
    void Loaded(const std::string& path);
    void Cleared();
    void Saved(const std::string& path);

    // Runs the action, after asking when the graph has unsaved changes.
    void Then(Action action);
    // The close box: true when the window may close now.
    bool MayQuit();
    // Once a frame: the open question's answer, the timed recovery copy,
    // the title.
    void Poll(bool changeGoingOn);
    bool IsAsking() const { return unsaved.IsOpen() || recover.IsOpen(); }
    // The keys overlay's frame: true when the keys were the overlay's.
    bool PollOverlay(bool textFieldFocused) { return shortcuts.Poll(textFieldFocused); }
    TShortcutsOverlay& Shortcuts() { return shortcuts; }
    void WriteRecovery();
    void OfferRecovery();
    void SetRecoveryInterval(double seconds) { recoverySeconds = seconds; }
    TRecoveryFile& Recovery() { return recovery; }
    TRecentFiles& Recent() { return recent; }
    void UpdateTitle();

private:
    static void Apply(void* owner, const std::string& state);
    void Run(Action action);

    CAnimGraphEditor& editor;
    TUndoHistory history;
    TSnapshotUndo snapshots;
    TQuestionDialog unsaved{"IDD_Unsaved"};
    TQuestionDialog recover{"IDD_Recover"};
    TRecoveryFile recovery{"graph"};
    TRecentFiles recent{"graphs"};
    TShortcutsOverlay shortcuts;
    TRecoveryCopy offered;
    Action pending = Action::None;
    double recoverySeconds = kRecoverySeconds;
    std::chrono::steady_clock::time_point lastCopy = std::chrono::steady_clock::now();
    int titleShown = -1;  // the modified flag the title shows; -1 not yet set
    std::string titlePath;
};
