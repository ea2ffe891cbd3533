// Unsaved work in the scene editor run as its own program with input
// scripts: the close box asks, Cancel keeps the editor running, SIGTERM
// then leaves a recovery copy under $XDG_STATE_HOME that the next start
// offers and restores; "--recent" lists the recent scenes. The graph
// editor likewise.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "saver_e2e/SaverProcess.h"

namespace {
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Counts occurrences of the text, wherever they stand in a line. The search resumes one character
// further on, so overlapping matches would count too.
int CountLines(const std::string& text, const std::string& line) {
    int n = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
    return n;
}
}  // namespace

// Two editor runs share one state folder: the first makes two models and is stopped by SIGTERM
// with its question open, the second restores and saves them. Two short runs then read the recent
// list from the same folder.
TEST(UnsavedWorkEndToEnd, SigtermDuringEditingLeavesARecoveryCopyThatTheNextStartRestores) {
    TempDir dir;
    CopyDemoTree(dir.Path().string());
    // StartProgram would choose this same folder for dir anyway, but RunProgram works in a new
    // TempDir, so --recent needs it handed over to see what the editor runs left.
    const std::string state = "XDG_STATE_HOME=" + dir.File("state");
    const std::string copy = dir.File("state/velmor/recovery-scene");
    // Each line holds a time and an action. The two NDP_Button2 clicks account for Model_0 and
    // Model_1 looked for below. The close at 2.0 is cancelled at 2.5; the one at 3.0 gets no
    // answer, so SIGTERM meets an open question.
    WriteWholeFile(dir.File("edit.txt"),
                   "0.5 click NDPTabSheet0\n"
                   "1.0 click NDP_Button2\n"
                   "1.2 click IDCP_Move\n"
                   "1.4 click NDP_Button2\n"
                   "2.0 close\n"
                   "2.5 click IDUS_Cancel\n"
                   "3.0 close\n");
    pid_t pid = StartProgram(VELMOR_EDITOR, dir, {"--seconds", "120", "--script", "edit.txt"}, "offscreen", false,
                             {state});
    ASSERT_GT(pid, 0);
    // Both close boxes asked; Cancel kept the editor running.
    const auto until = std::chrono::steady_clock::now() + 120s;
    // The log is the only sign of how far the script has come. The loop also ends at the deadline,
    // so the count is asserted again after it.
    while (CountLines(ReadWholeFile(dir.File("Log.txt")), "Unsaved changes: asking before quitting") < 2 &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(100ms);
    ASSERT_EQ(CountLines(ReadWholeFile(dir.File("Log.txt")), "Unsaved changes: asking before quitting"), 2)
        << Stderr(dir);
    // 0 means the child still runs and has not been reaped, which leaves its exit status for
    // WaitExit to collect.
    EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), 0) << "the editor ended though the question was open";
    // Checked before the signal, so that a copy found afterwards can only come from the shutdown.
    EXPECT_FALSE(fs::exists(copy));
    kill(pid, SIGTERM);
    ASSERT_EQ(WaitExit(pid, 60s), 0) << Stderr(dir);
    ASSERT_TRUE(fs::exists(copy)) << "no recovery copy after SIGTERM";
    // The mask keeps the nine permission bits, which must be exactly 0600: the owner reads and
    // writes, nobody else has access.
    EXPECT_EQ(fs::status(copy).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

    const std::string restored = dir.File("restored.xml");
    // The first click answers the offer to restore. The file line stands before the SaveAs click
    // of the same time, so the path is set when the save asks for it.
    WriteWholeFile(dir.File("restore.txt"),
                   "0.5 click IDRC_Restore\n"
                   "1.0 file " + restored + "\n"
                   "1.0 click IDCP_SaveAs\n"
                   "1.5 close\n");
    // Same folder and same state as the first run. stdout.txt and stderr.txt are truncated at the
    // start, so Stderr shows this run alone.
    pid = StartProgram(VELMOR_EDITOR, dir, {"--seconds", "120", "--script", "restore.txt"}, "offscreen", false, {state});
    ASSERT_GT(pid, 0);
    ASSERT_EQ(WaitExit(pid, 180s), 0) << Stderr(dir);
    const std::string scene = ReadWholeFile(restored);
    // The quotes belong to the search: without them "Model_1" would also match a name such as
    // Model_10.
    EXPECT_NE(scene.find("\"Model_0\""), std::string::npos) << scene.substr(0, 400);
    EXPECT_NE(scene.find("\"Model_1\""), std::string::npos);
    EXPECT_FALSE(fs::exists(copy)) << "the restored copy stays behind";

    // The saved scene is the first recent one; a gone one is dropped.
    ProgramResult listed = RunProgram(VELMOR_EDITOR, {"--recent"}, 60s, {state});
    EXPECT_EQ(listed.exit, 0) << listed.err;
    // The path is made canonical because the temporary folder may be reached through a symbolic
    // link. Comparing the whole vector also proves that nothing else is listed.
    EXPECT_EQ(Lines(listed.out), std::vector<std::string>{fs::weakly_canonical(restored).string()}) << listed.out;
    // The list itself is not touched: only the file goes, and the next --recent has to notice
    // that.
    fs::remove(restored);
    listed = RunProgram(VELMOR_EDITOR, {"--recent"}, 60s, {state});
    EXPECT_EQ(listed.out, "no recent scenes\n");
}

