// What keeps the scene editor's user from losing work: New, Load and Quit
// (the control panel's button, the close box) ask first when the scene has
// unsaved changes (save, discard or cancel, "IDD_Unsaved"); a recovery copy
// of the unsaved scene is written aside every two minutes and when a
// signal ends the run, and the next start offers it ("IDD_Recover") and
// then removes it; the recent scenes ("IDCP_Recent") are kept and offered.
// Depends on the editing, the question dialog, the recovery file and the
// recent-files list.
#pragma once

#include <chrono>
#include <string>

#include "app/authoring/TQuestionDialog.h"
#include "app/authoring/TRecentFiles.h"
#include "app/authoring/TRecoveryFile.h"

class TSceneEditing;

class TUnsavedWork {
public:
    static constexpr const char* kRecentCombo = "IDCP_Recent";
    static constexpr double kRecoverySeconds = 120;
    enum class Action { None, New, Load, LoadPath, Quit };

    explicit TUnsavedWork(TSceneEditing& editing);

    // Runs the action, after asking when the scene has unsaved changes.
    void Then(Action action, const std::string& path = "");
    // The close box: true when the window may close now (else the question
    // is asked, and the answer closes it or not).
    bool MayQuit();
    // Once a frame: the open question's answer, the recent-scenes combo,
    // the timed recovery copy.
    void Poll();
    bool IsAsking() const { return unsaved.IsOpen() || recover.IsOpen(); }
    // The recovery copy, now (a signal ends the run); nothing when the
    // scene has no unsaved changes.
    void WriteRecovery();
    // At start: a recovery copy left by an earlier run is offered.
    void OfferRecovery();
    // The scene was loaded from or saved to path.
    void Opened(const std::string& path);
    void SetRecoveryInterval(double seconds) { recoverySeconds = seconds; }
    TRecentFiles& Recent() { return recent; }
    TRecoveryFile& Recovery() { return recovery; }

private:
    void Run(Action action, const std::string& path);
    void FillRecent();
    void Restore(const TRecoveryCopy& copy);

    TSceneEditing& editing;
    TQuestionDialog unsaved{"IDD_Unsaved"};
    TQuestionDialog recover{"IDD_Recover"};
    TRecoveryFile recovery{"scene"};
    TRecentFiles recent{"scenes"};
    TRecoveryCopy offered;
    Action pending = Action::None;
    std::string pendingPath;
    double recoverySeconds = kRecoverySeconds;
    std::chrono::steady_clock::time_point lastCopy = std::chrono::steady_clock::now();
    bool recentFilled = false;
};
