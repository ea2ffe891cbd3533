// The graph tried on its model in a corner of the canvas: the model is
// the mesh beside the graph file with the graph's own name (walker.eap ->
// walker.emd in the same folder), played by a graph instance built from
// the project as it stands, starting at the chosen node, or following a
// chosen link's command from its node, so the blend shows before the
// graph is saved. Depends on the mesh cache, the animation graph and
// manager, the shaders and the render device.
#pragma once

#include <memory>
#include <string>

#include "animeditor/TAnimGraphProject.h"
#include "engine/mesh/TMeshManager.h"
#include "platform/Math3D.h"

class TAnimGraph;

class TAnimGraphPreview {
public:
    // Seconds on the source node before a followed link's command is sent,
    // and the length of one round before it starts again.
    static constexpr float kCommandDelay = 0.6f, kRound = 3.5f;
    // The most one frame moves the preview on (milliseconds).
    static constexpr float kMaxStepMs = 100;

    TAnimGraphPreview();
    ~TAnimGraphPreview();

    // The mesh file beside graphPath with its name ("" when there is none).
    static std::string ModelBeside(const std::string& graphPath);
    // Loads the model and the project's clips; false with a reason.
    bool Start(const TAnimGraphProject& project, const std::string& graphPath, std::string& why);
    void Stop();
    bool IsOn() const { return on; }
    const std::string& ModelPath() const { return modelPath; }
    // What to play: node (-1: the start node) and, when link is not -1,
    // the command of that link of the node. Restarts the round when it changed.
    void Show(const TAnimGraphProject& project, int node, int link);
    void Update(float dtMs);
    // Into the viewport rectangle (pixels) of the back buffer.
    void Draw(uint32_t x, uint32_t y, uint32_t w, uint32_t h);
    // The node the graph plays now ("" when none).
    std::string CurrentNodeName() const;

private:
    void Rebuild(const TAnimGraphProject& project);
    void Restart();

    bool on = false;
    std::string modelPath;
    TMeshRef mesh;
    std::unique_ptr<TAnimGraph> graph;
    std::string builtFrom;  // the project text the graph was made of
    std::string clipsFrom;  // the clip list it loaded
    std::string node, command;
    int nodeIndex = -1, linkIndex = -1;
    float roundTime = 0;
    bool sent = false;
    Vec3 centre{0, 0, 0};
    float radius = 1;
    bool framed = false;  // by the posed skeleton
};
