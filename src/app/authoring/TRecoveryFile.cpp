/*
 * Stores one document copy as a text header followed by the document's bytes, and reads it back.
 * Write checks the limits and passes Format's result to the state folder; Read loads the file up
 * to a bound and has Parse undo Format. WriteLogged and TakeOffer wrap these two and send the
 * reason for a failure to the log. Format and Parse must change together, since Parse expects the
 * same keys in the same order.
 */
#include "app/authoring/TRecoveryFile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "app/authoring/TStateFolder.h"
#include "log/TLogFile.h"

namespace {
// The newline is part of the match, so a file starting "velmor-recovery 12" is refused.
constexpr const char* kMagic = "velmor-recovery 1\n";

// One header line "KEY VALUE\n" from pos; false when the line is missing,
// too long or of another key.
bool HeaderLine(const std::string& bytes, size_t& pos, const char* key, std::string& value) {
    const size_t keyLen = std::strlen(key);
    // compare throws if pos is past the end of bytes. Parse keeps to this: pos starts after the
    // matched format line and then moves just past a newline that was found, so it is at most
    // bytes.size().
    if (bytes.compare(pos, keyLen, key) != 0 || pos + keyLen >= bytes.size() || bytes[pos + keyLen] != ' ') return false;
    const size_t start = pos + keyLen + 1;
    const size_t end = bytes.find('\n', start);
    if (end == std::string::npos || end - start > TRecoveryFile::kMaxPath) return false;
    // The value may be empty: "file " followed directly by the newline is how an unnamed document
    // is stored.
    value = bytes.substr(start, end - start);
    if (value.find('\0') != std::string::npos) return false;
    pos = end + 1;
    return true;
}

// Takes decimal digits only, so an empty text, a sign or a blank is refused; out is written on
// success alone.
bool Number(const std::string& text, int64_t& out) {
    if (text.empty() || text.size() > 19) return false;
    int64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    out = v;
    return true;
}
}  // namespace

std::string TRecoveryFile::Path() const {
    const std::string folder = TStateFolder::Path();
    return folder.empty() ? "" : folder + "/recovery-" + kind;
}

std::string TRecoveryFile::Format(const TRecoveryCopy& copy) {
    std::string out = kMagic;
    out += "file " + copy.documentPath + "\n";
    out += "time " + std::to_string(copy.writtenAt) + "\n";
    out += "size " + std::to_string(copy.payload.size()) + "\n";
    out += copy.payload;
    return out;
}

bool TRecoveryFile::Parse(const std::string& bytes, TRecoveryCopy& copy, std::string& why) {
    // Emptied first and filled only after the last check, so a refused file leaves no half-read
    // copy behind.
    copy = TRecoveryCopy{};
    const size_t magicLen = std::strlen(kMagic);
    if (bytes.compare(0, magicLen, kMagic) != 0) {
        why = "not a recovery copy";
        return false;
    }
    size_t pos = magicLen;
    std::string path, time, size;
    int64_t when = 0, length = 0;
    if (!HeaderLine(bytes, pos, "file", path) || path.find('\n') != std::string::npos) {
        why = "its file line is damaged";
        return false;
    }
    if (!HeaderLine(bytes, pos, "time", time) || !Number(time, when)) {
        why = "its time line is damaged";
        return false;
    }
    if (!HeaderLine(bytes, pos, "size", size) || !Number(size, length) || uint64_t(length) > kMaxPayload) {
        why = "its size line is damaged";
        return false;
    }
    // The rest must match the stated size exactly: for size 5, both 4 and 6 remaining bytes are
    // refused. As the payload is measured and not searched for an end mark, it may hold newlines
    // and zero bytes.
    if (bytes.size() - pos != uint64_t(length)) {
        why = "it is cut short or has bytes past its end";
        return false;
    }
    copy.documentPath = path;
    copy.writtenAt = when;
    copy.payload = bytes.substr(pos);
    return true;
}

bool TRecoveryFile::Write(const std::string& documentPath, const std::string& payload, std::string& why) const {
    // A newline in the path would end its header line early, and Parse would take the remainder
    // for the time line and refuse the copy.
    if (payload.size() > kMaxPayload || documentPath.size() > kMaxPath || documentPath.find('\n') != std::string::npos) {
        why = "the document cannot be kept as a recovery copy";
        return false;
    }
    const std::string path = TStateFolder::FileIn(("recovery-" + kind).c_str(), why);
    if (path.empty()) return false;
    TRecoveryCopy copy;
    copy.documentPath = documentPath;
    copy.writtenAt = int64_t(std::time(nullptr));
    copy.payload = payload;
    return TStateFolder::WritePrivate(path, Format(copy), why);
}

bool TRecoveryFile::Read(TRecoveryCopy& copy, std::string& why) const {
    // An empty reason is how TakeOffer tells that there is no copy from a copy that is damaged, so
    // a text left over from the caller must not survive.
    why.clear();
    const std::string path = Path();
    if (path.empty()) return false;
    std::string bytes;
    // Allows 3 * 4096 bytes beyond the largest payload, enough for the format line and the three
    // header lines with the longest path.
    if (!TStateFolder::ReadBounded(path, kMaxPayload + 3 * kMaxPath, bytes, why)) return false;
    if (!Parse(bytes, copy, why)) {
        why = path + ": " + why;
        return false;
    }
    return true;
}

void TRecoveryFile::Remove() const {
    const std::string path = Path();
    if (!path.empty()) std::remove(path.c_str());
}

void TRecoveryFile::WriteLogged(const std::string& documentPath, const std::string& payload) const {
    std::string why;
    if (Write(documentPath, payload, why))
        g_Log.WriteLine("Recovery copy written to %s", Path().c_str());
    else
        g_Log.WriteLine("Recovery copy not written: %s", why.c_str());
}

bool TRecoveryFile::TakeOffer(TRecoveryCopy& copy) const {
    std::string why;
    // A good copy stays on disk here; deleting it takes a separate call of Remove.
    if (Read(copy, why)) return true;
    if (!why.empty()) {
        g_Log.WriteLine("Recovery copy refused and removed: %s", why.c_str());
        Remove();
    }
    return false;
}

std::vector<std::string> TRecoveryFile::OfferLines(const TRecoveryCopy& copy, const char* unnamed) {
    // This wording remains when the stored time cannot be converted to local time.
    char when[64] = "an earlier run";
    const std::time_t t = std::time_t(copy.writtenAt);
    if (std::tm tm{}; localtime_r(&t, &tm)) std::strftime(when, sizeof when, "%Y-%m-%d %H:%M", &tm);
    // Shows just the last part of the path: "/work/park.txt" becomes "park.txt".
    const std::string name =
        copy.documentPath.empty() ? std::string(unnamed) : std::filesystem::path(copy.documentPath).filename().string();
    return {"Unsaved changes to " + name + " were kept", std::string("at ") + when + ".", "Restore them?"};
}
