// The export settings file of a project: a profile file naming the output
// folder, the saver's file name, the settings and texts it ships, its icon,
// and the pictures of its dialog, clock and loading screen. Every key has a
// default, so a file that lacks keys (or is empty) still exports. Paths are
// relative to the settings file's folder. Depends on the profile reader.
#pragma once

#include <string>

class TExportSettings {
public:
    static constexpr int kDigitCount = 15;
    static constexpr int kLoaderCount = 5;
    static constexpr int kDialogPictureCount = 3;
    // Values are read into buffers of this size, as the profile reader cuts them.
    static constexpr unsigned kValueSize = 1024;

    // The keys and their defaults, in file order.
    struct Key {
        const char* section;
        const char* key;
        const char* fallback;
        const char* shippedAs;  // the archive path in the saver, or null
    };
    static const Key kOutDirectory, kSaverFileName, kSettings, kIcon, kDialogText;
    static const Key kDialogPictures[kDialogPictureCount];
    static const Key kDigits[kDigitCount];
    static const Key kLoader[kLoaderCount];

    // Reads every key from the file; a key the file lacks takes its default.
    // False when the file cannot be read at all.
    bool Load(const std::string& path);
    // Reads from profile text in memory (for tests).
    void LoadText(const std::string& text);

    std::string outDirectory, saverFileName, settings, icon, dialogText;
    std::string dialogPictures[kDialogPictureCount];
    std::string digits[kDigitCount];
    std::string loader[kLoaderCount];

private:
    template <typename Reader>
    void ReadAll(Reader read);
};
