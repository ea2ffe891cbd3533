// Per-user store of small settings: named keys (such as
// "Software\Velmor\3D Saver"), each holding named 32-bit values. A key is
// one text file under $XDG_CONFIG_HOME/velmor/registry/ (default
// ~/.config), one "name=value" line per value. Writes go to a temporary
// file renamed over the old one, so a crash never leaves half a file.
// Depends on the standard library only.
#pragma once

#include <cstdint>
#include <map>
#include <string>

class TRegistryKey {
public:
    // Opens the key, creating its folder when needed. Empty root: the user's
    // configuration folder as above.
    bool Open(const std::string& keyName, const std::string& root = "");
    bool IsOpen() const { return open; }
    // The key's file (once opened).
    const std::string& Path() const { return path; }

    // False when the value is missing or not a number.
    bool ReadDword(const std::string& name, uint32_t& value) const;
    void WriteDword(const std::string& name, uint32_t value);
    // Writes the key's file (atomically). False when it could not be written.
    bool Flush();
    void Close();

    // The file that holds a key: its name made safe as one file name, so no
    // key name reaches outside the store's folder.
    static std::string KeyFileName(const std::string& keyName);
    static std::string DefaultRoot();

private:
    bool open = false;
    std::string path;
    std::map<std::string, uint32_t> values;
};
