/*
 * Checks the depth that XmlNestingDepth reads from raw text against the tree TinyXML builds from
 * the same text. ParsedDepth supplies the parser's side by walking that tree. The table test fixes
 * the scan's exact results and requires them never to fall below the parser's, since a reading
 * that is too low would let a deep text through. The last test turns to ParseXmlText, which must
 * refuse what exceeds kMaxXmlNesting and accept a text exactly at it.
 */
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <string>
#include <utility>
#include <vector>

#include "common/HostileXml.h"
#include "engine/files/PropertyIO.h"
#include "engine/files/XmlNesting.h"

namespace {
// The element depth of what TinyXML actually built (it keeps what it read
// before an error), walked without recursion.
int ParsedDepth(const std::string& text) {
    // The extra zero bytes keep the parser's look-ahead inside the buffer when a text breaks off
    // in the middle of a character or tag.
    std::string padded = text;
    padded.append(4, '\0');
    TiXmlDocument doc;
    // The outcome is not checked, because several cases are broken on purpose and the partial tree
    // is what counts.
    doc.Parse(padded.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    int deepest = 0;
    std::vector<std::pair<const TiXmlNode*, int>> todo{{&doc, 0}};
    while (!todo.empty()) {
        const auto [node, depth] = todo.back();
        todo.pop_back();
        for (const TiXmlNode* c = node->FirstChild(); c; c = c->NextSibling()) {
            // Only elements add a level; text, comments and declarations stay at their parent's
            // depth. In the plain case r is 1, a and c are 2 and b is 3.
            const int d = depth + (c->ToElement() ? 1 : 0);
            deepest = std::max(deepest, d);
            todo.emplace_back(c, d);
        }
    }
    return deepest;
}
}  // namespace

// Each case nests as deep as TinyXML reads it, which is what the scan must
// measure; the parser is the judge.
TEST(XmlNesting, MeasuresTheDepthTinyXmlReaches) {
    const struct {
        const char* what;
        std::string text;
        int depth;
    } cases[] = {
        {"plain", "<r><a><b/></a><c></c></r>", 3},
        {"'/>' in text closes nothing", "<r>/>/><a><b/></a></r>", 3},
        {"end tag inside a comment", "<r><!-- </r></a> --><a><b/></a></r>", 3},
        {"end tag inside CDATA", "<r><![CDATA[</a></r>]]><a><b/></a></r>", 3},
        {"quoted '>' and '/>' in attributes", "<r x='/>' y=\"</r>\"><a z=\">\"><b/></a></r>", 3},
        {"unquoted attribute", "<r><a b=c><d/></a></r>", 3},
        {"processing instruction ends at its first '>'", "<r><?pi </a>?><a><b/></a></r>", 3},
        {"doctype-like tag", "<!DOCTYPE r><r><a/></r>", 2},
        {"end tag with blanks", "<r><a><b/></a  ></r>", 3},
        {"hex reference carries over an end tag", "<r><a>&#x</a>x;<b/></a></r>", 3},
        {"decimal reference carries over an end tag", "<r><a>&#</a>#;<b/></a></r>", 3},
        {"named references", "<r><a>&lt;/a&gt;<b/></a></r>", 3},
        {"UTF-8 lead byte swallows '<' after a declaration", "<?xml version=\"1.0\"?><r><a>\xC2</a><b/></a></r>", 3},
        {"UTF-8 lead byte swallows a closing quote", "<?xml version=\"1.0\"?><r><a b=\"\xC3\"><c/>\"><b/></a></r>", 3},
        {"without a declaration bytes are bytes", "<r><a>\xC2</a><b/></r>", 2},
        {"byte-order mark means UTF-8", "\xEF\xBB\xBF<r><a>\xC3</a><b/></a></r>", 3},
        // The scan does not decide which encoding a declaration names: it
        // reads on both ways and keeps the deeper (TinyXML reaches 2 here).
        {"declaration naming another encoding", "<?xml version=\"1.0\" encoding=\"latin1\"?><r><a>\xC2</a><b/></r>", 3},
        {"mismatched end tag stops the parser", "<r><a></b><c><d><e/></d></c></r>", 2},
        {"end tag at top level is skipped", "</x><r><a/></r>", 2},
        {"broken start tag still counts", "<r><a b=", 2},
        {"zero byte ends the text", std::string("<r>") + '\0' + "<a><b><c/></b></a></r>", 1},
    };
    // In the hex reference case, for example, the reference runs on to the semicolon and takes the
    // first </a> with it. So a is still open when b starts, and the depth is 3; a scan that
    // honoured that end tag would say 2.
    for (const auto& c : cases) {
        EXPECT_EQ(XmlNestingDepth(c.text), c.depth) << c.what;
        // At most, not equal: the scan may overestimate, as for the latin1 declaration, where it
        // says 3 and the parser reaches 2.
        EXPECT_LE(ParsedDepth(c.text), XmlNestingDepth(c.text)) << c.what;
    }
}

TEST(XmlNesting, DeepTextsAreRefusedBeforeParsing) {
    for (const HostileXml& h : DeeplyNestedXml("Scene")) {
        EXPECT_GT(XmlNestingDepth(h.text), kMaxXmlNesting) << h.what;
        TiXmlDocument doc;
        const char* reason = nullptr;
        EXPECT_FALSE(ParseXmlText(doc, h.text, &reason)) << h.what;
        // The exact reason tells this refusal from an ordinary syntax error.
        EXPECT_STREQ(reason, "elements nest too deeply") << h.what;
        // TinyXML keeps what it read before an error, so an empty document shows that parsing
        // never began.
        EXPECT_EQ(doc.FirstChild(), nullptr) << h.what;
    }
    std::string limit = "<r>";
    // r is level 1, the loop adds kMaxXmlNesting - 2 levels and b is the last. With a limit of 5
    // that would be r, three a and b.
    for (int i = 2; i < kMaxXmlNesting; ++i) limit += "<a>";
    limit += "<b/>";
    for (int i = 2; i < kMaxXmlNesting; ++i) limit += "</a>";
    limit += "</r>";
    TiXmlDocument doc;
    EXPECT_TRUE(ParseXmlText(doc, limit));
}
