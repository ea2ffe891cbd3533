/*
 * Exports the loaded scene, either as one saver program with its media archive embedded or as a
 * plain copy of the data files. Both exports gather their sources in a TItemList, which keeps one
 * file per archive name, then empty the output folder and write. The scene, its file list, the
 * fallback root and the saver program are members that must be set before the call; the exports
 * only read them. A problem that stops an export fills the report's error and leaves before ok is
 * set, while a file that cannot be found or read becomes a line in missing and the rest still
 * ships.
 */
#include "export/TSaverExport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

#include "engine/archive/TRarWriter.h"
#include "engine/files/DataFiles.h"
#include "export/TExportSettings.h"
#include "platform/PathResolver.h"
#include "platform/TResourceBundle.h"

namespace fs = std::filesystem;

namespace {

// Archive names match without regard to case, and '/', '\' and '_' alike:
// two items with the same key are one file in the saver.
std::string MatchKey(const std::string& name) {
    // For example "Data/Gui\a.tga" and "data_gui_A.TGA" both give "DATA_GUI_A.TGA". The key is for
    // comparing only; the archive gets the name from BackslashPath.
    std::string k;
    for (char c : name) k += (c == '/' || c == '\\') ? '_' : char(std::toupper(static_cast<unsigned char>(c)));
    return k;
}

// '\' between folders, one at a time ("Data//Shaders\\a.fx" is Data\Shaders\a.fx).
std::string BackslashPath(const std::string& path) {
    std::string out;
    for (char c : path) {
        const bool separator = c == '/' || c == '\\';
        // A separator at the very start is dropped, because out is still empty there: "/Data/a"
        // becomes "Data\a".
        if (!separator)
            out += c;
        else if (!out.empty() && out.back() != '\\')
            out += '\\';
    }
    return out;
}

// The path with symbolic links of its existing part resolved.
fs::path Real(const fs::path& p) {
    std::error_code ec;
    // Unlike canonical, this accepts a path whose last parts do not exist yet, such as an output
    // folder before its first export. If links cannot be resolved, the plain absolute path is used
    // instead.
    fs::path r = fs::weakly_canonical(fs::absolute(p, ec), ec);
    return ec ? fs::absolute(p, ec).lexically_normal() : r;
}

// True when inner is outer or lies below it (both real paths).
bool IsWithin(const fs::path& inner, const fs::path& outer) {
    // Compares whole path components, not characters, so /a/bc does not count as lying in /a/b.
    auto i = inner.begin();
    for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
        if (o->empty()) continue;  // a trailing separator
        if (i == inner.end() || *i != *o) return false;
    }
    return true;
}

bool IsRegularFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Reads the size seen at opening: a file that shrinks meanwhile ends the loop with a failed read,
// and bytes added later are left out. An empty file succeeds with an empty out. After a failure
// out may hold part of the data, so callers must not use it.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && uint64_t(st.st_size) <= TRarWriter::kMaxEntrySize;
    if (ok) {
        out.resize(size_t(st.st_size));
        size_t done = 0;
        while (ok && done < out.size()) {
            const ssize_t n = read(fd, out.data() + done, out.size() - done);
            ok = n > 0;
            if (ok) done += size_t(n);
        }
    }
    close(fd);
    return ok;
}

// Writes path through a temporary file beside it and a rename.
bool WriteFileAtomically(const std::string& path, const uint8_t* data, size_t size, mode_t mode) {
    // The temporary file has to be in the same folder because a rename cannot cross file systems.
    // A reader of path thus sees the old file or the complete new one.
    std::string temp = path + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) return false;
    bool ok = true;
    for (size_t done = 0; ok && done < size;) {
        const ssize_t n = write(fd, data + done, size - done);
        ok = n > 0;
        if (ok) done += size_t(n);
    }
    // The mask can only be read by setting it, so it is set to 0 and put back at once. It is
    // needed because mkstemp creates the file with access for the owner alone: mode 0644 under
    // mask 027 gives 0640.
    const mode_t mask = umask(0);
    umask(mask);
    ok = fchmod(fd, mode & ~mask) == 0 && ok;
    // The close comes before "&& ok" so that the descriptor is closed after a failed write too.
    // Its result counts because some file systems report a write error only here.
    ok = close(fd) == 0 && ok;
    if (ok && std::rename(temp.c_str(), path.c_str()) == 0) return true;
    unlink(temp.c_str());
    return false;
}

