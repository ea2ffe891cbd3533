// The export of a project's scene into a saver program and into "Out": what
// ships and under which names, the settings file's defaults, the same bytes
// twice, every missing file reported, and the output folders and settings
// paths that are refused before anything is deleted.
#include <gtest/gtest.h>
#include <strings.h>
#include <unarr.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "ExportProject.h"
#include "platform/ProfileFile.h"

namespace fs = std::filesystem;

TEST(ExportSettings, KeysTheFileLacksTakeTheirDefaults) {
    TExportSettings s;
    // The section is written in lower case here and in upper case in other tests, and digit_5 sits
    // in a second section, so one text covers both case folding and section switching. Digit 5 is
    // also the one digit overridden, which leaves digits 0, 13 and 14 to show their defaults
    // below.
    s.LoadText("[export]\nsaverfilename = \"Meadow.scr\"\n[DIGITS]\ndigit_5=Clock/five.png\n");
    EXPECT_EQ(s.saverFileName, "Meadow.scr");  // keys and sections without regard to case, quotes stripped
    EXPECT_EQ(s.digits[5], "Clock/five.png");
    // The value member is a reference into s, so the table reads the loaded fields themselves and
    // s has to outlive it.
    const struct {
        const std::string& value;
        const char* expected;
    } defaults[] = {
        {s.outDirectory, "OUT"},
        {s.settings, "cfg/settings.txt"},
        {s.icon, "Bitmap\\icon.ico"},
        {s.dialogText, "cfg/Text.txt"},
        {s.dialogPictures[0], "Data/Bitmap/screen_settings.bmp"},
        {s.dialogPictures[2], "Data/Bitmap/Preview.bmp"},
        {s.digits[0], "Digits/digit_0.jpg"},
        {s.digits[13], "Digits/digit_dot.jpg"},
        {s.digits[14], "Digits/digit_ddot.jpg"},
        {s.loader[0], "Notification/Loader.jpg"},
        {s.loader[4], "Notification/4loader_ru.tga"},
    };
    for (const auto& d : defaults) EXPECT_EQ(d.value, d.expected);

    // Empty text is valid input and leaves the defaults standing, whereas a file that cannot be
    // read makes Load return false.
    TExportSettings empty;
    empty.LoadText("");
    EXPECT_EQ(empty.saverFileName, "Saver.scr");
    EXPECT_EQ(empty.loader[1], "Notification/4loader_ld.tga");
    EXPECT_FALSE(empty.Load("/nonexistent/export.ini"));
}

TEST(ExportSettings, AHugeValueIsCutToTheReadersBuffer) {
    TExportSettings s;
    s.LoadText("[EXPORT]\nIcon=" + std::string(100000, 'x') + "\n");
    // The cut value is one character shorter than kValueSize: the 100000 characters are truncated
    // rather than rejected or replaced by the default.
    EXPECT_EQ(s.icon.size(), TExportSettings::kValueSize - 1);
}

// Members are built in declaration order, so dir must stay above project, whose initializer uses
// its path. GoogleTest makes a new fixture object for each test, so files one test removes or adds
// do not reach the next.
class SaverExport : public ::testing::Test {
protected:
    TempDir dir;
    ExportProject project{dir.Path()};
};

