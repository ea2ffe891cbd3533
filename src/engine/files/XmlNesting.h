// How deep the elements of an XML text nest, measured the way TinyXML will
// read them, before TinyXML is let near the text. TinyXML parses (and later
// frees) one element level per nested call, so a text of a few hundred
// kilobytes can nest deep enough to exhaust the stack. Depends on nothing.
#pragma once

#include <cstddef>
#include <string>

// TinyXML recurses once per element level; documents nesting deeper than
// this are refused before parsing. Real files nest about eight deep.
constexpr int kMaxXmlNesting = 200;

// The deepest element level TinyXML reaches on text (ended at its first zero
// byte, as TinyXML ends it). The scan follows TinyXML's own reading of the
// markup: comments, CDATA sections, declarations, other "<!" and "<?" tags,
// quoted attribute values and self-closing tags; entities and UTF-8
// sequences that carry the reader over a '<' or a quote; end tags that must
// name the open element, where TinyXML stops at the first mismatch.
int XmlNestingDepth(const std::string& text);
