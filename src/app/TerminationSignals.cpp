/*
 * Installs one handler for SIGTERM and SIGINT; sa_flags stays zero, so a blocking system call may
 * return EINTR.
 */
#include "app/TerminationSignals.h"

volatile std::sig_atomic_t g_TerminateRequested = 0;

namespace {
void OnTerminate(int) { g_TerminateRequested = 1; }
}  // namespace

void InstallTerminationHandlers() {
    struct sigaction sa {};
    sa.sa_handler = OnTerminate;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}
