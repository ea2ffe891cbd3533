// The scene editor as a user works it, run as its own program offscreen
// with input scripts that name widgets by their GUI ID: nodes added through
// the type panel, modifiers attached, the node list's folders, the file
// dialogs answered by the script. What the user would check is read back
// from the scene files the runs save.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "saver_e2e/SaverProcess.h"

namespace {
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The type panel: the Model button is the third type of the table, on the
// first sheet ("Geometry"). Clicks on the move button between two clicks on
// it keep them from making a double click, however quick the frames are.
const char* const kThreeModels =
    "0.5 click NDPTabSheet0\n"
    "1.0 click NDP_Button2\n"
    "1.2 click IDCP_Move\n"
    "1.4 click NDP_Button2\n"
    "1.6 click IDCP_Move\n"
    "1.8 click NDP_Button2\n";

struct EditorRun {
    int exit = -1;
    std::string err;
};

// One scripted run of the editor on the project in dir; the script is to
// end with its close box, the time given is only an upper bound.
EditorRun RunEditor(const TempDir& dir, const std::string& name, const std::string& script) {
    WriteWholeFile(dir.File(name), script);
    pid_t pid = StartProgram(VELMOR_EDITOR, dir, {"--seconds", "120", "--script", name, "--data", dir.Path().string()},
                             "offscreen", false);
    EditorRun r;
    if (pid <= 0) return r;
    r.exit = WaitExit(pid, 240s);
    r.err = Stderr(dir);
    return r;
}

// A run that did all its script says: exit code 0 and nothing on standard
// error but that the machine has no sound card.
void ExpectCleanRun(const EditorRun& r, const std::string& what) {
    EXPECT_EQ(r.exit, 0) << what << ": " << r.err;
    for (const std::string& line : Lines(r.err))
        EXPECT_NE(line.find("no audio device"), std::string::npos) << what << ": " << line;
}

std::string Trimmed(const std::string& s) {
    const size_t a = s.find_first_not_of(' ');
    return a == std::string::npos ? "" : s.substr(a);
}

// The value of a property line (<Name val="Model_0">), or "" for another line.
std::string ValueOf(const std::string& line, const std::string& property) {
    const std::string open = "<" + property + " val=\"";
    const std::string t = Trimmed(line);
    if (t.rfind(open, 0) != 0) return "";
    const size_t end = t.find('"', open.size());
    return end == std::string::npos ? "" : t.substr(open.size(), end - open.size());
}

// The values of `property` on the line after each `element` line of a scene
// file: the nodes' names after <Node>, the modifiers' types after <GFX>.
std::vector<std::string> After(const std::string& file, const std::string& element, const std::string& property) {
    const std::vector<std::string> lines = Lines(ReadWholeFile(file));
    std::vector<std::string> values;
    for (size_t i = 0; i + 1 < lines.size(); ++i)
        if (Trimmed(lines[i]) == "<" + element + ">") values.push_back(ValueOf(lines[i + 1], property));
    return values;
}

std::vector<std::string> NodeNames(const std::string& file) { return After(file, "Node", "Name"); }

// "" for two equal files, else their first line that differs (the files
// are long; a failure names only what changed).
std::string FirstDifference(const std::string& file, const std::string& expectedFile) {
    const std::vector<std::string> a = Lines(ReadWholeFile(file)), b = Lines(ReadWholeFile(expectedFile));
    for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        const std::string x = i < a.size() ? a[i] : "(end)", y = i < b.size() ? b[i] : "(end)";
        if (x != y) return "line " + std::to_string(i + 1) + ": " + Trimmed(x) + " instead of " + Trimmed(y);
    }
    return ReadWholeFile(file) == ReadWholeFile(expectedFile) ? "" : "the line ends differ";
}

// Every file under dir, relative to it, sorted.
std::vector<std::string> FilesUnder(const TempDir& dir) {
    std::vector<std::string> files;
    for (auto& e : fs::recursive_directory_iterator(dir.Path()))
        if (e.is_regular_file()) files.push_back(fs::relative(e.path(), dir.Path()).string());
    std::sort(files.begin(), files.end());
    return files;
}
}  // namespace

