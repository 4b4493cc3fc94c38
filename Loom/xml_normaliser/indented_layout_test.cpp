// The indented layout that the programs write straight
// (fabric/serialization/xml_text.h) against the normaliser it replaced: the
// same bytes for every value kind, nested levels and lists, empty levels and
// awkward texts, from both writers (the tree's and the streaming one).
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Loom/xml_normaliser/normalyze_xml.h"
#include "common_files/testing/locale.h"
#include "fabric/serialization/struct_decl.h"
#include "fabric/serialization/xml_container.h"
#include "fabric/serialization/xml_indented_writer.h"

namespace indented_layout_test {
namespace {

namespace fs = fabric::Serialization;

// Serves twice in Everything, as the single Child and as the element type of Children, so one
// struct gives both a nested level and a list of levels.
struct Inner {
  std::wstring Label;
  int Number = 0;
  FABRIC_STRUCT(Inner, (1, 0), FABRIC_FIELD(Label, 1), FABRIC_FIELD(Number, 2))
};

// Has no fields, so Everything::None becomes a level with nothing inside it.
struct Nothing {
  FABRIC_STRUCT(Nothing, (1, 0))
};

// One field for each value kind the layout has to cover. The numeric defaults need the full width
// of their types: -70000 does not fit 16 bits, -(1LL << 40) is -1099511627776 and does not fit 32,
// and ~0ULL is 18446744073709551615, above the signed 64-bit range. The test varies mainly the
// texts and leaves these as they are.
struct Everything {
  char C = 'c';
  unsigned char UC = 'u';
  short S = -3;
  unsigned short US = 3;
  int I = -70000;
  unsigned int U = 70000;
  long long LL = -(1LL << 40);
  unsigned long long ULL = ~0ULL;
  std::string Narrow;
  std::wstring Wide;
  bool Flag = true;
  std::vector<unsigned char> Blob{0, 1, 2, 250};
  std::vector<std::wstring> Texts;
  std::vector<int> Numbers{1, -1};
  Inner Child;
  Nothing None;
  fs::StructList<Inner> Children;

  FABRIC_STRUCT(Everything, (1, 0), FABRIC_FIELD(C, 1), FABRIC_FIELD(UC, 2), FABRIC_FIELD(S, 3),
                FABRIC_FIELD(US, 4), FABRIC_FIELD(I, 5), FABRIC_FIELD(U, 6), FABRIC_FIELD(LL, 7),
                FABRIC_FIELD(ULL, 8), FABRIC_FIELD(Narrow, 9), FABRIC_FIELD(Wide, 10),
                FABRIC_FIELD(Flag, 11), FABRIC_FIELD(Blob, 12), FABRIC_FIELD(Texts, 13),
                FABRIC_FIELD(Numbers, 14), FABRIC_FIELD(Child, 15), FABRIC_FIELD(None, 16),
                FABRIC_FIELD(Children, 17))
};

struct NoVersion : fs::BasicSerializationStrategy {
  static constexpr bool UseVersioning() { return false; }
};
// No NoVersion object is ever made: UseVersioning is static, so the pointer's type is enough to
// reach it.
constexpr const NoVersion* kStrategy = nullptr;

// Gives the expected bytes. The tree's binary form goes through NormalyzeXML, which adds the
// declaration itself; an exception from it is not caught and fails the test.
std::string Reference(const Everything& value) {
  auto tree = fs::ExpatXml::CreateContainer("root");
  fs::Serialize(value, *tree, kStrategy);
  std::vector<unsigned char> raw;
  tree->GetBinary(raw, false);
  std::string out;
  Loom::Xml::NormalyzeXML(raw.data(), raw.size(), out);
  return out;
}

std::string FromTree(const Everything& value) {
  auto tree = fs::ExpatXml::CreateContainer("root");
  fs::Serialize(value, *tree, kStrategy);
  // WriteIndented adds only the elements, so the declaration has to be in the string first for the
  // bytes to match Reference.
  std::string out = fs::ExpatXml::XmlTextConsts::Declaration;
  fs::ExpatXml::WriteIndented(*tree, out);
  return out;
}

std::string Straight(const Everything& value) {
  std::string out = fs::ExpatXml::XmlTextConsts::Declaration;
  fs::ExpatXml::IndentedWriter writer(out);
  // No tree is built here: the fields go to the writer as Serialize visits them. Finish has to
  // come after this and before the return, so that the text is complete when it is handed back.
  fs::Serialize(value, *writer.Open("root"), kStrategy);
  writer.Finish();
  return out;
}

class IndentedLayoutTest : public CommonFiles::testing::Utf8LocaleTest {};

TEST_F(IndentedLayoutTest, AsTheNormaliserLaysItOut) {
  struct Case {
    const char* what;
    std::string narrow;
    std::wstring wide;
  };
  // "blanks only" matters because the normaliser strips whitespace-only text, which the writers
  // must match. In "not UTF-8", 0xff never occurs in UTF-8 and 0xc3 lacks its continuation byte,
  // since "(" follows it.
  const Case cases[] = {
      {"plain", "text", L"text"},
      {"empty", "", L""},
      {"blanks only", " \t\n", L"\r\n "},
      {"markup and quotes", "<a href=\"x\">&amp;</a>'", L"]]>&<>"},
      {"line breaks inside", "a\r\nb\rc", L"a\nb\r"},
      {"beyond ASCII", "\xc3\xa9\xf0\x9f\x98\x80", L"\u00e9\u20ac\U0001F600"},
      {"not allowed in XML", std::string("\x01\x7f\x1b", 3), L"\x01\xfffe\xd800"},
      {"not UTF-8", "\xff\xc3(", L"x"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Everything value;
    value.Narrow = k.narrow;
    value.Wide = k.wide;
    value.Texts = {k.wide, L"", k.wide};
    value.Child.Label = k.wide;
    // Copies Child after its Label is set, so the first list element carries the case's text; the
    // second is a default Inner with an empty label and 0.
    value.Children.push_back(std::make_shared<Inner>(value.Child));
    value.Children.push_back(std::make_shared<Inner>());
    const std::string reference = Reference(value);
    EXPECT_EQ(FromTree(value), reference);
    EXPECT_EQ(Straight(value), reference);
  }
  // The other extreme: character values that are themselves whitespace, with every text, list and
  // the blob empty.
  Everything blank;
  blank.C = ' ';
  blank.UC = '\n';
  blank.Blob.clear();
  blank.Numbers.clear();
  EXPECT_EQ(FromTree(blank), Reference(blank));
  EXPECT_EQ(Straight(blank), Reference(blank));
}

}  // namespace
}  // namespace indented_layout_test
