// The entry point. Each program is built with its application fixed at build
// time (VELMOR_APP_MODE): 0 the scene editor, 1 the animation-graph editor,
// 2 and 3 the two screensaver hosts; any other value does nothing. The exit
// code is the application's: 0 after a run that ended as runs end, 1 after
// a failure it reported, 2 for a bad command line.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "animeditor/CAnimGraphEditor.h"
#include "app/ICore.h"
#include "app/TerminationSignals.h"
#include "log/TLogFile.h"
#include "app/Version.h"
#include "platform/MessageBox.h"
#include "editor/C_App.h"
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
    InstallTerminationHandlers();
    Host host;
    host.Init(argc, argv);
    host.Main();
    return host.ExitCode();
}

// The editors: construct, window, loop, destroy.
template <class App>
int RunEditor(int argc, char** argv) {
    InstallTerminationHandlers();
    App app;
    const int parsed = app.ParseCommandLine(argc, argv);
    if (parsed >= 0) return parsed;
    if (!app.CreateAppWindow()) return app.ExitCode();
    return app.Run();
}
}  // namespace

int main(int argc, char** argv) {
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    InstallMessageBoxes();
    // Only the build's own application is instantiated, so a program links
    // none of the others' code (the savers no editor and no GUI).
    if constexpr (VELMOR_APP_MODE == 0)
        return RunEditor<C_App>(argc, argv);
    else if constexpr (VELMOR_APP_MODE == 1)
        return RunEditor<CAnimGraphEditor>(argc, argv);
    else if constexpr (VELMOR_APP_MODE == 2)
        return RunSaver<CSSWrapper>(argc, argv);
    else if constexpr (VELMOR_APP_MODE == 3)
        return RunSaver<CSSWrapper_BRIX>(argc, argv);
    else
        return 0;
}
