/*
 * Carries a node's extra values to and from the scene file through a table of entries, each
 * joining a name and a kind to an untyped pointer into the node. The table is filled once, while
 * each bind sets its pointers again, so after SetNode a bind must come before any read or write.
 * Both directions walk the table in order and pass over entries without a pointer.
 */
#include "scene/TValueContainer.h"

#include "log/SceneWriter.h"
#include "platform/TextUtil.h"
#include "engine/files/PropertyIO.h"

void TValueContainer::BindValues() {
    // Declaring appends, so it happens exactly once, whoever binds first.
    if (!IsDeclared()) DeclareValues();
    int index = 0;
    BindValue(index);
}

void TValueContainer::BindValue(int&) {}

void TValueContainer::AddEntry(Kind kind, const char* name, const char* group, const char* widgetId) {
    Entry e;
    e.kind = kind;
    CopyText(e.name, name);
    CopyText(e.group, group);
    CopyText(e.widgetId, widgetId);
    entries.push_back(e);
}

void TValueContainer::BindEntry(int& index, void* field, size_t capacity) {
    if (index >= 0 && index < static_cast<int>(entries.size())) {
        entries[index].value = field;
        entries[index].capacity = capacity;
    }
    // Moves on even when nothing was bound: with two entries, index 2 stores nothing and becomes
    // 3.
    ++index;
}

void TValueContainer::WriteValues(SceneWriter& writer, int indent) const {
    for (const Entry& e : entries) {
        if (!e.value) continue;
        // The kind alone picks the cast, so the bound field must have exactly that type.
        switch (e.kind) {
            case kBool: writer.WriteBool(indent, e.name, *static_cast<bool*>(e.value)); break;
            case kInt: writer.WriteInt(indent, e.name, *static_cast<int32_t*>(e.value)); break;
            case kFloat: writer.WriteFloat(indent, e.name, *static_cast<float*>(e.value)); break;
            case kString: writer.WriteString(indent, e.name, static_cast<const char*>(e.value)); break;
        }
    }
}

void TValueContainer::ReadValues(const TiXmlElement* properties) const {
    for (const Entry& e : entries) {
        if (!e.value) continue;
        switch (e.kind) {
            case kBool: ReadBool(properties, e.name, *static_cast<bool*>(e.value)); break;
            case kInt: ReadInt(properties, e.name, *static_cast<int32_t*>(e.value)); break;
            case kFloat: ReadFloat(properties, e.name, *static_cast<float*>(e.value)); break;
            // Only strings need the capacity, which BindEntry leaves at 0 unless given.
            case kString: ReadString(properties, e.name, static_cast<char*>(e.value), e.capacity); break;
        }
    }
}

void TValueContainer::SetWidgetId(size_t index, const char* id) {
    if (index < entries.size()) CopyText(entries[index].widgetId, id);
}
