// Turns a loaded scene into a screensaver program: the scene file, every
// file the scene uses and the saver's own pictures, settings and texts go
// into one RAR 2.0 archive (entries in name order, one fixed time, so the
// same project always gives the same bytes), which is stored with the icon
// into a copy of the plain saver program as resources "MEDIADATA" 455 and
// "ICON" 224. ExportData copies the scene's files into the project's "Out"
// folder instead, nothing packed.
//
// Nothing outside runs and nothing is waited for. The output folder is
// emptied first, so it is refused when emptying it could lose the user's
// work: the project itself or a folder above it, anything in its Data tree,
// the home folder or one above it, or a folder holding the settings file or
// the saver program. Paths named by the settings file must stay inside the
// project. A file that cannot be copied does not stop the export: it is
// listed in the report, which the callers show.
//
// Depends on the export settings, the RAR writer, the resource bundle and
// the path resolver; the caller hands in the used files (CollectSceneFiles).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "export/SceneFileList.h"

struct TExportReport {
    // The output was written (it may still lack the files listed in missing).
    bool ok = false;
    // Why nothing was written: one line.
    std::string error;
    std::string outFolder;             // absolute
    std::string program;               // ExportSaver: the program written
    std::vector<std::string> written;  // every file written, absolute
    // One line a file that could not be shipped: its path and who names it.
    std::vector<std::string> missing;
    size_t archiveEntries = 0;
    uint64_t archiveSize = 0;
};

class TSaverExport {
public:
    // The archive entries' time: 2000-01-01 00:00 in DOS format.
    static constexpr uint32_t kEntryDosTime = (20u << 25) | (1u << 21) | (1u << 16);
    static constexpr const char* kDataOutFolder = "Out";
    static constexpr const char* kSaverProgramInProject = "Data/Bin/Saver.scr";
    static constexpr const char* kSaverProgramName = "velmor-saver";

    // project: the folder that holds the Data tree (made absolute).
    explicit TSaverExport(const std::string& project);

    // The loaded scene's file: absolute, or relative to the project.
    std::string sceneFile;
    // What the loaded scene uses (CollectSceneFiles).
    std::vector<TSceneFile> sceneFiles;
    // The plain saver program to copy; empty: FindSaverProgram.
    std::string saverProgram;
    // The editor's own tree beside the programs: the scene's files under
    // Data/Editor, Data/GUI and Data/Shaders the project lacks are read
    // there, as the editor reads them. Empty: the project only.
    std::string fallbackRoot;
    // Compressed entries; stored ones when false.
    bool compress = true;

    // settingsFile: absolute, or relative to the project; it must lie inside
    // the project. outFolder, when not empty, replaces the settings file's
    // OutDirectory (absolute, or relative to the project) and may lie outside it.
    TExportReport ExportSaver(const std::string& settingsFile, const std::string& outFolder = "") const;
    TExportReport ExportData() const;

    // Where the saver program is: the project's Data/Bin/Saver.scr when it
    // has one, else velmor-saver beside the running program (or in the
    // build's src folder beside its tools folder); empty when none is found.
    std::string FindSaverProgram() const;
    // Why emptying out would be unsafe; empty when it is safe.
    std::string UnsafeOutputFolder(const std::string& out, const std::string& settingsFile) const;

    const std::string& Project() const { return project; }

private:
    std::string project;
};
