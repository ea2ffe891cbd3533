// The billboard type's panel.
#include <memory>

#include "editor/panels/TNodePanels.h"
#include "editor/panels/sky/TBillBoardsPanel.h"

// Hands the table sole ownership of a new billboard panel.
void AddBillBoardsPanels(TNodePanels& table) { table.Add(std::make_unique<TBillBoardsPanel>()); }