TEST_F(SaverExport, ProgramCarriesTheSceneItsFilesAndTheSaversOwn) {
    const TExportReport r = project.Export();
    ASSERT_TRUE(r.ok) << r.error;
    // The streamed message is evaluated only when the check fails, so front() is never called on
    // an empty list.
    EXPECT_TRUE(r.missing.empty()) << r.missing.front();
    EXPECT_EQ(r.outFolder, project.Path("SaverData/OUT"));
    EXPECT_EQ(r.program, project.Path("SaverData/OUT/Saver.scr"));
    const auto archive = ExportProject::ArchiveOf(r.program);
    // Names inside the archive use backslashes and are fixed by role, not taken from the source
    // path: the scene becomes Data\scene.xml, and the corner picture whose default setting is
    // Notification/4loader_ru.tga ships as loader_ru.tga. This is a sample of 14 entries; the size
    // check further down accounts for the others.
    const std::map<std::string, std::string> expected = {
        {"Data\\scene.xml", "<Scene></Scene>\n"},
        {"Data\\Meshes\\rock.emd", "mesh bytes"},
        {"Data\\Textures\\rock.jpg", "texture bytes"},
        {"Data\\Sound\\wind.ogg", "sound bytes"},
        {"Data\\cfg\\settings.txt", "[settings]\nShowFPS=true\n"},
        {"Data\\cfg\\Text.txt", "[DIALOG]\nOk=Fine\n"},
        {"Data\\Digits\\digit_0.jpg", "digit_0"},
        {"Data\\Digits\\digit_ddot.jpg", "digit_ddot"},
        {"Data\\Notification\\Loader.jpg", "Loader"},
        {"Data\\Notification\\loader_ld.tga", "Corner_ld"},
        {"Data\\Notification\\loader_ru.tga", "Corner_ru"},
        {"Data\\Bitmap\\screen_settings.bmp", "screen_settings"},
        {"Data\\Bitmap\\Logo.bmp", "Logo"},
        {"Data\\Bitmap\\Preview.bmp", "Preview"},
    };
    for (const auto& [name, content] : expected) {
        // This has to be an ASSERT, because at() throws for a name that is not there.
        ASSERT_TRUE(archive.count(name)) << name;
        EXPECT_EQ(archive.at(name), content) << name;
    }
    // Six entries are the scene, its three files, the settings and the dialog text; then come 15
    // digit pictures, 5 loader pictures and 3 dialog pictures, 29 in all. The icon is not among
    // them, as it travels as a resource of its own. A new shipped file changes this sum.
    EXPECT_EQ(archive.size(), 6u + 15u + 5u + 3u);
    EXPECT_EQ(r.archiveEntries, archive.size());

    TResourceBundle bundle;
    ASSERT_TRUE(bundle.Open(r.program));
    const TResourceBundle::Entry* icon = bundle.Find(kResourceTypeIcon, kResourceIdIcon);
    ASSERT_TRUE(icon);
    // The length 8 is given explicitly because the data starts with a zero byte; built from the
    // bare literal, the string would end there and be empty.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(icon->data), icon->size), std::string("\0\0\1\0icon", 8));
    EXPECT_EQ(bundle.Find(kResourceTypeMediaData, kResourceIdMediaData)->size, r.archiveSize);
    // The program part is the saver's, still runnable.
    EXPECT_EQ(bundle.ProgramSize(), fs::file_size(project.Path("bin/saver")));
    // Masking with owner_exec compares that one bit and leaves the other permissions open.
    EXPECT_EQ(fs::status(r.program).permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
    // The settings once more beside the program; nothing else is left there.
    EXPECT_EQ(ExportProject::Tree(r.outFolder).size(), 2u);
    EXPECT_EQ(ReadWholeFile(project.Path("SaverData/OUT/settings.txt")), "[settings]\nShowFPS=true\n");
}

// An independent reader sees the same entries, names and sizes (a stored
// archive and a compressed one).
TEST_F(SaverExport, UnarrReadsTheArchive) {
    // Both passes export into the same folder, so the second replaces the program of the first. An
    // exporter is made anew each time and differs in the compress flag alone.
    for (bool compress : {true, false}) {
        TSaverExport e = project.Exporter();
        e.compress = compress;
        const TExportReport r = e.ExportSaver(project.Path("SaverData/export.ini"));
        ASSERT_TRUE(r.ok) << r.error;
        const auto ours = ExportProject::ArchiveOf(r.program);
        TResourceBundle bundle;
        ASSERT_TRUE(bundle.Open(r.program));
        const TResourceBundle::Entry* res = bundle.Find(kResourceTypeMediaData, kResourceIdMediaData);
        ASSERT_TRUE(res);
        // The stream reads straight from the bundle's memory without copying it, so bundle has to
        // stay open until ar_close.
        ar_stream* stream = ar_open_memory(res->data, res->size);
        ar_archive* ar = ar_open_rar_archive(stream);
        ASSERT_TRUE(ar);
        std::map<std::string, std::string> theirs;
        while (ar_parse_entry(ar)) {
            const std::string name = ar_entry_get_name(ar);
            std::string content(ar_entry_get_size(ar), '\0');
            EXPECT_TRUE(ar_entry_uncompress(ar, content.data(), content.size())) << name;
            theirs[name] = content;
        }
        // ar_parse_entry returns false at the end of the archive and also on a damaged entry.
        // Without this check a reader that gave up halfway would look like one that had finished.
        EXPECT_TRUE(ar_at_eof(ar));
        // The archive reads through the stream, so it is closed first.
        ar_close_archive(ar);
        ar_close(stream);
        // The reader reports names with forward slashes while the archive stores backslashes, so
        // our names are converted before the maps are compared. Comparing whole maps catches extra
        // entries on either side as well as differing contents.
        std::map<std::string, std::string> oursSlashed;
        for (const auto& [name, content] : ours) {
            std::string n = name;
            for (char& c : n)
                if (c == '\\') c = '/';
            oursSlashed[n] = content;
        }
        EXPECT_EQ(theirs, oursSlashed) << "compress " << compress;
    }
}

TEST_F(SaverExport, TwiceGivesTheSameFolderWithoutWhatWasThereBefore) {
    // The stale file lies in a subfolder, so emptying the output folder has to reach below its top
    // level.
    project.Write("SaverData/OUT/old/stale.txt", "from an earlier export");
    const TExportReport first = project.Export();
    ASSERT_TRUE(first.ok) << first.error;
    const auto before = ExportProject::Tree(first.outFolder);
    EXPECT_FALSE(before.count("old/stale.txt"));
    // Newer file times and another order of the used files change nothing.
    fs::last_write_time(project.Path("Data/Meshes/rock.emd"), fs::file_time_type::clock::now() + std::chrono::hours(5));
    TSaverExport e = project.Exporter();
    std::reverse(e.sceneFiles.begin(), e.sceneFiles.end());
    const TExportReport second = e.ExportSaver(project.Path("SaverData/export.ini"));
    ASSERT_TRUE(second.ok) << second.error;
    // Tree maps relative paths to contents, so this compares the finished program byte for byte.
    // Neither a file's time nor the order of sceneFiles may therefore find its way into the
    // archive.
    EXPECT_EQ(ExportProject::Tree(second.outFolder), before);
}

TEST_F(SaverExport, OneFileUsedTwiceShipsOnceWhateverItsSpelling) {
    // The project's own list already names this mesh; the two additions differ from it in
    // separators and in letter case.
    TSaverExport e = project.Exporter();
    e.sceneFiles.push_back({"Data\\Meshes\\rock.emd"});
    e.sceneFiles.push_back({"data/meshes/ROCK.emd"});
    const TExportReport r = e.ExportSaver(project.Path("SaverData/export.ini"));
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(r.missing.empty());
    int meshes = 0;
    // Either spelling counts, since the test does not fix which one names the entry. Each match
    // adds 1, so a duplicate under another spelling would give 2 or more.
    for (const auto& [name, content] : ExportProject::ArchiveOf(r.program)) meshes += name.find("rock.emd") != std::string::npos || name.find("ROCK.emd") != std::string::npos;
    EXPECT_EQ(meshes, 1);
}

TEST_F(SaverExport, EveryMissingFileIsReportedAndTheRestShips) {
    fs::remove(project.Path("SaverData/Digits/digit_7.jpg"));
    fs::remove(project.Path("SaverData/Bitmap/icon.ico"));
    TSaverExport e = project.Exporter();
    e.sceneFiles.push_back({"Data\\Textures\\gone.png"});
    // The true flag marks a path whose absence is no loss, so it must not add a line to the
    // missing list.
    e.sceneFiles.push_back({"Data\\Meshes\\gone.png", true});  // tried first, found elsewhere
    e.sceneFiles.push_back({"..\\..\\etc\\passwd"});
    const TExportReport r = e.ExportSaver(project.Path("SaverData/export.ini"));
    // Missing files do not fail the export: ok stays true and the caller learns of them from
    // r.missing.
    ASSERT_TRUE(r.ok) << r.error;
    // The four are digit_7, the icon, the scene's gone.png under Textures and the path that leaves
    // the project. The flagged gone.png under Meshes would be the fifth.
    ASSERT_EQ(r.missing.size(), 4u);
    auto reported = [&](const std::string& part) {
        return std::any_of(r.missing.begin(), r.missing.end(),
                           [&](const std::string& line) { return line.find(part) != std::string::npos; });
    };
    EXPECT_TRUE(reported("Data\\Digits\\digit_7.jpg (DIGITS digit_7"));
    EXPECT_TRUE(reported("icon.ico (EXPORT Icon"));
    EXPECT_TRUE(reported("Data\\Textures\\gone.png (used by the scene)"));
    EXPECT_TRUE(reported("etc\\passwd (used by the scene, outside the project)"));
    const auto archive = ExportProject::ArchiveOf(r.program);
    EXPECT_FALSE(archive.count("Data\\Digits\\digit_7.jpg"));
    EXPECT_TRUE(archive.count("Data\\Digits\\digit_8.jpg"));
    TResourceBundle bundle;
    ASSERT_TRUE(bundle.Open(r.program));
    // Without its source file the icon resource is left out altogether, not written empty.
    EXPECT_FALSE(bundle.Find(kResourceTypeIcon, kResourceIdIcon));
}

// The editor's own files the project lacks come from its tree beside the
// programs; any other file the project lacks stays missing even there, and
// the project's own copy wins.
TEST_F(SaverExport, TheEditorsOwnFilesComeFromTheFallbackTree) {
    TempDir own;
    // The first three lie in folders the fallback may serve. The stray texture does not, and
    // rock.emd also exists in the project, so its "own" text would give away a wrong choice.
    for (const char* f : {"Data/Editor/Meshes/lamp.emd", "Data/Shaders/Terra.fx", "Data/GUI/Font.tga",
                          "Data/Textures/stray.png", "Data/Meshes/rock.emd"}) {
        fs::create_directories(fs::path(own.File(f)).parent_path());
        WriteWholeFile(own.File(f), std::string("own ") + f);
    }
    struct Case {
        const char* path;
        bool shipped;
        const char* content;  // what ships
    };
    // The rows cover an exact path, doubled and mixed separators, another letter case, a folder
    // the fallback does not serve, and a file present in both trees.
    const Case cases[] = {
        {"Data/Editor/Meshes/lamp.emd", true, "own Data/Editor/Meshes/lamp.emd"},
        {"Data//Shaders\\Terra.fx", true, "own Data/Shaders/Terra.fx"},
        {"data\\gui\\font.tga", true, "own Data/GUI/Font.tga"},
        {"Data\\Textures\\stray.png", false, nullptr},
        {"Data\\Meshes\\rock.emd", true, "mesh bytes"},
    };
    TSaverExport e = project.Exporter();
    e.fallbackRoot = own.Path().string();
    for (const Case& c : cases) e.sceneFiles.push_back({c.path});
    const TExportReport r = e.ExportSaver(project.Path("SaverData/export.ini"));
    ASSERT_TRUE(r.ok) << r.error;
    const auto archive = ExportProject::ArchiveOf(r.program);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string name;
        // Builds the name as the report spells it: either separator becomes a backslash and a run
        // of them becomes one, so Data//Shaders\Terra.fx turns into Data\Shaders\Terra.fx. The
        // paths must start with a name, as back() needs a character to look at.
        for (const char* p = c.path; *p; ++p)
            if (*p != '/' && *p != '\\')
                name += *p;
            else if (name.back() != '\\')
                name += '\\';
        // rfind at position 0 is a prefix test, and the " (" after the name keeps a longer name
        // from matching.
        const bool missing = std::any_of(r.missing.begin(), r.missing.end(),
                                         [&](const std::string& line) { return line.rfind(name + " (", 0) == 0; });
        EXPECT_EQ(missing, !c.shipped);
        if (!c.shipped) continue;
        bool found = false;
        // The entry may carry the spelling of the disk or of the request, so names are compared
        // without regard to case.
        for (const auto& [entry, content] : archive)
            if (strcasecmp(entry.c_str(), name.c_str()) == 0) {
                found = true;
                EXPECT_EQ(content, c.content);
            }
        EXPECT_TRUE(found);
    }
}

