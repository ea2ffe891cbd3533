/*
 * Turns whitespace-separated text into square brushes: a count, then for each brush its side
 * length and size * size pairs of weight and paint flag. Load reads the bytes and hands them to
 * Parse, which pulls one word after another through Tokens. Nothing marks where a brush begins, so
 * after a bad word the rest can't be trusted to line up; parsing stops there and keeps the brushes
 * completed before it.
 */
#include "nodes/terrain/TTerrainBrushes.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "log/TLogFile.h"
#include "engine/files/ModelFileAccess.h"

namespace {
// A tokenizer over the text that never reads past its end.
class Tokens {
public:
    explicit Tokens(const std::string& t) : text(t) {}
    bool Next(std::string& out) {
        while (pos < text.size() && IsSpace(text[pos])) ++pos;
        if (pos >= text.size()) return false;
        const size_t start = pos;
        while (pos < text.size() && !IsSpace(text[pos])) ++pos;
        out.assign(text, start, pos - start);
        return true;
    }
    // The whole word must be a number, so "3.5" and "12x" fail; errno catches values too large for
    // long, which strtol would clamp.
    bool Int(long& v) {
        std::string t;
        if (!Next(t)) return false;
        char* end = nullptr;
        errno = 0;
        v = std::strtol(t.c_str(), &end, 10);
        return errno == 0 && end && *end == '\0' && end != t.c_str();
    }
    bool Real(float& v) {
        std::string t;
        if (!Next(t)) return false;
        char* end = nullptr;
        v = std::strtof(t.c_str(), &end);
        // strtof accepts "inf" and "nan" and overflows to infinity; isfinite keeps these out of
        // the weights.
        return end && *end == '\0' && end != t.c_str() && std::isfinite(v);
    }

private:
    static bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
    // Held by reference, so the string must outlive the tokenizer.
    const std::string& text;
    size_t pos = 0;
};
}  // namespace

bool TTerrainBrushes::Parse(const std::string& text) {
    brushes.clear();
    Tokens in(text);
    long count = 0;
    if (!in.Int(count) || count < 0) {
        g_Log.WriteLine("Brushes: no brush count, no brushes");
        return false;
    }
    if (count > kMaxBrushes) {
        g_Log.WriteLine("Brushes: %ld brushes, only the first %d used", count, kMaxBrushes);
        count = kMaxBrushes;
    }
    for (long b = 0; b < count; ++b) {
        long size = 0;
        // Checked before size is squared, which bounds the reserves below.
        if (!in.Int(size) || size < 1 || size > kMaxSize) {
            g_Log.WriteLine("Brushes: brush %ld has no size in 1..%d, the list ends before it", b + 1, kMaxSize);
            break;
        }
        TTerrainBrush brush;
        brush.size = int(size);
        const size_t n = size_t(size) * size_t(size);
        brush.weight.reserve(n);
        brush.paint.reserve(n);
        bool whole = true;
        // A brush of size 3 takes 9 pairs, 18 words.
        for (size_t k = 0; k < n && whole; ++k) {
            float w = 0;
            long flag = 0;
            whole = in.Real(w) && in.Int(flag);
            brush.weight.push_back(w);
            brush.paint.push_back(flag == 1 ? 1 : 0);
        }
        if (!whole) {
            g_Log.WriteLine("Brushes: brush %ld is cut short or malformed, the list ends before it", b + 1);
            break;
        }
        brushes.push_back(std::move(brush));
    }
    // A list cut short still succeeds if one brush was completed; a count of 0 gives false.
    return !brushes.empty();
}

bool TTerrainBrushes::Load(const char* path) {
    brushes.clear();
    std::vector<uint8_t> bytes;
    // Only the editor ships the file: a player without it is normal.
    if (!ReadModelFile(path, bytes)) return false;
    return Parse(std::string(bytes.begin(), bytes.end()));
}
