// A small project on disk for the export tests: a scene in Data/Scenes,
// a few data files, the saver's pictures, settings and texts in SaverData
// where the export settings' defaults look for them, a stand-in for the
// saver program, and helpers reading back what the export wrote.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/TestUtil.h"
#include "engine/archive/TMediaArchive.h"
#include "export/TExportSettings.h"
#include "export/TSaverExport.h"
#include "platform/TResourceBundle.h"

class ExportProject {
public:
    explicit ExportProject(const std::filesystem::path& root) : root(root) {
        Write("Data/Scenes/meadow.xml", "<Scene></Scene>\n");
        Write("Data/Meshes/rock.emd", "mesh bytes");
        Write("Data/Textures/rock.jpg", "texture bytes");
        Write("Data/Sound/wind.ogg", "sound bytes");
        Write("SaverData/cfg/settings.txt", "[settings]\nShowFPS=true\n");
        Write("SaverData/cfg/Text.txt", "[DIALOG]\nOk=Fine\n");
        Write("SaverData/Bitmap/icon.ico", std::string("\0\0\1\0icon", 8));
        for (const auto& k : TExportSettings::kDigits) Write(std::string("SaverData/") + k.fallback, k.key);
        for (const auto& k : TExportSettings::kLoader) Write(std::string("SaverData/") + k.fallback, k.key);
        for (const auto& k : TExportSettings::kDialogPictures) Write(std::string("SaverData/") + k.fallback, k.key);
        Write("bin/saver", "#!/bin/sh\necho saver\n");
        chmod(Path("bin/saver").c_str(), 0755);
        Settings("");
    }

    std::string Path(const std::string& rel) const { return (root / rel).string(); }
    void Write(const std::string& rel, const std::string& content) const {
        std::filesystem::create_directories((root / rel).parent_path());
        WriteWholeFile(Path(rel), content);
    }
    // The settings file SaverData/export.ini with these lines.
    void Settings(const std::string& lines) const { Write("SaverData/export.ini", lines); }

    TSaverExport Exporter() const {
        TSaverExport e(root.string());
        e.sceneFile = "Data/Scenes/meadow.xml";
        e.sceneFiles = {{"Data\\Meshes\\rock.emd"}, {"Data\\Textures\\rock.jpg"}, {"Data\\Sound\\wind.ogg"}};
        e.saverProgram = Path("bin/saver");
        return e;
    }
    TExportReport Export(const std::string& out = "") const {
        return Exporter().ExportSaver(Path("SaverData/export.ini"), out);
    }

    // Every file below a folder with its content, by path from the folder.
    static std::map<std::string, std::string> Tree(const std::filesystem::path& folder) {
        std::map<std::string, std::string> files;
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
            if (it->is_regular_file())
                files[std::filesystem::relative(it->path(), folder).string()] = ReadWholeFile(it->path().string());
        return files;
    }

    // The archive a written program carries: entry name -> content.
    static std::map<std::string, std::string> ArchiveOf(const std::string& program) {
        std::map<std::string, std::string> entries;
        TResourceBundle bundle;
        if (!bundle.Open(program)) return entries;
        const TResourceBundle::Entry* r = bundle.Find(kResourceTypeMediaData, kResourceIdMediaData);
        if (!r) return entries;
        ExtractAllArchiveFiles(TMediaArchive(r->data, r->size), [&](const TArchiveEntry& e, const uint8_t* d, size_t n) {
            entries[e.name] = d ? std::string(reinterpret_cast<const char*>(d), n) : std::string();
            return true;
        });
        return entries;
    }

    std::filesystem::path root;
};
