// Reading and writing the scene file: one XML document holding the camera,
// the editor's folders and both node lists with their properties and
// modifiers. Every value is a property element <Name val="...">.
#include <tinyxml.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "log/SceneWriter.h"
#include "log/TLogFile.h"
#include "engine/files/DataFileLimits.h"
#include "engine/files/PropertyIO.h"
#include "engine/TCamera.h"
#include "platform/TextUtil.h"
#include "scene/SceneReadLoss.h"
#include "scene/SceneReadBack.h"
#include "scene/TNode_Desc.h"
#include "scene/TNode_GFX.h"
#include "scene/TNode_GFX_Desc.h"
#include "scene/TScene.h"
#include "scene/TValueContainer.h"
#include "scene/TypeTables.h"

namespace {
// Scene files are a few megabytes at most; the data-file limit refuses
// anything far larger.
bool ReadFileText(const char* path, std::string& text) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    bool ok = std::fseek(f, 0, SEEK_END) == 0;
    long size = ok ? std::ftell(f) : -1;
    // The sign is tested before the cast, since -1 from a failed ftell would turn into a huge
    // size_t. A file of exactly the limit still passes. The last step goes back to the start for
    // the read.
    ok = ok && size >= 0 && static_cast<size_t>(size) <= kMaxDataFileBytes && std::fseek(f, 0, SEEK_SET) == 0;
    if (ok) {
        text.resize(static_cast<size_t>(size));
        ok = std::fread(text.data(), 1, text.size(), f) == text.size();
    }
    std::fclose(f);
    return ok;
}

}  // namespace

// Splits the path into sceneFolder, which keeps its trailing separator, and sceneFile. With
// working directory /home/u, the path /home/u/scenes/a.xml leaves rel as /scenes/a.xml, so the
// folder becomes /scenes/ and the file a.xml. A path without any separator gives an empty folder.
void TScene::RememberPath(const char* path) {
    // The part after the working directory, when the path lies inside it.
    char cwd[kFolderPathSize] = {};
    const char* rel = path;
    if (getcwd(cwd, sizeof cwd)) {
        size_t n = std::strlen(cwd);
        if (std::strncmp(path, cwd, n) == 0) rel = path + n;
    }
    const char* lastSep = nullptr;
    for (const char* p = rel; *p; ++p)
        if (*p == '/' || *p == '\\') lastSep = p;
    if (!lastSep) {
        sceneFolder[0] = '\0';
        CopyText(sceneFile, rel);
        return;
    }
    size_t folderLen = static_cast<size_t>(lastSep - rel) + 1;
    // The limit is one byte less than the array, to leave room for the terminator written below.
    if (folderLen >= sizeof sceneFolder) folderLen = Utf8CutLength(rel, folderLen, sizeof sceneFolder - 1);
    std::memcpy(sceneFolder, rel, folderLen);
    sceneFolder[folderLen] = '\0';
    CopyText(sceneFile, lastSep + 1);
}

// Makes path the remembered scene and writes straight to it. The 0 says nothing about the state of
// the file; SaveSceneSafely finds that out by reading the result.
int TScene::SaveScene(const char* path) {
    RememberPath(path);
    SceneWriter w(path);
    WriteScene(w);
    return 0;
}

// Runs the same WriteScene as a save, with the writer pointed at a string; the remembered path is
// not touched.
std::string TScene::SceneText() {
    std::string text;
    SceneWriter w(&text);
    WriteScene(w);
    return text;
}

// Gives the bare Node element without a section around it, which is the form NodeFromText expects.
std::string TScene::NodeText(TNode* node) {
    std::string text;
    SceneWriter w(&text);
    const std::vector<TNode*> one{node};
    WriteNodeList(w, one);
    return text;
}

// Wraps the text in a SceneObjects element, so that the document has a single root and
// ReadNodeList finds its section. The result is null when the text does not parse, or when no node
// in it could be created and kept. The node is put in neither of the scene's lists here; that is
// left to the caller.
TNode* TScene::NodeFromText(const std::string& text) {
    TiXmlDocument doc;
    if (!ParseXmlText(doc, "<SceneObjects>\n" + text + "</SceneObjects>\n")) return nullptr;
    const TiXmlElement* section = doc.FirstChildElement("SceneObjects");
    if (!section) return nullptr;
    std::vector<TNode*> read;
    ReadNodeList(section, read, nullptr);
    // Only the first node is handed out, so any others would be lost with the local list.
    for (size_t i = 1; i < read.size(); ++i) DestroyNode(read[i]);
    return read.empty() ? nullptr : read[0];
}

