// Checks the nesting scan against TinyXML itself: for any text, the depth of
// the tree TinyXML builds (it keeps what it read before an error) never
// exceeds the depth the scan measured, so the guard in front of every
// TinyXML parse cannot be talked past. Texts the scan finds deeper than the
// guard allows are not parsed: TinyXML could exhaust the stack on them.
#include <tinyxml.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "engine/files/XmlNesting.h"

namespace {
int TreeDepth(const TiXmlNode* root) {
    int deepest = 0;
    std::vector<std::pair<const TiXmlNode*, int>> todo{{root, 0}};
    while (!todo.empty()) {
        const auto [node, depth] = todo.back();
        todo.pop_back();
        for (const TiXmlNode* c = node->FirstChild(); c; c = c->NextSibling()) {
            const int d = depth + (c->ToElement() ? 1 : 0);
            if (d > deepest) deepest = d;
            todo.emplace_back(c, d);
        }
    }
    return deepest;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
    const int scanned = XmlNestingDepth(text);
    if (scanned > kMaxXmlNesting) return 0;
    text.append(4, '\0');  // TinyXML may step past one terminator after a UTF-8 lead byte
    TiXmlDocument doc;
    doc.Parse(text.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    const int parsed = TreeDepth(&doc);
    if (parsed > scanned) {
        std::fprintf(stderr, "TinyXML nested %d deep where the scan measured %d\n", parsed, scanned);
        std::abort();
    }
    return 0;
}
