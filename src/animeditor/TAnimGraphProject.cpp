/*
 * Holds the editable graph, changes it, and turns it into XML text and back; it also reads the
 * header of a clip file. Links refer to their target by name and not by index, so nodes can be
 * removed from the list without renumbering links, while renaming and deleting have to walk the
 * links of all nodes. Nodes refer to clips by number, which makes the order of the clip list part
 * of the data. Write gives the same text for the same graph, so callers can compare texts to
 * detect a change. Read empties the graph first and hands clips to a callback instead of storing
 * them.
 */
#include "animeditor/TAnimGraphProject.h"

#include <tinyxml.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/files/DataPaths.h"
#include "engine/files/PropertyIO.h"
#include "platform/TextUtil.h"

namespace {
// Four bytes of tag, two of version, four of length and four of frame duration.
constexpr size_t kEsaHeaderBytes = 14;

// Attribute text with the characters that would end it or start markup escaped.
std::string Escaped(const char* text) {
    std::string out;
    for (const char* p = text; *p; ++p) {
        // An apostrophe passes through unchanged, because Text puts values between double quotes.
        switch (*p) {
            case '"': out += "&quot;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '&': out += "&amp;"; break;
            default: out += *p;
        }
    }
    return out;
}

// Two spaces per level before the first line of the pattern only.
void Put(std::string& out, int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
void Put(std::string& out, int level, const char* format, ...) {
    out.append(size_t(2 * level), ' ');
    char line[512];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    // vsnprintf returns the length it wanted to write, which may exceed the buffer, so the count
    // is held to the 511 characters really there. A negative result means a format error and adds
    // nothing after the indent.
    if (n > 0) out.append(line, size_t(n) < sizeof line ? size_t(n) : sizeof line - 1);
}

void Text(std::string& out, int level, const char* name, const char* value) {
    Put(out, level, "<%s val=\"%s\">\n</%s>\n", name, Escaped(value).c_str(), name);
}
void Int(std::string& out, int level, const char* name, int32_t value) {
    Put(out, level, "<%s val=\"%i\">\n</%s>\n", name, int(value), name);
}
void Flag(std::string& out, int level, const char* name, bool value) {
    Put(out, level, "<%s val=\"%d\">\n</%s>\n", name, value ? 1 : 0, name);
}
// Three decimals are kept: 0.12345 is written as 0.123, so a position or blend time comes back
// rounded to a thousandth.
void Real(std::string& out, int level, const char* name, float value) {
    Put(out, level, "<%s val=\"%4.3f\">\n</%s>\n", name, double(value), name);
}

bool ReadFlag(const TiXmlElement* e, const char* name, bool& target) {
    int32_t v = 0;
    if (!ReadInt(e, name, v)) return false;
    // Only 1 counts as true; 0, 2 or -1 give false. A missing element returns earlier and leaves
    // the target at its default.
    target = v == 1;
    return true;
}

// A position that would put a node nowhere keeps the default.
void ReadPosition(const TiXmlElement* e, const char* name, float& target) {
    float v = 0;
    if (ReadFloat(e, name, v) && std::isfinite(v)) target = v;
}
}  // namespace

// Assigning a fresh object resets every member, including any added later.
void TAnimGraphProject::Clear() { *this = TAnimGraphProject(); }

// The first match in list order wins, without regard to case. Links are resolved through this
// search too, so when two nodes share a name, links to it lead to the earlier one.
int TAnimGraphProject::FindNode(const char* name) const {
    for (size_t i = 0; i < nodes.size(); ++i)
        if (EqualsNoCase(nodes[i].name, name)) return int(i);
    return -1;
}

// A bad index or a target that names no node gives false.
bool TAnimGraphProject::LinksToLogic(int i, int j) const {
    if (i < 0 || size_t(i) >= nodes.size() || j < 0 || size_t(j) >= nodes[size_t(i)].links.size()) return false;
    const int t = FindNode(nodes[size_t(i)].links[size_t(j)].target);
    return t >= 0 && nodes[size_t(t)].logicNode;
}

int TAnimGraphProject::AddNode(float x, float y, bool logic) {
    // The first node becomes the start node and must be an animation node, so a logic node is
    // refused until a start name exists.
    if (logic && !startNodeName[0]) return -1;
    TAnimEditNode n;
    std::snprintf(n.name, sizeof n.name, "Node%i", int(nodeCounter));
    n.x = x, n.y = y;
    n.logicNode = logic;
    nodes.push_back(n);
    // The counter only goes up, so deleting Node3 does not hand its name to the next node. It
    // stops at the largest value because one more step would overflow a signed number.
    if (nodeCounter < INT32_MAX) ++nodeCounter;
    if (!startNodeName[0]) CopyText(startNodeName, n.name);
    return int(nodes.size()) - 1;
}

int TAnimGraphProject::CopyNode(int i) {
    if (i < 0 || size_t(i) >= nodes.size()) return -1;
    // This reference points into the vector and may dangle after push_back, so everything needed
    // from it is read before that call.
    const TAnimEditNode& from = nodes[size_t(i)];
    TAnimEditNode n;
    std::snprintf(n.name, sizeof n.name, "Node%i", int(nodeCounter));
    n.clip = from.clip;
    n.looped = from.looped;
    n.startFrame = from.startFrame;
    n.endFrame = from.endFrame;
    n.logicNode = from.logicNode;
    n.randomLinkMove = from.randomLinkMove;
    // The small shift keeps the copy from lying exactly over its source. Links and the default
    // link are not copied, so the new node starts unconnected.
    n.x = from.x + 0.02f, n.y = from.y + 0.02f;
    nodes.push_back(n);
    if (nodeCounter < INT32_MAX) ++nodeCounter;
    return int(nodes.size()) - 1;
}

void TAnimGraphProject::DeleteNode(int i) {
    if (i < 0 || size_t(i) >= nodes.size()) return;
    // Links to the node go first, while its name still resolves to index i; once the node is
    // erased the search would give -1 or another node.
    for (size_t k = 0; k < nodes.size(); ++k) {
        std::vector<TAnimEditLink>& links = nodes[k].links;
        // The index moves on only when nothing was erased, since erasing brings the next link to
        // the same place.
        for (size_t j = 0; j < links.size();) {
            if (FindNode(links[j].target) == i)
                links.erase(links.begin() + long(j));
            else
                ++j;
        }
    }
    nodes.erase(nodes.begin() + i);
    // An emptied graph has no start node, which lets the next AddNode appoint one and makes it
    // refuse a logic node until then.
    if (nodes.empty()) startNodeName[0] = '\0';
}

void TAnimGraphProject::DeleteLink(int i, int j) {
    if (i < 0 || size_t(i) >= nodes.size()) return;
    std::vector<TAnimEditLink>& links = nodes[size_t(i)].links;
    if (j < 0 || size_t(j) >= links.size()) return;
    // Later links move down by one, so a link index the caller still holds may now mean another
    // link.
    links.erase(links.begin() + j);
}

// The link stores the target's name, and its command and blend time start at their defaults. A
// link to the node itself or a second link to the same target is accepted.
void TAnimGraphProject::AddLink(int from, int to) {
    if (from < 0 || size_t(from) >= nodes.size() || to < 0 || size_t(to) >= nodes.size()) return;
    TAnimEditLink l;
    CopyText(l.target, nodes[size_t(to)].name);
    nodes[size_t(from)].links.push_back(l);
}

void TAnimGraphProject::RenameNode(int i, const char* newName) {
    if (i < 0 || size_t(i) >= nodes.size()) return;
    // The new name is cut to the stored length first, so links and node receive exactly the same
    // text.
    char name[kEditNameLength];
    CopyText(name, newName);
    // The old name is copied out because the links are matched against it. Links from the node to
    // itself are renamed in the same pass.
    char old[kEditNameLength];
    CopyText(old, nodes[size_t(i)].name);
    for (TAnimEditNode& n : nodes)
        for (TAnimEditLink& l : n.links)
            if (std::strcmp(l.target, old) == 0) CopyText(l.target, name);
    CopyText(nodes[size_t(i)].name, name);
}

// Both parts must match, so clips of one name in two folders are different clips.
int TAnimGraphProject::FindClip(const char* name, const char* folder) const {
    for (size_t i = 0; i < clips.size(); ++i)
        if (EqualsNoCase(clips[i].name, name) && EqualsNoCase(clips[i].folder, folder)) return int(i);
    return -1;
}

std::string TAnimGraphProject::Write() const {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    Put(out, 1, "<AnimGraph>\n");
    Text(out, 2, "StartNode", startNodeName);
    // The deeper indent is only layout: StartNode is already closed, so the counter is a child of
    // the root, where Read looks for it.
    Int(out, 3, "counter", nodeCounter);
    for (const TAnimEditNode& n : nodes) {
        Put(out, 2, "<AnimNode>\n");
        Text(out, 3, "Name", n.name);
        Int(out, 3, "DefLink", n.defaultLink);
        Int(out, 3, "StartFrame", n.startFrame);
        Int(out, 3, "EndFrame", n.endFrame);
        Int(out, 3, "AnimSequence", n.clip);
        Flag(out, 3, "Looped", n.looped);
        Flag(out, 3, "LogicNode", n.logicNode);
        Flag(out, 3, "RNDLinkMove", n.randomLinkMove);
        Real(out, 3, "x", n.x);
        Real(out, 3, "y", n.y);
        for (const TAnimEditLink& l : n.links) {
            Put(out, 3, "<AnimLink>\n");
            Text(out, 4, "command", l.command);
            Text(out, 4, "AnimNode", l.target);
            Real(out, 4, "BlendTime", l.blendTime);
            Put(out, 3, "</AnimLink>\n");
        }
        Put(out, 2, "</AnimNode>\n");
    }
    // Written in list order, because the AnimSequence number of a node is a position in this list.
    for (const TAnimSequence& c : clips) {
        Put(out, 2, "<AnimSequence>\n");
        Text(out, 3, "Name", c.name);
        Text(out, 3, "Path", c.folder);
        Put(out, 2, "</AnimSequence>\n");
    }
    Put(out, 1, "</AnimGraph>\n");
    return out;
}

bool TAnimGraphProject::Read(const std::string& text, float defaultX, float defaultY,
                             const std::function<void(const char*, const char*)>& addClip, std::string& why) {
    // The old graph is gone even if the text then fails to parse, so a caller that wants to keep
    // it has to save it beforehand.
    Clear();
    TiXmlDocument doc;
    const char* reason = nullptr;
    if (!ParseXmlText(doc, text, &reason)) {
        why = std::string("not an animation graph: ") + (reason ? reason : "it does not parse");
        return false;
    }
    const TiXmlElement* root = doc.FirstChildElement("AnimGraph");
    if (!root) {
        why = "not an animation graph (no AnimGraph root)";
        return false;
    }
    ReadString(root, "StartNode", startNodeName);
    // Read before the nodes, because a node without a Name takes its default from the counter: 7
    // gives Node7. Any element that is missing leaves the default in place.
    ReadInt(root, "counter", nodeCounter);
    for (const TiXmlElement* e = root->FirstChildElement("AnimNode"); e; e = e->NextSiblingElement("AnimNode")) {
        TAnimEditNode n;
        std::snprintf(n.name, sizeof n.name, "Node%i", int(nodeCounter));
        n.x = defaultX, n.y = defaultY;
        ReadString(e, "Name", n.name);
        ReadInt(e, "DefLink", n.defaultLink);
        ReadInt(e, "StartFrame", n.startFrame);
        ReadInt(e, "EndFrame", n.endFrame);
        ReadInt(e, "AnimSequence", n.clip);
        ReadFlag(e, "Looped", n.looped);
        ReadFlag(e, "LogicNode", n.logicNode);
        ReadFlag(e, "RNDLinkMove", n.randomLinkMove);
        ReadPosition(e, "x", n.x);
        ReadPosition(e, "y", n.y);
        for (const TiXmlElement* l = e->FirstChildElement("AnimLink"); l; l = l->NextSiblingElement("AnimLink")) {
            TAnimEditLink link;
            ReadString(l, "command", link.command);
            ReadString(l, "AnimNode", link.target);
            ReadFloat(l, "BlendTime", link.blendTime);
            // A blend time that is not a finite number becomes 0.
            if (!std::isfinite(link.blendTime)) link.blendTime = 0;
            n.links.push_back(link);
        }
        nodes.push_back(std::move(n));
    }
    for (const TiXmlElement* e = root->FirstChildElement("AnimSequence"); e;
         e = e->NextSiblingElement("AnimSequence")) {
        char name[kAnimNameLength] = "", path[kAnimNameLength] = "";
        ReadString(e, "Name", name);
        ReadString(e, "Path", path);
        // The folder comes first and the name second. Nodes already hold clip numbers from the
        // file, so the callback has to keep the order of these calls. Without a callback the clip
        // list stays empty.
        if (addClip) addClip(path, name);
    }
    return true;
}

bool ReadClipHeader(const char* path, TAnimSequence& clip, std::string& why) {
    FILE* f = std::fopen(path, "rb");
    if (!f) {
        why = std::string("cannot open ") + path;
        return false;
    }
    // Zeroed so that a short file leaves defined bytes; the count read decides which of them are
    // used.
    unsigned char head[kEsaHeaderBytes] = {};
    const size_t got = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    // Four bytes are compared, so the zero after the letters is part of the tag. Six are required
    // because the version follows directly.
    if (got < 6 || std::memcmp(head, "esa", 4) != 0) {
        why = std::string(path) + " is not an ESA clip";
        return false;
    }
    // The version is checked before the full header length, so a short file of another version is
    // reported by its version.
    const unsigned version = unsigned(head[4]) | unsigned(head[5]) << 8;
    if (version != kEsaVersion) {
        why = std::string(path) + " is an ESA clip of another version";
        return false;
    }
    if (got < kEsaHeaderBytes) {
        why = std::string(path) + " ends inside its header";
        return false;
    }
    // Builds a little-endian number from bytes whatever the host's byte order. The shifts are done
    // unsigned, so a high byte of 0x80 or more is well defined, and four bytes of 0xFF give -1.
    auto i32 = [&](size_t at) {
        return int32_t(uint32_t(head[at]) | uint32_t(head[at + 1]) << 8 | uint32_t(head[at + 2]) << 16 |
                       uint32_t(head[at + 3]) << 24);
    };
    // The clip is changed only after all checks have passed; on failure the caller's value stays
    // as it was. The folder is left at its default.
    clip = TAnimSequence();
    FileNamePart(path, clip.name);
    clip.length = i32(6);
    clip.frameDuration = i32(10);
    return true;
}