// Three models made, two undone (Ctrl+Z and the Undo button), one redone
// (Ctrl+Y): the saved scene holds two; the file saved before the third
// equals the one saved after the third was undone.
TEST(UnsavedWorkEndToEnd, UndoAndRedoThroughAScript) {
    TempDir dir;
    CopyDemoTree(dir.Path().string());
    const std::string two = dir.File("two.xml"), undone = dir.File("undone.xml"), redone = dir.File("redone.xml");
    // Models in the scene step by step: two at 1.4 (saved as two), three at 1.8, two after Ctrl+Z
    // at 2.1 (saved as undone), one after the Undo button at 2.6, two again after Ctrl+Y at 2.9
    // (saved as redone). Ctrl is pressed and released on lines of its own, so that it is held
    // while the letter key comes and is up again before the next click.
    WriteWholeFile(dir.File("undo.txt"),
                   "0.5 click NDPTabSheet0\n"
                   "1.0 click NDP_Button2\n"
                   "1.2 click IDCP_Move\n"
                   "1.4 click NDP_Button2\n"
                   "1.6 file " + two + "\n"
                   "1.6 click IDCP_SaveAs\n"
                   "1.8 click NDP_Button2\n"
                   "2.0 keydown Left Ctrl\n"
                   "2.1 key Z\n"
                   "2.2 keyup Left Ctrl\n"
                   "2.4 file " + undone + "\n"
                   "2.4 click IDCP_SaveAs\n"
                   "2.6 click IDCP_Undo\n"
                   "2.8 keydown Left Ctrl\n"
                   "2.9 key Y\n"
                   "3.0 keyup Left Ctrl\n"
                   "3.2 file " + redone + "\n"
                   "3.2 click IDCP_SaveAs\n"
                   "3.5 close\n");
    const pid_t pid = StartProgram(VELMOR_EDITOR, dir, {"--seconds", "120", "--script", "undo.txt"}, "offscreen", false);
    ASSERT_GT(pid, 0);
    ASSERT_EQ(WaitExit(pid, 180s), 0) << Stderr(dir);
    // Has to come first: if nothing had been saved, the comparisons below could pass on empty
    // texts.
    ASSERT_FALSE(ReadWholeFile(two).empty());
    // Compares byte for byte, so undo and redo must bring back everything the file records, not
    // just the number of models.
    EXPECT_EQ(ReadWholeFile(undone), ReadWholeFile(two));
    EXPECT_EQ(ReadWholeFile(redone), ReadWholeFile(two));
}