// A path named by the settings file, from its folder: refused when it is
// absolute or climbs out of the project. Empty reason when fine.
std::string ProjectPath(const fs::path& project, const fs::path& settingsFolder, const std::string& value,
                        fs::path& out) {
    // Settings files may use Windows separators; without this step a "..\" would pass as part of a
    // name.
    std::string v = value;
    std::replace(v.begin(), v.end(), '\\', '/');
    if (v.empty()) return "is empty";
    if (v[0] == '/' || (v.size() > 1 && v[1] == ':')) return "is an absolute path";
    // With project /p and settings folder /p/cfg, "../Data/a.ico" becomes /p/Data/a.ico and is
    // accepted, while "../../a.ico" becomes /a.ico, relative path "../a.ico", and is refused. The
    // comparison is on text alone, so both folders must be passed in the same resolved form. The
    // out parameter is set only on success.
    const fs::path joined = (settingsFolder / v).lexically_normal();
    const fs::path rel = joined.lexically_relative(project);
    if (rel.empty() || *rel.begin() == "..") return "leads out of the project";
    out = joined;
    return "";
}

// The folder of the running program.
fs::path OwnFolder() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : self.parent_path();
}

}  // namespace

// Stores the resolved path, since later checks compare the project with other resolved paths
// component by component.
TSaverExport::TSaverExport(const std::string& projectFolder) : project(Real(projectFolder).string()) {}

// The project's own copy wins, then one beside the running program, then one in the src folder
// next to the program's folder: from /x/bin that is /x/bin and then /x/src. The last two must also
// be executable. Returns an empty string when none is found.
std::string TSaverExport::FindSaverProgram() const {
    const std::string inProject = ResolvePath((project + "/" + kSaverProgramInProject).c_str());
    if (IsRegularFile(inProject)) return inProject;
    const fs::path own = OwnFolder();
    if (own.empty()) return "";
    for (const fs::path& candidate : {own / kSaverProgramName, own.parent_path() / "src" / kSaverProgramName})
        if (IsRegularFile(candidate.string()) && access(candidate.c_str(), X_OK) == 0) return candidate.string();
    return "";
}

// Answers why the folder must not be emptied, or an empty string when no rule forbids it. Both
// exports have to ask before MakeEmptyFolder, which deletes whatever it is given.
std::string TSaverExport::UnsafeOutputFolder(const std::string& out, const std::string& settingsFile) const {
    const fs::path o = Real(out), p = Real(project);
    std::error_code ec;
    // The link itself is tested for existence, so a dangling link is refused as well: something is
    // there, but it leads to no folder.
    if (fs::exists(fs::symlink_status(out, ec)) && !fs::is_directory(o, ec)) return "it is a file, not a folder";
    // Tested before IsWithin, which is also true for equal paths, so that the message names the
    // exact case.
    if (o == p) return "it is the project folder";
    if (IsWithin(p, o)) return "it holds the project folder";
    // The project's entries are listed because the Data folder may be spelled in any letter case.
    // Its path is resolved, so a Data folder that is a link protects the place it points to.
    for (const auto& entry : fs::directory_iterator(p, ec)) {
        std::string name = entry.path().filename().string();
        for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (name == "data" && IsWithin(o, Real(entry.path()))) return "it is in the project's Data tree";
    }
    // With HOME=/home/u both /home/u and /home are refused, but /home/u/out is not.
    if (const char* home = std::getenv("HOME"); home && *home && IsWithin(Real(home), o))
        return "it is the home folder or holds it";
    // ExportData passes an empty name, as it uses no settings file.
    if (!settingsFile.empty() && IsWithin(Real(settingsFile), o)) return "it holds the settings file";
    const std::string saver = saverProgram.empty() ? FindSaverProgram() : saverProgram;
    if (!saver.empty() && IsWithin(Real(saver), o)) return "it holds the saver program";
    return "";
}

namespace {

// One file to ship: where it is read from and the data path it gets.
struct TExportItem {
    std::string source;  // absolute
    std::string target;  // data path with '\' separators ("Data\Meshes\a.emd")
};

// The items, one per archive name, in name order, and the lines for what
// is missing.
class TItemList {
public:
    // Keeps a reference, so the report must outlive the list.
    explicit TItemList(TExportReport& report) : report(report) {}

