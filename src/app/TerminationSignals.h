// SIGTERM and SIGINT ask the running program to close as from its close box:
// the handler only sets a flag that the frame loops of the hosts and the
// editors read. Kept apart from the editors' application core so the savers
// link only this. Depends on POSIX signals only.
#pragma once

#include <csignal>

// Set by SIGTERM and SIGINT: the run closes as from the close box.
extern volatile std::sig_atomic_t g_TerminateRequested;
void InstallTerminationHandlers();
