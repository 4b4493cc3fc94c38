// Constants of the serialization framework shared by every back end.
//
// The binary form (binary_container.h) is self-describing: every value carries
// a 4-byte big-endian type identifier, every container entry a 4-byte tag. The
// XML form (xml_container.h) keys entries by element name and keeps every
// value as element text.
#pragma once

#include <cstdint>

namespace fabric::Serialization {

// Tag of the version entry every versioned structure writes first.
inline constexpr std::uint32_t kVersionTagId = 0xFF00;
inline constexpr const wchar_t* kVersionTagName = L"__VersionInfo";

// Deepest nesting of arrays and containers the binary and XML readers accept,
// and of sections the INI reader accepts; trees are built, written and freed
// level by level, so a hostile peer or file must not choose the depth.
inline constexpr unsigned kMaxNestingDepth = 100;

namespace ExpatXml {

// The fixed texts of the XML form.
struct XmlTextConsts {
  // Items of an array named N are its children named N + ".element"; files
  // of older writers name them "element", which readers still accept.
  static constexpr const char* ArrayElementNamePostfix = ".element";
  static constexpr const char* OldArrayElementName = "element";
  static constexpr const char* Yes = "yes";
  static constexpr const char* No = "no";
  static constexpr const char* True = "true";
  static constexpr const char* False = "false";
  static constexpr const char* One = "1";
  static constexpr const char* Zero = "0";
  static constexpr const char* Numbers = "0123456789";
  static constexpr char Lt = '<';
  static constexpr char Gt = '>';
  static constexpr char Amp = '&';
  static constexpr const char* LtEnt = "&lt;";
  static constexpr const char* GtEnt = "&gt;";
  static constexpr const char* AmpEnt = "&amp;";
  // A carriage return is written as a reference: XML readers turn a raw one
  // into a line feed.
  static constexpr char Cr = '\r';
  static constexpr const char* CrRef = "&#13;";
  // The line that starts a document in the indented layout (xml_text.h).
  static constexpr const char* Declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  // Written in place of a character that XML does not allow in a document
  // (the same substitute the lenient text conversions use).
  static constexpr char Replacement = '?';
};

}  // namespace ExpatXml
}  // namespace fabric::Serialization
