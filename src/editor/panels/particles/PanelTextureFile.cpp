#include "editor/panels/particles/PanelTextureFile.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "gui/GUI_Manager.h"
#include "log/TLogFile.h"

namespace fs = std::filesystem;

namespace {
bool SameBytes(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    if (fs::file_size(a, ec) != fs::file_size(b, ec) || ec) return false;
    std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
    return std::equal(std::istreambuf_iterator<char>(fa), std::istreambuf_iterator<char>(),
                      std::istreambuf_iterator<char>(fb), std::istreambuf_iterator<char>());
}

bool Refuse(TPanelTextureName& out, const std::string& why) {
    out.reason = why;
    g_Log.WriteLine("%s", why.c_str());
    // The editor's status line.
    g_GUI.SetText("IDCP_SceneName", why.c_str());
    return false;
}

// Copied through a temporary file in the folder, renamed into place.
bool CopyInto(const fs::path& from, const fs::path& to) {
    std::error_code ec;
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
}  // namespace

bool TextureNameFor(const std::string& path, const char* texturesFolder, size_t maxName, TPanelTextureName& out) {
    out = {};
    std::error_code ec;
    const fs::path root = fs::absolute(fs::current_path(ec) / texturesFolder, ec).lexically_normal();
    const fs::path file = fs::absolute(path, ec).lexically_normal();
    if (!fs::is_regular_file(file, ec)) return Refuse(out, "The texture " + path + " cannot be found.");
    const fs::path rel = file.lexically_relative(root);
    std::string name;
    if (!rel.empty() && *rel.begin() != "..") {
        name = rel.generic_string();
    } else {
        // From outside the textures: a copy inside, so the scene finds it again.
        fs::create_directories(root, ec);
        const std::string stem = file.stem().string(), ext = file.extension().string();
        for (int n = 1; n < 1000 && name.empty(); ++n) {
            const std::string candidate = n == 1 ? stem + ext : stem + "_" + std::to_string(n) + ext;
            const fs::path target = root / candidate;
            if (fs::exists(target, ec)) {
                if (SameBytes(file, target)) name = candidate;
                continue;
            }
            if (!CopyInto(file, target)) return Refuse(out, "The texture " + path + " cannot be copied to " + texturesFolder + ".");
            name = candidate;
        }
        if (name.empty()) return Refuse(out, "No free name for " + path + " in " + texturesFolder + ".");
    }
    if (name.size() + 1 > maxName)
        return Refuse(out, "The texture name " + name + " is longer than " + std::to_string(maxName - 1) + " characters.");
    out.name = name;
    return true;
}

bool ChoosePanelTexture(const TPanelFileChoice& choice, const char* texturesFolder, size_t maxName,
                        TPanelTextureName& out) {
    out = {};
    std::string path;
    if (!ChoosePanelFile(choice, path)) return false;
    return TextureNameFor(path, texturesFolder, maxName, out);
}
