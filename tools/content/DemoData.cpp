#include "DemoData.h"

#include <filesystem>

#include "ContentAudio.h"
#include "ContentMesh.h"

bool MakeFolder(const std::string& path) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    return std::filesystem::is_directory(path, ec);
}

void NoteFile(TContentReport& report, bool ok, const std::string& rel) {
    (ok ? report.written : report.errors).push_back("Data/" + rel);
}

void GenerateSounds(const std::string& data, TContentReport& r) {
    MakeFolder(data + "/Sound");
    NoteFile(r, WriteOgg(data + "/Sound/intro.ogg", MusicIntro()), "Sound/intro.ogg");
    NoteFile(r, WriteOgg(data + "/Sound/loop.ogg", MusicLoop()), "Sound/loop.ogg");
    NoteFile(r, WriteWav(data + "/Sound/chime.wav", ChimeEffect()), "Sound/chime.wav");
    NoteFile(r, WriteWav(data + "/Sound/wind.wav", WindEffect()), "Sound/wind.wav");
    NoteFile(r, WriteWav(data + "/Sound/click.wav", ClickEffect()), "Sound/click.wav");
}

void GenerateEditorMeshes(const std::string& data, TContentReport& r) {
    const std::string folder = data + "/Editor/Meshes";
    MakeFolder(folder);
    NoteFile(r, SaveMesh(SphereIcon(), folder + "/Sphere.EMD"), "Editor/Meshes/Sphere.EMD");
    NoteFile(r, SaveMesh(CameraIcon(), folder + "/camera.EMD"), "Editor/Meshes/camera.EMD");
    NoteFile(r, SaveMesh(SpeakerIcon(), folder + "/speaker.EMD"), "Editor/Meshes/speaker.EMD");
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
    GenerateTextures(data, report);
    GenerateSounds(data, report);
    GenerateEditorMeshes(data, report);
    // Nodes load their editor meshes from Data/... below the working folder.
    std::error_code ec;
    std::filesystem::path previous = std::filesystem::current_path(ec);
    std::filesystem::current_path(outFolder, ec);
    GenerateScene("Data", report);
    std::filesystem::current_path(previous, ec);
    return report;
}