// Each refusal comes before anything is deleted: the project's files and
// the folder named stay as they were.
TEST_F(SaverExport, RefusesOutputFoldersWhoseEmptyingLosesWork) {
    const char* previousHome = std::getenv("HOME");
    // The value is copied because setenv may invalidate the pointer getenv returned. After that
    // previousHome serves only to tell whether HOME was set at all.
    const std::string savedHome = previousHome ? previousHome : "";
    // The home folder itself, for a project elsewhere.
    TempDir someHome;
    setenv("HOME", someHome.Path().c_str(), 1);
    EXPECT_NE(project.Export(someHome.Path().string()).error.find("it is the home folder"), std::string::npos);
    EXPECT_TRUE(fs::exists(someHome.Path()));

    // The project moves two levels down inside the temporary folder, so that "../.." from
    // SaverData still lands in a folder this test owns.
    const fs::path home = dir.Path() / "home";
    fs::create_directories(home / "user");
    fs::rename(dir.Path() / "Data", home / "user" / "Data");
    fs::rename(dir.Path() / "SaverData", home / "user" / "SaverData");
    fs::rename(dir.Path() / "bin", home / "user" / "bin");
    ExportProject moved(home / "user");
    // HOME is now the project folder itself, and the cases below still expect the reason that
    // names the project folder.
    setenv("HOME", (home / "user").c_str(), 1);
    fs::create_directories(home / "user" / "Elsewhere");
    moved.Write("SaverData/notes.txt", "the author's notes");
    // By its spelling this path lies in Elsewhere, but it leads into Data, so the refusal depends
    // on following the link.
    fs::create_symlink(home / "user" / "Data", home / "user" / "Elsewhere" / "link");
    // OutDirectory counts from the folder of the settings file: ".." is the project folder and "."
    // is SaverData itself. In the rows with an override the setting is the harmless OUT, so the
    // refusal can come only from the override.
    const struct {
        std::string outDirectory, override, why;
    } cases[] = {
        {"..", "", "it is the project folder"},
        {"../..", "", "leads out of the project"},
        {"../Data", "", "it is in the project's Data tree"},
        {"../data/Meshes", "", "it is in the project's Data tree"},
        {"../Elsewhere/link", "", "it is in the project's Data tree"},
        {".", "", "it holds the settings file"},
        {"../bin", "", "it holds the saver program"},
        {"notes.txt", "", "it is a file, not a folder"},
        {"/tmp/velmor-out", "", "is an absolute path"},
        {"\\tmp\\velmor-out", "", "is an absolute path"},
        {"C:\\Saver", "", "is an absolute path"},
        {"", "", "is empty"},
        {"OUT", (home / "user").string(), "it is the project folder"},
        {"OUT", home.string(), "it holds the project folder"},
        {"OUT", "/", "it holds the project folder"},
        {"OUT", (home / "user" / "Data" / "Sound").string(), "it is in the project's Data tree"},
    };
    for (const auto& c : cases) {
        moved.Settings("[EXPORT]\nOutDirectory=" + c.outDirectory + "\n");
        const TExportReport r = moved.Export(c.override);
        EXPECT_FALSE(r.ok) << c.outDirectory << " " << c.override;
        EXPECT_NE(r.error.find(c.why), std::string::npos) << c.outDirectory << " " << c.override << ": " << r.error;
        // These four files stand for what a wrong deletion would take: the scene's data, the
        // settings, the saver program and the author's own notes. Checking them in each round ties
        // a loss to the case that caused it.
        EXPECT_TRUE(fs::exists(moved.Path("Data/Meshes/rock.emd")));
        EXPECT_TRUE(fs::exists(moved.Path("SaverData/export.ini")));
        EXPECT_TRUE(fs::exists(moved.Path("bin/saver")));
        EXPECT_TRUE(fs::exists(moved.Path("SaverData/notes.txt")));
    }
    // HOME belongs to the whole process, so later tests would see the changed value. The checks
    // above are EXPECTs, which carry on after a failure; an ASSERT there would return before this
    // point.
    if (previousHome)
        setenv("HOME", savedHome.c_str(), 1);
    else
        unsetenv("HOME");
}

