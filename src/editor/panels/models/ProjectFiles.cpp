/*
 * Turns a file the user chose into names a scene can store. TakeIntoProjectFolder copies it under
 * the project unless the same file or an identical one is there, and SplitProjectPath leaves it in
 * place and splits its relative path. Both return false with a reason in why.
 */
#include "editor/panels/models/ProjectFiles.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "editor/panels/PanelControls.h"

namespace fs = std::filesystem;

namespace {
bool SameBytes(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    // A failed file_size returns the largest value: one failure makes the sizes differ, and two
    // leave ec set, so both cases give false.
    if (fs::file_size(a, ec) != fs::file_size(b, ec) || ec) return false;
    std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
    return std::equal(std::istreambuf_iterator<char>(fa), std::istreambuf_iterator<char>(),
                      std::istreambuf_iterator<char>(fb), std::istreambuf_iterator<char>());
}
}  // namespace

std::string LowerExtension(const std::string& path) {
    std::string ext = fs::path(path).extension().string();
    // The cast is needed because tolower is undefined for negative char values, which bytes above
    // 127 can be.
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

bool TakeIntoProjectFolder(const std::string& chosen, const char* folderUnderProject, size_t nameSize,
                           std::string& name, std::string& why) {
    std::error_code ec;
    const fs::path from(chosen);
    if (!fs::is_regular_file(from, ec)) {
        why = "there is no file " + chosen;
        return false;
    }
    name = from.filename().string();
    // The extra 1 is for the closing zero: a nameSize of 64 admits 63 characters.
    if (name.size() + 1 > nameSize) {
        why = "the name " + name + " is longer than " + std::to_string(nameSize - 1) + " characters";
        return false;
    }
    // The working directory counts as the project folder.
    const fs::path folder = fs::current_path(ec) / folderUnderProject;
    const fs::path to = folder / name;
    // The chosen file may already be the target, which needs no copy. A target that does not exist
    // gives false and goes on.
    if (fs::equivalent(from, to, ec)) return true;
    if (fs::exists(to, ec)) {
        if (SameBytes(from, to)) return true;
        why = std::string("another file ") + name + " is in " + folderUnderProject + " already";
        return false;
    }
    // An error here is not tested, since copying into a folder that could not be made fails next
    // and is reported there.
    fs::create_directories(folder, ec);
    if (!fs::copy_file(from, to, ec)) {
        why = "cannot copy " + chosen + " into " + folderUnderProject + ": " + ec.message();
        return false;
    }
    return true;
}

bool SplitProjectPath(const std::string& chosen, size_t size, std::string& folder, std::string& name,
                      std::string& why) {
    std::error_code ec;
    if (!fs::is_regular_file(chosen, ec)) {
        why = "there is no file " + chosen;
        return false;
    }
    const std::string rel = ProjectRelative(chosen);
    const size_t slash = rel.find_last_of('/');
    // "Data/Textures/a.png" becomes "Data/Textures/" and "a.png"; a path with no slash gives an
    // empty folder.
    folder = slash == std::string::npos ? std::string() : rel.substr(0, slash + 1);
    name = slash == std::string::npos ? rel : rel.substr(slash + 1);
    // Both parts are already written when this fails, so callers may use them only after true.
    if (folder.size() + 1 > size || name.size() + 1 > size) {
        why = "the path " + rel + " is longer than a mesh's folder and name may be";
        return false;
    }
    return true;
}
