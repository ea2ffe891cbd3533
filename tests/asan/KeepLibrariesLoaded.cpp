// Libraries loaded at run time stay mapped until the program ends, in the
// sanitized build only. The leak report runs at exit: a block allocated by a
// library that was unloaded before then (Mesa's driver, unloaded when the
// last GL display closes) has frames of "<unknown module>", which no
// suppression by module can match, and fast unwinding stops there. Kept
// mapped, every frame names its library and the suppressions hold whether or
// not the system has debug symbols.
extern "C" int dlclose(void*) { return 0; }
