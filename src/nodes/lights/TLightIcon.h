// The editor's picture of a light (and of other placed markers): an icon
// mesh from the editor's mesh folder that follows the node's transform and
// shows while the editor displays icons or the node is selected, never
// while the scene plays. The mesh is shared through the mesh cache, so it
// is drawn at the node's own world matrix.
// Depends on the mesh cache and the scene manager's flags.
#pragma once

#include "engine/mesh/TMeshManager.h"

class TNode;

class TLightIcon {
public:
    static constexpr const char* kFolder = "Data/Editor/Meshes/";

    // Loads file from the editor's mesh folder (a missing file draws nothing).
    void Load(const char* file);
    // When the node's transform-dirty count is above 0: counts it down,
    // places the mesh at the node (scale as height, rotation, position) and
    // gives the node the mesh's world matrix and box; turnBox turns the box
    // by the node's rotation as a model's is.
    void Update(TNode& node, bool turnBox);
    // Whether the node's editor picture shows: never while playing, else
    // when icons are displayed or the node is selected.
    static bool Shows(const TNode& node);
    // Draws the icon when it shows.
    void Render(TNode& node);

    TMeshRef mesh;
};
