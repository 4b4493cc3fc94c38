// Re-indentation of the XML text that the XML container writes (one line,
// no declaration) for people to read, through libxml2 and libxslt. The
// programs no longer call it: they write the same layout straight
// (fabric/serialization/xml_text.h). It stays as the reference that tests
// and the xml_event_record fuzz target hold that layout against.
#pragma once

#include <cstddef>
#include <string>

namespace Loom::Xml {

// Replaces `out` with the document in `xml`, unchanged in elements,
// attributes, text and order, but with the whitespace-only text between
// elements dropped and every element on a line of its own, indented two
// blanks per level, after the declaration
// <?xml version="1.0" encoding="UTF-8"?>. Input without a declaration is
// taken as UTF-8. Safe to call from several threads at once.
//
// Throws std::runtime_error, leaving `out` as it was: "Cannot parse input XML
// doc" when `xml` is not a well-formed document (or too large or too deeply
// nested for the parser), "Document transformation error" when it cannot be
// re-indented or the result would not be a well-formed document, and, should the built-in stylesheet itself fail to load,
// "Cannot create XSLT doc" or "Cannot parse XSLT doc".
void NormalyzeXML(const std::string& xml, std::string& out);

// The same on exactly the `size` bytes at `data`.
void NormalyzeXML(const unsigned char* data, std::size_t size, std::string& out);

}  // namespace Loom::Xml
