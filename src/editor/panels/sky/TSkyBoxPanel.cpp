/*
 * Lets the user step through the sky box's sides and give each its own texture file. The node's
 * selectedSide is the shared state: the list sets it, and ShowSide and the load button act on it.
 * There is no refresh here, so whatever changes the side or its file has to call ShowSide
 * afterwards.
 */
#include "editor/panels/sky/TSkyBoxPanel.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include "editor/panels/PanelControls.h"
#include "gui/GUI_Manager.h"
#include "log/TLogFile.h"
#include "nodes/sky/TNode_SkyBox.h"

namespace {
constexpr const char* kList = "IDSB_Sides";
constexpr const char* kPicture = "IDSB_Tex";
constexpr const char* kLoad = "IDSB_Load";
// The row number is used directly as the side's index, so this order has to follow that of the
// node's sides.
constexpr const char* kRows[TNode_SkyBox::kSides] = {"Front Side", "Back Side", "Right Side",
                                                     "Left Side",  "Up Side",   "Down Side"};
}  // namespace

void TSkyBoxPanel::ShowSide(TNode_SkyBox& sky) {
    // Keeps the array index in range: with six sides, 7 becomes 5 and -1 becomes 0.
    sky.selectedSide = std::clamp(sky.selectedSide, 0, TNode_SkyBox::kSides - 1);
    const TNode_SkyBox::Side& side = sky.sides[sky.currentSet][sky.selectedSide];
    if (Base_Widget* picture = g_GUI.FindByID(kPicture)) picture->SetShowsPicture(true);
    g_GUI.SetPicture(kPicture, side.texture);
    g_GUI.SetText(kLoad, side.file);
}

void TSkyBoxPanel::ShowPanel(TPanelContext&, TNode& node, TNode_GFX*, bool on) {
    g_GUI.ShowWidget("IDD_SkyBox", on);
    if (!on) return;
    auto& sky = static_cast<TNode_SkyBox&>(node);
    // Without the reset the rows would be added again each time the panel is shown.
    g_GUI.ResetContent(kList);
    for (const char* row : kRows) g_GUI.AddString(kList, row);
    sky.selectedSide = std::clamp(sky.selectedSide, 0, TNode_SkyBox::kSides - 1);
    g_GUI.SetCurSel(kList, sky.selectedSide);
    ShowSide(sky);
}

void TSkyBoxPanel::OnPanelEvent(TPanelContext&, TNode& node, TNode_GFX*) {
    auto& sky = static_cast<TNode_SkyBox&>(node);
    if (g_GUI.IsCommand(kList, 9)) {
        const int row = g_GUI.GetCurSel(kList);
        // A row outside the list, such as no selection, leaves the side as it was.
        if (row >= 0 && row < TNode_SkyBox::kSides) sky.selectedSide = row;
        ShowSide(sky);
    }
    if (!PanelClicked(kLoad)) return;
    TPanelFileChoice c;
    c.title = "Select Texture";
    c.filterLabel = "Textures (*.*)";
    c.pattern = "*.*";
    c.folderUnderProject = "Data/Textures/SkyBox/";
    std::string path;
    if (!ChoosePanelFile(c, path)) return;
    // The scene names the file only; it is read from the sky-box folder.
    const std::string name = std::filesystem::path(path).filename().string();
    // A name of exactly kFileNameSize characters is refused too, as the terminator needs the last
    // place.
    if (name.empty() || name.size() >= size_t(TNode_SkyBox::kFileNameSize)) {
        g_Log.WriteLine("SkyBox \"%s\": texture name too long (at most %d characters): %s", sky.GetName(),
                        TNode_SkyBox::kFileNameSize - 1, name.c_str());
        return;
    }
    sky.LoadSide(sky.selectedSide, name.c_str());
    ShowSide(sky);
}
