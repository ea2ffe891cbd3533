// A list box kept showing a list of names the node owns: the rows are
// rebuilt only when a name changed (so the user's own selection clicks
// and scrolling survive every other frame), and the selection is put back
// then. Shared by the trigger panels.
// Depends on the GUI manager.
#pragma once

#include <string>
#include <vector>

// True when the rows had to be rebuilt.
bool ShowListRows(const char* listId, const std::vector<std::string>& rows, int selected);
