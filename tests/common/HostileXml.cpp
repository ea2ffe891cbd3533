/*
 * Builds XML texts that can be read as 50000 elements nested in one another, although each also
 * holds as many end marks in places where they need not count. Merely counting tags would
 * therefore find no depth.
 */
#include "common/HostileXml.h"

namespace {
constexpr int kLevels = 50000;

std::string Repeat(const std::string& s, int n) {
    std::string out;
    out.reserve(s.size() * static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) out += s;
    return out;
}
}  // namespace

std::vector<HostileXml> DeeplyNestedXml(const std::string& root) {
    const std::string open = "<" + root + ">", close = "</" + root + ">";
    const std::string nest = Repeat("<a>", kLevels);
    // In the last case 0xC3 leads a two-byte UTF-8 character, so a reader that goes by the lead
    // byte takes the '<' after it as the second byte and misses the end tag.
    return {
        {"'/>' in text", open + Repeat("/>", kLevels) + nest + close},
        {"end tags in a comment", open + "<!--" + Repeat("</a>", kLevels) + "-->" + nest + close},
        {"end tags in CDATA", open + "<![CDATA[" + Repeat("</a>", kLevels) + "]]>" + nest + close},
        {"end tags in an attribute value", "<" + root + " v=\"" + Repeat("</a>", kLevels) + "\">" + nest + close},
        {"end tags in a processing instruction", open + Repeat("<?pi </a>?>", kLevels) + nest + close},
        {"end tags inside numeric references", open + Repeat("<a>&#x</a>x;", kLevels) + close},
        {"end tags after UTF-8 lead bytes",
         "<?xml version=\"1.0\"?>" + open + Repeat("<a>\xC3</a>", kLevels) + close},
    };
}
