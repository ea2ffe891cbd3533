// ImportModel: the read and the conversion run in a forked child, which
// hands the result back through a pipe as EMD and ESA images with the
// textures and the summary's figures beside them. Whatever the child dies
// of (a signal, an abort, its time or memory running out), the caller gets
// one line and goes on.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "contentio/ModelImporter.h"
#include "contentio/ModelWriters.h"
#include "engine/mesh/EmdReader.h"
#include "engine/mesh/EsaReader.h"

namespace {
// Bytes of address space the child may take: a model that needs more is
// refused rather than left to take the machine's memory (its time limit
// comes with the options).
constexpr rlim_t kChildAddressSpace = rlim_t{8} << 30;
// One day. It also keeps the wait in ImportModel within poll's int: 2 * 86400 seconds are
// 172,800,000 milliseconds.
constexpr int kMaxSeconds = 86400;
// The most the child may hand back.
constexpr size_t kMaxHandBack = size_t{2} << 30;
constexpr uint32_t kHandBackMagic = 0x564D4931;  // "VMI1"

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The feature test sits in an #if of its own, since a compiler without __has_feature could not
// parse the call even behind a defined() check.
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// Builds the hand-back: integers lowest byte first, and blocks and texts behind a 64-bit length,
// which Reader expects in the same form.
class Writer {
public:
    std::vector<uint8_t> bytes;
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(v >> (8 * i)));
    }
    void U64(uint64_t v) {
        U32(uint32_t(v));
        U32(uint32_t(v >> 32));
    }
    void Bytes(const void* data, size_t size) {
        U64(size);
        const uint8_t* p = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + size);
    }
    void Text(const std::string& s) { Bytes(s.data(), s.size()); }
};

// Reads what Writer wrote. The first read past the end clears ok for good, and later reads give 0
// or empty, so callers may read several fields before checking. It keeps a reference: the bytes
// must outlive it.
class Reader {
public:
    Reader(const std::vector<uint8_t>& b) : bytes(b) {}
    bool ok = true;
    uint32_t U32() {
        if (!Need(4)) return 0;
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= uint32_t(bytes[at++]) << (8 * i);
        return v;
    }
    uint64_t U64() {
        // The low half is read in its own statement because the operands of | have no fixed order
        // of evaluation.
        const uint64_t lo = U32();
        return lo | uint64_t(U32()) << 32;
    }
    std::vector<uint8_t> Bytes() {
        const uint64_t size = U64();
        if (!Need(size)) return {};
        std::vector<uint8_t> out(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + size));
        at += size;
        return out;
    }
    std::string Text() {
        const std::vector<uint8_t> b = Bytes();
        return std::string(b.begin(), b.end());
    }
    bool AtEnd() const { return ok && at == bytes.size(); }

private:
    const std::vector<uint8_t>& bytes;
    size_t at = 0;
    bool Need(uint64_t n) {
        // Compared with what remains rather than as at + n, which a huge length could wrap. at
        // does not pass the end, so the subtraction cannot wrap either.
        ok = ok && n <= bytes.size() - at;
        return ok;
    }
};

// The order of fields here is the format: TakeBack reads the same sequence, so a change to one
// needs the same change in the other.
std::vector<uint8_t> HandBack(bool imported, const TImportedModel& m, const std::string& error) {
    Writer w;
    w.U32(kHandBackMagic);
    w.U32(imported ? 1 : 0);
    if (!imported) {
        w.Text(error);
        return w.bytes;
    }
    w.Text(m.name);
    const std::vector<uint8_t> emd = WriteEmd(m.mesh, kEmdVersion306);
    w.Bytes(emd.data(), emd.size());
    w.U32(static_cast<uint32_t>(m.clips.size()));
    for (const TImportedClip& c : m.clips) {
        w.Text(c.name);
        w.Text(c.file);
        const std::vector<uint8_t> esa = WriteEsa(c.clip);
        w.Bytes(esa.data(), esa.size());
    }
    w.U32(static_cast<uint32_t>(m.textures.size()));
    for (const TImportedTexture& t : m.textures) {
        w.Text(t.file);
        w.Text(t.origin);
        w.Bytes(t.bytes.data(), t.bytes.size());
        // Pixels go as they lie in memory; parent and child are the same program on the same
        // machine, so the byte order agrees.
        w.Bytes(t.argb.data(), t.argb.size() * sizeof(uint32_t));
        w.U32(t.width);
        w.U32(t.height);
    }
    w.U32(static_cast<uint32_t>(m.warnings.size()));
    for (const std::string& s : m.warnings) w.Text(s);
    w.U32(static_cast<uint32_t>(m.meshes));
    w.U64(m.vertices);
    w.U64(m.triangles);
    return w.bytes;
}

