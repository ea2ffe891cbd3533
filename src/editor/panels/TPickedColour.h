// The colour picker (GUI_Manager::ShowColorPicker) opened on a node's
// colour. The picker writes into raw floats for as long as it is open, so
// it works on this object's own copy, never on the node: the copy goes
// into the node's colour each frame the panel refreshes, and is dropped
// when the panel stops showing the node (deselected or deleted), so a node
// that goes away meanwhile leaves the picker nothing to write into. The
// object lives as long as the panel that holds it.
// Depends on the GUI manager.
#pragma once

class TPickedColour {
public:
    // The picker opened on a copy of r, g, b, for owner (the node).
    void Open(const void* owner, float r, float g, float b);
    // While the picker opened for owner is up: its colour into r, g, b;
    // once it has closed (OK, or Cancel, which put the old colour back),
    // that colour a last time, and done. False when nothing was written.
    bool Apply(const void* owner, float& r, float& g, float& b);
    // The picker's colour goes to owner no more (nullptr: to no one).
    void Forget(const void* owner = nullptr);
    bool Picking() const { return pickedFor != nullptr; }

private:
    float picked[3] = {1, 1, 1};
    const void* pickedFor = nullptr;
};
