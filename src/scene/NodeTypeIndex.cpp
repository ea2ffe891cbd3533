/*
 * Keeps one list of nodes for each type name in a single program-wide index, which the free
 * functions forward to. Adding and removing share one linear, case-sensitive name lookup, and
 * adding creates the list on first use. The lists hold plain pointers and own no node.
 */
#include "scene/NodeTypeIndex.h"

#include <algorithm>
#include <cstring>

#include "platform/TextUtil.h"
#include "scene/TNode.h"

NodeTypeIndex g_NodeTypeIndex;

std::vector<TNode*>* NodeTypeIndex::Find(const char* typeName) {
    if (!typeName) return nullptr;
    for (TypeList& l : lists)
        if (std::strcmp(l.typeName, typeName) == 0) return &l.nodes;
    return nullptr;
}

void NodeTypeIndex::Add(TNode* node, const char* typeName) {
    if (!node) return;
    std::vector<TNode*>* nodes = Find(typeName);
    if (!nodes) {
        // Growing lists can move the existing entries, so a pointer returned by Find must not be
        // kept across this.
        lists.emplace_back();
        CopyText(lists.back().typeName, typeName);
        nodes = &lists.back().nodes;
    }
    if (std::find(nodes->begin(), nodes->end(), node) != nodes->end()) return;
    // With layers 0, 5, 5 a node of layer 3 goes before the first 5, another 5 to the end.
    auto pos = std::find_if(nodes->begin(), nodes->end(),
                            [&](const TNode* n) { return n->renderLayer > node->renderLayer; });
    nodes->insert(pos, node);
}

void NodeTypeIndex::Remove(TNode* node, const char* typeName) {
    std::vector<TNode*>* nodes = Find(typeName);
    if (!nodes) return;
    auto it = std::find(nodes->begin(), nodes->end(), node);
    if (it != nodes->end()) nodes->erase(it);
}

void AddToTypeIndex(TNode* node, const char* typeName) { g_NodeTypeIndex.Add(node, typeName); }
void RemoveFromTypeIndex(TNode* node, const char* typeName) { g_NodeTypeIndex.Remove(node, typeName); }
std::vector<TNode*>* FindTypeIndex(const char* typeName) { return g_NodeTypeIndex.Find(typeName); }
