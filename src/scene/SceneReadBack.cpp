/*
 * Compares a scene file with a scene in two ways. SceneReadsBack parses the file and walks its
 * elements beside the scene's lists, looking at types, names, tree paths, modifier types and
 * folders, but not at property values. SceneReloadsSame loads the file into a second scene, writes
 * that out and compares the bytes, which covers the written values too. Both stop at the first
 * problem they report and leave why alone on success.
 */
#include "scene/SceneReadBack.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/files/ModelFileAccess.h"
#include "engine/files/PropertyIO.h"
#include "platform/MessageBox.h"
#include "platform/TempFile.h"
#include "scene/TNode.h"
#include "scene/TNode_Desc.h"
#include "scene/TNode_GFX.h"
#include "scene/TNode_GFX_Desc.h"
#include "scene/TScene.h"

namespace {
// The reader's view of a text property: the value as LoadScene would store
// it in a field of kNodeNameSize, or "" when it is missing.
std::string Stored(const TiXmlElement* parent, const char* name) {
    char text[kNodeNameSize] = {};
    ReadString(parent, name, text);
    return text;
}

bool SameNode(TNode* node, const TiXmlElement* e) {
    const char* type = node->GetDesc() ? node->GetDesc()->GetTypeName() : "";
    if (Stored(e, "Type") != type || Stored(e, "Name") != node->GetName() ||
        Stored(e, "TreePath") != node->GetTreePath())
        return false;
    size_t gfx = 0;
    for (const TiXmlElement* g = e->FirstChildElement("GFX"); g; g = g->NextSiblingElement("GFX"), ++gfx) {
        // A node with two modifiers fails here on a third GFX element; with only one in the file,
        // the loop ends at 1 and the final comparison fails.
        if (gfx >= node->gfx.size()) return false;
        TNode_GFX_Desc* desc = node->gfx[gfx]->GetDesc();
        if (Stored(g, "Type") != (desc ? desc->GetTypeName() : "")) return false;
    }
    return gfx == node->gfx.size();
}

// A missing section counts as an empty list, so it matches only when nothing was saved in it.
bool SameList(const char* title, const std::vector<TNode*>& saved, const TiXmlElement* section, std::string& why) {
    size_t i = 0;
    for (const TiXmlElement* e = section ? section->FirstChildElement("Node") : nullptr; e;
         e = e->NextSiblingElement("Node"), ++i) {
        // Elements past the end of saved are not compared but still counted, so the message below
        // can say 5 nodes instead of 3.
        if (i < saved.size() && !SameNode(saved[i], e)) {
            why = std::string(title) + " node " + std::to_string(i + 1) + " (\"" + saved[i]->GetName() +
                  "\") reads back differently";
            return false;
        }
    }
    if (i != saved.size()) {
        why = std::string(title) + " hold " + std::to_string(i) + " nodes instead of " + std::to_string(saved.size());
        return false;
    }
    return true;
}
}  // namespace

bool SceneReadsBack(const TScene& saved, const char* path, std::string& why) {
    std::vector<uint8_t> bytes;
    if (!ReadModelFile(path, bytes)) {
        why = "the file cannot be read";
        return false;
    }
    TiXmlDocument doc;
    const char* reason = nullptr;
    if (!ParseXmlText(doc, std::string(bytes.begin(), bytes.end()), &reason)) {
        why = std::string("the file does not parse: ") + reason;
        return false;
    }
    const TiXmlElement* scene = doc.FirstChildElement("Scene");
    if (!scene) {
        why = "the file has no Scene element";
        return false;
    }
    if (!SameList("objects", saved.objects, scene->FirstChildElement("SceneObjects"), why) ||
        !SameList("controllers", saved.controllers, scene->FirstChildElement("SceneControllers"), why))
        return false;
    size_t i = 0;
    const TiXmlElement* list = scene->FirstChildElement("sceneFolders");
    for (const TiXmlElement* f = list ? list->FirstChildElement("Folder") : nullptr; f;
         f = f->NextSiblingElement("Folder"), ++i) {
        char folder[kFolderPathSize] = {};
        int32_t state = 0;
        ReadString(f, "path", folder);
        ReadInt(f, "state", state);
        // The index test comes first because the file may hold more folders than the scene.
        if (i >= saved.folders.size() || std::strcmp(folder, saved.folders[i].path) != 0 ||
            state != saved.folders[i].state) {
            why = "folder " + std::to_string(i + 1) + " reads back differently";
            return false;
        }
    }
    if (i != saved.folders.size()) {
        why = "the folders do not read back";
        return false;
    }
    return true;
}

