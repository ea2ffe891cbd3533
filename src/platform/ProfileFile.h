// Reading INI-style profile files with the rules of GetPrivateProfileStringA:
// sections and keys match without regard to case, the first match wins,
// values lose surrounding blanks and one pair of matching quotes, the default
// stands in for anything missing, and the result never exceeds the caller's
// buffer. Depends on the path resolver.
#pragma once

#include <cstddef>
#include <cstdint>

// Files beyond this size are read only this far.
constexpr size_t kMaxProfileFileSize = 16u << 20;

// Copies the value into out (size bytes including the terminator; a longer
// value is cut at a character boundary) and returns the number of bytes
// copied. A null section lists the section names, a null key the keys of
// the section, each terminated by a zero and the list by a second one (cut
// lists end with two zeros and return size - 2).
uint32_t GetPrivateProfileStringA(const char* section, const char* key, const char* defaultValue, char* out,
                                  uint32_t size, const char* fileName);

// The same rules over profile text held in memory.
uint32_t ReadProfileString(const char* text, size_t length, const char* section, const char* key,
                           const char* defaultValue, char* out, uint32_t size);
