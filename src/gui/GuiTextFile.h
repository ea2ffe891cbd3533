// Reading the GUI's text files (skin, dialog descriptions): the whole file
// into memory with a size limit, then whitespace-separated tokens, as
// scanf's "%s" reads them, with the line each one starts on. A leading
// UTF-8 byte-order mark (editors save one) is passed over.
#pragma once

#include <cstddef>
#include <string>

// Files past this size are refused (logged): no real description comes near it.
constexpr size_t kGuiTextFileLimit = 8u << 20;

// False (logged when it exists but is refused) when the file cannot be
// read; why (when given) then says what is wrong in a few words.
bool ReadGuiTextFile(const char* path, std::string& out, std::string* why = nullptr,
                     size_t limit = kGuiTextFileLimit);

class TGuiTokens {
public:
    // Tokens longer than this are cut (the rest of the run is skipped).
    static constexpr size_t kTokenLimit = 1024;

    // A UTF-8 byte-order mark at the start is not part of the first token.
    TGuiTokens(const char* data, size_t size);
    // The next token; false at the end of the data.
    bool Next(std::string& token);
    bool NextNumber(double& value);
    // The line of the last token read (1 = first).
    int Line() const { return tokenLine; }
    bool AtEnd();

    // A whole token as a finite number ("%f" / "%i" style prefixes are not
    // accepted: the token must be a number as a whole).
    static bool ToNumber(const std::string& token, double& value);

private:
    void SkipBlanks();
    const char* p;
    const char* end;
    int line = 1, tokenLine = 1;
};
