// What both editors share around their own work: the project folder
// ("--data DIR", the editor's own files beside the program where the
// project lacks them), the start of the GUI (the dialog file, the control
// panel and node editor shown, the engine font) and the pointer the GUI
// draws itself (a mask and a picture from "Data\GUI\").
// Depends on the GUI manager, the engine font, the buffer pool, the
// texture manager and the render device.
#pragma once

#include <string>

#include "engine/render/TBufferPool.h"
#include "engine/render/TTextureManager.h"

class TEditorShell {
public:
    // "--data DIR" at argv[i]: 1 taken (i moved past DIR), 0 not this
    // option, -1 with a one-line reason in error.
    int TakeDataOption(int argc, char** argv, int& i, std::string& error);
    // The lines of "--help" for it.
    static const char* DataOptionHelp();
    // Into the project folder when one was given; the editor's own Data
    // tree beside the program becomes the fallback. False with a reason.
    bool EnterProjectFolder(std::string& error);
    const std::string& ProjectFolder() const { return projectFolder; }
    // The folder of the running program; empty when unknown.
    const std::string& ProgramFolder() const { return programFolder; }

    // InitGUI, the dialogs of dialogFile, "IDD_ControlPanel" and
    // "IDD_NODEED" shown, the engine font and the pointer's pictures.
    void StartGui(const char* dialogFile);
    // The pointer at (nx, ny) (viewport fractions): the mask, then the
    // picture; leaves alpha blending on and the blend factors at source
    // alpha / one.
    void DrawPointer(float nx, float ny);

private:
    std::string projectFolder;  // holds Data/; empty: the working folder
    std::string programFolder;
    TBufferRef cursorQuad = -1;
    TTextureRef cursorPicture, cursorMask;
};
