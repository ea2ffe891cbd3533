// The entry point. Each program is built with its application fixed at build
// time (VELMOR_APP_MODE): 0 the scene editor, 1 the animation-graph editor,
// 2 and 3 the two screensaver hosts; any other value does nothing. The exit
// code is the application's: 0 after a run that ended as runs end, 1 after
// a failure it reported, 2 for a bad command line.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "app/TLogFile.h"
#include "app/Version.h"
#include "platform/MessageBox.h"
#include "platform/gtk/NativeDialog.h"
#include "saver/CSSWrapper.h"
#include "saver/CSSWrapper_BRIX.h"

#ifndef VELMOR_APP_MODE
#error "VELMOR_APP_MODE must be set by the build"
#endif

namespace {
// Message boxes as dialogs where there is a display, else on standard error.
void InstallMessageBoxes() {
    SetMessageBoxHandler([](const char* text, const char* caption, MessageBoxIcon icon) {
        if (!NativeMessageBox(text, caption, icon == MB_ICON_ERROR))
            std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
    });
}

template <class Host>
int RunSaver(int argc, char** argv) {
    InstallSaverSignalHandlers();
    Host host;
    host.Init(argc, argv);
    host.Main();
    return host.ExitCode();
}

int RunEditor(const char* name, const char* what, int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::printf("usage: %s [/SCENE [/SETTINGS]]\n%s.\nWith a scene under Data/Scenes and a settings file "
                        "under SaverData it exports a screensaver\nwithout input. This editor is not part of this "
                        "build yet.\n",
                        name, what);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("%s %s\n", name, kVelmorVersion);
            return 0;
        }
        if (std::strncmp(argv[i], "--", 2) == 0) {
            std::fprintf(stderr, "%s: unknown option '%s' (try --help)\n", name, argv[i]);
            return 2;
        }
    }
    // The editors join later; until then their programs say so and end.
    std::printf("%s: this editor is not part of this build yet\n", name);
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    InstallMessageBoxes();
    switch (VELMOR_APP_MODE) {
        case 0: return RunEditor("velmor-editor", "The scene editor", argc, argv);
        case 1: return RunEditor("velmor-animeditor", "The animation-graph editor", argc, argv);
        case 2: return RunSaver<CSSWrapper>(argc, argv);
        case 3: return RunSaver<CSSWrapper_BRIX>(argc, argv);
        default: return 0;
    }
}
