// Extraction speed of the data archive: every file of a 64 MiB archive of
// stored entries through our reader (with the CRC check), against
// `bsdtar -xOf` on the same archive in the same run, and raw CRC-32 speed.
// Both read the archive from the page cache.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "log/TLogFile.h"
#include "engine/archive/TMediaArchive.h"
#include "engine/archive/TRarWriter.h"
#include "platform/Crc32.h"
#include "platform/TempFile.h"

// POSIX has the program declare this itself; it is handed to posix_spawnp so that bsdtar runs with
// this process's environment.
extern char** environ;

namespace {

// 64 MiB in pieces of 256 KiB makes 256 files. The archive size has to stay a whole multiple of
// the file size, because the benchmark expects the extracted total to equal kArchiveBytes exactly.
constexpr size_t kArchiveBytes = 64u << 20;
constexpr size_t kFileBytes = 256u << 10;

// Repeatable noise from a 64-bit xorshift generator: the same seed gives the same bytes in every
// run. The + 1 matters for seed 0, the first archive file: a state of zero would stay zero through
// all the shifts.
std::vector<uint8_t> Noise(size_t size, uint64_t seed) {
    std::vector<uint8_t> v(size);
    uint64_t x = seed * 0x9E3779B97F4A7C15ull + 1;
    for (size_t i = 0; i < size; i += 8) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        // Each step yields eight bytes, lowest first; the second bound cuts the last word short
        // when the size is not a multiple of eight.
        for (size_t k = 0; k < 8 && i + k < size; ++k) v[i + k] = uint8_t(x >> (8 * k));
    }
    return v;
}

// The archive on disk, written once per run and removed at exit.
const std::string& ArchivePath() {
    // Both statics are set up on the first call only, in this order, since the lambda writes
    // through the file object. The object lives until exit, so the returned reference stays valid.
    static TTempFile file;
    static const bool written = [] {
        TRarWriter w;
        for (size_t i = 0; i < kArchiveBytes / kFileBytes; ++i) {
            // The index is the seed, so no two files need hold the same bytes.
            std::vector<uint8_t> content = Noise(kFileBytes, i);
            w.AddFile("Data\\Files\\file" + std::to_string(i) + ".bin", content.data(), content.size(), 0);
        }
        std::string error;
        return file.Create("velmor-bench") && w.WriteFile(file.Path(), error);
    }();
    (void)written;
    return file.Path();
}

// Maps the archive as the programs map their own executable and unpacks
// every file; the bytes go nowhere, as with -O to /dev/null.
size_t ExtractAllOurs() {
    // Returns the number of bytes unpacked, or 0 when the archive cannot be opened or mapped; the
    // caller compares it with kArchiveBytes.
    int fd = open(ArchivePath().c_str(), O_RDONLY);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) return 0;
    void* map = mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    // The mapping outlives the descriptor, so this can be closed at once, also when mmap failed.
    close(fd);
    if (map == MAP_FAILED) return 0;
    TMediaArchive archive{static_cast<const uint8_t*>(map), size_t(st.st_size), 0};
    size_t total = 0;
    ExtractAllArchiveFiles(archive, [&](const TArchiveEntry&, const uint8_t* data, size_t size) {
        benchmark::DoNotOptimize(data);
        // Only the sizes are summed; handing the pointer to DoNotOptimize makes the data count as
        // used.
        total += size;
        return true;
    });
    // The archive object was given a pointer into this mapping, so nothing may be extracted after
    // this point.
    munmap(map, size_t(st.st_size));
    return total;
}

