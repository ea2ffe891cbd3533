/*
 * Turns effect text into a TEffectDesc in one forward pass, without a device. ParseEffect clears
 * the result and runs a Parser, which reads the top-level blocks in turn, copies program code
 * unread and resolves the program names in each technique as it meets them. State and value words
 * go through two tables that the public lookup functions share. The first error ends the parse
 * with the current line in its message.
 */
#include "engine/render/EffectFile.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {
// Names in the tables must be upper case, as Lookup raises only the searched word.
struct Named {
    const char* name;
    uint32_t value;
};

const Named kStates[] = {
    {"ZENABLE", D3DRS_ZENABLE},
    {"FILLMODE", D3DRS_FILLMODE},
    {"SHADEMODE", D3DRS_SHADEMODE},
    {"ZWRITEENABLE", D3DRS_ZWRITEENABLE},
    {"ALPHATESTENABLE", D3DRS_ALPHATESTENABLE},
    {"SRCBLEND", D3DRS_SRCBLEND},
    {"DESTBLEND", D3DRS_DESTBLEND},
    {"CULLMODE", D3DRS_CULLMODE},
    {"ZFUNC", D3DRS_ZFUNC},
    {"ALPHAREF", D3DRS_ALPHAREF},
    {"ALPHAFUNC", D3DRS_ALPHAFUNC},
    {"ALPHABLENDENABLE", D3DRS_ALPHABLENDENABLE},
    {"FOGENABLE", D3DRS_FOGENABLE},
    {"STENCILENABLE", D3DRS_STENCILENABLE},
    {"STENCILFAIL", D3DRS_STENCILFAIL},
    {"STENCILZFAIL", D3DRS_STENCILZFAIL},
    {"STENCILPASS", D3DRS_STENCILPASS},
    {"STENCILFUNC", D3DRS_STENCILFUNC},
    {"STENCILREF", D3DRS_STENCILREF},
    {"STENCILMASK", D3DRS_STENCILMASK},
    {"STENCILWRITEMASK", D3DRS_STENCILWRITEMASK},
    {"TEXTUREFACTOR", D3DRS_TEXTUREFACTOR},
    {"LIGHTING", D3DRS_LIGHTING},
    {"COLORWRITEENABLE", D3DRS_COLORWRITEENABLE},
    {"BLENDOP", D3DRS_BLENDOP},
    {"DEPTHBIAS", D3DRS_DEPTHBIAS},
    {"SLOPESCALEDEPTHBIAS", D3DRS_SLOPESCALEDEPTHBIAS},
};

// One list serves all states, so a word gives the same number whichever state it is assigned to. A
// name added twice would give its first value, as Lookup stops at the first match.
const Named kValues[] = {
    {"FALSE", 0},
    {"TRUE", 1},
    // Cull modes.
    {"NONE", D3DCULL_NONE},
    {"CW", D3DCULL_CW},
    {"CCW", D3DCULL_CCW},
    // Blend factors.
    {"ZERO", D3DBLEND_ZERO},
    {"ONE", D3DBLEND_ONE},
    {"SRCCOLOR", D3DBLEND_SRCCOLOR},
    {"INVSRCCOLOR", D3DBLEND_INVSRCCOLOR},
    {"SRCALPHA", D3DBLEND_SRCALPHA},
    {"INVSRCALPHA", D3DBLEND_INVSRCALPHA},
    {"DESTALPHA", D3DBLEND_DESTALPHA},
    {"INVDESTALPHA", D3DBLEND_INVDESTALPHA},
    {"DESTCOLOR", D3DBLEND_DESTCOLOR},
    {"INVDESTCOLOR", D3DBLEND_INVDESTCOLOR},
    // Comparisons.
    {"NEVER", D3DCMP_NEVER},
    {"LESS", D3DCMP_LESS},
    {"EQUAL", D3DCMP_EQUAL},
    {"LESSEQUAL", D3DCMP_LESSEQUAL},
    {"GREATER", D3DCMP_GREATER},
    {"NOTEQUAL", D3DCMP_NOTEQUAL},
    {"GREATEREQUAL", D3DCMP_GREATEREQUAL},
    {"ALWAYS", D3DCMP_ALWAYS},
    // Blend operations.
    {"ADD", D3DBLENDOP_ADD},
    {"SUBTRACT", D3DBLENDOP_SUBTRACT},
    {"REVSUBTRACT", D3DBLENDOP_REVSUBTRACT},
    {"MIN", D3DBLENDOP_MIN},
    {"MAX", D3DBLENDOP_MAX},
    // Fill modes.
    {"POINT", D3DFILL_POINT},
    {"WIREFRAME", D3DFILL_WIREFRAME},
    {"SOLID", D3DFILL_SOLID},
};

