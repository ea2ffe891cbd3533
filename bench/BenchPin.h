// Pins the benchmark (and the children it starts, which inherit it) to
// two CPUs, so that timings of programs that use every core compare on
// a shared machine. Shared by the benchmarks that spawn programs.
#pragma once

#include <sched.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// The two CPUs every side runs on: VELMOR_BENCH_CPUS ("a,b") or the last
// two this process may use; the children inherit them.
inline std::string PinToTwoCpus() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return "not pinned";
    std::vector<int> cpus;
    if (const char* chosen = std::getenv("VELMOR_BENCH_CPUS")) {
        int a = -1, b = -1;
        if (std::sscanf(chosen, "%d,%d", &a, &b) == 2 && a >= 0 && b >= 0 && a < CPU_SETSIZE && b < CPU_SETSIZE &&
            CPU_ISSET(a, &allowed) && CPU_ISSET(b, &allowed))
            cpus = {a, b};
    }
    if (cpus.empty())
        for (int c = CPU_SETSIZE - 1; c >= 0 && cpus.size() < 2; --c)
            if (CPU_ISSET(c, &allowed)) cpus.push_back(c);
    if (cpus.size() < 2) return "not pinned";
    cpu_set_t two;
    CPU_ZERO(&two);
    for (int c : cpus) CPU_SET(c, &two);
    if (sched_setaffinity(0, sizeof two, &two) != 0) return "not pinned";
    return "CPUs " + std::to_string(cpus[0]) + " and " + std::to_string(cpus[1]);
}
