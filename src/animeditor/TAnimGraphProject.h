// The animation-graph editor's whole editable state: the nodes (boxes for
// animation nodes, diamonds for logic nodes) with their links and canvas
// positions, the clip list the nodes point into, the start node's name
// and the counter that numbers new nodes. It is a plain value (copies are
// snapshots) and reads and writes the .eap text the engine plays, so a
// project goes to and from memory as well as to and from a file.
// Depends on the engine's clip records, the property readers and TinyXML.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/mesh/AnimClip.h"

constexpr int kEditNameLength = 64;  // node names, commands and link targets
constexpr float kEditBlendTime = 0.2f;

struct TAnimEditLink {
    char command[kEditNameLength] = "";
    char target[kEditNameLength] = "";  // the target node's name
    float blendTime = kEditBlendTime;   // seconds
};

struct TAnimEditNode {
    char name[kEditNameLength] = "Node";
    bool looped = true;
    int32_t startFrame = -1;  // kept and written, not edited here
    int32_t endFrame = -1;
    int32_t defaultLink = -1;  // index into links; -1 none (never renumbered)
    int32_t clip = -1;         // index into the clip list; -1 none
    std::vector<TAnimEditLink> links;
    float x = 0.5f, y = 0.5f;  // canvas position of the centre, without the pan
    bool logicNode = false;
    bool randomLinkMove = false;
};

class TAnimGraphProject {
public:
    char startNodeName[kEditNameLength] = "";
    int32_t nodeCounter = 0;
    std::vector<TAnimEditNode> nodes;      // file order and drawing order
    std::vector<TAnimSequence> clips;      // name, folder, length, frame duration; no tracks

    void Clear();
    // The first node named name without regard to case; -1 none.
    int FindNode(const char* name) const;
    // Whether link j of node i names an existing logic node.
    bool LinksToLogic(int i, int j) const;

    // A node named "Node%i" from the counter at (x, y), appended; the
    // counter moves on; the first node of an empty start becomes the
    // start node. Returns its index. A logic node only once a start node
    // exists (-1 otherwise).
    int AddNode(float x, float y, bool logic);
    // A copy of node i's clip, flags and frames, 0.02 down and right, no
    // links, named from the counter. Returns its index.
    int CopyNode(int i);
    // Node i and every link that ends at it; the start node's name is
    // emptied when no node is left.
    void DeleteNode(int i);
    void DeleteLink(int i, int j);
    // A link from node from to node to (empty command, 0.2 s).
    void AddLink(int from, int to);
    // Node i takes newName (cut to fit); every link that named its old
    // name (exactly) names the new one.
    void RenameNode(int i, const char* newName);
    // The index of the clip named name in folder (without regard to case); -1 none.
    int FindClip(const char* name, const char* folder) const;

    // The .eap text: nodes in order with their positions and links, then
    // one "AnimSequence" per clip.
    std::string Write() const;
    // Reads .eap text into this project (cleared first). Nodes take the
    // defaults above, named "Node%i" from the stored counter, at
    // (defaultX, defaultY) unless the file places them; defaultLink as
    // stored. Each clip entry goes to addClip (path, name), in order. False
    // (and an empty project) when the text does not parse or has no
    // "AnimGraph" root; why then says so.
    bool Read(const std::string& text, float defaultX, float defaultY,
              const std::function<void(const char* path, const char* name)>& addClip, std::string& why);
};

// An ESA file's header into a clip record: name, folder as given, length
// and frame duration. False (why says so) when it cannot be read, is not
// an ESA file or is of another version.
bool ReadClipHeader(const char* path, TAnimSequence& clip, std::string& why);
