// Temporary files for consumers that need a path: created with mkstemp, so
// the name is unique and the file owner-only, in $TMPDIR or /tmp, and
// removed again when the object goes away. Depends on POSIX only.
#pragma once

#include <cstddef>
#include <string>

// $TMPDIR when it names a folder, else /tmp.
std::string TempFolder();

class TTempFile {
public:
    static constexpr size_t kMaxPrefix = 32;

    TTempFile() = default;
    ~TTempFile() { Remove(); }
    TTempFile(const TTempFile&) = delete;
    TTempFile& operator=(const TTempFile&) = delete;

    // Creates an empty file named prefix + six random characters. Characters
    // of the prefix other than letters, digits, '_' and '-' become '_'.
    bool Create(const char* prefix);
    bool Write(const void* data, size_t size);
    // Closes the handle; the file stays until Remove or destruction.
    bool Close();
    void Remove();
    const std::string& Path() const { return path; }

private:
    int fd = -1;
    std::string path;
};