TEST_F(SaverExport, RefusesSettingsPathsOutOfTheProjectAndBadNames) {
    // Paths count from SaverData, so a single ".." is still inside the project. The Corner_ru row
    // enters Data first and then climbs out, which a check of the leading part alone would miss.
    const struct {
        std::string lines, why;
    } cases[] = {
        {"[EXPORT]\nIcon=../../../etc/icon.ico\n", "Icon \"../../../etc/icon.ico\""},
        {"[EXPORT]\nSettings=/etc/passwd\n", "Settings \"/etc/passwd\""},
        {"[DIGITS]\ndigit_3=..\\..\\..\\x.jpg\n", "digit_3 \"..\\..\\..\\x.jpg\""},
        {"[LOADER]\nCorner_ru=../Data/../../../y.tga\n", "Corner_ru"},
        {"[DIALOG]\nDialog_text=../../t.txt\n", "Dialog_text"},
        {"[EXPORT]\nSaverFileName=../Saver.scr\n", "is not a plain file name"},
        {"[EXPORT]\nSaverFileName=..\n", "is not a plain file name"},
    };
    // A successful export empties OUT, so this file survives only if the refusal comes before the
    // deletion.
    project.Write("SaverData/OUT/keep.txt", "kept");
    for (const auto& c : cases) {
        project.Settings(c.lines);
        const TExportReport r = project.Export();
        EXPECT_FALSE(r.ok) << c.lines;
        EXPECT_NE(r.error.find(c.why), std::string::npos) << r.error;
        EXPECT_EQ(r.error.find('\n'), std::string::npos);
        EXPECT_TRUE(fs::exists(project.Path("SaverData/OUT/keep.txt"))) << c.lines;
    }
    // A path that climbs up and comes back inside is fine.
    project.Settings("[EXPORT]\nIcon=../Data/../SaverData/Bitmap/icon.ico\n");
    EXPECT_TRUE(project.Export().ok);
    // The settings file itself must lie in the project.
    TempDir other;
    WriteWholeFile(other.File("export.ini"), "");
    const TExportReport r = project.Exporter().ExportSaver(other.File("export.ini"));
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("is not inside the project"), std::string::npos) << r.error;
    EXPECT_NE(project.Exporter().ExportSaver(project.Path("SaverData/none.ini")).error.find("cannot read"),
              std::string::npos);
    // An empty sceneFile means no scene; the settings are valid here, so nothing else can cause
    // the refusal.
    TSaverExport noScene = project.Exporter();
    noScene.sceneFile.clear();
    EXPECT_EQ(noScene.ExportSaver(project.Path("SaverData/export.ini")).error, "no scene is loaded");
}

