// The panels of the paths: object tracks, camera tracks and the Track
// modifier.
#include <memory>

#include "editor/panels/TNodePanels.h"
#include "editor/panels/tracks/TCameraTrackPanel.h"
#include "editor/panels/tracks/TTrackTypePanel.h"

void AddTrackPanels(TNodePanels& table) {
    table.Add(std::make_unique<TTrackTypePanel>());
    table.Add(std::make_unique<TCameraTrackPanel>());
}
