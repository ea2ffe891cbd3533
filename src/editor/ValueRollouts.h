// The editor's side of the value containers (TValueContainer): the
// rollouts that show a node type's extra values in its value dialog, one
// rollout per group, a label and an edit box per value; writing the bound
// node's values into the boxes and reading back the boxes the user
// finished with Enter.
// Depends on the value containers and the GUI manager.
#pragma once

class TValueContainer;

// Once per type, at the editor's reset. A missing dialog creates nothing.
void BuildRollouts(TValueContainer& values, const char* dialogId);
// bool "1" / "0", int "%i", float "%4.4f", strings as they are.
void RefreshRollouts(const TValueContainer& values);
// Entries whose box raised Enter this frame take its text.
void ReadRollouts(const TValueContainer& values);
