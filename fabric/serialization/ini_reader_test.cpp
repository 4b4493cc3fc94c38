#include "fabric/serialization/ini_reader.h"

#include <clocale>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common_files/testing/locale.h"
#include "fabric/error/error.h"
#include "fabric/serialization/format.h"
#include "fabric/serialization/ini_container.h"
#include "fabric/serialization/strategy.h"
#include "fabric/serialization/struct_decl.h"
#include "fabric/text/string_conv.h"

namespace fabric::Serialization {
namespace {

using IniFile::detail::ArrayValue;
using IniFile::detail::ContainerValue;
using IniFile::detail::StringValue;
using IniFile::detail::Value;
using Bytes = std::vector<unsigned char>;

// Conversions follow LC_CTYPE; these cases run under a known UTF-8 locale and
// put the previous one back.
using Utf8Locale = CommonFiles::testing::Utf8LocaleTest;

// Each byte as the wide character of the same value.
std::wstring Wide(const std::string& bytes) {
  std::wstring out;
  for (unsigned char b : bytes) out.push_back(b);
  return out;
}

std::wstring Text(const Container& c) {
  Bytes bytes;
  EXPECT_TRUE(c.GetBinary(bytes, false));
  std::wstring text(bytes.size() / sizeof(wchar_t), L'\0');
  if (!bytes.empty()) std::memcpy(text.data(), bytes.data(), bytes.size());
  return text;
}

const ContainerValue& Root(const ConstContainerPtr& c) {
  return *static_cast<const IniFile::ContainerImpl&>(*c).Node();
}

Value::TypeEnum KindOf(const ContainerValue& node, const wchar_t* name) {
  auto value = node.FindValue(name);
  EXPECT_TRUE(value) << "no entry " << text::string_conv<char>(std::wstring(name));
  return value ? value->GetType() : Value::TypeEnum(0);
}

std::vector<std::wstring> Names(const Container& c) {
  std::vector<std::wstring> names;
  EXPECT_TRUE(c.GetFieldNames(names));
  return names;
}

// ---- The key line scanner ------------------------------------------------------------

enum Mode { kPlain = 1, kMulti = 2, kBoth = 3 };

struct KeyLineCase {
  const char* line;
  Mode mode;
  bool ok;
  const char* name = nullptr;
  const char* value = nullptr;
  bool is_string = false;
};

const KeyLineCase kKeyLines[] = {
    {"key=value", kBoth, true, "key", "value", false},
    {"  key = value with blanks \t ", kBoth, true, "key", "value with blanks", false},
    {"k\t=\t1", kBoth, true, "k", "1", false},
    {"key=value ; note", kBoth, true, "key", "value ; note", false},
    {"key=a # b \"c", kBoth, true, "key", "a # b \"c", false},
    {"_a1=x=y", kBoth, true, "_a1", "x=y", false},
    {"my-key=1", kBoth, true, "mykey", "1", false},  // other characters drop out of a name
    {"k=", kBoth, true, "k", "", false},
    {"k=   ", kBoth, true, "k", "", false},
    {"k=v\r", kBoth, true, "k", "v\r", false},  // a carriage return is no blank
    {"1key=1", kBoth, false},
    {"=1", kBoth, false},
    {"key 2=1", kBoth, false},
    {"key", kBoth, false},
    {"key ", kBoth, false},
    {"k=abc\"", kBoth, false},
    {"k=\"", kPlain, false},
    {"k=\"abc", kPlain, false},
    // Plain: one pair of enclosing quotes goes, nothing is unescaped.
    {"k=\"a\\\"b\"", kPlain, true, "k", "a\\\"b", false},
    {"k=\"\"", kPlain, true, "k", "", false},
    {"k= \"a b\" ", kPlain, true, "k", "a b", false},
    {"k=\"v\"\r", kPlain, false},
    // Multi-line: a quoted value is a text with escapes.
    {"k=\"\"", kMulti, true, "k", "", true},
    {"k= \"a b\"  ", kMulti, true, "k", "a b", true},
    {"k=\"a\\\"b\"", kMulti, true, "k", "a\"b", true},
    {"k=\"a\\\\b\"", kMulti, true, "k", "a\\b", true},
    {"k=\"a\\nb\"", kMulti, true, "k", "anb", true},
    {"k=\"\\\"x\\\"\"", kMulti, true, "k", "\"x\"", true},  // quoted content keeps its quotes
    {"k=\"\\\"\"", kMulti, true, "k", "\"", true},
    {"k=\"a\" x", kMulti, false},
    {"k=\"v\"\r", kMulti, false},
};

TEST(IniKeyLineTest, Table) {
  for (const KeyLineCase& row : kKeyLines) {
    for (Mode mode : {kPlain, kMulti}) {
      if (!(row.mode & mode)) continue;
      SCOPED_TRACE(std::string(row.line) + (mode == kPlain ? " (plain)" : " (multi-line)"));
      const std::string line = row.line;
      std::string name, value;
      bool is_string = true;
      std::istringstream rest;
      unsigned long counter = 1;
      const bool ok = mode == kPlain
                          ? IniFile::detail::ParseNameValuePair(line, name, value, is_string)
                          : IniFile::detail::ParseNameValuePair(line, rest, name, value,
                                                                is_string, counter);
      ASSERT_EQ(ok, row.ok);
      if (!ok) continue;
      EXPECT_EQ(name, row.name);
      EXPECT_EQ(value, row.value);
      EXPECT_EQ(is_string, row.is_string);
      EXPECT_EQ(counter, 1u);

      // The wide scanner agrees.
      std::wstring wname, wvalue;
      std::wistringstream wrest;
      const bool wok = mode == kPlain ? IniFile::detail::ParseNameValuePair(
                                            Wide(line), wname, wvalue, is_string)
                                      : IniFile::detail::ParseNameValuePair(
                                            Wide(line), wrest, wname, wvalue, is_string, counter);
      ASSERT_TRUE(wok);
      EXPECT_EQ(wname, Wide(row.name));
      EXPECT_EQ(wvalue, Wide(row.value));
    }
  }
}

// A quoted value runs on over line breaks; each empty line adds one more, and
// the lines read count for later errors.
TEST(IniKeyLineTest, QuotedValueOverSeveralLines) {
  auto c = IniFile::CreateContainerWithMultilineSupport(
      std::string("k=\"first\n\nrest\"\n[s]\nm=\"x\n[t]\n#c\\\n\"\n"));
  std::wstring value;
  c->Get(Tag(1, L"k"), value);
  EXPECT_EQ(value, L"first\n\nrest");
  // Lines inside quotes are never headers or comments; a backslash at the end
  // of a line escapes nothing.
  c->GetContainer(Tag(2, L"s"))->Get(Tag(3, L"m"), value);
  EXPECT_EQ(value, L"x\n[t]\n#c\n");
  EXPECT_EQ(Names(*c), (std::vector<std::wstring>{L"k", L"s"}));

  try {
    IniFile::CreateContainerWithMultilineSupport(std::string("k=\"first\n\nrest\"\nbad"));
    ADD_FAILURE() << "no exception";
  } catch (const ParseError& e) {
    EXPECT_EQ(e.ParseLine(), 4u);
  }
}

// ---- The line loop -------------------------------------------------------------------

TEST(IniReaderTest, BlankAndCommentLinesLeaveNothing) {
  for (const char* text : {"", "\n", "  \t\r\n", "# note\n; other\n  # indented\n\n"}) {
    auto c = IniFile::CreateContainerWithMultilineSupport(std::string(text));
    ASSERT_TRUE(c);
    EXPECT_TRUE(Names(*c).empty()) << text;
  }
}

TEST(IniReaderTest, KeysGoToTheRootUntilTheFirstHeader) {
  auto c = IniFile::CreateContainer(std::string("a=1\n[s]\nb=2\n"));
  int value = 0;
  c->Get(Tag(1, L"a"), value);
  EXPECT_EQ(value, 1);
  EXPECT_FALSE(c->Exists(Tag(2, L"b")));
  c->GetContainer(Tag(3, L"s"))->Get(Tag(2, L"b"), value);
  EXPECT_EQ(value, 2);
}

TEST(IniReaderTest, SectionNamesAreTakenAsWritten) {
  auto c = IniFile::CreateContainer(std::string("[ a ]\nx=1\n  [a] trailing ]\ny=2\n"));
  EXPECT_EQ(Names(*c), (std::vector<std::wstring>{L" a ", L"a"}));
  EXPECT_TRUE(c->GetContainer(Tag(1, L" a "))->Exists(Tag(2, L"x")));
  EXPECT_TRUE(c->GetContainer(Tag(1, L"a"))->Exists(Tag(2, L"y")));
}

// Repeated names become one array at the place of the first, in file order;
// nothing is overwritten.
TEST(IniReaderTest, RepeatedNamesMakeArrays) {
  auto c = IniFile::CreateContainer(
      std::string("k=1\nz=0\nk=2\n[r]\nv=a\n[r]\nv=b\n[m]\n[top]\nm=1\n[m]\n"));
  EXPECT_EQ(Names(*c), (std::vector<std::wstring>{L"k", L"z", L"r", L"m", L"top"}));
  int value = 0;
  try {
    c->Get(Tag(1, L"k"), value);
    ADD_FAILURE() << "no exception";
  } catch (const ContainerElementAccessError& e) {
    EXPECT_EQ(e.Reason(), ContainerElementAccessError::InvalidType);
  }
  ConstArrayPtr k = c->GetArray(Tag(1, L"k"));
  ASSERT_EQ(k->Size(), 2u);
  k->Get(1, value);
  EXPECT_EQ(value, 2);

  ConstArrayPtr r = c->GetArray(Tag(2, L"r"));
  ASSERT_EQ(r->Size(), 2u);
  std::wstring v;
  r->GetContainer(1)->Get(Tag(3, L"v"), v);
  EXPECT_EQ(v, L"b");

  // Two [m] headers around a key m of another section: the key stays there.
  EXPECT_EQ(c->GetArray(Tag(4, L"m"))->Size(), 2u);
  EXPECT_TRUE(c->GetContainer(Tag(5, L"top"))->Exists(Tag(4, L"m")));

  // A key and a header of one name under one parent: one mixed array.
  auto mixed = IniFile::CreateContainer(std::string("x=1\n[x]\n"));
  ASSERT_EQ(KindOf(Root(mixed), L"x"), Value::ArrayType);
  auto array = std::static_pointer_cast<ArrayValue>(Root(mixed).FindValue(L"x"));
  ASSERT_EQ(array->GetSize(), 2u);
  EXPECT_EQ(array->Get(0)->GetType(), Value::Ordinal);
  EXPECT_EQ(array->Get(1)->GetType(), Value::ContainerType);
}

TEST(IniReaderTest, NestedHeadersFollowTheirAncestors) {
  auto c = IniFile::CreateContainer(
      std::string("[a]\n[a:b]\n[a:b:c]\nk=1\n[a:d]\nk=2\n[e]\n[e:f]\nk=3\n"));
  EXPECT_EQ(Names(*c), (std::vector<std::wstring>{L"a", L"e"}));
  ConstContainerPtr a = c->GetContainer(Tag(1, L"a"));
  EXPECT_EQ(Names(*a), (std::vector<std::wstring>{L"b", L"d"}));
  int k = 0;
  a->GetContainer(Tag(2, L"b"))->GetContainer(Tag(3, L"c"))->Get(Tag(4, L"k"), k);
  EXPECT_EQ(k, 1);
  a->GetContainer(Tag(5, L"d"))->Get(Tag(4, L"k"), k);
  EXPECT_EQ(k, 2);
  c->GetContainer(Tag(6, L"e"))->GetContainer(Tag(7, L"f"))->Get(Tag(4, L"k"), k);
  EXPECT_EQ(k, 3);
}

// Sections nest as deep as the binary form allows, and no deeper.
TEST(IniReaderTest, NestingDepthIsLimited) {
  std::string text;
  std::string path;
  for (unsigned level = 1; level <= kMaxNestingDepth; ++level) {
    path += (level == 1 ? "s" : ":s");
    text += "[" + path + "]\n";
  }
  auto c = IniFile::CreateContainer(text);
  EXPECT_TRUE(c->Exists(Tag(1, L"s")));
  text += "[" + path + ":s]\n";
  try {
    IniFile::CreateContainer(text);
    ADD_FAILURE() << "no exception";
  } catch (const ParseError& e) {
    EXPECT_EQ(e.ParseLine(), kMaxNestingDepth + 1);
  }
}

// ---- Malformed text --------------------------------------------------------------------

struct MalformedCase {
  const char* text;
  Mode mode;
  unsigned long line;
  const char* section = nullptr;  // set: IniSectionMissing with this section
  const char* parent = nullptr;
};

const MalformedCase kMalformed[] = {
    {"[a", kBoth, 1},
    {"a=1\n[]\n", kBoth, 2},
    {"\n\n1key=1\n", kBoth, 3},
    {"=1", kBoth, 1},
    {"key 2=1", kBoth, 1},
    {"ok=1\nkey\n", kBoth, 2},
    {"k=abc\"", kBoth, 1},
    {"k=\"", kBoth, 1},
    {"k=\"v\"\r\n", kBoth, 1},
    {"\xC3\xA9=1", kBoth, 1},  // a name begins with an ASCII letter or '_'
    {"k=\"abc", kPlain, 1},
    {"k=\"a\" b", kMulti, 1},
    {"a=1\nk=\"open\nmore", kMulti, 3},
    {"k=\"open\n\n", kMulti, 2},
    {"[a]\n[a:b:c]\n", kBoth, 2, "a:b:c", "a:b"},
    {"[e]\n[a:x]\n", kBoth, 2, "a:x", "a"},
    {"[a]\n[e]\n[a:x]\n", kBoth, 3, "a:x", "a"},
    {"[a]\n[a:b]\n[c]\n[c:d]\n[a:b:e]\n", kBoth, 5, "a:b:e", "a:b"},
    {"[:x]", kBoth, 1, ":x", ""},
};

template <class C>
void ExpectMalformed(const MalformedCase& row, const std::basic_string<C>& text, bool multiline) {
  try {
    if (multiline)
      IniFile::CreateContainerWithMultilineSupport(text);
    else
      IniFile::CreateContainer(text);
    ADD_FAILURE() << "no exception";
  } catch (const IniFile::IniSectionMissing& e) {
    ASSERT_NE(row.section, nullptr) << "unexpected IniSectionMissing";
    EXPECT_EQ(e.ParseLine(), row.line);
    EXPECT_EQ(e.Section(), row.section);
    EXPECT_EQ(e.ParentSection(), row.parent);
  } catch (const ParseError& e) {
    EXPECT_EQ(row.section, nullptr) << "expected IniSectionMissing";
    EXPECT_EQ(e.ParseLine(), row.line);
  }
}

TEST(IniReaderTest, MalformedText) {
  for (const MalformedCase& row : kMalformed) {
    for (Mode mode : {kPlain, kMulti}) {
      if (!(row.mode & mode)) continue;
      SCOPED_TRACE(std::string(row.text) + (mode == kPlain ? " (plain)" : " (multi-line)"));
      ExpectMalformed(row, std::string(row.text), mode == kMulti);
      // The wide reader sees every byte as a character of its own.
      ExpectMalformed(row, Wide(row.text), mode == kMulti);
    }
  }
}

// The error keeps its section names even when the locale cannot write them.
TEST(IniReaderTest, SectionMissingWithUnwritableName) {
  ASSERT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C");
  try {
    IniFile::CreateContainer(std::wstring(L"[a]\n[\x4E2D:x]\n"));
    ADD_FAILURE() << "no exception";
  } catch (const IniFile::IniSectionMissing& e) {
    EXPECT_EQ(e.ParseLine(), 2u);
    EXPECT_EQ(e.Section(), "?:x");
    EXPECT_EQ(e.ParentSection(), "?");
  }
}

// Gives its text, then fails as a disk would.
class FailingBuffer : public std::streambuf {
 public:
  explicit FailingBuffer(std::string text) : text_(std::move(text)) {}