// Wall-clock seconds from just before the spawn until the child has been waited for, so process
// start-up is part of the figure. Gives -1 when bsdtar cannot be started or does not exit with
// status 0.
double SecondsOfBsdtar() {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptor 1 of the child is opened on /dev/null, so the unpacked bytes are written but go
    // nowhere.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const char* argv[] = {"bsdtar", "-xOf", ArchivePath().c_str(), nullptr};
    auto start = std::chrono::steady_clock::now();
    pid_t pid;
    if (posix_spawnp(&pid, "bsdtar", &actions, nullptr, const_cast<char**>(argv), environ) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    // The spawn call may succeed although the program could not be executed; POSIX then lets the
    // child exit with 127, which is caught here.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_ExtractStored64MiB(benchmark::State& state) {
    g_Log.SetEnabled(false);
    // Called ahead of the loop so that generating and writing the archive is not timed. The
    // library may call this function several times to settle on an iteration count; later calls
    // find the file already made.
    ArchivePath();
    double ours = 0;
    int runs = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        if (ExtractAllOurs() != kArchiveBytes) state.SkipWithError("extraction failed");
        ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++runs;
    }
    double bsdtar = 0;
    int bsdtarRuns = 0;
    // As many bsdtar runs as our own, but after the measured loop, so they do not enter the
    // benchmark's time. The first failure ends them; the runs before it still count, and with none
    // the two bsdtar counters are left out.
    for (int i = 0; i < runs; ++i) {
        double s = SecondsOfBsdtar();
        if (s < 0) break;
        bsdtar += s;
        ++bsdtarRuns;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kArchiveBytes));
    state.counters["ours_ms"] = 1000 * ours / runs;
    if (bsdtarRuns) {
        state.counters["bsdtar_ms"] = 1000 * bsdtar / bsdtarRuns;
        // Ratio of the mean times: 60 ms for bsdtar against 20 ms for ours gives 3, so above 1
        // means ours is faster.
        state.counters["bsdtar_over_ours"] = (bsdtar / bsdtarRuns) / (ours / runs);
    }
}
BENCHMARK(BM_ExtractStored64MiB)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_Crc32(benchmark::State& state) {
    std::vector<uint8_t> data = Noise(size_t(state.range(0)), 7);
    for (auto _ : state) benchmark::DoNotOptimize(Crc32(data.data(), data.size()));
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
// Sizes in bytes: 4 KiB, and 16 MiB to match the copy below.
BENCHMARK(BM_Crc32)->Arg(4096)->Arg(16 << 20);

// Copies the same 16 MiB of noise that the larger CRC run reads, so the two byte rates can be set
// side by side.
void BM_CopyBaseline(benchmark::State& state) {
    std::vector<uint8_t> data = Noise(size_t(state.range(0)), 7), out(data.size());
    for (auto _ : state) {
        std::copy(data.begin(), data.end(), out.begin());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_CopyBaseline)->Arg(16 << 20);

// The file is stored as Data\Scene.xml and requested as data/scene.xml, so this succeeds only
// while the lookup ignores case and the direction of slashes.
void BM_ExtractCompressedByName(benchmark::State& state) {
    g_Log.SetEnabled(false);
    TRarWriter w(TRarWriter::Mode::Compressed);
    std::string text;
    // The names repeat after 977 lines, which gives the compressor long matches. The text ends
    // with the first line that reaches 4 MiB.
    for (int i = 0; text.size() < (4u << 20); ++i) text += "<node name=\"n" + std::to_string(i % 977) + "\" val=\"0.5\"/>\n";
    w.AddFile("Data\\Scene.xml", reinterpret_cast<const uint8_t*>(text.data()), text.size(), 0);
    // The bytes belong to the writer, so w has to stay alive and unchanged while the archive is in
    // use.
    TMediaArchive archive{w.Bytes().data(), w.Bytes().size(), 0};
    for (auto _ : state) {
        uint8_t* data = nullptr;
        size_t size = 0;
        if (!ExtractArchiveFile(&data, &size, "data/scene.xml", archive, "")) state.SkipWithError("failed");
        // The caller owns the extracted buffer and gives it back with free; after a failure that
        // left the pointer null this does nothing.
        free(data);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ExtractCompressedByName)->Unit(benchmark::kMillisecond);

// Start-up of a packed saver: every file of a solid archive requested once,
// in an order unrelated to the archive's, through one archive object. With
// the index this grows with the archive, not with the square of its files.
void BM_ExtractEveryFileOfSolidArchive(benchmark::State& state) {
    g_Log.SetEnabled(false);
    TRarWriter w(TRarWriter::Mode::Compressed, true);
    const int files = int(state.range(0));
    std::vector<std::string> names;
    for (int i = 0; i < files; ++i) {
        std::string text;
        // Each file starts 31 names further on than the one before (file 0 at n0, file 1 at n31),
        // so the files differ yet share most of their lines.
        for (int j = 0; text.size() < 16384; ++j) text += "<node name=\"n" + std::to_string((i * 31 + j) % 977) + "\"/>\n";
        names.push_back("Data\\Models\\m" + std::to_string(i) + ".xml");
        w.AddFile(names.back().c_str(), reinterpret_cast<const uint8_t*>(text.data()), text.size(), 0);
    }
    for (auto _ : state) {
        // A new object per iteration, so whatever it keeps between requests serves the files of
        // one pass and is built again for the next.
        TMediaArchive archive{w.Bytes().data(), w.Bytes().size(), 0};
        // Last file first, the reverse of the order they were added in. The index is signed
        // because the loop ends by going below zero.
        for (int i = files - 1; i >= 0; --i) {
            uint8_t* data = nullptr;
            size_t size = 0;
            if (!ExtractArchiveFile(&data, &size, names[size_t(i)].c_str(), archive, "")) state.SkipWithError("failed");
            free(data);
        }
    }
    // Counting files makes the runs of 50 and 400 comparable: cost growing with the square of the
    // files would show as a rate about eight times lower at 400.
    state.SetItemsProcessed(int64_t(state.iterations()) * files);
}
BENCHMARK(BM_ExtractEveryFileOfSolidArchive)->Arg(50)->Arg(400)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
