// Answers for the open- and save-file dialogs given ahead of time, so a run
// driven by an input script never shows a dialog: the script queues an answer
// (a path, or "cancelled") and the next dialog takes it instead of opening a
// window. While scripted mode is on, a dialog with no answer waiting counts as
// cancelled. Depends on the standard library only.
#pragma once

#include <string>

namespace ScriptedFileAnswers {

// Queues the answer for the next file dialog; an empty path cancels it.
void Push(const std::string& path);
// Scripted runs switch this on: dialogs are never shown while it is on.
void SetScripted(bool on);
bool IsScripted();
// Takes the oldest queued answer. Returns false when none is waiting; then
// `cancelled` is true in scripted mode (the dialog must not be shown).
// On true, `cancelled` tells a cancel answer from a path in `path`.
bool Take(std::string& path, bool& cancelled);
void Clear();

}  // namespace ScriptedFileAnswers
