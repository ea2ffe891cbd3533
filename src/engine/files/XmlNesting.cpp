#include "engine/files/XmlNesting.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

namespace {
constexpr size_t kStop = static_cast<size_t>(-1);

// Character classes of TinyXML's reader (the C locale's).
bool IsSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(unsigned char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// Every byte from 127 up counts as a letter.
bool IsNameStart(unsigned char c) { return c >= 127 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsNameChar(unsigned char c) { return IsNameStart(c) || IsDigit(c) || c == '-' || c == '.' || c == ':'; }
unsigned char Lower(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; }

// How many bytes TinyXML takes as one character from a lead byte once it
// reads UTF-8, whatever those bytes are.
size_t SequenceLength(unsigned char c) {
    if (c >= 0xC2 && c <= 0xDF) return 2;
    if (c >= 0xE0 && c <= 0xEF) return 3;
    if (c >= 0xF0 && c <= 0xF4) return 4;
    return 1;
}

// One pass over the text with TinyXML's reading rules. TinyXML reads bytes
// one by one until the document's first top-level declaration, then as
// UTF-8 when that declaration names UTF-8 or no encoding at all (a byte-order
// mark means UTF-8 from the start). Which of the two applies is the
// caller's choice: it runs both and keeps the deeper result.
class NestingScan {
public:
    NestingScan(const std::string& text, bool utf8AfterDeclaration)
        : s(text.data()), n(std::min(text.size(), text.find('\0'))), utf8AfterDeclaration(utf8AfterDeclaration) {}

    size_t Deepest() {
        size_t deepest = 0;
        std::vector<Range> open;  // the name of each open element, innermost last
        bool decided = At(0) == 0xEF && At(1) == 0xBB && At(2) == 0xBF;
        utf8 = decided;
        size_t i = SkipSpace(0);
        while (At(i)) {
            const size_t depth = open.size();
            if (At(i) != '<') {
                if (depth == 0) break;  // text outside an element ends the document
                i = ReadText(i, "<");
                if (i == kStop) break;
                --i;  // at the '<' that ended the text
            } else if (depth > 0 && At(i + 1) == '/') {
                i = EndTag(i + 2, open.back());
                if (i == kStop) break;  // not the open element's end tag: TinyXML stops
                open.pop_back();
            } else if (StartsWithNoCase(i, "<?xml")) {
                i = Declaration(i + 5);
                if (depth == 0 && !decided) {
                    decided = true;
                    utf8 = utf8AfterDeclaration;
                }
                if (i == kStop) break;
            } else if (StartsWith(i, "<!--")) {
                i = SkipPast(i + 4, "-->");
                if (i == kStop) break;
            } else if (StartsWith(i, "<![CDATA[")) {
                i = SkipPast(i + 9, "]]>");
                if (i == kStop) break;
            } else if (IsNameStart(At(i + 1))) {
                // The element is a level deeper even when its tag turns out broken.
                deepest = std::max(deepest, depth + 1);
                Range name;
                bool empty = false;
                i = StartTag(i + 1, name, empty);
                if (i == kStop) break;
                if (!empty) open.push_back(name);
            } else {
                // Other "<!" tags and anything else after '<': up to the next '>'.
                size_t j = i + 1;
                while (At(j) && At(j) != '>') ++j;
                if (!At(j)) break;
                i = j + 1;
            }
            i = SkipSpace(i);
        }
        return deepest;
    }

private:
    struct Range {
        size_t from = 0, length = 0;
    };

    unsigned char At(size_t i) const { return i < n ? static_cast<unsigned char>(s[i]) : 0; }

    bool StartsWith(size_t i, const char* tag) const {
        for (; *tag; ++i, ++tag)
            if (At(i) != static_cast<unsigned char>(*tag)) return false;
        return true;
    }
    bool StartsWithNoCase(size_t i, const char* tag) const {
        for (; *tag; ++i, ++tag)
            if (!At(i) || Lower(At(i)) != Lower(static_cast<unsigned char>(*tag))) return false;
        return true;
    }

    size_t SkipSpace(size_t i) const {
        for (;;) {
            // Read as UTF-8, byte-order marks and two non-characters are skipped as blanks.
            const bool mark = At(i) == 0xEF && ((At(i + 1) == 0xBB && At(i + 2) == 0xBF) ||
                                                (At(i + 1) == 0xBF && (At(i + 2) == 0xBE || At(i + 2) == 0xBF)));
            if (utf8 && mark) {
                i += 3;
            } else if (IsSpace(At(i))) {
                ++i;
            } else {
                return i;
            }
        }
    }

    // An entity reference at i ('&'): where the next character begins. A
    // numeric reference runs to the first ';' after it, and TinyXML checks
    // only the digits after the last 'x' (or '#') before that ';', so one
    // reference can carry the reader over markup.
    size_t Entity(size_t i) const {
        static const char* const kNamed[] = {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"};
        if (At(i + 1) == '#' && At(i + 2)) {
            const bool hex = At(i + 2) == 'x';
            if (hex && !At(i + 3)) return kStop;
            size_t end = hex ? i + 3 : i + 2;
            while (At(end) && At(end) != ';') ++end;
            if (!At(end)) return kStop;
            for (size_t k = end - 1; At(k) != (hex ? 'x' : '#'); --k)
                if (!(hex ? IsHexDigit(At(k)) : IsDigit(At(k)))) return kStop;
            return end + 1;
        }
        for (const char* named : kNamed)
            if (StartsWith(i, named)) return i + std::strlen(named);
        return i + 1;
    }

    // Where the character after the one at i begins, or kStop.
    size_t NextChar(size_t i) const {
        const size_t length = utf8 ? SequenceLength(At(i)) : 1;
        if (length > 1) return i + length;
        return At(i) == '&' ? Entity(i) : i + 1;
    }

    // Text and quoted values: characters up to end; the position after end.
    size_t ReadText(size_t i, const char* end) const {
        while (At(i) && !StartsWith(i, end)) {
            i = NextChar(i);
            if (i == kStop) return kStop;
        }
        return At(i) ? i + std::strlen(end) : kStop;
    }

    // Comments and CDATA sections: bytes up to end; the position after end.
    size_t SkipPast(size_t i, const char* end) const {
        while (At(i) && !StartsWith(i, end)) ++i;
        return At(i) ? i + std::strlen(end) : kStop;
    }

    size_t Name(size_t i) const {
        if (!IsNameStart(At(i))) return kStop;
        while (IsNameChar(At(i))) ++i;
        return i;
    }

    // name = value, quoted or not; the position after the value.
    size_t Attribute(size_t i) const {
        i = Name(SkipSpace(i));
        if (i == kStop || !At(i)) return kStop;
        i = SkipSpace(i);
        if (At(i) != '=') return kStop;
        i = SkipSpace(i + 1);
        const unsigned char quote = At(i);
        if (quote == '"') return ReadText(i + 1, "\"");
        if (quote == '\'') return ReadText(i + 1, "'");
        for (; At(i) && !IsSpace(At(i)) && At(i) != '/' && At(i) != '>'; ++i)
            if (At(i) == '"' || At(i) == '\'') return kStop;
        return At(i) ? i : kStop;
    }

    // After "<?xml": its attributes (values may hold '>'), up to a '>'.
    size_t Declaration(size_t i) const {
        while (At(i)) {
            if (At(i) == '>') return i + 1;
            i = SkipSpace(i);
            if (StartsWithNoCase(i, "version") || StartsWithNoCase(i, "encoding") ||
                StartsWithNoCase(i, "standalone")) {
                i = Attribute(i);
                if (i == kStop) return kStop;
            } else {
                while (At(i) && At(i) != '>' && !IsSpace(At(i))) ++i;
            }
        }
        return kStop;
    }

    // After '<' of an element: the name and attributes, up to '>' or "/>".
    size_t StartTag(size_t i, Range& name, bool& empty) const {
        i = SkipSpace(i);
        const size_t from = i;
        i = Name(i);
        if (i == kStop || !At(i)) return kStop;
        name = {from, i - from};
        for (;;) {
            i = SkipSpace(i);
            if (!At(i)) return kStop;
            if (At(i) == '/') {
                empty = true;
                return At(i + 1) == '>' ? i + 2 : kStop;
            }
            if (At(i) == '>') return i + 1;
            i = Attribute(i);
            if (i == kStop) return kStop;
        }
    }

    // After "</": the open element's name, blanks, '>'.
    size_t EndTag(size_t i, const Range& name) const {
        for (size_t k = 0; k < name.length; ++k)
            if (At(i + k) != static_cast<unsigned char>(s[name.from + k])) return kStop;
        i = SkipSpace(i + name.length);
        return At(i) == '>' ? i + 1 : kStop;
    }

    const char* s;
    size_t n;  // up to the first zero byte
    bool utf8AfterDeclaration;
    bool utf8 = false;
};
}  // namespace

int XmlNestingDepth(const std::string& text) {
    const size_t deepest = std::max(NestingScan(text, false).Deepest(), NestingScan(text, true).Deepest());
    return deepest > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(deepest);
}
