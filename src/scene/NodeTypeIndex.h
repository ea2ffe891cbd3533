// Per-type index of nodes: lets a type reach every node of another type
// (modifiers looking for models, lights looking for point lights). Each
// type's list is kept in ascending order of the nodes' render layer.
#pragma once

#include <vector>

class TNode;

class NodeTypeIndex {
public:
    struct TypeList {
        char typeName[128] = {};
        std::vector<TNode*> nodes;
    };

    // Inserted after the last node whose render layer is not greater; a
    // node already listed is not added again. A missing list is created.
    void Add(TNode* node, const char* typeName);
    // Removes the node; its list stays, even when empty.
    void Remove(TNode* node, const char* typeName);
    // The list of the type, or null.
    std::vector<TNode*>* Find(const char* typeName);
    void Clear() { lists.clear(); }

private:
    std::vector<TypeList> lists;
};

extern NodeTypeIndex g_NodeTypeIndex;

void AddToTypeIndex(TNode* node, const char* typeName);
void RemoveFromTypeIndex(TNode* node, const char* typeName);
std::vector<TNode*>* FindTypeIndex(const char* typeName);
