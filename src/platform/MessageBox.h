// Stand-in for the system message box. Where a display and the dialog
// toolkit are available the hosts install a real dialog through
// SetMessageBoxHandler; the default writes the text to standard error.
#pragma once

#include <functional>

enum MessageBoxIcon { MB_ICON_NONE = 0, MB_ICON_WARNING = 1, MB_ICON_ERROR = 2, MB_ICON_INFO = 3 };

using MessageBoxHandler = std::function<void(const char* text, const char* caption, MessageBoxIcon icon)>;

void ShowMessageBox(const char* text, const char* caption, MessageBoxIcon icon = MB_ICON_NONE);

// Replaces the handler; an empty handler restores the default. Returns the
// previous one so tests can restore it.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);
