// An editor's recovery copy: the unsaved document written aside (every
// two minutes with unsaved changes, and when the run is ended by a
// signal), never over the user's file, so the next start can offer it.
// One file per editor in the state folder (TStateFolder), "recovery-KIND":
// a short header (the format line, the document's own path, the time
// written, the payload's size) and the document's bytes. Reading checks
// every part and refuses a damaged or oversized file with one reason.
// Depends on the state folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct TRecoveryCopy {
    std::string documentPath;  // the user's file; empty for an unnamed document
    int64_t writtenAt = 0;     // seconds since 1970
    std::string payload;
};

class TRecoveryFile {
public:
    static constexpr size_t kMaxPayload = size_t{256} << 20;
    static constexpr size_t kMaxPath = 4096;

    // kind names the editor ("scene", "graph"): letters only.
    explicit TRecoveryFile(const char* kind) : kind(kind) {}

    bool Write(const std::string& documentPath, const std::string& payload, std::string& why) const;
    // False when there is none (why empty) or it is damaged (why says how).
    bool Read(TRecoveryCopy& copy, std::string& why) const;
    void Remove() const;
    // Write, with one log line saying where it went or why it did not.
    void WriteLogged(const std::string& documentPath, const std::string& payload) const;
    // The copy to offer at start: false when there is none, or when it is
    // damaged (then logged and removed).
    bool TakeOffer(TRecoveryCopy& copy) const;
    // The recovery question's lines for a copy ("Unsaved changes to NAME
    // were kept", "at WHEN.", "Restore them?"); unnamed stands for a
    // document that never had a file.
    static std::vector<std::string> OfferLines(const TRecoveryCopy& copy, const char* unnamed);
    // Where the copy goes; empty when there is no state folder.
    std::string Path() const;

    static std::string Format(const TRecoveryCopy& copy);
    static bool Parse(const std::string& bytes, TRecoveryCopy& copy, std::string& why);

private:
    std::string kind;
};
