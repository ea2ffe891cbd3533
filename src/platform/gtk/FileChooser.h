// The open- and save-file dialogs of the editors: an answer queued for
// scripted runs first (ScriptedFileAnswers.h), else the toolkit's file
// chooser where a display is. The working directory is the same after the
// dialog as before it, whatever the chooser did.
// Depends on GTK 3 (in the .cpp only) and the scripted answers.
#pragma once

#include <string>

struct FileChooserRequest {
    bool save = false;
    std::string title;
    std::string folder;       // shown first
    std::string filterLabel;  // "Scene file (*.xml)"
    std::string pattern;      // "*.*"; several separated by ';'
    std::string defaultExtension;  // ".xml": added to a name typed without one
    bool mustExist = false;   // open dialogs: only an existing file is an answer
};

// True with the chosen file in path; false when cancelled or when no dialog
// can be shown (no answer in a scripted run, no display).
bool ChooseFile(const FileChooserRequest& request, std::string& path);
