#include "scene/SceneReadBack.h"

#include <tinyxml.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/files/ModelFileAccess.h"
#include "engine/files/PropertyIO.h"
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
        if (gfx >= node->gfx.size()) return false;
        TNode_GFX_Desc* desc = node->gfx[gfx]->GetDesc();
        if (Stored(g, "Type") != (desc ? desc->GetTypeName() : "")) return false;
    }
    return gfx == node->gfx.size();
}

bool SameList(const char* title, const std::vector<TNode*>& saved, const TiXmlElement* section, std::string& why) {
    size_t i = 0;
    for (const TiXmlElement* e = section ? section->FirstChildElement("Node") : nullptr; e;
         e = e->NextSiblingElement("Node"), ++i) {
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
