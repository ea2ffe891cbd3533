/*
 * Turns a container's entries into labelled edit boxes and moves values both ways between those
 * boxes and the bound node. BuildRollouts creates the widgets and stores each box's id in its
 * entry; RefreshRollouts and ReadRollouts find the boxes by that id, so building comes first.
 * Entries without an id or a bound value are skipped in both directions. The kind of an entry
 * decides the type its value pointer is cast to, so the two must agree.
 */
#include "editor/ValueRollouts.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gui/GUI_Manager.h"
#include "gui/widgets/GUI_EditBox.h"
#include "platform/TextUtil.h"
#include "scene/TValueContainer.h"

// Sizes are fractions of a 1024 x 768 screen, with 30 units to a row.
void BuildRollouts(TValueContainer& values, const char* dialogId) {
    if (!dialogId || !*dialogId || !g_GUI.FindByID(dialogId)) return;
    const auto& entries = values.Entries();
    const float total = float(entries.size());
    char rolloutId[Base_Widget::kIdLength] = {};
    Base_Widget* rollout = nullptr;
    const char* group = nullptr;
    // rows restarts with each group and places the widgets; n runs on through the whole dialog and
    // keeps widget ids distinct, even numbers for labels and odd ones for boxes.
    int rows = 0, n = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        const TValueContainer::Entry& e = entries[i];
        // A group is compared with the entry just before it, so entries of one group must stand
        // together; a group name that returns later starts a second rollout.
        if (!group || std::strcmp(group, e.group) != 0) {
            // The rollout was created tall enough for all entries and now shrinks to its own: 3
            // rows give (3 * 30 + 25) / 768.
            if (rollout) rollout->SetHeight((float(rows) * 30 + 25) / 768);
            std::snprintf(rolloutId, sizeof rolloutId, "rollout_%s%i", dialogId, int(i));
            rollout = g_GUI.AddWidget(GUI_Manager::K_Rollout, dialogId, rolloutId, 0, 0, 0.234375f,
                                      (total * 30 + 40) / 768);
            if (rollout) rollout->SetText(e.group);
            group = e.group;
            rows = 0;
        }
        // A rollout that could not be created drops its group's rows; their entries get no id and
        // stay out of refresh and read-back.
        if (!rollout) continue;
        char labelId[Base_Widget::kIdLength], boxId[Base_Widget::kIdLength];
        std::snprintf(labelId, sizeof labelId, "rollout_widget_%s%i", dialogId, n);
        std::snprintf(boxId, sizeof boxId, "rollout_widget_%s%i", dialogId, n + 1);
        n += 2;
        if (Base_Widget* label = g_GUI.AddWidget(GUI_Manager::K_Static, rolloutId, labelId, 5.0f / 1024,
                                                 (float(rows) * 30 + 4) / 768, 140.0f / 1024, 26.0f / 768))
            label->SetText(e.name);
        if (Base_Widget* box = g_GUI.AddWidget(GUI_Manager::K_EditBox, rolloutId, boxId, 145.0f / 1024,
                                               float(rows) * 30 / 768, 130.0f / 1024, 26.0f / 768)) {
            box->SetText("0");
            if (e.kind == TValueContainer::kInt) box->SetStyle(GUI_EditBox::kDigits);
            else if (e.kind == TValueContainer::kFloat) box->SetStyle(GUI_EditBox::kSignedReal);
            values.SetWidgetId(i, boxId);
        }
        ++rows;
    }
    if (rollout) rollout->SetHeight((float(rows) * 30 + 25) / 768);
}

// Overwrites whatever the boxes hold, including text not yet finished with Enter.
void RefreshRollouts(const TValueContainer& values) {
    for (const TValueContainer::Entry& e : values.Entries()) {
        if (!e.value || !e.widgetId[0]) continue;
        char text[Base_Widget::kTextLength];
        switch (e.kind) {
            case TValueContainer::kBool: CopyText(text, *static_cast<bool*>(e.value) ? "1" : "0"); break;
            case TValueContainer::kInt: std::snprintf(text, sizeof text, "%i", int(*static_cast<int32_t*>(e.value))); break;
            case TValueContainer::kFloat: std::snprintf(text, sizeof text, "%4.4f", double(*static_cast<float*>(e.value))); break;
            default: CopyText(text, static_cast<const char*>(e.value)); break;
        }
        g_GUI.SetText(e.widgetId, text);
    }
}

// The container is const, but the values are written through its pointers into the bound node.
void ReadRollouts(const TValueContainer& values) {
    for (const TValueContainer::Entry& e : values.Entries()) {
        if (!e.value || !e.widgetId[0] || !g_GUI.IsCommand(e.widgetId, 5)) continue;
        const char* text = g_GUI.GetText(e.widgetId);
        switch (e.kind) {
            // Exactly "1" means true; any other text, such as "true", gives false.
            case TValueContainer::kBool: *static_cast<bool*>(e.value) = std::strcmp(text, "1") == 0; break;
            case TValueContainer::kInt: {
                // As "%i" reads (decimal, 0x hex, 0 octal), held to the
                // field's range instead of overflowing it.
                char* end = nullptr;
                const long long v = std::strtoll(text, &end, 0);
                // Text without a leading number keeps the old value, while 3000000000 is stored as
                // 2147483647.
                if (end != text)
                    *static_cast<int32_t*>(e.value) = int32_t(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
                break;
            }
            case TValueContainer::kFloat: {
                float v = 0;
                // sscanf also accepts "inf" and "nan"; the finite check keeps them out of the
                // node.
                if (std::sscanf(text, "%f", &v) == 1 && std::isfinite(v)) *static_cast<float*>(e.value) = v;
                break;
            }
            default:
                // A capacity of 0 leaves the string unwritten.
                if (e.capacity > 0) CopyText(static_cast<char*>(e.value), e.capacity, text);
                break;
        }
    }
}
