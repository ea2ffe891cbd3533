/*
 * Counts heap bytes through the address sanitizer's malloc and free hooks. The hooks stay
 * installed once set, and do nothing until During turns counting on around the given function. The
 * counters are shared by the whole process, so blocks of other threads count too and calls must
 * not overlap. Without the sanitizer, During just runs the function and returns 0.
 */
#include "common/AllocationPeak.h"

#include <atomic>

#if defined(__SANITIZE_ADDRESS__)
#define VELMOR_HAVE_ALLOCATOR_HOOKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELMOR_HAVE_ALLOCATOR_HOOKS 1
#endif
#endif

#ifdef VELMOR_HAVE_ALLOCATOR_HOOKS
// The sanitizer runtime's allocator interface (GCC ships the functions but
// not their header).
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, size_t),
                                              void (*freeHook)(const volatile void*));
size_t __sanitizer_get_allocated_size(const volatile void* p);
}

namespace {
std::atomic<long long> held{0};
std::atomic<long long> peak{0};
std::atomic<bool> counting{false};

void OnMalloc(const volatile void*, size_t size) {
    if (!counting.load(std::memory_order_relaxed)) return;
    const long long bytes = static_cast<long long>(size);
    const long long now = held.fetch_add(bytes, std::memory_order_relaxed) + bytes;
    long long seen = peak.load(std::memory_order_relaxed);
    // Raises peak to now unless another thread has already set it higher; a failed exchange
    // reloads seen and tries again. With held at 100 and peak at 120, a block of 50 makes now 150
    // and peak 150.
    while (now > seen && !peak.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {
    }
}

void OnFree(const volatile void* p) {
    if (!counting.load(std::memory_order_relaxed) || !p) return;
    held.fetch_sub(static_cast<long long>(__sanitizer_get_allocated_size(p)),
                   std::memory_order_relaxed);
}

bool Install() {
    // A local static is initialised once, so repeated calls do not register the hooks again.
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
    return installed;
}
}  // namespace

bool AllocationPeak::Available() { return Install(); }

size_t AllocationPeak::During(const std::function<void()>& f) {
    if (!Install()) {
        f();
        return 0;
    }
    held = 0;
    peak = 0;
    counting = true;
    f();
    counting = false;
    // Blocks allocated before and freed during f count as negative; the
    // peak is measured from the start either way.
    return peak > 0 ? static_cast<size_t>(peak.load()) : 0;
}
#else
bool AllocationPeak::Available() { return false; }

size_t AllocationPeak::During(const std::function<void()>& f) {
    f();
    return 0;
}
#endif