// False when the bytes are not a whole hand-back; *imported false with the
// child's *error when it refused the model.
bool TakeBack(const std::vector<uint8_t>& bytes, TImportedModel& m, bool& imported, std::string& error) {
    Reader r(bytes);
    if (r.U32() != kHandBackMagic) return false;
    imported = r.U32() != 0;
    if (!imported) {
        error = r.Text();
        // A refusal without a reason counts as a broken hand-back, so the caller is not left with
        // an empty error.
        return r.AtEnd() && !error.empty();
    }
    m.name = r.Text();
    const std::vector<uint8_t> emd = r.Bytes();
    if (!r.ok || !DecodeEmd(emd.data(), emd.size(), m.name.c_str(), "", m.mesh)) return false;
    const uint32_t clips = r.U32();
    // Testing r.ok ends the loop when the data runs out, however large the count read before it.
    for (uint32_t i = 0; i < clips && r.ok; ++i) {
        TImportedClip c;
        c.name = r.Text();
        c.file = r.Text();
        const std::vector<uint8_t> esa = r.Bytes();
        if (!r.ok || !DecodeEsa(esa.data(), esa.size(), -1, c.file.c_str(), c.clip)) return false;
        m.clips.push_back(std::move(c));
    }
    const uint32_t textures = r.U32();
    for (uint32_t i = 0; i < textures && r.ok; ++i) {
        TImportedTexture t;
        t.file = r.Text();
        t.origin = r.Text();
        t.bytes = r.Bytes();
        const std::vector<uint8_t> argb = r.Bytes();
        // Pixels are four bytes each, so a length such as 10 cannot be a whole picture.
        if (argb.size() % 4) return false;
        t.argb.resize(argb.size() / 4);
        if (!argb.empty()) std::memcpy(t.argb.data(), argb.data(), argb.size());
        t.width = r.U32();
        t.height = r.U32();
        m.textures.push_back(std::move(t));
    }
    const uint32_t warnings = r.U32();
    for (uint32_t i = 0; i < warnings && r.ok; ++i) m.warnings.push_back(r.Text());
    m.meshes = static_cast<int>(r.U32());
    m.vertices = r.U64();
    m.triangles = r.U64();
    // Bytes left over mean the two sides disagree on the layout, so they fail the hand-back just
    // as missing ones do.
    if (!r.AtEnd()) return false;
    BuildStarterGraph(m);
    return true;
}

bool WriteAll(int fd, const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        // A pipe may take just part of the data, so each turn goes on from done; a call
        // interrupted by a signal is repeated.
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

[[noreturn]] void RunChild(int fd, const std::string& path, const TImportOptions& options) {
    // A crash here is the reader's and is the parent's to report: handlers
    // the caller installed (a sanitizer's, a fuzzer's) would report it as
    // the caller's own.
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS, SIGXCPU})
        std::signal(sig, SIG_DFL);
    // Nothing of the reader's reaches the caller's terminal: the caller
    // reports in one line.
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
    }
    // Processor time, not elapsed time: with 60 seconds the signal comes at 60 and the kill at 70.
    // ImportModel keeps the clock for a child that sleeps.
    const rlim_t seconds = static_cast<rlim_t>(options.seconds);
    rlimit cpu{seconds, seconds + 10};  // SIGXCPU first, SIGKILL if it is ignored
    setrlimit(RLIMIT_CPU, &cpu);
    // The address sanitizer reserves terabytes of shadow: no limit under it.
    if (!kSanitized) {
        // An allocation past the limit fails, which normally arrives below as bad_alloc and
        // becomes a refusal in one line.
        rlimit memory{kChildAddressSpace, kChildAddressSpace};
        setrlimit(RLIMIT_AS, &memory);
    }
    bool sent = false;
    try {
        TImportedModel model;
        std::string error;
        const bool imported = ImportModelInProcess(path, options, model, error);
        // HandBack finishes before the first byte is written, so running out of memory while
        // building it leaves the pipe empty for the refusal sent by the handler.
        sent = WriteAll(fd, HandBack(imported, model, error));
    } catch (const std::bad_alloc&) {
        // Caught ahead of std::exception, its base class, which would otherwise take it. The model
        // is already destroyed here, which gives its memory back for the message.
        sent = WriteAll(fd, HandBack(false, {}, "needs more memory than a model may take to read"));
    } catch (const std::exception& e) {
        sent = WriteAll(fd, HandBack(false, {}, std::string("not a readable model: ") + e.what()));
    }
    // _exit skips exit handlers and the flushing of stdio buffers, both of which the child
    // inherited from the caller and would run a second time. Code 3 tells the parent that the
    // result was not fully written.
    _exit(sent ? 0 : 3);
}

