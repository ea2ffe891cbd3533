// What the type panels share for their controls: numbers in edit boxes and
// statics, sliders with their value shown beside them, clicks, text fields
// cut to their size, and the file choices of the panels.
// Depends on the GUI manager and the platform's file chooser.
#pragma once

#include <cstddef>
#include <string>

// Whether the control raised a click (command 2) or Enter (command 5) this frame.
bool PanelClicked(const char* id);
// Whether the edit box raised Enter (command 5) this frame.
bool PanelEntered(const char* id);

// A number written into an edit box or static ("%4.4f" unless told).
void SetNumberText(const char* id, float value, const char* format = "%4.4f");
void SetIntText(const char* id, int value);
// The number typed into an edit box, held to [lo, hi]; fallback when the
// text is not a number.
float ReadNumberText(const char* id, float lo, float hi, float fallback);
int ReadIntText(const char* id, int lo, int hi, int fallback);

// A slider 0..range at pos, and its value as text in the static
// "<slider ID>_Value" beside it (nothing when the panel file has none).
void SetSlider(const char* id, int range, int pos, const char* valueText);
void ShowSliderValue(const char* id, const char* valueText);
// The slider's position held to 0..range.
int SliderPos(const char* id, int range);

// A colour swatch's colour for 0..1 channels: opaque, each channel x 255
// truncated (held to 0..1 first; not a number counts as 0).
unsigned SwatchColourOf(float r, float g, float b);

// The text of an edit box for a field of size bytes (terminator included):
// cut at a character boundary.
std::string FieldText(const char* id, size_t size);

// A file dialog of a panel: the title, filter and first folder (made from
// the project folder, the working folder, and a folder under it such as
// "Data/Textures/"); the answer is absolute. False when cancelled.
struct TPanelFileChoice {
    const char* title = "";
    const char* filterLabel = "";
    const char* pattern = "*.*";
    const char* folderUnderProject = "";
    const char* defaultExtension = "";
    bool mustExist = true;
    bool save = false;
};
bool ChoosePanelFile(const TPanelFileChoice& choice, std::string& path);
// A path inside the project folder as the scene files name it (relative,
// with '/'), or the path unchanged when it lies outside.
std::string ProjectRelative(const std::string& path);
