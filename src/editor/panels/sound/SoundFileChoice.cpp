/*
 * Turns a file picked in a dialog into the name a scene stores, and checks that such a name exists
 * on disk. The two steps are separate, so a caller can keep a name whose file is still absent.
 */
#include "editor/panels/sound/SoundFileChoice.h"

#include <filesystem>

#include "audio/TSoundManager.h"
#include "editor/panels/PanelControls.h"
#include "log/TLogFile.h"

namespace {
constexpr const char* kStoredFolder = "Data\\Sound\\";
}

bool ChooseSoundFile(const char* title, size_t capacity, std::string& stored) {
    TPanelFileChoice c;
    c.title = title;
    c.filterLabel = "Sound (*.*)";
    c.pattern = "*.*";
    c.folderUnderProject = "Data/Sound/";
    std::string path;
    if (!ChoosePanelFile(c, path)) return false;
    const std::string name = std::filesystem::path(path).filename().string();
    const std::string candidate = kStoredFolder + name;
    // The extra 1 is the terminator: the folder takes 11 characters, so a 64-byte field leaves 52
    // for the name.
    if (name.empty() || candidate.size() + 1 > capacity) {
        g_Log.WriteLine("Sound file name too long for a scene (at most %zu characters): %s",
                        capacity - 1 - std::char_traits<char>::length(kStoredFolder), name.c_str());
        return false;
    }
    stored = candidate;
    return true;
}

bool SoundFileExists(const char* who, const std::string& stored) {
    // With an error code a failing disk query counts as "no file" instead of throwing.
    std::error_code ec;
    if (std::filesystem::is_regular_file(TSoundManager::DiskPath(stored.c_str()), ec)) return true;
    g_Log.WriteLine("%s: %s is not in Data/Sound; it stays silent until the file is there", who, stored.c_str());
    return false;
}
