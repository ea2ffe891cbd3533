/*
 * Wraps the GUI manager's text, slider and command calls so that panels get values already held to
 * their limits. Readers take a fallback or a size and return something usable for empty or odd
 * text. The file helpers treat the current working folder as the project folder, asking for it
 * anew on each call, so a change of working folder changes their results.
 */
#include "editor/panels/PanelControls.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "editor/TypedText.h"
#include "gui/GUI_Manager.h"
#include "platform/gtk/FileChooser.h"

bool PanelClicked(const char* id) { return g_GUI.IsCommand(id, 2) || g_GUI.IsCommand(id, 5); }

bool PanelEntered(const char* id) { return g_GUI.IsCommand(id, 5); }

unsigned SwatchColourOf(float r, float g, float b) {
    // The finite check comes first because converting NaN to unsigned is undefined; infinity
    // counts as 0 too. (1, 0.5, 0) gives 0xFFFF7F00, as 127.5 truncates to 127.
    auto channel = [](float v) { return unsigned(std::clamp(std::isfinite(v) ? v : 0.0f, 0.0f, 1.0f) * 255); };
    return 0xFF000000u + channel(r) * 65536u + channel(g) * 256u + channel(b);
}

void SetNumberText(const char* id, float value, const char* format) {
    char text[64];
    std::snprintf(text, sizeof text, format, double(value));
    g_GUI.SetText(id, text);
}

void SetIntText(const char* id, int value) {
    char text[32];
    std::snprintf(text, sizeof text, "%i", value);
    g_GUI.SetText(id, text);
}

// A leading number is enough: "12abc" reads as 12. Clamping happens in double, before the
// narrowing to float, so 1e300 with hi 100 gives 100. lo must not exceed hi.
float ReadNumberText(const char* id, float lo, float hi, float fallback) {
    const char* text = g_GUI.GetText(id);
    char* end = nullptr;
    const double v = text ? std::strtod(text, &end) : 0;
    if (!text || end == text || !std::isfinite(v)) return fallback;
    return float(std::clamp(v, double(lo), double(hi)));
}

int ReadIntText(const char* id, int lo, int hi, int fallback) {
    const char* text = g_GUI.GetText(id);
    char* end = nullptr;
    // Base 10 throughout: "010" is 10 here, whereas ReadRollouts reads it as octal 8.
    const long long v = text ? std::strtoll(text, &end, 10) : 0;
    if (!text || end == text) return fallback;
    return int(std::clamp<long long>(v, lo, hi));
}

void SetSlider(const char* id, int range, int pos, const char* valueText) {
    g_GUI.SetRange(id, range);
    // range must not be negative, as std::clamp needs its low bound at or below its high one.
    g_GUI.SetPos(id, std::clamp(pos, 0, range));
    ShowSliderValue(id, valueText);
}

void ShowSliderValue(const char* id, const char* valueText) {
    const std::string label = std::string(id) + "_Value";
    if (g_GUI.FindByID(label.c_str())) g_GUI.SetText(label.c_str(), valueText);
}

int SliderPos(const char* id, int range) { return std::clamp(g_GUI.GetPos(id), 0, range); }

std::string FieldText(const char* id, size_t size) {
    // A 16-byte field takes 15 bytes of text; the size test keeps 0 - 1 from wrapping to a huge
    // limit.
    return size ? WholeCharacters(g_GUI.GetText(id), size - 1) : std::string();
}

namespace {
std::string ProjectFolder() {
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::current_path(ec);
    return ec ? std::string(".") : p.string();
}
}  // namespace

bool ChoosePanelFile(const TPanelFileChoice& choice, std::string& path) {
    FileChooserRequest r;
    r.save = choice.save;
    r.title = choice.title;
    r.folder = ProjectFolder() + "/" + choice.folderUnderProject;
    r.filterLabel = choice.filterLabel;
    r.pattern = choice.pattern;
    r.defaultExtension = choice.defaultExtension;
    // A file to be saved may be new, so it need not exist.
    r.mustExist = choice.mustExist && !choice.save;
    std::string chosen;
    if (!ChooseFile(r, chosen)) return false;
    std::error_code ec;
    const std::filesystem::path abs = std::filesystem::absolute(chosen, ec);
    path = ec ? chosen : abs.lexically_normal().string();
    return true;
}

std::string ProjectRelative(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path root = fs::absolute(ProjectFolder(), ec).lexically_normal();
    const fs::path p = fs::absolute(path, ec).lexically_normal();
    if (ec) return path;
    const fs::path rel = p.lexically_relative(root);
    // The first path component is compared, not characters: beside a root /work/game,
    // /work/game2/a.png becomes "../game2/a.png" and counts as outside.
    if (rel.empty() || *rel.begin() == "..") return path;
    return rel.generic_string();
}
