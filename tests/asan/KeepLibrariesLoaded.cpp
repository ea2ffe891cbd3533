// Libraries loaded at run time stay mapped until the program ends, in the
// sanitized build only. The leak report runs at exit: a block allocated by a
// library that was unloaded before then (Mesa's driver, unloaded when the
// last GL display closes) has frames of "<unknown module>", which no
// suppression by module can match, and fast unwinding stops there. Kept
// mapped, every frame names its library and the suppressions hold whether or
// not the system has debug symbols. dlclose itself still runs (its
// reference counts and error state stay as the C library keeps them); the
// library is only marked never to be unloaded first.
#include <dlfcn.h>
#include <link.h>

namespace {
using DlcloseFunction = int (*)(void*);

DlcloseFunction NextDlclose() {
    static DlcloseFunction next = reinterpret_cast<DlcloseFunction>(dlsym(RTLD_NEXT, "dlclose"));
    return next;
}
}  // namespace

extern "C" int dlclose(void* handle) noexcept {
    DlcloseFunction next = NextDlclose();
    if (!next) return 0;
    link_map* map = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name && *map->l_name) {
        // Opening it again with RTLD_NODELETE marks it for good; the extra
        // reference goes again at once.
        if (void* again = dlopen(map->l_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE)) next(again);
    }
    return next(handle);
}
