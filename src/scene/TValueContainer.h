// Extra named values a node type exposes to the scene file and to the
// editor's value rollouts, described once per type: each entry has a kind,
// the element name used in the file and as the editor label, the ID of its
// edit box and the caption of the rollout that shows it.
//
// A type derives from TValueContainer, declares its entries in
// DeclareValues and points them at the fields of a node in BindValue. A
// derived container first lets its base bind, so containers can be chained
// one class per value. Before use: SetNode(node), then BindValues().
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class TNode;
class SceneWriter;
class TiXmlElement;

class TValueContainer {
public:
    enum Kind : int32_t { kBool = 0, kInt = 1, kFloat = 2, kString = 3 };

    struct Entry {
        int32_t kind = kInt;
        void* value = nullptr;  // into the bound node
        size_t capacity = 0;    // bytes of a string field
        char name[256] = {};
        char widgetId[128] = {};
        char group[128] = {};
    };

    virtual ~TValueContainer() = default;

    // Appends one entry per value (the value pointers stay unset).
    virtual void DeclareValues() {}
    // Binds every entry to the current node, starting at index 0.
    virtual void BindValues();
    // Each class of a chain binds its base's entries first, then its own.
    virtual void BindValue(int& index);

    void SetNode(TNode* n) { node = n; }
    TNode* GetNode() const { return node; }
    const std::vector<Entry>& Entries() const { return entries; }
    bool IsDeclared() const { return !entries.empty(); }
    // The editor's edit box of an entry (cut to the field); out of range: nothing.
    void SetWidgetId(size_t index, const char* id);

    // One property element per entry, by kind.
    void WriteValues(SceneWriter& writer, int indent) const;
    // Reads the child element of each entry's name; missing ones stay.
    void ReadValues(const TiXmlElement* properties) const;

protected:
    void AddEntry(Kind kind, const char* name, const char* group, const char* widgetId = "");
    // Points entry[index] at a field and moves index on. Out-of-range
    // indices are ignored, so a container bound before its declaration
    // does nothing.
    void BindEntry(int& index, void* field, size_t capacity = 0);

    TNode* node = nullptr;
    std::vector<Entry> entries;
};
