/*
 * Turns a file the user picked into the name a scene can store. TakeIntoProjectFolder names it
 * relative to one project folder, copying it in when it lies elsewhere, and SplitProjectPath cuts
 * a project path into folder and file name. Both check that the result fits a fixed-size field
 * with its terminator, and explain a refusal in why.
 */
#include "editor/panels/PanelFiles.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

#include "editor/panels/PanelControls.h"

namespace fs = std::filesystem;

namespace {
bool SameBytes(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    // Comparing sizes first spares reading files of different length.
    if (fs::file_size(a, ec) != fs::file_size(b, ec) || ec) return false;
    std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
    return std::equal(std::istreambuf_iterator<char>(fa), std::istreambuf_iterator<char>(),
                      std::istreambuf_iterator<char>(fb), std::istreambuf_iterator<char>());
}

// Copied through a temporary file in the folder, renamed into place.
bool CopyInto(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    // The temporary file sits beside the target, so the rename stays within one folder and the
    // target's name does not appear on a half-written copy. A leftover .part file is overwritten.
    const fs::path part = to.string() + ".part";
    fs::copy_file(from, part, fs::copy_options::overwrite_existing, ec);
    if (ec || !SameBytes(from, part)) {
        fs::remove(part, ec);
        return false;
    }
    fs::rename(part, to, ec);
    if (ec) fs::remove(part, ec);
    return !ec;
}

// Returns false so that callers can set the reason and leave in one statement.
bool Refuse(std::string& why, std::string text) {
    why = std::move(text);
    return false;
}
}  // namespace

std::string LowerExtension(const std::string& path) {
    std::string ext = fs::path(path).extension().string();
    // The cast matters: tolower is undefined for negative char values, which bytes above 127 can
    // be. "Wood.PNG" gives ".png", dot included.
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

bool TakeIntoProjectFolder(const std::string& chosen, const char* folderUnderProject, size_t nameSize,
                           const char* what, std::string& name, std::string& why) {
    name.clear();
    why.clear();
    std::error_code ec;
    const std::string kind = what;
    const fs::path root = fs::absolute(fs::current_path(ec) / folderUnderProject, ec).lexically_normal();
    const fs::path file = fs::absolute(chosen, ec).lexically_normal();
    if (!fs::is_regular_file(file, ec)) return Refuse(why, "the " + kind + " " + chosen + " cannot be found");
    const fs::path rel = file.lexically_relative(root);
    std::string found;
    if (!rel.empty() && *rel.begin() != "..") {
        // Subfolders are kept, relative to folderUnderProject and not to the project:
        // "brick/wall.png".
        found = rel.generic_string();
    } else {
        // From outside the folder: a copy inside, so the scene finds it again.
        fs::create_directories(root, ec);
        const std::string stem = file.stem().string(), ext = file.extension().string();
        // Tries wood.png, then wood_2.png up to wood_999.png. A taken name with the same bytes is
        // reused, so choosing the same outside file twice makes one copy; one with different
        // contents is left alone and the next number is tried.
        for (int n = 1; n < 1000 && found.empty(); ++n) {
            const std::string candidate = n == 1 ? stem + ext : stem + "_" + std::to_string(n) + ext;
            const fs::path target = root / candidate;
            if (fs::exists(target, ec)) {
                if (SameBytes(file, target)) found = candidate;
                continue;
            }
            if (!CopyInto(file, target))
                return Refuse(why, "the " + kind + " " + chosen + " cannot be copied to " + folderUnderProject);
            found = candidate;
        }
        if (found.empty()) return Refuse(why, "no free name for " + chosen + " in " + folderUnderProject);
    }
    // Counted in bytes with the terminator: a nameSize of 32 takes names up to 31.
    if (found.size() + 1 > nameSize)
        return Refuse(why, "the " + kind + " name " + found + " is longer than " + std::to_string(nameSize - 1) +
                               " characters");
    name = found;
    return true;
}

bool SplitProjectPath(const std::string& chosen, size_t size, std::string& folder, std::string& name,
                      std::string& why) {
    std::error_code ec;
    if (!fs::is_regular_file(chosen, ec)) {
        why = "there is no file " + chosen;
        return false;
    }
    // A file outside the project comes back unchanged, so its own path is split instead.
    const std::string rel = ProjectRelative(chosen);
    const size_t slash = rel.find_last_of('/');
    // The folder keeps its slash, so folder + name gives the path again: "Data/Meshes/a.x" splits
    // into "Data/Meshes/" and "a.x".
    folder = slash == std::string::npos ? std::string() : rel.substr(0, slash + 1);
    name = slash == std::string::npos ? rel : rel.substr(slash + 1);
    // Each part has to fit size on its own. Both outputs are already filled when this refuses, so
    // callers must go by the return value.
    if (folder.size() + 1 > size || name.size() + 1 > size) {
        why = "the path " + rel + " is longer than a mesh's folder and name may be";
        return false;
    }
    return true;
}