// Ignores the case of the word: "zfunc" finds ZFUNC. Comparing lengths first keeps a prefix from
// matching and k inside the table's name. Without a match, value is left alone.
bool Lookup(const Named* table, size_t count, const std::string& word, uint32_t& value) {
    for (size_t i = 0; i < count; ++i) {
        const char* a = table[i].name;
        if (word.size() != std::strlen(a)) continue;
        bool same = true;
        for (size_t k = 0; k < word.size() && same; ++k)
            same = std::toupper(static_cast<unsigned char>(word[k])) == a[k];
        if (same) {
            value = table[i].value;
            return true;
        }
    }
    return false;
}

// Every character is consumed through Advance, which keeps line in step with pos. Methods that
// return false have already set the error, except Word and Peek, whose callers decide what a miss
// means.
class Parser {
public:
    // A null text counts as empty, whatever the size, and ends in "no technique".
    Parser(const char* text, size_t size, std::string* error) : s(text), n(text ? size : 0), error(error) {}

    bool Run(TEffectDesc& out) {
        for (;;) {
            SkipSpace();
            if (pos >= n) break;
            std::string word;
            if (!Word(word)) return Fail("expected common, vertex, pixel or technique");
            if (word == "common") {
                if (!out.common.empty()) return Fail("second common block");
                if (!Expect('{') || !CodeBlock(out.common, out.commonLine)) return false;
            } else if (word == "vertex" || word == "pixel") {
                TEffectProgram p;
                p.vertex = word == "vertex";
                if (!Name(p.name) || !Expect('{') || !CodeBlock(p.source, p.line)) return false;
                // Vertex and pixel programs share one set of names, so a technique can find either
                // by name alone.
                if (FindProgram(out, p.name) >= 0) return Fail("program " + p.name + " defined twice");
                if (out.programs.size() >= kMaxEffectPrograms) return Fail("too many programs");
                out.programs.push_back(std::move(p));
            } else if (word == "technique") {
                // Names are looked up at once, so a program has to stand above the techniques that
                // use it.
                if (!Technique(out)) return false;
            } else {
                return Fail("unknown block " + word);
            }
        }
        if (out.techniques.empty()) return Fail("no technique");
        return true;
    }

private:
    const char* s;
    size_t n;
    std::string* error;
    size_t pos = 0;
    int line = 1;

    // Returns false so that callers can return it directly. A later call replaces the message: a
    // missing '=' first reports the character, then becomes "expected STATE = VALUE;".
    bool Fail(const std::string& why) {
        if (error) *error = "line " + std::to_string(line) + ": " + why;
        return false;
    }

    // Needs pos < n; the callers check it.
    void Advance() {
        if (s[pos] == '\n') ++line;
        ++pos;
    }

    void SkipSpace() {
        while (pos < n) {
            if (std::isspace(static_cast<unsigned char>(s[pos]))) {
                Advance();
            } else if (s[pos] == '/' && pos + 1 < n && s[pos + 1] == '/') {
                while (pos < n && s[pos] != '\n') Advance();
            } else if (s[pos] == '/' && pos + 1 < n && s[pos + 1] == '*') {
                Advance();
                Advance();
                while (pos < n && !(s[pos] == '*' && pos + 1 < n && s[pos + 1] == '/')) Advance();
                // False for a comment that is never closed, which runs to the end of the text.
                if (pos < n) {
                    Advance();
                    Advance();
                }
            } else {
                break;
            }
        }
    }

    // The dot makes "lit.main" one word. A minus sign is no part of a word, so a value can't be
    // negative.
    static bool WordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.'; }

    bool Word(std::string& out) {
        SkipSpace();
        size_t begin = pos;
        while (pos < n && WordChar(s[pos])) Advance();
        out.assign(s + begin, pos - begin);
        return !out.empty();
    }

    // The longest name accepted has kEffectNameLength - 1 characters, 127.
    bool Name(std::string& out) {
        if (!Word(out)) return Fail("expected a name");
        if (out.size() >= kEffectNameLength) return Fail("name too long");
        return true;
    }

    bool Expect(char c) {
        SkipSpace();
        if (pos >= n || s[pos] != c) return Fail(std::string("expected '") + c + "'");
        Advance();
        return true;
    }

    // Skips space but leaves the character itself, so Technique calls Advance to take the closing
    // brace after its loops.
    bool Peek(char c) {
        SkipSpace();
        return pos < n && s[pos] == c;
    }

