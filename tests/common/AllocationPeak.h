// The most heap memory held at once while a piece of code runs, seen through
// the sanitizer allocator's hooks: every malloc and operator new, those of
// system libraries included. Builds without a sanitizer have nothing to
// hook: Available() is false there and tests skip the measurement.
#pragma once

#include <cstddef>
#include <functional>

namespace AllocationPeak {
bool Available();
// Peak bytes above what was held when f started.
size_t During(const std::function<void()>& f);
}  // namespace AllocationPeak
