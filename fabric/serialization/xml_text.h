// The text of the XML form, shared by the XML container (xml_container.h) and
// the indented writer (xml_indented_writer.h): how each value kind is written
// as element text, how text is escaped, and the indented layout.
//
// Indented layout. The form people read (settings files, event records) puts
// every element on a line of its own, indented two blanks per level below the
// document element, at most 60 blanks:
//
//   <root>
//     <Enabled>yes</Enabled>
//     <Name/>                       an empty or blank-only text
//     <Limits>
//       <Max>-1</Max>
//     </Limits>
//     <Paths/>                      a level without entries
//   </root>
//
// A text made only of blanks, tabs, line feeds and carriage returns counts as
// none. Element text is escaped as in the one-line form ("&lt;", "&gt;",
// "&amp;", "&#13;"); every line ends with a line feed. This is byte for byte
// what re-indenting the one-line form with libxml2 and the identity
// stylesheet (Loom/xml_normaliser/normalyze_xml.h) gives for every document
// the writers make, at most 255 levels deep.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fabric/serialization/carried_text.h"
#include "fabric/serialization/container.h"

namespace fabric::Serialization::ExpatXml::text_form {

// What a document may contain at all (carried_text.h).
using fabric::Serialization::IsXmlChar;

// A value's element text, before escaping: integers in decimal, char and
// unsigned char as the byte itself, bool "yes"/"no", a narrow string up to
// its first NUL, a wide string up to its first NUL converted to the locale's
// multibyte text (a character XML does not allow becomes "?"), bytes as
// Base64, a version as "<major>.<minor>". Throws what the locale's
// conversion throws.
#define FABRIC_XML_TEXT_DECLARE(T) std::string ToText(const T& value);
FABRIC_SERIALIZATION_FOR_EACH_KIND(FABRIC_XML_TEXT_DECLARE)
#undef FABRIC_XML_TEXT_DECLARE
std::string ToText(const version_t& value);

// Appends `text` escaped: "<", ">", "&" and carriage return as references; the
// bytes taken as UTF-8, where a byte that starts no well-formed sequence and
// a character XML does not allow become "?", so the document always parses.
void WriteText(const std::string& text, std::string& out);

// An element name from a tag name: its locale multibyte text.
std::string NodeName(const Tag& tag);

// ---- The indented layout -------------------------------------------------------

// True when `text` holds nothing but blanks, tabs, line feeds and carriage
// returns (or nothing): such an element is written empty.
bool IsBlank(const std::string& text);

// The indentation of an element `level` levels below the document element.
void WriteIndent(unsigned level, std::string& out);

// One line: the element `name` holding `text` (escaped), or its empty form.
void WriteLeafLine(const std::string& name, const std::string& text, unsigned level,
                   std::string& out);

}  // namespace fabric::Serialization::ExpatXml::text_form
