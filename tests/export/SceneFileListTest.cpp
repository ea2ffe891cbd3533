// What the caches hand the export after loads through the real managers:
// editor textures stay behind, a mesh two nodes share ships once, a texture
// a mesh found only in the shared folder is not missing, and sounds asked for
// without an audio device are still listed.
#include <gtest/gtest.h>

#include <algorithm>

#include "ExportProject.h"
#include "audio/TSoundManager.h"
#include "contentio/ModelWriters.h"
#include "engine/mesh/TAnimGraph.h"
#include "engine/mesh/TAnimGraphManager.h"
#include "export/SceneFileList.h"
#include "fixtures/GlobalGfxFixture.h"
#include "fixtures/ModelFixtures.h"
#include "platform/ImageCodec.h"

namespace fs = std::filesystem;

class SceneFiles : public GlobalGfx {
protected:
    void Picture(const std::string& rel) {
        fs::create_directories(fs::path(dir.File(rel)).parent_path());
        ASSERT_TRUE(WritePngFile(dir.File(rel), std::vector<uint32_t>(16, 0xFF336699u), 4, 4));
    }
    static int Count(const std::vector<TSceneFile>& files, const std::string& path) {
        return int(std::count_if(files.begin(), files.end(), [&](const TSceneFile& f) { return f.path == path; }));
    }
};

TEST_F(SceneFiles, EditorTexturesStayAndASharedMeshShipsOnce) {
    Picture("Data/Textures/stone.png");
    Picture("Data/GUI/button.png");
    Picture("Data/Editor/handle.png");
    Picture("Data/Textures/box.png");  // the box's own texture, not beside it
    // The project's own shader folder, as the engine loads it.
    fs::copy(fs::path(VELMOR_SOURCE_DIR) / "data" / "Shaders", dir.File("Data/Shaders"));
    g_Shaders.Clear();
    ASSERT_EQ(g_Shaders.LoadFolder(TShaderManager::kFolder), 0);
    fs::create_directories(dir.File("Data/Meshes"));
    ASSERT_TRUE(WriteBinaryFile(dir.File("Data/Meshes/box.emd").c_str(), WriteEmd(FixtureBox({-1, -1, -1}, {1, 1, 1}))));
    g_Textures.Load("stone.png", "Data\\Textures\\", true);
    g_Textures.Load("button.png", "Data/GUI", true);
    g_Textures.Load("handle.png", "Data\\Editor\\", true);
    // Two nodes with one mesh: one cache entry.
    g_Meshes.Load("box.emd", "Data\\Meshes\\");
    g_Meshes.Load("box.emd", "Data\\Meshes\\");
    // A mesh's texture not beside it is looked for in the shared folder.
    g_Textures.Load("stone.png", "Data\\Meshes\\", true);

    const std::vector<TSceneFile> files = CollectSceneFiles();
    EXPECT_EQ(Count(files, "Data\\Textures\\stone.png"), 1);
    EXPECT_EQ(Count(files, "Data\\Meshes\\box.emd"), 1);
    for (const TSceneFile& f : files) {
        EXPECT_EQ(f.path.find("button"), std::string::npos) << f.path;
        EXPECT_EQ(f.path.find("handle"), std::string::npos) << f.path;
    }
    // Every shader file of the folder is listed.
    EXPECT_EQ(size_t(std::count_if(files.begin(), files.end(),
                                   [](const TSceneFile& f) { return f.path.find("Shaders") != std::string::npos; })),
              g_Shaders.Files().size());
    EXPECT_FALSE(g_Shaders.Files().empty());

    // Packed: the editor's textures are not in the program, the scene's are.
    ExportProject project(dir.Path());
    TSaverExport e = project.Exporter();
    e.sceneFiles = files;
    const TExportReport r = e.ExportSaver(project.Path("SaverData/export.ini"));
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(r.missing.empty()) << r.missing.front();
    const auto archive = ExportProject::ArchiveOf(r.program);
    EXPECT_TRUE(archive.count("Data\\Textures\\stone.png"));
    EXPECT_TRUE(archive.count("Data\\Meshes\\box.emd"));
    EXPECT_FALSE(archive.count("Data\\GUI\\button.png"));
    EXPECT_FALSE(archive.count("Data\\Editor\\handle.png"));
    EXPECT_FALSE(archive.count("Data\\Meshes\\stone.png"));
    EXPECT_TRUE(archive.count("Data\\Textures\\box.png"));
    EXPECT_TRUE(archive.count("Data\\Shaders\\Screen.vsh"));
    EXPECT_FALSE(archive.count("Data\\Meshes\\box.png"));
}

TEST_F(SceneFiles, SoundsAndClipsAreListedLoadedOrNot) {
    ASSERT_FALSE(g_Sound.enabled);  // no audio device opened in this test
    EXPECT_EQ(g_Sound.LoadSample("Data\\Sound\\chime.wav", 0), -1);
    g_Sound.LoadStream("Data\\Sound\\music.ogg", 0);
    g_Sound.LoadSample("Data\\Sound\\chime.wav", 0);  // a second Sound node on the same file
    TAnimGraph graph;
    g_AnimGraphs.LoadClip("walk.esa", "\\Data\\Anims\\", graph);
    const std::vector<TSceneFile> files = CollectSceneFiles();
    EXPECT_EQ(Count(files, "Data\\Sound\\chime.wav"), 1);
    EXPECT_EQ(Count(files, "Data\\Sound\\music.ogg"), 1);
    EXPECT_EQ(Count(files, "Data\\Anims\\walk.esa"), 1);
}