std::string HowItEnded(int status) {
    if (WIFSIGNALED(status)) {
        const int sig = WTERMSIG(status);
        // Running out of processor time also ends in a signal, but is reported as a time limit and
        // not as a crash.
        if (sig == SIGXCPU) return "took too long to read";
        return std::string("crashed the model reader (") + strsignal(sig) + ")";
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
        return "crashed the model reader (exit " + std::to_string(WEXITSTATUS(status)) + ")";
    return "was not handed back by the model reader";
}
}  // namespace

bool ImportModel(const std::string& path, const TImportOptions& options, TImportedModel& out, std::string& error) {
    out = TImportedModel();
    if (options.seconds < 1 || options.seconds > kMaxSeconds) {
        error = "time limit must be between 1 and " + std::to_string(kMaxSeconds) + " seconds";
        return false;
    }
    int fds[2];
    // Close-on-exec keeps a program started meanwhile by another thread from holding the write end
    // open, which would delay the end of the data.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        error = std::string("cannot start the model reader: ") + std::strerror(errno);
        return false;
    }
    const pid_t child = fork();
    if (child < 0) {
        close(fds[0]);
        close(fds[1]);
        error = std::string("cannot start the model reader: ") + std::strerror(errno);
        return false;
    }
    if (child == 0) {
        close(fds[0]);
        RunChild(fds[1], path, options);
    }
    // The parent's copy of the write end must go, or read would not report the end of the data
    // after the child exits.
    close(fds[1]);
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    bool tooMuch = false, late = false;
    // Elapsed time gets twice the processor limit, 120 seconds for 60, so a child slowed by a busy
    // machine is not cut off at once.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2 * options.seconds);
    for (;;) {
        // A child that waits on something rather than computing is not
        // stopped by its processor limit.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{fds[0], POLLIN, 0};
        // With no time left poll is skipped and 0 stands for its timeout, so a child that keeps
        // sending data is stopped at the deadline too.
        const int ready = left.count() > 0 ? poll(&p, 1, static_cast<int>(left.count())) : 0;
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) {
            late = true;
            kill(child, SIGKILL);
            break;
        }
        const ssize_t n = read(fds[0], chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        // 0 means that the write end is closed, normally because the child has ended; its exit
        // status tells whether it succeeded.
        if (n <= 0) break;
        // Tested before the append, so bytes does not grow past the limit.
        if (bytes.size() + static_cast<size_t>(n) > kMaxHandBack) {
            tooMuch = true;
            kill(child, SIGKILL);
            break;
        }
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    close(fds[0]);
    int status = 0;
    // The child is waited for on every path after the loop, killed or not, so it does not remain
    // as a zombie.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // late and tooMuch come before the status: the parent's own SIGKILL would otherwise be
    // reported as a crash of the reader.
    if (late) {
        error = "took too long to read";
        return false;
    }
    if (tooMuch) {
        error = "converts to more than a model may hold";
        return false;
    }
    if (!(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
        error = HowItEnded(status);
        return false;
    }
    // Decoded into a local, since TakeBack can fail with the model half filled; out stays empty
    // until everything has succeeded.
    TImportedModel model;
    bool imported = false;
    std::string refusal;
    if (!TakeBack(bytes, model, imported, refusal)) {
        error = "was not handed back whole by the model reader";
        return false;
    }
    if (!imported) {
        error = refusal;
        return false;
    }
    out = std::move(model);
    return true;
}
