// velmor-tool sound info FILE... | sound scene SCENE
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ToolCommands.h"
#include "audio/TNode_Music.h"
#include "audio/TNode_Sound.h"
#include "audio/TSoundManager.h"
#include "nodes/BuiltinTypes.h"
#include "platform/MessageBox.h"
#include "platform/TSoundDecoder.h"
#include "scene/TScene.h"

namespace {
const char kUsage[] =
    "usage: velmor-tool sound info FILE...   format, channels, rate and length of sound files\n"
    "       velmor-tool sound scene SCENE    the sound files a scene plays (paths from the current\n"
    "                                        folder, as the programs read them) and whether each decodes\n";

// Sounds longer than this are not decoded to the end.
constexpr double kMaxCheckedSeconds = 3600.0;

// One line about a file; false when it cannot be decoded.
bool Describe(const std::string& label, const std::string& path) {
    TSoundDecoder d;
    // The Problem text is only a detail: when it is empty the file is still reported as
    // unreadable, just without a reason after the colon.
    if (!d.OpenFile(path.c_str())) {
        if (d.Problem().empty())
            std::printf("%s: missing or not a readable sound file\n", label.c_str());
        else
            std::printf("%s: missing or not a readable sound file: %s\n", label.c_str(), d.Problem().c_str());
        return false;
    }
    // Decoding it all also proves the data is sound, not just the header.
    std::vector<int16_t> chunk(8192 * TSoundDecoder::kMaxOutputChannels);
    // The limit is counted in frames, not samples, so channels do not enter: at 44100 Hz it is
    // 3600 * 44100 = 158,760,000 frames. It is tested before each read, so the count may pass it
    // by up to one chunk of 8192, and a longer file still passes but is listed with about 3600 s.
    const size_t limit = static_cast<size_t>(kMaxCheckedSeconds * d.SampleRate());
    size_t frames = 0, n;
    while (frames < limit && (n = d.Read(chunk.data(), 8192)) > 0) frames += n;
    std::printf("%s: %s, %d channel%s, %d Hz, %.2f s\n", label.c_str(), d.FormatName().c_str(), d.SourceChannels(),
                d.SourceChannels() == 1 ? "" : "s", d.SampleRate(), static_cast<double>(frames) / d.SampleRate());
    // A file that opens but yields no frames gets both lines, the format with 0.00 s and this one,
    // and counts as a failure.
    if (frames == 0) {
        std::printf("%s: no sound data\n", label.c_str());
        return false;
    }
    return true;
}

// A bad file does not stop the run; each one gets its line, and one failure is enough to make the
// whole command fail.
int Info(int count, char** files) {
    int failed = 0;
    for (int i = 0; i < count; ++i)
        if (!Describe(files[i], files[i])) ++failed;
    // Flushed first so that the list is out before ToolError reports the total.
    std::fflush(stdout);
    return failed ? ToolError("%d of %d files cannot be played", failed, count) : 0;
}

int Scene(const char* path) {
    RegisterBuiltinTypes();
    // Editor icons the nodes load do not matter here.
    SetMessageBoxHandler([](const char*, const char*, MessageBoxIcon) {});
    TScene scene;
    scene.Reset();
    if (scene.LoadScene(path) != 0) return ToolError("%s: not a readable scene file", path);
    std::vector<std::string> names;
    // An empty name means the node has no file there and is skipped. Names are not made unique: a
    // file used by two nodes is described twice and counted twice, also among the failures.
    auto add = [&](const char* name) {
        if (name[0]) names.emplace_back(name);
    };
    for (const auto* list : {&scene.objects, &scene.controllers})
        for (TNode* n : *list) {
            // Music is tested first, so a node matching both types would give its start and loop
            // files and not soundFile.
            if (auto* m = dynamic_cast<TNode_Music*>(n)) {
                add(m->startFile);
                add(m->loopFile);
            } else if (auto* s = dynamic_cast<TNode_Sound*>(n)) {
                add(s->soundFile);
            }
        }
    // The names were copied into strings above, so the nodes can go before the slow decoding
    // starts.
    scene.ClearScene();
    int failed = 0;
    // The label is the name as the scene holds it, while DiskPath gives the path that is really
    // opened.
    for (const std::string& name : names)
        if (!Describe(name, TSoundManager::DiskPath(name.c_str()))) ++failed;
    std::printf("%zu sound files named\n", names.size());
    std::fflush(stdout);
    return failed ? ToolError("%d sound files of %s cannot be played", failed, path) : 0;
}
}  // namespace

int SoundCommand(int argc, char** argv) {
    // Help that was asked for goes to stdout with 0; a call without a command gets the same text
    // on stderr with 2.
    if (argc < 2 || IsHelpFlag(argv[1]) || (argc > 2 && IsHelpFlag(argv[2]))) {
        std::fputs(kUsage, argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    const char* cmd = argv[1];
    if (std::strcmp(cmd, "info") == 0) {
        if (argc < 3) return ToolError("sound info needs at least one FILE");
        return Info(argc - 2, argv + 2);
    }
    if (std::strcmp(cmd, "scene") == 0) {
        if (argc != 3) return ToolError("sound scene needs exactly one SCENE");
        return Scene(argv[2]);
    }
    return ToolError("unknown sound command '%s' (try velmor-tool sound --help)", cmd);
}