TEST_F(SaverExport, ExportDataCopiesIntoOutWithNothingPacked) {
    project.Write("Out/old.txt", "stale");
    TSaverExport e = project.Exporter();
    e.sceneFiles.push_back({"Data\\Textures\\gone.png"});
    const TExportReport r = e.ExportData();
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.missing.size(), 1u);
    // Here the scene keeps its own path, Data/Scenes/meadow.xml, instead of becoming
    // Data\scene.xml, and the saver's digits, loader and dialog files are absent. Comparing the
    // whole tree also shows that old.txt is gone.
    const std::map<std::string, std::string> expected = {
        {"Data/Scenes/meadow.xml", "<Scene></Scene>\n"},
        {"Data/Meshes/rock.emd", "mesh bytes"},
        {"Data/Textures/rock.jpg", "texture bytes"},
        {"Data/Sound/wind.ogg", "sound bytes"},
    };
    EXPECT_EQ(ExportProject::Tree(project.Path("Out")), expected);
    EXPECT_EQ(r.written.size(), expected.size());
}

// The saver to copy: a project's own Data/Bin/Saver.scr first, else the
// plain saver the build made (found from the running program's folder).
TEST_F(SaverExport, FindsTheSaverProgramOfTheProjectFirst) {
    TSaverExport e(dir.Path().string());
    const std::string built = e.FindSaverProgram();
    // Whether a built saver is found depends on where the tests run, so an empty result is
    // accepted and only a found one has its name checked.
    if (!built.empty()) {
        EXPECT_EQ(fs::path(built).filename(), TSaverExport::kSaverProgramName);
    }
    // The folder and file differ in case from Data/Bin/Saver.scr, and the path returned must have
    // the spelling on disk.
    project.Write("Data/bin/saver.SCR", "a project's own saver");
    EXPECT_EQ(e.FindSaverProgram(), project.Path("Data/bin/saver.SCR"));

    // The project has a saver of its own by now, yet an explicitly set saverProgram that does not
    // exist is an error and is not replaced by it.
    TSaverExport none = project.Exporter();
    none.saverProgram = project.Path("bin/nothing");
    EXPECT_NE(none.ExportSaver(project.Path("SaverData/export.ini")).error.find("no saver program"), std::string::npos);
}
