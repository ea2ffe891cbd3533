/*
 * Builds the Data tree stage by stage and gathers the outcomes in one report. The stages here make
 * their folders, write their files and pass each result to NoteFile, so a file that fails is
 * listed and the next is still tried. If the Data folder itself can't be made, the run ends at
 * once. The scene comes last, because it is built with the output folder as the working folder.
 */
#include "DemoData.h"

#include <algorithm>
#include <filesystem>

#include "ContentAudio.h"
#include "ContentFigure.h"
#include "ContentImage.h"
#include "ContentMesh.h"
#include "ContentProps.h"
#include "DemoParticles.h"
#include "contentio/ModelWriters.h"

// Ignores the result of create_directories, which is also false when the folder already exists,
// and asks instead whether the folder is there now. The error code overloads report failure
// without throwing.
bool MakeFolder(const std::string& path) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    return std::filesystem::is_directory(path, ec);
}

// Both branches are members of the report, so the conditional yields a reference and push_back
// changes the chosen list itself, not a copy.
void NoteFile(TContentReport& report, bool ok, const std::string& rel) {
    (ok ? report.written : report.errors).push_back("Data/" + rel);
}

void GenerateSounds(const std::string& data, TContentReport& r) {
    MakeFolder(data + "/Sound");
    NoteFile(r, WriteOgg(data + "/Sound/intro.ogg", MusicIntro()), "Sound/intro.ogg");
    // Long and soft: a low quality keeps the archive small.
    NoteFile(r, WriteOgg(data + "/Sound/loop.ogg", MusicLoop(), 0.15f), "Sound/loop.ogg");
    NoteFile(r, WriteOgg(data + "/Sound/meadow.ogg", MeadowBed(), 0.05f), "Sound/meadow.ogg");
    NoteFile(r, WriteWav(data + "/Sound/chime.wav", ChimeEffect()), "Sound/chime.wav");
    NoteFile(r, WriteOgg(data + "/Sound/wind.ogg", WindEffect(), 0.1f), "Sound/wind.ogg");
    NoteFile(r, WriteWav(data + "/Sound/click.wav", ClickEffect()), "Sound/click.wav");
}

void GenerateEditorMeshes(const std::string& data, TContentReport& r) {
    const std::string folder = data + "/Editor/Meshes";
    MakeFolder(folder);
    NoteFile(r, SaveMesh(SphereIcon(), folder + "/Sphere.EMD"), "Editor/Meshes/Sphere.EMD");
    NoteFile(r, SaveMesh(CameraIcon(), folder + "/camera.EMD"), "Editor/Meshes/camera.EMD");
    NoteFile(r, SaveMesh(SpeakerIcon(), folder + "/speaker.EMD"), "Editor/Meshes/speaker.EMD");
    NoteFile(r, SaveMesh(AmbientLightIcon(), folder + "/fonar.EMD"), "Editor/Meshes/fonar.EMD");
    NoteFile(r, SaveMesh(DirectionLightIcon(), folder + "/arrow.EMD"), "Editor/Meshes/arrow.EMD");
    NoteFile(r, SaveMesh(PointLightIcon(), folder + "/Lamp.EMD"), "Editor/Meshes/Lamp.EMD");
}

void GenerateEditorPictures(const std::string& data, TContentReport& r) {
    const std::string folder = data + "/Editor";
    MakeFolder(folder);
    // The graph editor's node box: a slate panel with a light rim, tinted by
    // the node's colour when drawn.
    TContentImage node(128, 80);
    node.Fill([](float u, float v) {
        // Distance to the nearest edge in pixels: u and v run from 0 to 1, so each is scaled by
        // its own side to keep the rim 3 pixels wide all round. At u = 0.01 the distance is 1.28,
        // inside the rim.
        const float edge = std::min(std::min(u, 1 - u) * 128, std::min(v, 1 - v) * 80);
        if (edge < 3) return Rgba{0.85f, 0.88f, 0.92f, 1};
        // Darkens from 0.36 at the top to 0.24 at the bottom; the factors below tilt the grey
        // towards blue.
        const float shade = 0.36f - 0.12f * v;
        return Rgba{shade * 0.8f, shade * 0.9f, shade * 1.1f, 1};
    });
    NoteFile(r, node.SaveJpg(folder + "/Node.jpg"), "Editor/Node.jpg");
    // The arrow mark's picture: near white, so the link's colour shows.
    TContentImage arrow(64, 64);
    arrow.Fill([](float u, float v) {
        const float g = 0.8f + 0.2f * (1 - v) * u;
        return Rgba{g, g, g, 1};
    });
    NoteFile(r, arrow.SaveJpg(folder + "/arrow.jpg"), "Editor/arrow.jpg");
}

void GenerateModels(const std::string& data, TContentReport& r) {
    MakeFolder(data + "/Meshes");
    MakeFolder(data + "/Anims");
    auto mesh = [&](const TMeshData& m, const std::string& name) {
        NoteFile(r, SaveMesh(m, data + "/Meshes/" + name), "Meshes/" + name);
    };
    mesh(FigureMesh(), "figure.emd");
    for (const TFigureClip& c : FigureClips()) {
        const std::string rel = std::string("Anims/") + c.file;
        NoteFile(r, WriteBinaryFile((data + "/" + rel).c_str(), WriteEsa(c.clip)), rel);
    }
    // The folder passed to FigureGraph is the one the clips were just written to, so the two must
    // move together.
    NoteFile(r, WriteAnimGraphFile((data + "/Meshes/figure.eap").c_str(), FigureGraph("\\Data\\Anims\\")),
             "Meshes/figure.eap");
    // Seeds 0 to 2 become rock_a to rock_c. The cast matters: 'a' + i is an int, which can't be
    // appended to a std::string with +.
    for (int i = 0; i < 3; ++i) mesh(RockMesh(i), std::string("rock_") + char('a' + i) + ".emd");
    mesh(PillarMesh(), "pillar.emd");
    mesh(TreeMesh(), "tree.emd");
    mesh(CrateMesh(), "crate.emd");
    mesh(LanternMesh(), "lantern.emd");
    mesh(LampPostMesh(), "lamp_post.emd");
}

TContentReport GenerateDemoData(const std::string& outFolder) {
    TContentReport report;
    std::string data = outFolder + "/Data";
    if (!MakeFolder(data)) {
        report.errors.push_back(data);
        return report;
    }
    GenerateHostFiles(data, report);
    GenerateFont(data, report);
    GenerateGui(data, report);
    GenerateTextures(data, report);
    GenerateParticleTextures(data, report);
    GenerateSounds(data, report);
    GenerateEditorMeshes(data, report);
    GenerateEditorPictures(data, report);
    GenerateModels(data, report);
    // Nodes load their editor meshes from Data/... below the working folder.
    std::error_code ec;
    // The working folder belongs to the whole process, so it is saved here and put back after the
    // scene. The switch has to follow the stages above: with a relative outFolder, their paths
    // would no longer resolve from inside it.
    std::filesystem::path previous = std::filesystem::current_path(ec);
    std::filesystem::current_path(outFolder, ec);
    GenerateScene("Data", report);
    std::filesystem::current_path(previous, ec);
    return report;
}
