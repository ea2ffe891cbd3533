/*
 * Passes message text to one process-wide handler, or to standard error while none is set.
 */
#include "platform/MessageBox.h"

#include <cstdio>
#include <utility>

namespace {
// Built on first use, so other static initialisers may already call it.
MessageBoxHandler& Handler() {
    static MessageBoxHandler handler;
    return handler;
}
}  // namespace

void ShowMessageBox(const char* text, const char* caption, MessageBoxIcon icon) {
    if (Handler()) {
        Handler()(text, caption, icon);
        return;
    }
    std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
    return std::exchange(Handler(), std::move(handler));
}
