// Dialog and panel description reader under hostile input: both file
// kinds, then the widget tree it built is laid out, routed a press and
// drawn (without a device nothing reaches the GPU) and destroyed.
#include <cstdint>
#include <cstring>

#include "gui/GUI_Manager.h"
#include "gui/GuiDescription.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    for (bool panels : {false, true}) {
        GuiDescription reader(g_GUI);
        reader.loadPictures = false;
        reader.Read(text, size, panels, &g_GUI);
        if (reader.widgets > GuiDescription::kMaxWidgets + 1) __builtin_trap();
        for (const TGuiIdUse& id : reader.ids)
            if (id.id.size() > GuiDescription::kIdLimit) __builtin_trap();
        for (int i = 0; i < g_GUI.Base_Widget::GetChildCount(); ++i) g_GUI.GetChild(i)->Show();
        g_GUI.OnMouseMove(0.5f, 0.5f);
        g_GUI.OnLButtonDown(0.5f, 0.5f);
        g_GUI.OnLButtonUp(0.5f, 0.5f);
        g_GUI.Render(g_GUI.Skin());
        g_GUI.DestroyChildren();
        g_GUI.SetModalChild(nullptr);
    }
    return 0;
}
