// The animation graph as an .eap file describes it: nodes with their links,
// the start node and the clips to load, plus the editor's own values. Read
// from XML text with TinyXML; written by the content writers. Depends on
// the property readers and the log.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/mesh/AnimClip.h"

constexpr int kAnimNodeNameLength = 64;  // node names, link commands and targets
constexpr float kDefaultBlendTime = 0.2f;  // seconds, when a link names none

struct TAnimLink {
    char command[kAnimNodeNameLength] = "";
    char target[kAnimNodeNameLength] = "";
    float blendTime = kDefaultBlendTime;
};

struct TAnimNode {
    char name[kAnimNodeNameLength] = "";
    bool looped = false;
    int32_t startFrame = 0;  // kept for the editor; playback does not use them
    int32_t endFrame = 0;
    int32_t defaultLink = -1;  // index into links
    int32_t clip = 0;          // index into the graph's loaded clips
    bool logic = false;
    bool randomLinkMove = false;
    std::vector<TAnimLink> links;
};

struct TAnimGraphFileNode {
    TAnimNode node;
    float x = 0, y = 0;  // position on the editor's canvas
};

struct TAnimGraphFileClip {
    char name[kAnimNameLength] = "";
    char path[kAnimNameLength] = "";
};

struct TAnimGraphFile {
    char startNode[kAnimNodeNameLength] = "";
    int32_t counter = 0;  // the editor's own counter
    std::vector<TAnimGraphFileNode> nodes;
    std::vector<TAnimGraphFileClip> clips;
};

// Parses the text of an .eap file. False, with one log line naming
// sourceName, when it does not parse, nests too deeply or has no
// "AnimGraph" root. Missing values keep the defaults above; a node with
// links and no default link gets link 0 as its default. When given,
// *reason receives a failure's description (a static text).
bool DecodeAnimGraph(const std::string& text, const char* sourceName, TAnimGraphFile& out,
                     const char** reason = nullptr);
