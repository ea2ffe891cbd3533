// The editors' undo history: a list of steps, each able to take its change
// back and to make it again, with the position between the steps done and
// the steps undone. A new step drops the undone ones. The history keeps at
// most kMaxSteps steps and kMaxBytes bytes of step data (as the steps count
// their own bytes); past either, the oldest steps go first (the newest step
// always stays). It also knows whether the document differs from its last
// save: the position the save was made at.
// Depends on nothing but the standard library.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class TUndoStep {
public:
    virtual ~TUndoStep() = default;
    virtual void Undo() = 0;
    virtual void Redo() = 0;
    // The bytes the step holds (its share of the memory bound).
    virtual size_t Bytes() const = 0;
};

class TUndoHistory {
public:
    static constexpr size_t kMaxSteps = 1000;
    static constexpr size_t kMaxBytes = size_t{96} << 20;

    TUndoHistory() = default;
    TUndoHistory(size_t maxSteps, size_t maxBytes) : maxSteps(maxSteps ? maxSteps : 1), maxBytes(maxBytes) {}

    // Records a change already made (the step is not run).
    void Push(std::unique_ptr<TUndoStep> step);
    // False when there is nothing to undo / redo.
    bool Undo();
    bool Redo();
    bool CanUndo() const { return position > 0; }
    bool CanRedo() const { return position < steps.size(); }
    // Forgets every step (a new or loaded document); the document counts
    // as saved unless told otherwise.
    void Clear(bool saved = true);

    // The document was saved (or loaded) at the current position.
    void MarkSaved() { savedAt = long(position); }
    // The document was changed in a way no step records: it differs from
    // its file until the next save.
    void MarkUnsaved() { savedAt = -1; }
    bool IsModified() const { return savedAt != long(position); }

    size_t UndoCount() const { return position; }
    size_t RedoCount() const { return steps.size() - position; }
    size_t Bytes() const { return bytes; }

private:
    void Trim();

    std::vector<std::unique_ptr<TUndoStep>> steps;
    size_t position = 0;  // steps[0..position) are done
    long savedAt = 0;     // -1: no position holds the saved document
    size_t bytes = 0;
    size_t maxSteps = kMaxSteps, maxBytes = kMaxBytes;
};

// A step made of two whole states of a document as bytes, put back by the
// document's own reader: for editors whose documents are small (an
// animation graph). Equal states make no step (Record returns false).
class TSnapshotUndo {
public:
    using Apply = void (*)(void* owner, const std::string& state);
    TSnapshotUndo(TUndoHistory& history, Apply apply, void* owner) : history(history), apply(apply), owner(owner) {}
    bool Record(std::string before, std::string after);

private:
    TUndoHistory& history;
    Apply apply;
    void* owner;
};
