// LeakSanitizer's options for every program of the sanitized build (test
// programs, tools, savers, editors), compiled in so that they hold however
// the program is started: by CTest, by a test script or by another program.
// Thread-local storage is not scanned: LeakSanitizer 12 reads bogus ranges
// from the dynamic TLS of Mesa's driver and its tracer crashes ("Tracer
// caught signal 11") after the tests have passed. A block only a
// thread-local variable points at is then reported as a leak, which errs on
// the side of a report; the system libraries' own blocks of that kind are
// listed in the suppressions file.
extern "C" const char* __lsan_default_options() {
    return "use_tls=0:print_suppressions=0:suppressions=" VELMOR_LSAN_SUPPRESSIONS;
}
