#include "DemoData.h"

#include <filesystem>

#include "ContentAudio.h"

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
    GenerateScene(data, report);
    return report;
}