    void Add(const std::string& source, const std::string& target, const std::string& namedBy, bool optional = false) {
        const std::string name = BackslashPath(target);
        const std::string key = MatchKey(name);
        if (!IsRegularFile(source)) {
            // One line per archive name, however many users ask for the file. An optional file is
            // dropped without a line.
            if (!optional && missingSeen.insert(key).second) report.missing.push_back(target + " (" + namedBy + ")");
            return;
        }
        // A later item for the same name replaces the earlier one, as a
        // copy over an existing file would.
        items[key] = {source, name};
    }
    // A data path of the scene: from the project folder, any case.
    void AddDataPath(const std::string& project, const std::string& fallbackRoot, const std::string& path,
                     const std::string& target, const std::string& namedBy, bool optional = false) {
        // Such a path is reported even when it is optional, and it is not looked up on disk.
        if (!StaysInsideProject(path)) {
            report.missing.push_back(path + " (" + namedBy + ", outside the project)");
            return;
        }
        std::string source = ResolvePath((project + "/" + path).c_str());
        // The project's file comes first; the fallback root serves only the editor's own folders,
        // so a scene's lost mesh is not quietly taken from elsewhere.
        if (!IsRegularFile(source) && !fallbackRoot.empty() && IsEditorOwn(path)) {
            const std::string own = ResolvePath((fallbackRoot + "/" + path).c_str());
            if (IsRegularFile(own)) source = own;
        }
        Add(source, target, namedBy, optional);
    }
    // Under Data/Editor, Data/GUI or Data/Shaders, any case and separators.
    static bool IsEditorOwn(const std::string& path) {
        // The separators have become '_' in the key, hence the form of the prefixes. Their final
        // '_' keeps a folder such as Data/GUIold from matching Data/GUI.
        const std::string key = MatchKey(BackslashPath(path));
        for (const char* prefix : {"DATA_EDITOR_", "DATA_GUI_", "DATA_SHADERS_"})
            if (key.rfind(prefix, 0) == 0) return true;
        return false;
    }
    // Relative, no ".." component, no drive letter of a Windows path.
    static bool StaysInsideProject(const std::string& path) {
        return !path.empty() && StaysInsideTree(path.c_str()) && !(path.size() > 1 && path[1] == ':');
    }

    // Sorted by match key, so the archive order does not depend on the order in which the scene
    // loaded its files.
    std::map<std::string, TExportItem> items;

private:
    TExportReport& report;
    std::set<std::string> missingSeen;
};

std::string Absolute(const std::string& base, const std::string& path) {
    const fs::path p(path);
    return (p.is_absolute() ? p : fs::path(base) / p).lexically_normal().string();
}

// Empties the folder (links are removed, never followed) and makes it again.
bool MakeEmptyFolder(const std::string& folder, std::string& error) {
    std::error_code ec;
    // A folder that does not exist is no error here, so a first export passes too.
    fs::remove_all(folder, ec);
    if (!ec) fs::create_directories(folder, ec);
    if (ec) error = "cannot empty the output folder " + folder + ": " + ec.message();
    return !ec;
}

void AddSceneFiles(TItemList& list, const std::string& project, const std::string& fallbackRoot,
                   const std::vector<TSceneFile>& files) {
    for (const TSceneFile& f : files)
        list.AddDataPath(project, fallbackRoot, f.path, f.path, "used by the scene", f.optional);
}

}  // namespace

