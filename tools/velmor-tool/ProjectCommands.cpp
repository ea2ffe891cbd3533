// velmor-tool new-project: a project folder to start from, with a small
// scene the editor opens: a rolling ground, an ambient and a direction
// light, a sky box of painted faces, a camera track and the controller
// that flies it; the export settings with the pictures, settings and texts
// the saver shows itself (copied from the Data tree beside the programs);
// a README saying how to open it and export it.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>


#include "ToolCommands.h"
#include "engine/TCamera.h"
#include "export/TExportSettings.h"
#include "nodes/BuiltinTypes.h"
#include "nodes/sky/TNode_SkyBox.h"
#include "nodes/terrain/TNode_Terra.h"
#include "nodes/tracks/TNode_CameraTrack.h"
#include "platform/ImageCodec.h"
#include "platform/MessageBox.h"
#include "platform/PathResolver.h"
#include "scene/TScene.h"
#include "scene/TypeTables.h"

namespace {
const char kUsage[] =
    "usage: velmor-tool new-project DIR\n"
    "  makes DIR (or fills an empty DIR) as a scene editor project: Data/Scenes/starter.xml\n"
    "  with ground, lights, sky and a camera track, the sky's pictures, SaverData/saver.ini\n"
    "  (the export settings) with the saver's own pictures, settings and texts beside it,\n"
    "  and README.txt; open it with velmor-editor --data DIR\n";

constexpr int kSky = 128;

// One face of the sky: a vertical gradient from the horizon's haze to the
// zenith's blue (the up face all zenith, the down face all ground haze).
std::vector<uint32_t> SkyFace(int side) {
    std::vector<uint32_t> px(size_t(kSky) * kSky);
    for (int y = 0; y < kSky; ++y)
        for (int x = 0; x < kSky; ++x) {
            float t = 1.0f - float(y) / float(kSky - 1);  // 1 at the top
            if (side == 4) t = 1;
            if (side == 5) t = 0;
            const float r = 0.78f + (0.25f - 0.78f) * t, g = 0.84f + (0.45f - 0.84f) * t, b = 0.9f + (0.8f - 0.9f) * t;
            px[size_t(y) * kSky + size_t(x)] =
                0xFF000000u | uint32_t(r * 255) << 16 | uint32_t(g * 255) << 8 | uint32_t(b * 255);
        }
    return px;
}

// Grass: green with a little deterministic speckle.
std::vector<uint32_t> Grass() {
    std::vector<uint32_t> px(size_t(kSky) * kSky);
    uint32_t seed = 12345;
    for (uint32_t& p : px) {
        seed = seed * 1664525u + 1013904223u;
        const int v = int(seed >> 28);  // 0..15
        p = 0xFF000000u | uint32_t(70 + v) << 16 | uint32_t(110 + 2 * v) << 8 | uint32_t(45 + v);
    }
    return px;
}

// A small black 24-bit BMP: the terrain's material 0.
bool WriteBlackBmp(const std::filesystem::path& p) {
    const int w = 8, h = 8, row = w * 3, size = 54 + row * h;
    uint8_t header[54] = {'B', 'M'};
    auto put32 = [&](int at, uint32_t v) {
        for (int i = 0; i < 4; ++i) header[at + i] = uint8_t(v >> (8 * i));
    };
    put32(2, uint32_t(size));
    put32(10, 54);
    put32(14, 40);
    put32(18, w);
    put32(22, h);
    header[26] = 1;
    header[28] = 24;
    put32(34, uint32_t(row * h));
    std::ofstream f(p, std::ios::binary);
    f.write(reinterpret_cast<const char*>(header), sizeof header);
    const std::vector<char> pixels(size_t(row * h), 0);
    f.write(pixels.data(), std::streamsize(pixels.size()));
    return bool(f.flush());
}

// The export settings: the keys that differ from the defaults (the dialog
// pictures and the icon beside the others in SaverData/Bitmap); the digits,
// loading pictures, settings and texts are where the defaults look.
const char kSaverIni[] =
    "[EXPORT]\n"
    "OutDirectory=OUT\n"
    "SaverFileName=Saver.scr\n"
    "Settings=cfg/settings.txt\n"
    "Icon=Bitmap/icon.png\n"
    "[DIALOG]\n"
    "Dialog_text=cfg/Text.txt\n"
    "screen_settings=Bitmap/screen_settings.bmp\n"
    "Logo=Bitmap/Logo.bmp\n"
    "Preview=Bitmap/Preview.bmp\n";

// One file the saver shows itself: where the installed tree has it and
// where the project's settings file finds it.
struct TSaverFile {
    std::string installed;  // below the root, as the saver reads it ("Data/Digits/digit_0.jpg")
    std::string inProject;  // below SaverData
};

// What the settings file new-project writes names: the installed file is
// the one the exported saver gets under the same name.
std::vector<TSaverFile> SaverFiles() {
    TExportSettings settings;
    settings.LoadText(kSaverIni);
    std::vector<TSaverFile> files;
    auto add = [&files](const TExportSettings::Key& key, const std::string& value) {
        std::string installed = key.shippedAs;
        for (char& c : installed)
            if (c == '\\') c = '/';
        files.push_back({installed, value});
    };
    add(TExportSettings::kSettings, settings.settings);
    add(TExportSettings::kDialogText, settings.dialogText);
    for (int i = 0; i < TExportSettings::kDialogPictureCount; ++i)
        add(TExportSettings::kDialogPictures[i], settings.dialogPictures[i]);
    for (int i = 0; i < TExportSettings::kDigitCount; ++i) add(TExportSettings::kDigits[i], settings.digits[i]);
    for (int i = 0; i < TExportSettings::kLoaderCount; ++i) add(TExportSettings::kLoader[i], settings.loader[i]);
    files.push_back({"Data/Bitmap/Icon.png", settings.icon});
    return files;
}

// Copies the saver's own files into the project; the first that cannot be
// copied is named in why.
bool CopySaverFiles(const std::filesystem::path& root, const std::filesystem::path& saverData, std::string& why) {
    for (const TSaverFile& f : SaverFiles()) {
        const std::filesystem::path from = ResolvePath((root / f.installed).c_str()), to = saverData / f.inProject;
        std::error_code ec;
        std::filesystem::create_directories(to.parent_path(), ec);
        if (!ec) std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
        if (ec) {
            why = from.string() + ": cannot be copied to " + to.string() + ": " + ec.message();
            return false;
        }
    }
    return true;
}

bool WriteText(const std::filesystem::path& p, const std::string& text) {
    std::ofstream f(p, std::ios::binary);
    f << text;
    return bool(f.flush());
}

int NewProject(const std::filesystem::path& dir) {
    std::error_code ec;
    const std::filesystem::path saverFiles = InstalledDataRoot("Data/Digits");
    if (saverFiles.empty())
        return ToolError("new-project: the saver's own files (Data/Digits, Data/Notification, Data/Bitmap, Data/cfg) "
                         "are not installed beside this program");
    if (std::filesystem::exists(dir, ec) &&
        (!std::filesystem::is_directory(dir, ec) || !std::filesystem::is_empty(dir, ec)))
        return ToolError("%s: exists and is not an empty folder (a project is never written over)",
                         dir.string().c_str());
    for (const char* sub : {"Data/Scenes", "Data/Textures/SkyBox", "Data/Textures/Terra", "SaverData"}) {
        std::filesystem::create_directories(dir / sub, ec);
        if (ec) return ToolError("%s: cannot be made: %s", (dir / sub).string().c_str(), ec.message().c_str());
    }
    static const char* const kFaces[6] = {"front", "back", "right", "left", "up", "down"};
    for (int s = 0; s < 6; ++s) {
        const std::string name = std::string("starter_") + kFaces[s] + ".png";
        if (!WritePngFile((dir / "Data/Textures/SkyBox" / name).string(), SkyFace(s), kSky, kSky))
            return ToolError("%s: cannot be written", name.c_str());
    }

    if (!WritePngFile((dir / "Data/Textures/Terra/starter_grass.png").string(), Grass(), kSky, kSky) ||
        !WriteBlackBmp(dir / "Data/Textures/Terra" / TNode_Terra::kBlackTexture))
        return ToolError("Data/Textures/Terra: cannot be written");

    RegisterBuiltinTypes();
    MessageBoxHandler quiet = SetMessageBoxHandler([](const char*, const char*, MessageBoxIcon) {});
    TScene scene;
    scene.Reset();
    auto* ground = static_cast<TNode_Terra*>(CreateNode(TNode_Terra::kTypeName));
    if (ground && ground->ResizeGrid(65, 65, 120, 120)) {
        ground->SetName("Ground");
        ground->AddMaterial("starter_grass.png");
        for (int i = 0; i < 65; ++i)
            for (int j = 0; j < 65; ++j)
                ground->grid.At(j, i).Height = 1.5f * std::sin(float(j) * 0.2f) * std::cos(float(i) * 0.15f);
        ground->Rebuild();
        scene.objects.push_back(ground);
    }
    if (TNode* ambient = CreateNode("AmbientLight")) {
        ambient->SetName("Ambient");
        scene.objects.push_back(ambient);
    }
    if (TNode* sun = CreateNode("DirectionLight")) {
        sun->SetName("Sunlight");
        sun->SetPosition(0, 30, 0);
        scene.objects.push_back(sun);
    }
    if (auto* sky = static_cast<TNode_SkyBox*>(CreateNode(TNode_SkyBox::kTypeName))) {
        sky->SetName("Sky");
        for (int s = 0; s < 6; ++s)
            std::snprintf(sky->sides[0][s].file, sizeof sky->sides[0][s].file, "starter_%s.png", kFaces[s]);
        scene.objects.push_back(sky);
    }
    if (auto* track = static_cast<TNode_CameraTrack*>(CreateNode("CameraTrack"))) {
        track->SetName("Flight");
        // A slow circle around the middle, looking at it.
        const int n = 6;
        for (int k = 0; k < n; ++k) {
            TCameraPoint& p = track->path.points[k];
            const float a = float(k) * 6.2831853f / float(n);
            p.x = 35 * std::cos(a), p.y = 12, p.z = 35 * std::sin(a);
            p.UseTPoint = true;
            p.tx = 0, p.ty = 0, p.tz = 0;
            p.Speed = 4;
        }
        track->path.pointCount = n;
        track->path.loped = true;
        track->path.Rebuild();
        scene.objects.push_back(track);
    }
    if (TNode* controller = CreateNode("SaverController")) {
        controller->SetName("Saver");
        scene.controllers.push_back(controller);
    }
    // The editor opens the scene looking at the middle from above the ground.
    g_Camera.xc = -45, g_Camera.yc = 14, g_Camera.zc = 0;
    g_Camera.alpha = 0, g_Camera.betta = -15;
    const std::string scenePath = (dir / "Data/Scenes/starter.xml").string();
    std::string why;
    const bool saved = scene.SaveSceneSafely(scenePath.c_str(), why) == 0;
    scene.ClearScene();
    SetMessageBoxHandler(quiet);
    if (!saved) return ToolError("%s: not written: %s", scenePath.c_str(), why.c_str());
    if (!WriteText(dir / "SaverData/saver.ini", kSaverIni)) return ToolError("SaverData/saver.ini: cannot be written");
    if (!CopySaverFiles(saverFiles, dir / "SaverData", why)) return ToolError("%s", why.c_str());
    const std::string readme =
        "A Velmor scene project.\n\nOpen it with:  velmor-editor --data " + dir.string() +
        "\nthen Load Data/Scenes/starter.xml (Ctrl+L). SaverData/saver.ini holds the export settings; the\n"
        "pictures, settings and texts the saver shows itself lie beside it in SaverData. Export it with the\n"
        "control panel's Export, or with:  velmor-tool export " + (dir / "Data/Scenes/starter.xml").string() +
        " --settings " + (dir / "SaverData/saver.ini").string() + "\n";
    if (!WriteText(dir / "README.txt", readme)) return ToolError("README.txt: cannot be written");
    std::printf("new project in %s: Data/Scenes/starter.xml, SaverData/saver.ini, README.txt\n", dir.string().c_str());
    return 0;
}
}  // namespace

std::string InstalledDataRoot(const char* probe) {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return "";
    for (const std::filesystem::path& root : {self.parent_path(), self.parent_path().parent_path() / "src"})
        if (std::filesystem::is_directory(ResolvePath((root / probe).c_str()), ec)) return root.string();
    return "";
}

int NewProjectCommand(int argc, char** argv) {
    if (argc >= 2 && IsHelpFlag(argv[1])) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc != 2 || !*argv[1]) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    return NewProject(argv[1]);
}
