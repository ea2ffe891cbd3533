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
    MakeFolder(data + "/Sounds");
    NoteFile(r, WriteOgg(data + "/Sounds/intro.ogg", MusicIntro()), "Sounds/intro.ogg");
    NoteFile(r, WriteOgg(data + "/Sounds/loop.ogg", MusicLoop()), "Sounds/loop.ogg");
    NoteFile(r, WriteWav(data + "/Sounds/chime.wav", ChimeEffect()), "Sounds/chime.wav");
    NoteFile(r, WriteWav(data + "/Sounds/wind.wav", WindEffect()), "Sounds/wind.wav");
    NoteFile(r, WriteWav(data + "/Sounds/click.wav", ClickEffect()), "Sounds/click.wav");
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
    return report;
}