// Everything that can refuse the export is checked first, then the archive and resources are built
// in memory, and the output folder is emptied after that. Keep this order: an early return then
// leaves the previous export untouched.
TExportReport TSaverExport::ExportSaver(const std::string& settingsFile, const std::string& outFolder) const {
    TExportReport r;
    if (sceneFile.empty()) {
        r.error = "no scene is loaded";
        return r;
    }
    const std::string settingsPath = Absolute(project, settingsFile);
    // Resolved paths are compared, so a link in the project to a settings file elsewhere is
    // refused.
    if (!IsWithin(Real(settingsPath), Real(project))) {
        r.error = "the settings file " + settingsPath + " is not inside the project " + project;
        return r;
    }
    TExportSettings settings;
    if (!settings.Load(settingsPath)) {
        r.error = "cannot read the settings file " + settingsPath;
        return r;
    }
    const fs::path p(project), s = Real(settingsPath).parent_path();
    const std::string where = " in " + settingsPath;
    fs::path out;
    // The caller's folder is taken from the project folder and may lie outside it; OutDirectory is
    // taken from the settings file's folder and must stay inside. With the settings in /p/cfg,
    // "OUT" means /p/OUT from the caller but /p/cfg/OUT from the file.
    if (!outFolder.empty()) {
        out = Absolute(project, outFolder);
    } else if (std::string why = ProjectPath(p, s, settings.outDirectory, out); !why.empty()) {
        r.error = "OutDirectory \"" + settings.outDirectory + "\"" + where + " " + why;
        return r;
    }
    const std::string& name = settings.saverFileName;
    // The name is joined to the output folder below, so a separator or ".." could place the
    // program outside it.
    if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\") != std::string::npos) {
        r.error = "SaverFileName \"" + name + "\"" + where + " is not a plain file name";
        return r;
    }
    // Folders that exist in another letter case are the ones meant, as
    // everywhere the engine opens a data path.
    out = ResolvePath(out.c_str());
    r.outFolder = out.string();
    // Checks the resolved path, the same one that is emptied later; an unresolved spelling could
    // name another folder.
    if (const std::string why = UnsafeOutputFolder(r.outFolder, settingsPath); !why.empty()) {
        r.error = "refused to empty the output folder " + r.outFolder + ": " + why;
        return r;
    }
    const std::string saver = saverProgram.empty() ? FindSaverProgram() : saverProgram;
    if (saver.empty() || !IsRegularFile(saver)) {
        r.error = "no saver program to copy (" + (saver.empty() ? std::string(kSaverProgramName) : saver) + ")";
        return r;
    }

    // Every path of the settings file first: one that leads out of the
    // project refuses the export before anything is deleted.
    struct Named {
        const TExportSettings::Key* key;
        const std::string* value;
    };
    // The settings entry must stay first, because sources[0] is used for it below. The pointers
    // refer to the local settings object, which lives to the end of the method.
    std::vector<Named> named = {{&TExportSettings::kSettings, &settings.settings},
                                {&TExportSettings::kDialogText, &settings.dialogText},
                                {&TExportSettings::kIcon, &settings.icon}};
    for (int i = 0; i < TExportSettings::kDigitCount; ++i) named.push_back({&TExportSettings::kDigits[i], &settings.digits[i]});
    for (int i = 0; i < TExportSettings::kLoaderCount; ++i) named.push_back({&TExportSettings::kLoader[i], &settings.loader[i]});
    for (int i = 0; i < TExportSettings::kDialogPictureCount; ++i)
        named.push_back({&TExportSettings::kDialogPictures[i], &settings.dialogPictures[i]});
    std::vector<fs::path> sources(named.size());
    for (size_t i = 0; i < named.size(); ++i)
        if (std::string why = ProjectPath(p, s, *named[i].value, sources[i]); !why.empty()) {
            r.error = std::string(named[i].key->key) + " \"" + *named[i].value + "\"" + where + " " + why;
            return r;
        }

    TItemList list(r);
    // The scene gets this fixed name whatever its file is called. Scene files go in before the
    // settings' files, so when both claim one archive name the file named by the settings is
    // shipped, provided it exists.
    list.Add(ResolvePath(Absolute(project, sceneFile).c_str()), "Data\\scene.xml", "the scene file");
    AddSceneFiles(list, project, fallbackRoot, sceneFiles);
    std::string icon;
    for (size_t i = 0; i < named.size(); ++i) {
        const std::string source = ResolvePath(sources[i].c_str());
        const std::string by = std::string(named[i].key->section) + " " + named[i].key->key + where;
        // Of the entries in named, the icon alone has no archive path. When its file is absent,
        // icon stays empty and the saver keeps its present one.
        if (named[i].key->shippedAs)
            list.Add(source, named[i].key->shippedAs, by);
        else if (IsRegularFile(source))
            icon = source;
        else
            r.missing.push_back(sources[i].string() + " (" + by + ")");
    }
    // This file ships twice: in the archive under its shippedAs path and as settings.txt beside
    // the program.
    const std::string settingsSource = ResolvePath(sources[0].c_str());

    TRarWriter writer(compress ? TRarWriter::Mode::Compressed : TRarWriter::Mode::Stored);
    std::vector<uint8_t> bytes;
    // A file that fails here is noted and left out, so archiveEntries can be lower than the number
    // of items.
    for (const auto& [key, item] : list.items) {
        if (!ReadWholeFile(item.source, bytes)) {
            r.missing.push_back(item.target + " (" + item.source + " cannot be read)");
            continue;
        }
        if (!writer.AddFile(item.target, bytes.data(), bytes.size(), kEntryDosTime)) {
            r.missing.push_back(item.target + " (cannot be stored in the archive)");
            continue;
        }
        ++r.archiveEntries;
    }
    r.archiveSize = writer.Bytes().size();

    // The saver keeps its other resources; the archive and the icon are ours.
    TResourceBundle bundle;
    if (!bundle.Open(saver)) {
        r.error = "the saver program " + saver + " cannot be read: " + bundle.Error();
        return r;
    }
    std::vector<TResourceData> resources;
    for (const TResourceBundle::Entry& e : bundle.Entries()) {
        // The old icon is dropped only if a new one was found; the old archive is dropped in any
        // case, so that no type and id appears twice.
        const bool ours = (e.id == kResourceIdMediaData && MatchKey(e.type) == kResourceTypeMediaData) ||
                          (e.id == kResourceIdIcon && MatchKey(e.type) == kResourceTypeIcon && !icon.empty());
        // The bytes are copied because the bundle is closed before the resources are written.
        if (!ours) resources.push_back({e.type, e.id, std::vector<uint8_t>(e.data, e.data + e.size)});
    }
    bundle.Close();
    resources.push_back({kResourceTypeMediaData, kResourceIdMediaData, writer.Bytes()});
    if (!icon.empty()) {
        TResourceData data{kResourceTypeIcon, kResourceIdIcon, {}};
        if (ReadWholeFile(icon, data.bytes))
            resources.push_back(std::move(data));
        else
            r.missing.push_back(icon + " (the icon cannot be read)");
    }

    // The first step that changes the disk. If it fails it has set the error text itself.
    if (!MakeEmptyFolder(r.outFolder, r.error)) return r;
    r.program = (out / name).string();
    std::string why;
    if (!WriteBundledExecutable(saver, r.program, resources, why)) {
        r.error = "cannot write " + r.program + ": " + why;
        return r;
    }
    r.written.push_back(r.program);
    // No else branch is needed for an absent file, since the list has already reported it under
    // its archive path.
    if (IsRegularFile(settingsSource)) {
        const std::string beside = (out / "settings.txt").string();
        if (ReadWholeFile(settingsSource, bytes) && WriteFileAtomically(beside, bytes.data(), bytes.size(), 0644))
            r.written.push_back(beside);
        else
            r.missing.push_back(beside + " (cannot be written)");
    }
    // Also reached with lines in missing: ok means the program was written, not that all files
    // were found.
    r.ok = true;
    return r;
}

