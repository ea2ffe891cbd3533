// The entry point. Each program is built with its application fixed at build
// time (VELMOR_APP_MODE): 0 the scene editor, 1 the animation-graph editor,
// 2 and 3 the two screensaver hosts; any other value does nothing.
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "app/TLogFile.h"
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
void RunSaver(int argc, char** argv) {
    InstallSaverSignalHandlers();
    Host host;
    host.Init(argc, argv);
    host.Main();
}

void RunEditor(const char* name) {
    // The editors join later; until then their programs say so and end.
    std::printf("%s: this editor is not part of this build yet\n", name);
}
}  // namespace

int main(int argc, char** argv) {
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    InstallMessageBoxes();
    switch (VELMOR_APP_MODE) {
        case 0: RunEditor("velmor-editor"); break;
        case 1: RunEditor("velmor-animeditor"); break;
        case 2: RunSaver<CSSWrapper>(argc, argv); break;
        case 3: RunSaver<CSSWrapper_BRIX>(argc, argv); break;
        default: break;
    }
    return 0;
}