void TScene::WriteScene(SceneWriter& w) {
    w.WriteIndented(0, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    w.WriteIndented(1, "<Scene>\n");
    // LoadScene does not read this count; it goes by the Node elements themselves.
    w.WriteInt(2, "NumofNodes", CountNodes());
    w.WriteFloat(2, "xc", g_Camera.xc);
    w.WriteFloat(2, "yc", g_Camera.yc);
    w.WriteFloat(2, "zc", g_Camera.zc);
    w.WriteFloat(2, "alpha", g_Camera.alpha);
    w.WriteFloat(2, "betta", g_Camera.betta);
    w.WriteInt(2, "folder_index", folderIndex);
    w.WriteIndented(2, "<sceneFolders>\n");
    for (const TSceneFolder& f : folders) {
        w.WriteIndented(3, "<Folder>\n");
        w.WriteString(4, "path", f.path);
        w.WriteInt(4, "state", f.state);
        w.WriteIndented(3, "</Folder>\n");
    }
    w.WriteIndented(2, "</sceneFolders>\n");
    w.WriteIndented(2, "<SceneObjects>\n");
    WriteNodeList(w, objects);
    w.WriteIndented(2, "</SceneObjects>\n");
    w.WriteIndented(2, "<SceneControllers>\n");
    WriteNodeList(w, controllers);
    w.WriteIndented(2, "</SceneControllers>\n");
    w.WriteIndented(1, "</Scene>\n");
}

// Writes to a neighbouring file, reads that back and only then renames it over path, so a failed
// write or check leaves an existing file at path as it was. On failure why holds the reason and
// the remembered scene is unchanged.
int TScene::SaveSceneSafely(const char* path, std::string& why) {
    why.clear();
    if (!path || !*path) {
        why = "no file name";
        return E_FAIL;
    }
    // Kept so that a failed save leaves the remembered scene as it was.
    char folderBefore[kFolderPathSize], fileBefore[kFolderPathSize];
    CopyText(folderBefore, sceneFolder);
    CopyText(fileBefore, sceneFile);
    // Being in the same folder keeps the rename within one file system, where it replaces the
    // target in a single step.
    const std::string temp = std::string(path) + ".saving";
    SaveScene(temp.c_str());
    // SaveScene has just remembered the .saving name. The old names go back before the check, so
    // each failure below returns with them in place.
    CopyText(sceneFolder, folderBefore);
    CopyText(sceneFile, fileBefore);
    bool ok = SceneReadsBack(*this, temp.c_str(), why);
    if (ok && std::rename(temp.c_str(), path) != 0) {
        why = std::string("cannot replace the file: ") + std::strerror(errno);
        ok = false;
    }
    if (!ok) {
        std::remove(temp.c_str());
        g_Log.WriteLine("Scene not saved to %s: %s", path, why.c_str());
        return E_FAIL;
    }
    RememberPath(path);
    return 0;
}

// Counterpart of ReadNodeList: the same descriptor questions (position, scale, rotation matrix,
// value container) decide there what is read. A property added or renamed on one side needs the
// same change on the other, or it is lost on the next load.
void TScene::WriteNodeList(SceneWriter& w, const std::vector<TNode*>& list) {
    for (TNode* node : list) {
        TNode_Desc* desc = node->GetDesc();
        w.WriteIndented(3, "<Node>\n");
        w.WriteString(4, "Name", node->GetName());
        w.WriteString(4, "TreePath", node->GetTreePath());
        w.WriteString(4, "Type", desc ? desc->GetTypeName() : "");
        w.WriteIndented(4, "<Properties>\n");
        w.WriteBool(5, "ActiveOnStartUp", node->activeOnStartUp);
        w.WriteBool(5, "ShowOnStartUp", node->showOnStartUp);
        if (desc && desc->HasPosition()) {
            w.WriteFloat(5, "x", node->position.x);
            w.WriteFloat(5, "y", node->position.y);
            w.WriteFloat(5, "z", node->position.z);
        }
        if (desc && desc->HasScale()) {
            w.WriteFloat(5, "sx", node->scale.x);
            w.WriteFloat(5, "sy", node->scale.y);
            w.WriteFloat(5, "sz", node->scale.z);
        }
        if (desc && desc->HasRotationMatrix()) w.WriteMatrix(5, "Mat_Rotate", node->rotation);
        if (TValueContainer* vc = desc ? desc->GetValueContainer() : nullptr) {
            // The container is reached through the descriptor and may still be set to another
            // node, so it is pointed at this one and bound before its values are used. Reading
            // does the same.
            vc->SetNode(node);
            vc->BindValues();
            vc->WriteValues(w, 5);
        }
        node->WriteProperties(w);
        w.WriteIndented(4, "</Properties>\n");
        for (TNode_GFX* g : node->gfx) {
            TNode_GFX_Desc* gd = g->GetDesc();
            w.WriteIndented(4, "<GFX>\n");
            w.WriteString(5, "Type", gd ? gd->GetTypeName() : "");
            w.WriteIndented(5, "<Properties>\n");
            g->WriteProperties(w);
            w.WriteIndented(5, "</Properties>\n");
            w.WriteIndented(4, "</GFX>\n");
        }
        w.WriteIndented(3, "</Node>\n");
    }
}

// Appends the file's folders and nodes to what the scene already holds; nothing is cleared here,
// so a caller who wants only the file's content empties the scene first. Returns E_FAIL when the
// file cannot be read, does not parse or has no Scene element. Skipped or refused nodes and
// modifiers still give 0 and show up only in the log and in report, which may be null. The path is
// remembered even if loading then fails.
int TScene::LoadScene(const char* path, TSceneLoadReport* report) {
    RememberPath(path);
    std::string text;
    if (!ReadFileText(path, text)) {
        g_Log.WriteLine("Scene: cannot read %s", path);
        return E_FAIL;
    }
    TiXmlDocument doc;
    const char* why = nullptr;
    if (!ParseXmlText(doc, text, &why)) {
        g_Log.WriteLine("Scene: %s is not a scene file: %s", path, why);
        return E_FAIL;
    }
    const TiXmlElement* scene = doc.FirstChildElement("Scene");
    if (!scene) {
        g_Log.WriteLine("Scene: %s is not a scene file: no Scene element", path);
        return E_FAIL;
    }

    ReadFloat(scene, "xc", g_Camera.xc);
    ReadFloat(scene, "yc", g_Camera.yc);
    ReadFloat(scene, "zc", g_Camera.zc);
    ReadFloat(scene, "alpha", g_Camera.alpha);
    ReadFloat(scene, "betta", g_Camera.betta);
    ReadInt(scene, "folder_index", folderIndex);

    if (const TiXmlElement* list = scene->FirstChildElement("sceneFolders")) {
        for (const TiXmlElement* f = list->FirstChildElement("Folder"); f; f = f->NextSiblingElement("Folder")) {
            TSceneFolder folder;
            ReadString(f, "path", folder.path);
            ReadInt(f, "state", folder.state);
            folders.push_back(folder);
        }
    }
    if (const TiXmlElement* s = scene->FirstChildElement("SceneObjects")) ReadNodeList(s, objects, report);
    if (const TiXmlElement* s = scene->FirstChildElement("SceneControllers")) ReadNodeList(s, controllers, report);

    Update(0.0f);  // every node applies its transform once
    return 0;
}

// Builds the nodes in file order. Each is created from its type, given its name and properties,
// checked for a refusal, given its modifiers and only then listed, so the list never receives a
// node that was left out.
void TScene::ReadNodeList(const TiXmlElement* section, std::vector<TNode*>& list, TSceneLoadReport* report) {
    // Its constructor makes it the current collection, so NoteReadLoss and RefuseRead calls from
    // the readers below land here without being passed anything. It serves the whole section and
    // must therefore be emptied after each node and modifier.
    TSceneReadLoss loss;
    // The notes of one node or modifier, named after the node.
    const auto collect = [&](const TNode* node, const char* what) {
        for (const std::string& n : loss.notes)
            if (report) report->lost.push_back(std::string(what) + " \"" + node->GetName() + "\": " + n);
        loss.notes.clear();
    };
    for (const TiXmlElement* e = section->FirstChildElement("Node"); e; e = e->NextSiblingElement("Node")) {
        char typeName[kNodeNameSize] = {};
        ReadString(e, "Type", typeName);
        TNode* node = CreateNode(typeName);
        if (!node) {
            g_Log.WriteLine("Scene: unknown node type \"%s\" skipped", typeName);
            if (report) report->skippedNodeTypes.push_back(typeName);
            // The modifiers of a skipped node are not looked at, so report names the node type
            // alone.
            continue;
        }
        TNode_Desc* desc = node->GetDesc();
        char text[kNodeNameSize] = {};
        // Both reads share one buffer, so each setter runs only if its own read succeeded;
        // otherwise the tree path could take the name left in it.
        if (ReadString(e, "Name", text)) node->SetName(text);
        if (ReadString(e, "TreePath", text)) node->SetTreePath(text);

        if (const TiXmlElement* props = e->FirstChildElement("Properties")) {
            ReadBool(props, "ActiveOnStartUp", node->activeOnStartUp);
            ReadBool(props, "ShowOnStartUp", node->showOnStartUp);
            if (desc && desc->HasPosition()) {
                ReadFloat(props, "x", node->position.x);
                ReadFloat(props, "y", node->position.y);
                ReadFloat(props, "z", node->position.z);
            }
            if (desc && desc->HasScale()) {
                ReadFloat(props, "sx", node->scale.x);
                ReadFloat(props, "sy", node->scale.y);
                ReadFloat(props, "sz", node->scale.z);
            }
            if (desc && desc->HasRotationMatrix()) ReadMatrix(props, "Mat_Rotate", node->rotation);
            if (TValueContainer* vc = desc ? desc->GetValueContainer() : nullptr) {
                vc->SetNode(node);
                vc->BindValues();
                vc->ReadValues(props);
            }
            node->ReadProperties(props);
        }
        // TNode::Update takes one off per call, so the mark goes 2, 1, 0 and outlasts the first
        // update.
        node->dirty = 2;
        // Asked before any modifier is read, so that a refusal by the node's own reader is not put
        // down to a modifier.
        const std::string refused = loss.TakeRefusal();
        if (!refused.empty()) {
            g_Log.WriteLine("Scene: node \"%s\" of type \"%s\" left out: %s", node->GetName(), typeName,
                            refused.c_str());
            if (report) report->lost.push_back(std::string(typeName) + " \"" + node->GetName() + "\" left out: " + refused);
            // The refusal already explains the loss; notes left here would be reported under the
            // next node's name.
            loss.notes.clear();
            DestroyNode(node);
            continue;
        }
        collect(node, typeName);

        for (const TiXmlElement* g = e->FirstChildElement("GFX"); g; g = g->NextSiblingElement("GFX")) {
            const char* gfxType = PropertyValue(g, "Type");
            if (!gfxType) continue;
            // An incompatible type is never created; it is reported in the same way as an unknown
            // one.
            TNode_GFX* gfx = IsGFXCompatible(typeName, gfxType) ? CreateGFX(gfxType) : nullptr;
            if (!gfx) {
                g_Log.WriteLine("Scene: modifier \"%s\" skipped on node \"%s\"", gfxType, node->GetName());
                if (report) report->skippedGFXTypes.push_back(gfxType);
                continue;
            }
            gfx->Attach(node);
            if (const TiXmlElement* props = g->FirstChildElement("Properties")) gfx->ReadProperties(props);
            const std::string gfxRefused = loss.TakeRefusal();
            if (!gfxRefused.empty()) {
                g_Log.WriteLine("Scene: modifier \"%s\" on node \"%s\" left out: %s", gfxType, node->GetName(),
                                gfxRefused.c_str());
                if (report)
                    report->lost.push_back(std::string(gfxType) + " on \"" + node->GetName() + "\" left out: " + gfxRefused);
                loss.notes.clear();
                // The modifier is not yet in node->gfx, so it has to be disposed of here. The node
                // itself stays and goes on to its next modifier.
                gfx->Release();
                delete gfx;
                continue;
            }
            node->gfx.push_back(gfx);
            collect(node, gfxType);
        }
        list.push_back(node);
    }
}
