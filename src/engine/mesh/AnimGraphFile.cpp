/*
 * Turns the XML text of an animation graph into a TAnimGraphFile. DecodeAnimGraph parses the text,
 * requires the AnimGraph root, then collects nodes and clips in two separate passes, so the two
 * kinds of element may be mixed in the file. ReadNode builds each node with its links; values the
 * property readers do not find keep the defaults of the structs.
 */
#include "engine/mesh/AnimGraphFile.h"

#include <tinyxml.h>

#include "log/TLogFile.h"
#include "engine/files/PropertyIO.h"

namespace {
// Flags are set only by the value 1, as the editor writes them.
bool ReadFlag(const TiXmlElement* parent, const char* name) {
    int32_t v = 0;
    return ReadInt(parent, name, v) && v == 1;
}

TAnimNode ReadNode(const TiXmlElement* e) {
    TAnimNode n;
    ReadString(e, "Name", n.name);
    ReadInt(e, "DefLink", n.defaultLink);
    ReadInt(e, "StartFrame", n.startFrame);
    ReadInt(e, "EndFrame", n.endFrame);
    ReadInt(e, "AnimSequence", n.clip);
    n.looped = ReadFlag(e, "Looped");
    n.logic = ReadFlag(e, "LogicNode");
    n.randomLinkMove = ReadFlag(e, "RNDLinkMove");
    // Links are appended in document order, which is what defaultLink counts by.
    for (const TiXmlElement* l = e->FirstChildElement("AnimLink"); l; l = l->NextSiblingElement("AnimLink")) {
        TAnimLink link;
        ReadString(l, "command", link.command);
        ReadString(l, "AnimNode", link.target);
        ReadFloat(l, "BlendTime", link.blendTime);
        n.links.push_back(link);
    }
    // This waits until the links are read, since only then is it known whether link 0 exists. A
    // node without links keeps -1.
    if (!n.links.empty() && n.defaultLink == -1) n.defaultLink = 0;
    return n;
}
}  // namespace

bool DecodeAnimGraph(const std::string& text, const char* sourceName, TAnimGraphFile& out, const char** reason) {
    // Resetting first keeps results of an earlier decode out of the lists and leaves out empty on
    // either failure below.
    out = TAnimGraphFile();
    const char* name = sourceName ? sourceName : "";
    TiXmlDocument doc;
    const char* why = nullptr;
    if (!ParseXmlText(doc, text, &why)) {
        g_Log.WriteLine("AnimGraph: %s is not an animation graph: %s", name, why);
        if (reason) *reason = why;
        return false;
    }
    const TiXmlElement* root = doc.FirstChildElement("AnimGraph");
    if (!root) {
        g_Log.WriteLine("AnimGraph: %s is not an animation graph", name);
        if (reason) *reason = "not an animation graph (no AnimGraph root)";
        return false;
    }
    ReadString(root, "StartNode", out.startNode);
    ReadInt(root, "counter", out.counter);
    for (const TiXmlElement* e = root->FirstChildElement("AnimNode"); e; e = e->NextSiblingElement("AnimNode")) {
        TAnimGraphFileNode node;
        node.node = ReadNode(e);
        ReadFloat(e, "x", node.x);
        ReadFloat(e, "y", node.y);
        out.nodes.push_back(std::move(node));
    }
    // Clips keep their document order.
    for (const TiXmlElement* e = root->FirstChildElement("AnimSequence"); e;
         e = e->NextSiblingElement("AnimSequence")) {
        TAnimGraphFileClip clip;
        ReadString(e, "Name", clip.name);
        ReadString(e, "Path", clip.path);
        out.clips.push_back(clip);
    }
    return true;
}