// Three clicks on the Model button name Model_0 to Model_2. Loaded again,
// Model_1 picked in the node list and deleted, the next Model takes the
// first free number from the list's size: two nodes, Model_2 taken, so
// Model_3. A modifier picked in the node panel's box shows in its list
// (the script's select fails without the row) and is saved with the node.
TEST(EditorScriptsEndToEnd, NodesAndModifiersAddedThroughThePanelsAreSaved) {
    TempDir dir;
    CopyDemoTree(dir.Path().string());
    const std::string first = dir.File("first.xml"), second = dir.File("second.xml");
    ExpectCleanRun(RunEditor(dir, "add.txt",
                             std::string(kThreeModels) +
                                 "2.0 file " + first + "\n"
                                 "2.0 click IDCP_SaveAs\n"
                                 "2.5 close\n"),
                   "adding three models");
    ASSERT_EQ(NodeNames(first), (std::vector<std::string>{"Model_0", "Model_1", "Model_2"}));
    EXPECT_TRUE(After(first, "GFX", "Type").empty());

    ExpectCleanRun(RunEditor(dir, "edit.txt",
                             "0.5 file " + first + "\n"
                             "0.5 click IDCP_Load\n"
                             "1.0 click IDCP_NodeList\n"
                             "1.5 select IDNL_LIST Model_1\n"
                             "2.0 click IDNL_Sel\n"
                             "2.5 click IDCP_DelNode\n"
                             "3.0 click NDPTabSheet0\n"
                             "3.2 click NDP_Button2\n"
                             "3.5 select IDNE_GFXSel DynamicLghting\n"
                             "4.0 select IDNE_GFXLIST DynamicLghting\n"
                             "4.5 file " + second + "\n"
                             "4.5 click IDCP_SaveAs\n"
                             "5.0 close\n"),
                   "deleting and adding");
    EXPECT_EQ(NodeNames(second), (std::vector<std::string>{"Model_0", "Model_2", "Model_3"}));
    // The modifier belongs to the node that was selected: the new one.
    const std::vector<std::string> lines = Lines(ReadWholeFile(second));
    std::vector<std::string> owners;
    std::string node;
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        if (Trimmed(lines[i]) == "<Node>") node = ValueOf(lines[i + 1], "Name");
        if (Trimmed(lines[i]) == "<GFX>") owners.push_back(node + " " + ValueOf(lines[i + 1], "Type"));
    }
    EXPECT_EQ(owners, (std::vector<std::string>{"Model_3 DynamicLghting"}));
}

// A scene saved, loaded and saved again is the same file; what the node
// list did (a new folder, a node marked for deletion) is undone by its
// Cancel, the folder counter too; a Save As the user cancels writes nothing,
// not even to the scene's own file.
TEST(EditorScriptsEndToEnd, SaveLoadRoundTripsAndCancelsLeaveTheFilesAlone) {
    TempDir dir;
    CopyDemoTree(dir.Path().string());
    const std::string made = dir.File("made.xml"), again = dir.File("again.xml"), after = dir.File("after.xml");
    ExpectCleanRun(RunEditor(dir, "make.txt",
                             std::string(kThreeModels) +
                                 "2.2 select IDNE_GFXSel DynamicLghting\n"
                                 "2.5 file " + made + "\n"
                                 "2.5 click IDCP_SaveAs\n"
                                 "3.0 close\n"),
                   "making the scene");
    ASSERT_EQ(NodeNames(made).size(), 3u);

    ExpectCleanRun(RunEditor(dir, "work.txt",
                             "0.5 file " + made + "\n"
                             "0.5 click IDCP_Load\n"
                             "1.0 file " + again + "\n"
                             "1.0 click IDCP_SaveAs\n"
                             "1.5 click IDCP_NodeList\n"
                             "2.0 click IDNL_NewFolder\n"
                             "2.3 select IDNL_LIST Model_0\n"
                             "2.6 click IDNL_DeleteFolder\n"
                             "3.0 click IDNL_Cancel\n"
                             "3.5 file " + after + "\n"
                             "3.5 click IDCP_SaveAs\n"
                             // A change, then a Save As that is cancelled.
                             "4.0 click NDPTabSheet0\n"
                             "4.2 click NDP_Button2\n"
                             "4.5 file cancel\n"
                             "4.5 click IDCP_SaveAs\n"
                             // The unsaved change: the close box asks first.
                             "5.0 close\n"
                             "5.3 click IDUS_Discard\n"),
                   "saving again");
    ASSERT_FALSE(ReadWholeFile(made).empty());
    EXPECT_EQ(FirstDifference(again, made), "") << "a loaded scene saved again";
    EXPECT_EQ(FirstDifference(after, made), "") << "after the cancelled node list";
    std::vector<std::string> scenes;
    for (const std::string& f : FilesUnder(dir))
        if (fs::path(f).extension() == ".xml" && f.rfind("Data/", 0) != 0) scenes.push_back(f);
    EXPECT_EQ(scenes, (std::vector<std::string>{"after.xml", "again.xml", "made.xml"}));
    EXPECT_FALSE(fs::exists(dir.File("Data/Scenes"))) << "nothing saved into the project's scenes";
}