    // The text up to the brace that closes the one just read; braces in
    // comments do not count.
    bool CodeBlock(std::string& out, int& startLine) {
        startLine = line;
        size_t begin = pos;
        int depth = 1;
        while (pos < n) {
            char c = s[pos];
            // Comments are passed over for the brace count only; they stay in the copied text.
            if (c == '/' && pos + 1 < n && s[pos + 1] == '/') {
                while (pos < n && s[pos] != '\n') Advance();
                continue;
            }
            if (c == '/' && pos + 1 < n && s[pos + 1] == '*') {
                Advance();
                Advance();
                while (pos < n && !(s[pos] == '*' && pos + 1 < n && s[pos + 1] == '/')) Advance();
                if (pos < n) {
                    Advance();
                    Advance();
                }
                continue;
            }
            // Depth starts at 1 for the brace already read: "a { b } c }" goes to 2, back to 1,
            // and ends at 0. The last brace is not copied.
            if (c == '{') ++depth;
            if (c == '}' && --depth == 0) {
                out.assign(s + begin, pos - begin);
                Advance();
                return true;
            }
            Advance();
        }
        return Fail("block not closed");
    }

    static int FindProgram(const TEffectDesc& d, const std::string& name) {
        for (size_t i = 0; i < d.programs.size(); ++i)
            if (d.programs[i].name == name) return int(i);
        return -1;
    }

    // "fixed" is tested before the programs, so it always means the fixed stage. A program of the
    // other kind is reported just like a missing one.
    bool ProgramRef(const TEffectDesc& d, bool vertex, int& out) {
        std::string name;
        if (!Name(name) || !Expect(';')) return false;
        if (name == "fixed") {
            out = -1;
            return true;
        }
        out = FindProgram(d, name);
        if (out < 0 || d.programs[out].vertex != vertex)
            return Fail(std::string("no ") + (vertex ? "vertex" : "pixel") + " program " + name);
        return true;
    }

    // The technique and its passes are built in locals and appended only after their closing
    // braces, so a failure leaves no half-read one in the result.
    bool Technique(TEffectDesc& d) {
        TEffectTechnique t;
        if (!Name(t.name) || !Expect('{')) return false;
        // At the end of the text Peek is false as well, but then Word fails, so an unclosed block
        // gives an error instead of an endless loop.
        while (!Peek('}')) {
            std::string word;
            if (!Word(word) || word != "pass") return Fail("expected pass");
            TEffectPass p;
            if (!Name(p.name) || !Expect('{')) return false;
            while (!Peek('}')) {
                std::string key;
                if (!Word(key)) return Fail("expected vertex, pixel or a render state");
                if (key == "vertex" || key == "pixel") {
                    // If a stage is named twice the later one counts; a stage never named stays at
                    // -1, the fixed stage.
                    if (!ProgramRef(d, key == "vertex", key == "vertex" ? p.vertex : p.pixel)) return false;
                    continue;
                }
                TEffectState st;
                std::string value;
                if (!EffectStateByName(key, st.state)) return Fail("unknown render state " + key);
                if (!Expect('=') || !Word(value) || !Expect(';')) return Fail("expected STATE = VALUE;");
                if (!EffectValueByName(value, st.value)) return Fail("unknown value " + value);
                if (p.states.size() >= kMaxPassStates) return Fail("too many states in a pass");
                p.states.push_back(st);
            }
            Advance();
            if (t.passes.size() >= kMaxEffectPasses) return Fail("too many passes");
            t.passes.push_back(std::move(p));
        }
        Advance();
        if (d.techniques.size() >= kMaxEffectTechniques) return Fail("too many techniques");
        d.techniques.push_back(std::move(t));
        return true;
    }
};
}  // namespace

bool EffectStateByName(const std::string& name, D3DRENDERSTATETYPE& state) {
    uint32_t v = 0;
    if (!Lookup(kStates, sizeof(kStates) / sizeof(kStates[0]), name, v)) return false;
    state = D3DRENDERSTATETYPE(v);
    return true;
}

bool EffectValueByName(const std::string& word, uint32_t& value) {
    if (Lookup(kValues, sizeof(kValues) / sizeof(kValues[0]), word, value)) return true;
    // strtoull would take leading space or a sign, and turn "-1" into a huge number, so the first
    // character must be a digit.
    if (word.empty() || !std::isdigit(static_cast<unsigned char>(word[0]))) return false;
    char* end = nullptr;
    // Base 0 reads the prefix: "16" is 16, "0x10" is 16, and "010" is octal 8.
    unsigned long long v = std::strtoull(word.c_str(), &end, 0);
    // Refuses trailing characters, as in "12ab", and anything above 4294967295.
    if (!end || *end != '\0' || v > 0xFFFFFFFFull) return false;
    value = uint32_t(v);
    return true;
}

// The result is emptied first, so nothing of an earlier parse remains; after a failure it may hold
// the blocks read so far.
bool ParseEffect(const char* text, size_t size, TEffectDesc& out, std::string* error) {
    out = TEffectDesc();
    Parser p(text, size, error);
    return p.Run(out);
}
