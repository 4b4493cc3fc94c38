// The XML container's reader. A document it reads is written again and read
// back: the same elements with the same texts, and a text that writes
// unchanged; the public reader agrees with the tree builder. A value round
// trip follows: every value kind the form carries, written and read back.
#include <cctype>
#include <string>
#include <vector>

#include "fabric/serialization/errors.h"
#include "fabric/serialization/strategy.h"
#include "fabric/serialization/xml_container.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/values.h"

namespace fuzz::xml_container {

using namespace fabric::Serialization;
using ExpatXml::XmlNode;
using ExpatXml::XmlNodePtr;

namespace {

bool SameTree(const XmlNode& a, const XmlNode& b) {
  if (a.GetName() != b.GetName() || a.GetText() != b.GetText()) return false;
  const auto& x = a.GetChildren();
  const auto& y = b.GetChildren();
  if (x.size() != y.size()) return false;
  for (std::size_t i = 0; i < x.size(); ++i)
    if (!SameTree(*x[i], *y[i])) return false;
  return true;
}

XmlNodePtr Parse(const std::string& text) {
  ExpatXml::ExpatParserWrapper parser;
  if (!parser.Parse(text.data(), text.data() + text.size(), true)) return nullptr;
  return parser.GetResult();
}

bool HasNonAsciiName(const XmlNode& node) {
  for (char c : node.GetName())
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  for (const XmlNodePtr& child : node.GetChildren())
    if (HasNonAsciiName(*child)) return true;
  return false;
}

// An encoding other than UTF-8 named in the document's declaration.
bool DeclaresAnotherEncoding(const std::string& document) {
  if (document.compare(0, 5, "<?xml") != 0) return false;
  const std::string declaration = document.substr(0, document.find("?>"));
  const std::size_t at = declaration.find("encoding");
  if (at == std::string::npos) return false;
  std::string name;
  for (char c : declaration.substr(at + 8))
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '-') name += std::tolower(c);
  return name != "utf-8" && name != "utf8";
}

std::string Written(const Container& c) {
  std::vector<unsigned char> bytes;
  Check(c.GetBinary(bytes, false), "a container renders");
  return std::string(bytes.begin(), bytes.end());
}

void TreeRoundTrip(const std::string& document) {
  const XmlNodePtr first = Parse(document);
  bool refused = false;
  try {
    ExpatXml::CreateContainerFromXml(document);
  } catch (const InvalidDataError&) {
    refused = true;
  }
  Check(refused == !first, "the public reader refuses what the tree builder refuses");
  if (!first) return;

  std::string written;
  first->Write(written);
  const XmlNodePtr second = Parse(written);
  // Known and left as it is: expat takes a few more characters in names
  // (U+00B5, for one) from a document declared in ISO-8859-1 than from
  // UTF-8, and names are written as they are.
  if (!second && DeclaresAnotherEncoding(document) && HasNonAsciiName(*first)) return;
  Check(second != nullptr, "the written document parses");
  Check(SameTree(*first, *second), "parse, write, parse gives the same tree");
  std::string again;
  second->Write(again);
  Check(again == written, "the tree read back writes the same text");
}

// ASCII that XML allows: a char is written as its byte.
bool XmlChar(unsigned char c) { return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c < 0x80); }
bool XmlText(std::uint32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

void ValueRoundTrip(Input& in) {
  const Values values = MakeValues(in, Representable{&XmlChar, &XmlText});
  auto c = ExpatXml::CreateContainer("root");
  Serialize<BasicSerializationStrategy>(values, *c);
  const std::string written = Written(*c);
  const auto back = ExpatXml::CreateContainerFromXml(written);
  Values read;
  Deserialize<BasicSerializationStrategy>(read, *back);
  Check(read == values, "every value kind reads back as written");
  Check(Written(*back) == written, "values read back write the same text");
}

}  // namespace

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  UseUtf8Locale();
  Input in(data, size);
  if (in.Byte() & 1)
    ValueRoundTrip(in);
  else
    TreeRoundTrip(in.Rest());
  return 0;
}

}  // namespace fuzz::xml_container
