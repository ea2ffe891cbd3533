/*
 * Keeps done and undone steps in one vector split by position. Push cuts the undone tail, appends,
 * and lets Trim drop the oldest; Undo and Redo move position over one step and run it. Removing
 * steps must keep position, bytes and savedAt in agreement.
 */
#include "app/authoring/TUndoHistory.h"

void TUndoHistory::Push(std::unique_ptr<TUndoStep> step) {
    if (!step) return;
    // The undone steps cannot come back after a new change.
    while (steps.size() > position) {
        bytes -= steps.back()->Bytes();
        steps.pop_back();
    }
    // The saved state was among the dropped steps: saved at 5, undone to 3, then a push leaves -1.
    if (savedAt > long(position)) savedAt = -1;
    bytes += step->Bytes();
    steps.push_back(std::move(step));
    ++position;
    Trim();
}

void TUndoHistory::Trim() {
    size_t drop = 0;
    size_t kept = bytes;
    while (steps.size() - drop > 1 && (steps.size() - drop > maxSteps || kept > maxBytes)) {
        kept -= steps[drop]->Bytes();
        ++drop;
    }
    if (!drop) return;
    steps.erase(steps.begin(), steps.begin() + long(drop));
    bytes = kept;
    position -= drop;
    // Positions shift with the erased front: savedAt 4 with 2 dropped becomes 2, while savedAt 1
    // becomes -1.
    savedAt = savedAt >= long(drop) ? savedAt - long(drop) : -1;
}

bool TUndoHistory::Undo() {
    if (!CanUndo()) return false;
    steps[--position]->Undo();
    return true;
}

bool TUndoHistory::Redo() {
    if (!CanRedo()) return false;
    steps[position++]->Redo();
    return true;
}

void TUndoHistory::Clear(bool saved) {
    steps.clear();
    position = 0;
    bytes = 0;
    savedAt = saved ? 0 : -1;
}

namespace {
class SnapshotStep : public TUndoStep {
public:
    SnapshotStep(std::string b, std::string a, TSnapshotUndo::Apply apply, void* owner)
        : before(std::move(b)), after(std::move(a)), apply(apply), owner(owner) {}
    void Undo() override { apply(owner, before); }
    void Redo() override { apply(owner, after); }
    size_t Bytes() const override { return before.size() + after.size() + sizeof *this; }

private:
    std::string before, after;
    TSnapshotUndo::Apply apply;
    void* owner;
};
}  // namespace

bool TSnapshotUndo::Record(std::string before, std::string after) {
    if (before == after) return false;
    history.Push(std::make_unique<SnapshotStep>(std::move(before), std::move(after), apply, owner));
    return true;
}