// Copies the scene and its files into a fixed folder of the project, keeping their data paths. No
// settings file, saver program or archive takes part.
TExportReport TSaverExport::ExportData() const {
    TExportReport r;
    if (sceneFile.empty()) {
        r.error = "no scene is loaded";
        return r;
    }
    r.outFolder = ResolvePath((fs::path(project) / kDataOutFolder).c_str());
    if (const std::string why = UnsafeOutputFolder(r.outFolder, ""); !why.empty()) {
        r.error = "refused to empty the output folder " + r.outFolder + ": " + why;
        return r;
    }
    TItemList list(r);
    const std::string scene = Absolute(project, sceneFile);
    // Here the scene keeps its own file name, so /p/Data/Scenes/a.xml is written as
    // Data/Scenes/a.xml below the output folder.
    list.Add(ResolvePath(scene.c_str()), "Data\\Scenes\\" + fs::path(scene).filename().string(), "the scene file");
    AddSceneFiles(list, project, fallbackRoot, sceneFiles);
    if (!MakeEmptyFolder(r.outFolder, r.error)) return r;
    std::vector<uint8_t> bytes;
    for (const auto& [key, item] : list.items) {
        std::string target = item.target;
        // Targets carry '\' for the archive; on this file system that would be part of a file
        // name, not a folder separator.
        std::replace(target.begin(), target.end(), '\\', '/');
        const fs::path to = fs::path(r.outFolder) / target;
        std::error_code ec;
        fs::create_directories(to.parent_path(), ec);
        // The tests run in order, so nothing is written when the folder or the source failed. The
        // loop then goes on with the next file.
        if (ec || !ReadWholeFile(item.source, bytes) ||
            !WriteFileAtomically(to.string(), bytes.data(), bytes.size(), 0644)) {
            r.missing.push_back(item.target + " (cannot be copied from " + item.source + ")");
            continue;
        }
        r.written.push_back(to.string());
    }
    r.ok = true;
    return r;
}