 protected:
  int_type underflow() override {
    if (served_) throw std::runtime_error("read error");
    served_ = true;
    setg(text_.data(), text_.data(), text_.data() + text_.size());
    return traits_type::to_int_type(text_[0]);
  }

 private:
  std::string text_;
  bool served_ = false;
};

// A stream that stops on an error has not reached the end of the text.
TEST(IniReaderTest, ReadErrorIsNoEndOfText) {
  FailingBuffer buffer("a=1\nb=2\n");
  std::istream in(&buffer);
  try {
    IniFile::CreateContainerWithMultilineSupport(in);
    ADD_FAILURE() << "no exception";
  } catch (const ParseError& e) {
    EXPECT_EQ(e.ParseLine(), 2u);
  }
}

TEST(IniReaderTest, ReadsFromTheStreamPosition) {
  std::istringstream in("skipped\na=1\n");
  std::string first;
  std::getline(in, first);
  auto c = IniFile::CreateContainer(in);
  EXPECT_EQ(Names(*c), (std::vector<std::wstring>{L"a"}));
}

// ---- Locale text in the narrow reader ------------------------------------------------------

TEST_F(Utf8Locale, NarrowReaderConvertsNamesAndValues) {
  auto c = IniFile::CreateContainerWithMultilineSupport(
      std::string("n\xC3\xA4m\xC3\xA9=w\xC3\xA9rt\nq=\"\xE4\xB8\xAD\"\n[\xC3\xA4]\n"));
  EXPECT_EQ(Names(*c), (std::vector<std::wstring>{L"nm", L"q", L"\x00E4"}));
  std::wstring value;
  c->Get(Tag(1, L"nm"), value);
  EXPECT_EQ(value, L"w\x00E9rt");
  c->Get(Tag(2, L"q"), value);
  EXPECT_EQ(value, L"\x4E2D");

  // Text that is no valid multibyte text fails loudly, never quietly.
  EXPECT_THROW(IniFile::CreateContainerWithMultilineSupport(std::string("k=\xFF\n")), Error);
}

// The locale's conversion stops at a NUL; the reader must not: the tree
// holds the text whole, and reading it as a text refuses it (no other form
// of the settings could carry it).
TEST_F(Utf8Locale, NarrowReaderKeepsNulCharacters) {
  using namespace std::string_literals;
  for (bool multiline : {false, true}) {
    SCOPED_TRACE(multiline);
    std::istringstream in("k=a\0\xC3\xA9\0\n[s\0t]\nq=\"x\0y\"\n"s);
    auto c = IniFile::CreateContainerImpl(in, multiline);
    const auto text = [](const IniFile::detail::ValuePtr& node) {
      return node->GetType() == Value::String
                 ? std::static_pointer_cast<StringValue>(node)->Text()
                 : std::static_pointer_cast<IniFile::detail::OrdinalValue>(node)->Text();
    };
    EXPECT_EQ(text(Root(c).FindValue(L"k")), L"a\0\x00E9\0"s);
    EXPECT_EQ(Names(*c), (std::vector<std::wstring>{L"k", L"s\0t"s}));
    // A tag name ends at its NUL: the section is reached through the tree.
    auto section = std::static_pointer_cast<ContainerValue>(Root(c).FindValue(L"s\0t"s));
    ASSERT_TRUE(section);
    EXPECT_EQ(text(section->FindValue(L"q")), L"x\0y"s);
    std::wstring value;
    try {
      c->Get(Tag(1, L"k"), value);
      ADD_FAILURE() << "read";
    } catch (const ContainerElementAccessError& e) {
      EXPECT_EQ(e.Reason(), ContainerElementAccessError::InvalidData);
    }
  }
}

// In the plain mode one pair of enclosing quotes goes and blanks around an
// unquoted value go: a value read as beginning or ending with a quote or a
// blank must be written so that it reads back the same.
TEST(IniReaderTest, PlainValuesWithEdgeQuotesOrBlanksReadBack) {
  const std::wstring text = L"a=\"\"x\"\nb=\" y \"\nc=\"\"\"\nd=\"\tz\"\"\n";
  auto c = IniFile::CreateContainer(text);
  const std::wstring written = Text(*c);
  auto back = IniFile::CreateContainer(written);
  for (const auto& [name, expected] : std::vector<std::pair<const wchar_t*, std::wstring>>{
           {L"a", L"\"x"}, {L"b", L" y "}, {L"c", L"\""}, {L"d", L"\tz\""}}) {
    std::wstring first, second;
    c->Get(Tag(1, name), first);
    back->Get(Tag(1, name), second);
    EXPECT_EQ(first, expected);
    EXPECT_EQ(second, expected);
  }
  EXPECT_EQ(Text(*back), written);
}

// ---- Reading back what was written ------------------------------------------------------------

TEST(IniReaderTest, WorkedExampleReadsBackIntoItsTree) {
  auto c = IniFile::CreateContainerWithMultilineSupport(std::string(
      "Count=5\nEnabled=yes\nPath=\"/tmp/a b\"\nMasks=\"a.log\"\nMasks=\"b.tmp\"\n"
      "[Limits]\nMax=10\n[Rules]\nName=\"first\"\n[Rules]\nName=\"second\"\n"));
  const ContainerValue& root = Root(c);
  EXPECT_EQ(Names(*c), (std::vector<std::wstring>{L"Count", L"Enabled", L"Path", L"Masks",
                                                  L"Limits", L"Rules"}));
  EXPECT_EQ(KindOf(root, L"Count"), Value::Ordinal);
  EXPECT_EQ(KindOf(root, L"Enabled"), Value::Ordinal);
  EXPECT_EQ(KindOf(root, L"Path"), Value::String);
  ASSERT_EQ(KindOf(root, L"Masks"), Value::ArrayType);
  auto masks = std::static_pointer_cast<ArrayValue>(root.FindValue(L"Masks"));
  ASSERT_EQ(masks->GetSize(), 2u);
  EXPECT_EQ(masks->Get(0)->GetType(), Value::String);
  EXPECT_EQ(std::static_pointer_cast<StringValue>(masks->Get(1))->Text(), L"b.tmp");
  ASSERT_EQ(KindOf(root, L"Limits"), Value::ContainerType);
  auto limits = std::static_pointer_cast<ContainerValue>(root.FindValue(L"Limits"));
  EXPECT_TRUE(limits->ValueExists(L"Max"));
  ASSERT_EQ(KindOf(root, L"Rules"), Value::ArrayType);
  auto rules = std::static_pointer_cast<ArrayValue>(root.FindValue(L"Rules"));
  ASSERT_EQ(rules->GetSize(), 2u);
  EXPECT_EQ(rules->Get(1)->GetType(), Value::ContainerType);

  // The plain reader takes the same text, every value unquoted.
  auto plain = IniFile::CreateContainer(std::string("Path=\"/tmp/a b\"\n"));
  EXPECT_EQ(KindOf(Root(plain), L"Path"), Value::Ordinal);
  std::wstring path;
  plain->Get(Tag(1, L"Path"), path);
  EXPECT_EQ(path, L"/tmp/a b");
}

// One-element and empty arrays cannot be told from a bare element and from
// nothing; the read-only views make up for it.
TEST(IniReaderTest, OneElementAndEmptyArraysReadBack) {
  auto c = IniFile::CreateContainer();
  c->CreateArray(Tag(1, L"none"), 0);
  c->CreateArray(Tag(2, L"one"), 1)->CreateContainer(0)->Set(Tag(3, L"k"), 1);
  auto back = IniFile::CreateContainerWithMultilineSupport(Text(*c));
  const Container& ro = *back;
  EXPECT_EQ(ro.GetArray(Tag(1, L"none"))->Size(), 0u);
  EXPECT_EQ(ro.GetArray(Tag(2, L"one"))->Size(), 1u);
  EXPECT_TRUE(ro.GetContainer(Tag(2, L"one"))->Exists(Tag(3, L"k")));
}

struct Leaf {
  std::wstring text;
  int n = 0;
  FABRIC_STRUCT(Leaf, (1, 0), FABRIC_FIELD(text, 1), FABRIC_FIELD(n, 2))
};

struct Branch {
  std::wstring label;
  StructList<Leaf> leaves;
  Leaf single;
  FABRIC_STRUCT(Branch, (2, 3), FABRIC_FIELD(label, 1), FABRIC_FIELD(leaves, 2),
                FABRIC_FIELD(single, 3))
};

// Every value kind, arrays of values and of structures (none, one, several),
// structures nested in arrays of structures.
struct AllKinds {
  unsigned char uc = 0;
  char c = 0;
  short s = 0;
  unsigned short us = 0;
  int i = 0;
  unsigned int ui = 0;
  long long ll = 0;
  unsigned long long ull = 0;
  std::string narrow;
  std::wstring wide;
  bool flag = false;
  Bytes blob;
  std::vector<std::wstring> texts;
  std::vector<int> numbers;
  std::vector<long long> no_numbers;
  Branch branch;
  StructList<Branch> branches;
  StructList<Leaf> no_leaves;
  StructList<Leaf> one_leaf;
  FABRIC_STRUCT(AllKinds, (1, 0), FABRIC_FIELD(uc, 1), FABRIC_FIELD(c, 2), FABRIC_FIELD(s, 3),
                FABRIC_FIELD(us, 4), FABRIC_FIELD(i, 5), FABRIC_FIELD(ui, 6),
                FABRIC_FIELD(ll, 7), FABRIC_FIELD(ull, 8), FABRIC_FIELD(narrow, 9),
                FABRIC_FIELD(wide, 10), FABRIC_FIELD(flag, 11), FABRIC_FIELD(blob, 12),
                FABRIC_FIELD(texts, 13), FABRIC_FIELD(numbers, 14),
                FABRIC_FIELD(no_numbers, 15), FABRIC_FIELD(branch, 16),
                FABRIC_FIELD(branches, 17), FABRIC_FIELD(no_leaves, 18),
                FABRIC_FIELD(one_leaf, 19))
};

// Texts that the quoting has to carry through unchanged.
const std::vector<std::wstring> kTrickyTexts = {
    L"",
    L"plain",
    L"\"",
    L"\"\"",
    L"\"quoted\"",
    L"\"starts",
    L"ends\"",
    L"\\",
    L"ends with backslash\\",
    L"\\\"",
    L"line\nbreak",
    L"\n",
    L"\n\nleading breaks",
    L"trailing breaks\n\n",
    L"backslash before break\\\nnext",
    L"cr\r\nlf",
    L"a=b",
    L"=",
    L"[section]",
    L"x\n[s]\n# not a comment\n; nor this\nk=v",
    L"  blanks around \t",
    L"\t",
    L"\xE9t\xE9 \x4E2D\x6587",
};

Leaf MakeLeaf(const std::wstring& text, int n) { return Leaf{text, n}; }

AllKinds MakeAllKinds(const std::wstring& wide) {
  AllKinds v;
  v.uc = '\n';
  v.c = '"';
  v.s = -32768;
  v.us = 65535;
  v.i = -2147483647 - 1;
  v.ui = 4294967295u;
  v.ll = -9223372036854775807LL - 1;
  v.ull = 18446744073709551615ULL;
  v.narrow = text::string_conv<char>(wide);
  v.wide = wide;
  v.flag = true;
  v.blob = {0, 1, 2, 0xFE, 0xFF};
  v.texts = kTrickyTexts;
  v.numbers = {1, -2, 3};
  v.branch.label = wide;
  v.branch.single = MakeLeaf(wide, 7);
  for (int b = 0; b < 3; ++b) {
    auto branch = std::make_shared<Branch>();
    branch->label = L"branch";
    for (int l = 0; l < b; ++l) branch->leaves.push_back(std::make_shared<Leaf>(MakeLeaf(wide, l)));
    branch->single = MakeLeaf(L"single", b);
    v.branches.push_back(branch);
  }
  v.one_leaf.push_back(std::make_shared<Leaf>(MakeLeaf(wide, -1)));
  return v;
}

class IniRoundTripTest : public Utf8Locale {};

// Written, read back by both multi-line readers (the narrow one after the
// locale's conversion, as a settings file travels), and deserialized: an
// equal structure, and a text that writes again unchanged.
TEST_F(IniRoundTripTest, EveryValueKind) {
  for (const std::wstring& wide : kTrickyTexts) {
    SCOPED_TRACE(text::string_conv<char>(wide));
    const AllKinds original = MakeAllKinds(wide);
    auto c = IniFile::CreateContainer();
    Serialize<BasicSerializationStrategy>(original, *c);
    const std::wstring written = Text(*c);

    for (ConstContainerPtr back :
         {IniFile::CreateContainerWithMultilineSupport(written),
          IniFile::CreateContainerWithMultilineSupport(text::string_conv<char>(written))}) {
      AllKinds read;
      Deserialize<BasicSerializationStrategy>(read, *back);
      EXPECT_TRUE(read == original);
      EXPECT_EQ(read.wide, wide);
      EXPECT_EQ(read.texts, kTrickyTexts);
      EXPECT_EQ(Text(*back), written);
    }
  }
}

// Each char the locale writes as one byte comes back, quoted or not, through
// both readers.
TEST_F(IniRoundTripTest, EveryAsciiChar) {
  for (int code = 0; code < 0x80; ++code) {
    SCOPED_TRACE(code);
    auto c = IniFile::CreateContainer();
    c->Set(Tag(1, L"c"), static_cast<char>(code));
    c->Set(Tag(2, L"u"), static_cast<unsigned char>(code));
    const std::wstring written = Text(*c);
    const std::string narrow(written.begin(), written.end());  // ASCII only
    for (const ConstContainerPtr& back : {IniFile::CreateContainerWithMultilineSupport(written),
                                          IniFile::CreateContainerWithMultilineSupport(narrow)}) {
      char ch = 0;
      unsigned char uch = 0;
      back->Get(Tag(1, L"c"), ch);
      back->Get(Tag(2, L"u"), uch);
      EXPECT_EQ(ch, static_cast<char>(code));
      EXPECT_EQ(uch, code);
    }
  }
}

}  // namespace
}  // namespace fabric::Serialization
