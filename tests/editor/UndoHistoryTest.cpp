// The undo history both editors use: steps undone and redone in order, a
// new step dropping the undone ones, the saved position, and the bounds on
// steps and bytes (the oldest go first, the newest always stays); the
// whole-state steps of small documents.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/authoring/TUndoHistory.h"

namespace {
// A step that sets a value from before to after and says what it holds.
class SetValue : public TUndoStep {
public:
    SetValue(int& v, int before, int after, size_t bytes) : v(v), before(before), after(after), bytes(bytes) {}
    void Undo() override { v = before; }
    void Redo() override { v = after; }
    size_t Bytes() const override { return bytes; }

private:
    int& v;
    int before, after;
    size_t bytes;
};

void Change(TUndoHistory& h, int& v, int to, size_t bytes = 10) {
    h.Push(std::make_unique<SetValue>(v, v, to, bytes));
    v = to;
}
}  // namespace

TEST(UndoHistory, UndoRedoInOrderAndANewChangeDropsTheRedoSteps) {
    TUndoHistory h;
    int v = 0;
    EXPECT_FALSE(h.IsModified());
    for (int i = 1; i <= 5; ++i) Change(h, v, i);
    EXPECT_TRUE(h.IsModified());
    ASSERT_TRUE(h.Undo());
    ASSERT_TRUE(h.Undo());
    EXPECT_EQ(v, 3);
    ASSERT_TRUE(h.Redo());
    EXPECT_EQ(v, 4);
    h.MarkSaved();
    EXPECT_FALSE(h.IsModified());
    ASSERT_TRUE(h.Undo());
    EXPECT_TRUE(h.IsModified());
    ASSERT_TRUE(h.Redo());
    EXPECT_FALSE(h.IsModified()) << "back at the saved position";
    ASSERT_TRUE(h.Undo());
    Change(h, v, 9);  // drops the step to 4 (the saved one) and the one to 5
    EXPECT_EQ(h.RedoCount(), 0u);
    EXPECT_FALSE(h.Redo());
    EXPECT_TRUE(h.IsModified());
    while (h.Undo()) {
    }
    EXPECT_EQ(v, 0);
    EXPECT_TRUE(h.IsModified()) << "the saved document cannot come back";
    h.Clear();
    EXPECT_FALSE(h.IsModified());
    EXPECT_FALSE(h.Undo());
}

TEST(UndoHistory, StepsAndBytesAreBoundedOldestFirst) {
    struct Case {
        size_t maxSteps, maxBytes, stepBytes, pushed, kept;
    };
    const Case cases[] = {
        {200, 1 << 20, 100, 250, 200},    // the step bound
        {1000, 1000, 100, 50, 10},        // the byte bound
        {1000, 50, 100, 3, 1},            // one step larger than the bound stays
    };
    for (const Case& c : cases) {
        TUndoHistory h(c.maxSteps, c.maxBytes);
        int v = 0;
        for (size_t i = 1; i <= c.pushed; ++i) Change(h, v, int(i), c.stepBytes);
        EXPECT_EQ(h.UndoCount(), c.kept);
        EXPECT_EQ(h.Bytes(), c.kept * c.stepBytes);
        while (h.Undo()) {
        }
        EXPECT_EQ(v, int(c.pushed - c.kept)) << "the newest steps stay";
        EXPECT_TRUE(h.IsModified()) << "the loaded document was dropped";
    }
}

TEST(UndoHistory, WholeStateStepsPutTheDocumentBack) {
    TUndoHistory h;
    std::string doc = "a";
    TSnapshotUndo snapshots(h, [](void* owner, const std::string& s) { *static_cast<std::string*>(owner) = s; }, &doc);
    EXPECT_FALSE(snapshots.Record("a", "a")) << "no change, no step";
    for (const char* next : {"ab", "abc"}) {
        const std::string before = doc;
        doc = next;
        EXPECT_TRUE(snapshots.Record(before, doc));
    }
    ASSERT_TRUE(h.Undo());
    EXPECT_EQ(doc, "ab");
    ASSERT_TRUE(h.Undo());
    EXPECT_EQ(doc, "a");
    ASSERT_TRUE(h.Redo());
    ASSERT_TRUE(h.Redo());
    EXPECT_EQ(doc, "abc");
}
