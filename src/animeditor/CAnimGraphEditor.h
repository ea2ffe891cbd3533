// The animation-graph editor's application on the editors' core: so far
// the empty canvas, drawn and presented each frame; the graph canvas and
// its GUI join with their issue.
// Depends on the application core and the render device.
#pragma once

#include <string>

#include "app/ICore.h"

class CAnimGraphEditor : public ICore {
public:
    void SetupRenderStates() override;
    void RenderFrame() override;

protected:
    const char* ProgramName() const override { return "velmor-animeditor"; }
    const char* Description() const override { return "The animation-graph editor"; }
    // "--recent": the recent graphs (the state folder's "recent-graphs").
    int TakeAppOption(int argc, char** argv, int& i, std::string& error) override;
    const char* AppOptionsHelp() const override;
};
