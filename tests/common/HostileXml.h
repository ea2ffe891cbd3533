// XML texts that nest elements tens of thousands of levels deep while
// hiding it from a naive count of tags: '/>' in text, end tags in comments,
// CDATA sections and attribute values, and end tags that TinyXML itself
// steps over inside an entity reference or a UTF-8 sequence. Shared by the
// readers' tests (scene files, animation graphs) and the nesting scan's.
#pragma once

#include <string>
#include <vector>

struct HostileXml {
    const char* what;
    std::string text;
};

// Every variant with root as its outermost element.
std::vector<HostileXml> DeeplyNestedXml(const std::string& root);
