// Runs a program as a child process the way a user starts it and times the
// frames it reports: the saver's unattended mode (and the peer benchmark's
// other engine) write when each frame was shown, steady-clock nanoseconds
// one a line. Shared by the benchmarks that spawn programs.
#pragma once

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

struct ChildRun {
    bool ok = false;          // started, exited with 0
    long long startNs = 0;    // steady clock, just before the spawn
    std::vector<long long> frames;  // when each frame was shown
    double peakRssMb = 0;
    double cpuSeconds = 0;  // user and system time of the child, all its threads
};

inline long long SteadyNowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Runs program with args (argv[0] is the program) and exactly env in
// folder, its standard output into outputFile when one is named; waits for
// it and reads the frame times it wrote to timesFile.
inline ChildRun RunChild(const std::string& program, std::vector<std::string> args, std::vector<std::string> env,
                         const std::string& folder, const std::string& timesFile, const std::string& outputFile = {}) {
    ChildRun run;
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    if (!outputFile.empty())
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    run.startNs = SteadyNowNs();
    const bool spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    struct rusage usage {};
    if (spawned && wait4(pid, &status, 0, &usage) == pid) {
        run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        run.peakRssMb = double(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
        run.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    }
    if (run.ok) {
        std::ifstream in(timesFile);
        for (long long t; in >> t;) run.frames.push_back(t);
    }
    return run;
}

// Frames a second over the frames shown later than warmUpSeconds after the
// first (shader programs built on first use, caches filling); 0 when fewer
// than two are left.
inline double SteadyFps(const std::vector<long long>& frames, double warmUpSeconds) {
    if (frames.empty()) return 0;
    const long long from = frames.front() + (long long)(warmUpSeconds * 1e9);
    size_t first = 0;
    while (first < frames.size() && frames[first] < from) ++first;
    if (frames.size() < first + 2) return 0;
    return double(frames.size() - 1 - first) / (double(frames.back() - frames[first]) * 1e-9);
}