namespace {
// Line number and texts of the first line in which a and b differ.
std::string FirstDifference(const std::string& a, const std::string& b) {
    // Stops at the first differing byte or at the end of the shorter text. For "x\nab" and "x\nac"
    // at ends as 3 and line as 2, and the result quotes "ab" and "ac".
    size_t at = 0, line = 1;
    while (at < a.size() && at < b.size() && a[at] == b[at]) {
        if (a[at] == '\n') ++line;
        ++at;
    }
    const auto lineOf = [at](const std::string& s) {
        // The search starts one before the difference: if the differing byte is itself a line
        // break, the line it ends is quoted, not the one after it.
        const size_t from = s.rfind('\n', at == 0 ? 0 : at - 1);
        const size_t begin = from == std::string::npos || at == 0 ? 0 : from + 1;
        size_t end = s.find('\n', begin);
        if (end == std::string::npos) end = s.size();
        // Cut to 80 bytes before the indentation is dropped, so a deeply indented line shows less
        // of its text.
        std::string text = s.substr(begin, std::min<size_t>(end - begin, 80));
        const size_t lead = text.find_first_not_of(' ');
        return lead == std::string::npos ? std::string() : text.substr(lead);
    };
    return "line " + std::to_string(line) + " \"" + lineOf(a) + "\" reads back as \"" + lineOf(b) + "\"";
}
}  // namespace

bool SceneReloadsSame(const char* path, std::string& why) {
    std::vector<uint8_t> first;
    if (!ReadModelFile(path, first)) {
        why = "the file cannot be read";
        return false;
    }
    TScene again;
    again.Reset();
    TSceneLoadReport report;
    // What the scene's loaders have to say was said when it was first loaded.
    MessageBoxHandler previous = SetMessageBoxHandler([](const char*, const char*, MessageBoxIcon) {});
    const int loaded = again.LoadScene(path, &report);
    // Put back ahead of the first return below, so no outcome leaves the silent handler installed.
    SetMessageBoxHandler(previous);
    if (loaded != 0) {
        why = "the file does not load";
        return false;
    }
    // The report is looked at before the bytes because it names the cause, where a comparison
    // could only quote a line.
    if (!report.skippedNodeTypes.empty()) {
        why = "a node of type \"" + report.skippedNodeTypes[0] + "\" does not load";
        return false;
    }
    if (!report.skippedGFXTypes.empty()) {
        why = "a modifier of type \"" + report.skippedGFXTypes[0] + "\" does not load";
        return false;
    }
    if (!report.lost.empty()) {
        why = report.lost[0];
        return false;
    }
    TTempFile temp;
    // Only the name is needed: SaveScene opens the file by its path, so the handle is closed
    // first.
    if (!temp.Create("velmor-readback") || !temp.Close()) {
        why = "no room for a temporary file";
        return false;
    }
    again.SaveScene(temp.Path().c_str());
    // Cleared only after the save, which walks these nodes.
    again.ClearScene();
    std::vector<uint8_t> second;
    if (!ReadModelFile(temp.Path().c_str(), second)) {
        why = "the scene read back cannot be written";
        return false;
    }
    if (first == second) return true;
    why = FirstDifference(std::string(first.begin(), first.end()), std::string(second.begin(), second.end()));
    return false;
}
