// Generates the demo Data tree: the host's own files (digits, loading
// picture, bitmaps, settings and texts), the font, textures, sounds, models
// and the demo scene. Deterministic: running it twice gives identical files.
#pragma once

#include <string>
#include <vector>

struct TContentReport {
    std::vector<std::string> written;  // paths relative to the output folder
    std::vector<std::string> errors;
};

// Creates a folder and its parents; false when it is not there after.
bool MakeFolder(const std::string& path);

// Records a file as written (ok) or failed; rel is relative to Data/.
void NoteFile(TContentReport& report, bool ok, const std::string& rel);

// Writes the tree under outFolder (which will hold "Data/...").
TContentReport GenerateDemoData(const std::string& outFolder);

// The parts, for tests and for tools that need only some of them.
void GenerateHostFiles(const std::string& dataFolder, TContentReport& report);
void GenerateFont(const std::string& dataFolder, TContentReport& report);
// The GUI skin, the colour dialog's pictures and the widget gallery dialog.
void GenerateGui(const std::string& dataFolder, TContentReport& report);
void GenerateTextures(const std::string& dataFolder, TContentReport& report);
void GenerateSounds(const std::string& dataFolder, TContentReport& report);
// The graph editor's pictures: the node box and the arrow mark.
void GenerateEditorPictures(const std::string& data, TContentReport& r);
void GenerateEditorMeshes(const std::string& dataFolder, TContentReport& report);
// The figure (mesh, clips in Anims/, graph) and the props, under Meshes/.
void GenerateModels(const std::string& dataFolder, TContentReport& report);
void GenerateScene(const std::string& dataFolder, TContentReport& report);
