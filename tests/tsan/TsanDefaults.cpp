// ThreadSanitizer's options for the test programs, built into them when
// VELMOR_TSAN is on (the sanitizer asks for these at start-up), so a run
// needs no environment: a reported race fails the test.
//
// The system libraries are not built with the sanitizer: their lock-free
// hand-overs between their own threads (atomics it cannot see) look like
// races, and checking the copies they make slows their real-time threads
// enough to upset the timing the audio tests measure. Calls from them are
// left out; our own code stays checked.
//  - OpenAL Soft queues property and voice updates for its mixer thread.
//  - Mesa's llvmpipe rasteriser threads synchronise inside the driver.
#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_options() { return "halt_on_error=1:second_deadlock_stack=1"; }

extern "C" const char* __tsan_default_suppressions() {
    return "called_from_lib:libopenal.so.1\n"
           "called_from_lib:swrast_dri.so\n";
}
#endif