// The same for the graph editor: a node added, the close box asked and
// cancelled, SIGTERM ends the run with 0 and leaves "recovery-graph", which
// the next start restores (saved and listed as the recent graph).
TEST(UnsavedWorkEndToEnd, TheGraphEditorKeepsItsUnsavedGraphThroughSigterm) {
    TempDir dir;
    CopyDemoTree(dir.Path().string());
    const std::string state = "XDG_STATE_HOME=" + dir.File("state");
    const std::string copy = dir.File("state/velmor/recovery-graph");
    // Unlike the scene editor's script this one has no second close, so after Cancel no question
    // is left open and SIGTERM finds the editor in ordinary use.
    WriteWholeFile(dir.File("edit.txt"),
                   "0.5 click IDCP_AddNode\n"
                   "1.0 click IDCP_AddNode\n"
                   "1.5 close\n"
                   "2.0 click IDUS_Cancel\n");
    // Arguments both runs share. Each run copies them afresh into args, so the second does not
    // carry the first one's --script along.
    const std::vector<std::string> common = {"--size", "1024x768", "--seconds", "120", "--data", dir.Path().string()};
    std::vector<std::string> args = common;
    args.insert(args.end(), {"--script", "edit.txt"});
    pid_t pid = StartProgram(VELMOR_ANIMEDITOR, dir, args, "offscreen", false, {state});
    ASSERT_GT(pid, 0);
    const auto until = std::chrono::steady_clock::now() + 120s;
    while (CountLines(ReadWholeFile(dir.File("Log.txt")), "Unsaved changes: asking before quitting") < 1 &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(100ms);
    ASSERT_EQ(CountLines(ReadWholeFile(dir.File("Log.txt")), "Unsaved changes: asking before quitting"), 1)
        << Stderr(dir);
    // The log line appears when the close at 1.5 asks, and Cancel follows half a second later in
    // the script. The pause lets it take effect before the check and the signal.
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), 0) << "the editor ended though the question was open";
    kill(pid, SIGTERM);
    ASSERT_EQ(WaitExit(pid, 60s), 0) << Stderr(dir);
    ASSERT_TRUE(fs::exists(copy)) << "no recovery copy after SIGTERM";

    const std::string restored = dir.File("restored.eap");
    // As in the scene test, the restore is answered first and the path is given before the save,
    // here through IDCP_Save.
    WriteWholeFile(dir.File("restore.txt"),
                   "0.5 click IDRC_Restore\n"
                   "1.0 file " + restored + "\n"
                   "1.0 click IDCP_Save\n"
                   "1.5 close\n");
    args = common;
    args.insert(args.end(), {"--script", "restore.txt"});
    pid = StartProgram(VELMOR_ANIMEDITOR, dir, args, "offscreen", false, {state});
    ASSERT_GT(pid, 0);
    ASSERT_EQ(WaitExit(pid, 180s), 0) << Stderr(dir);
    const std::string graph = ReadWholeFile(restored);
    // The two IDCP_AddNode clicks of the first run must both have survived, so each node is looked
    // for by its quoted name.
    EXPECT_NE(graph.find("\"Node0\""), std::string::npos) << graph.substr(0, 400);
    EXPECT_NE(graph.find("\"Node1\""), std::string::npos);
    // The copy is consumed by the restore and the save; left in place it could be offered again at
    // the next start.
    EXPECT_FALSE(fs::exists(copy)) << "the restored copy stays behind";
    // Runs in a new temporary folder, so the entry can only come from the shared state folder.
    ProgramResult listed = RunProgram(VELMOR_ANIMEDITOR, {"--recent"}, 60s, {state});
    EXPECT_EQ(listed.exit, 0) << listed.err;
    EXPECT_EQ(Lines(listed.out), std::vector<std::string>{fs::weakly_canonical(restored).string()}) << listed.out;
}