// The built-in text dialog opened over the modal node list takes its Ok:
// the folder renamed there is the folder of its node in the saved scene.
TEST(EditorScriptsEndToEnd, AFolderRenamedOverTheNodeListIsSaved) {
    TempDir dir;
    CopyDemoTree(dir.Path().string());
    const std::string made = dir.File("made.xml"), renamed = dir.File("renamed.xml");
    ExpectCleanRun(RunEditor(dir, "make.txt",
                             std::string(kThreeModels) +
                                 "2.0 file " + made + "\n"
                                 "2.0 click IDCP_SaveAs\n"
                                 "2.5 close\n"),
                   "making the scene");
    // Model_0 in a folder "stones", as a scene made earlier would have it.
    std::string text = ReadWholeFile(made);
    const std::string folders = "<sceneFolders>\n", path = "<TreePath val=\"\">";
    ASSERT_NE(text.find(folders), std::string::npos);
    text.insert(text.find(folders) + folders.size(),
                "      <Folder>\n        <path val=\"stones\">\n        </path>\n"
                "        <state val=\"1\">\n        </state>\n      </Folder>\n");
    ASSERT_NE(text.find(path), std::string::npos);
    text.replace(text.find(path), path.size(), "<TreePath val=\"stones\">");
    const std::string stones = dir.File("stones.xml");
    WriteWholeFile(stones, text);

    std::string script = "0.5 file " + stones + "\n"
                         "0.5 click IDCP_Load\n"
                         "1.0 click IDCP_NodeList\n"
                         "1.5 select IDNL_LIST stones\n"
                         "2.0 click IDNL_RenameFolder\n"
                         "2.5 key End\n";
    for (int i = 0; i < 6; ++i) script += "2.6 key Backspace\n";
    script += "3.0 text rocks\n"
              "3.5 click IDD_EBW_OK\n"
              "4.0 click IDNL_Sel\n"
              "4.5 file " + renamed + "\n"
              "4.5 click IDCP_SaveAs\n"
              "5.0 close\n";
    ExpectCleanRun(RunEditor(dir, "rename.txt", script), "renaming");
    EXPECT_EQ(After(renamed, "Folder", "path"), (std::vector<std::string>{"rocks"}));
    EXPECT_EQ(After(renamed, "Node", "Name"), (std::vector<std::string>{"Model_0", "Model_1", "Model_2"}));
    const std::vector<std::string> lines = Lines(ReadWholeFile(renamed));
    std::vector<std::string> treePaths;
    for (const std::string& line : lines)
        if (Trimmed(line).rfind("<TreePath ", 0) == 0) treePaths.push_back(ValueOf(line, "TreePath"));
    EXPECT_EQ(treePaths, (std::vector<std::string>{"rocks", "", ""}));
}

// A line naming a widget that is not shown (the node list's OK after the
// list was cancelled) ends the run: exit code 1 and one line naming it.
TEST(EditorScriptsEndToEnd, AWidgetNotShownEndsTheRun) {
    TempDir dir;
    CopyDemoTree(dir.Path().string());
    const std::string saved = dir.File("never.xml");
    const EditorRun r = RunEditor(dir, "user.txt",
                                  "0.5 click IDCP_NodeList\n"
                                  "1.0 click IDNL_Cancel\n"
                                  "1.5 click IDNL_Sel\n"
                                  "2.0 file " + saved + "\n"
                                  "2.0 click IDCP_SaveAs\n"
                                  "2.5 close\n");
    EXPECT_EQ(r.exit, 1) << r.err;
    std::vector<std::string> said;
    for (const std::string& line : Lines(r.err))
        if (line.find("no audio device") == std::string::npos) said.push_back(line);
    EXPECT_EQ(said, (std::vector<std::string>{"velmor-editor: user.txt line 3: the widget 'IDNL_Sel' is not shown"}));
    EXPECT_FALSE(fs::exists(saved)) << "the lines after the failing one do nothing";
}
