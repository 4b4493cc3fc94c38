#include "fabric/serialization/ini_container.h"

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common_files/testing/hex.h"
#include "fabric/error/error.h"
#include "fabric/serialization/errors.h"
#include "fabric/serialization/strategy.h"
#include "fabric/serialization/struct_decl.h"

namespace fabric::Serialization {
namespace {

using IniFile::detail::OrdinalValue;
using IniFile::detail::StringValue;
using Bytes = std::vector<unsigned char>;

// Bytes as upper-case pairs with a blank between, as the expected forms
// below are written.
std::string ToHex(const Bytes& bytes) {
  return CommonFiles::testing::ToHex(bytes, " ", CommonFiles::testing::HexCase::kUpper);
}

// The text GetBinary renders, as wide characters again.
std::wstring Text(const Container& c) {
  Bytes bytes;
  EXPECT_TRUE(c.GetBinary(bytes, false));
  EXPECT_EQ(bytes.size() % sizeof(wchar_t), 0u);
  std::wstring text(bytes.size() / sizeof(wchar_t), L'\0');
  if (!bytes.empty()) std::memcpy(text.data(), bytes.data(), bytes.size());
  return text;
}

// Files carry no version: the worked example has none.
struct IniExampleStrategy : BasicSerializationStrategy {
  static constexpr bool UseVersioning() { return false; }
};

struct LimitsData {
  int Max = 0;
  FABRIC_STRUCT(LimitsData, (1, 0), FABRIC_FIELD(Max, 1))
};

struct Rule {
  std::wstring Name;
  FABRIC_STRUCT(Rule, (1, 0), FABRIC_FIELD(Name, 1))
};

struct Example {
  int Count = 0;
  bool Enabled = false;
  std::wstring Path;
  LimitsData Limits;
  std::vector<std::wstring> Masks;
  StructList<Rule> Rules;
  FABRIC_STRUCT(Example, (1, 0), FABRIC_FIELD(Count, 1), FABRIC_FIELD(Enabled, 2),
                FABRIC_FIELD(Path, 3), FABRIC_FIELD(Limits, 4), FABRIC_FIELD(Masks, 5),
                FABRIC_FIELD(Rules, 6))
};

struct Wrapper {
  Example Outer;
  FABRIC_STRUCT(Wrapper, (1, 0), FABRIC_FIELD(Outer, 1))
};

Example MakeExample() {
  Example e;
  e.Count = 5;
  e.Enabled = true;
  e.Path = L"/tmp/a b";
  e.Limits.Max = 10;
  e.Masks = {L"a.log", L"b.tmp"};
  e.Rules.push_back(std::make_shared<Rule>(Rule{L"first"}));
  e.Rules.push_back(std::make_shared<Rule>(Rule{L"second"}));
  return e;
}

// ---- The text ----------------------------------------------------------------------

// Simple values first, in insertion order, one line per array element; then the
// sections, depth first, each named by its path from the root.
TEST(IniWriterTest, WorkedExample) {
  auto c = IniFile::CreateContainer();
  Serialize<IniExampleStrategy>(MakeExample(), *c);
  EXPECT_EQ(Text(*c),
            L"Count=5\n"
            L"Enabled=yes\n"
            L"Path=\"/tmp/a b\"\n"
            L"Masks=\"a.log\"\n"
            L"Masks=\"b.tmp\"\n"
            L"[Limits]\n"
            L"Max=10\n"
            L"[Rules]\n"
            L"Name=\"first\"\n"
            L"[Rules]\n"
            L"Name=\"second\"\n");
}

TEST(IniWriterTest, NestedOneLevelDeeperAndVersioned) {
  auto c = IniFile::CreateContainer();
  Serialize<IniExampleStrategy>(Wrapper{MakeExample()}, *c);
  EXPECT_EQ(Text(*c),
            L"[Outer]\n"
            L"Count=5\n"
            L"Enabled=yes\n"
            L"Path=\"/tmp/a b\"\n"
            L"Masks=\"a.log\"\n"
            L"Masks=\"b.tmp\"\n"
            L"[Outer:Limits]\n"
            L"Max=10\n"
            L"[Outer:Rules]\n"
            L"Name=\"first\"\n"
            L"[Outer:Rules]\n"
            L"Name=\"second\"\n");

  // The version pair is a quoted simple value where it was inserted.
  auto versioned = IniFile::CreateContainer();
  Serialize<BasicSerializationStrategy>(LimitsData{10}, *versioned);
  EXPECT_EQ(Text(*versioned), L"__VersionInfo=\"1.0\"\nMax=10\n");
}

// Four bytes per character in native order (little-endian here), no
// terminator; with append the earlier bytes stay in front.
TEST(IniWriterTest, BinaryIsNativeWideCharacters) {
  static_assert(sizeof(wchar_t) == 4);
  auto c = IniFile::CreateContainer();
  c->Set(Tag(1, L"k"), 1);
  Bytes out;
  ASSERT_TRUE(c->GetBinary(out, false));
  //                 'k'           '='           '1'           '\n'
  EXPECT_EQ(ToHex(out), "6B 00 00 00 3D 00 00 00 31 00 00 00 0A 00 00 00");

  out = {0xAA};
  ASSERT_TRUE(c->GetBinary(out, true));
  EXPECT_EQ(ToHex(out), "AA 6B 00 00 00 3D 00 00 00 31 00 00 00 0A 00 00 00");
  ASSERT_TRUE(c->GetBinary(out, false));
  EXPECT_EQ(out.size(), 16u);
}

// A quote and a backslash get a backslash before them; nothing else changes,
// so line breaks stay as they are.
TEST(IniWriterTest, QuotedTextEscapesQuoteAndBackslashOnly) {
  auto c = IniFile::CreateContainer();
  c->Set(Tag(1, L"t"), std::wstring(L"say \"hi\" C:\\dir\nnext=[x]"));
  c->Set(Tag(2, L"e"), std::wstring());
  c->Set(Tag(3, L"n"), std::string("narrow"));
  EXPECT_EQ(Text(*c), L"t=\"say \\\"hi\\\" C:\\\\dir\nnext=[x]\"\ne=\"\"\nn=\"narrow\"\n");
}

// A wide text may hold any value, that of WEOF too; a string stream would
// drop such a character wherever its buffer fills up.
TEST(IniWriterTest, EveryWideCharacterValueIsWritten) {
  auto c = IniFile::CreateContainer();
  const std::wstring text(1000, static_cast<wchar_t>(-1));
  c->Set(Tag(1, L"t"), text);
  EXPECT_EQ(Text(*c), L"t=\"" + text + L"\"\n");
}

TEST(IniWriterTest, TextFormOfEachKind) {
  auto c = IniFile::CreateContainer();
  c->Set(Tag(1, L"s"), static_cast<short>(-32768));
  c->Set(Tag(2, L"ull"), 18446744073709551615ULL);
  c->Set(Tag(3, L"no"), false);
  c->Set(Tag(4, L"blob"), Bytes{1, 2, 3});
  c->Set(Tag(5, L"none"), Bytes{});
  c->Set(Tag(6, L"c"), 'x');
  c->Set(Tag(7, L"uc"), static_cast<unsigned char>('A'));
  c->Set(Tag(8, L"v"), version_t(1, 2));
  EXPECT_EQ(Text(*c),
            L"s=-32768\null=18446744073709551615\nno=no\nblob=AQID\nnone=\nc=x\nuc=A\n"
            L"v=\"1.2\"\n");
}

// A blank, a line break or a quote would not be found again unquoted.
TEST(IniWriterTest, CharsTheReaderCannotSeeUnquotedAreQuoted) {
  auto c = IniFile::CreateContainer();
  c->Set(Tag(1, L"a"), ' ');
  c->Set(Tag(2, L"b"), '"');
  c->Set(Tag(3, L"c"), static_cast<unsigned char>('\n'));
  c->Set(Tag(4, L"d"), '\t');
  c->Set(Tag(5, L"e"), '=');
  EXPECT_EQ(Text(*c), L"a=\" \"\nb=\"\\\"\"\nc=\"\n\"\nd=\"\t\"\ne==\n");
  char value = 0;
  c->Get(Tag(2, L"b"), value);
  EXPECT_EQ(value, '"');

  // A byte that is no character by itself in the locale has no text.
  EXPECT_THROW(c->Set(Tag(6, L"f"), static_cast<char>(0xC8)), Error);
}

// Entries are found by name; a Set under a name already there replaces the
// entry in its place, whatever it held.
TEST(IniWriterTest, SetReplacesInPlaceByName) {
  auto c = IniFile::CreateContainer();
  c->Set(Tag(1, L"a"), 1);
  c->CreateContainer(Tag(2, L"b"))->Set(Tag(1, L"x"), 1);
  c->Set(Tag(3, L"c"), 3);
  c->Set(Tag(99, L"a"), 10);
  c->Set(Tag(2, L"b"), std::wstring(L"now text"));
  EXPECT_EQ(Text(*c), L"a=10\nb=\"now text\"\nc=3\n");
  EXPECT_TRUE(c->Exists(Tag(7, L"c")));
  EXPECT_FALSE(c->Exists(Tag(3, L"C")));
}

TEST(IniWriterTest, ArraysOfValuesAndContainersAndEmptyArrays) {
  auto c = IniFile::CreateContainer();
  c->CreateArray(Tag(1, L"empty"), 0);
  ArrayPtr numbers = c->CreateArray(Tag(2, L"n"), 2);
  numbers->Set(0, 1);
  numbers->Set(1, std::wstring(L"two"));
  ArrayPtr sections = c->CreateArray(Tag(3, L"s"), 1);
  sections->CreateContainer(0)->Set(Tag(1, L"k"), true);
  c->Set(Tag(4, L"after"), 4);
  EXPECT_EQ(Text(*c), L"n=1\nn=\"two\"\nafter=4\n[s]\nk=yes\n");
}

// An element never filled has no place in the text: rendering fails and
// leaves the output alone.
TEST(IniWriterTest, UnfilledArrayElementFailsRendering) {
  auto c = IniFile::CreateContainer();
  c->CreateArray(Tag(1, L"a"), 2)->Set(0, 1);
  Bytes out = {1, 2};
  EXPECT_FALSE(c->GetBinary(out, false));
  EXPECT_FALSE(c->GetBinary(out, true));
  EXPECT_EQ(out, (Bytes{1, 2}));
}

// ---- Typed reads -------------------------------------------------------------------

// Reads `text` held as an unquoted (or quoted) value as T; nullopt when the
// read says "has invalid type".
template <class T>
std::optional<T> ReadAs(const std::wstring& text, bool quoted = false) {
  auto node = std::make_shared<IniFile::detail::ContainerValue>();
  if (quoted)
    node->InsertValue(L"k", std::make_shared<StringValue>(text));
  else
    node->InsertValue(L"k", std::make_shared<OrdinalValue>(text));
  IniFile::ContainerImpl c(node);
  T value{};
  try {
    c.Get(Tag(1, L"k"), value);
  } catch (const ContainerElementAccessError& e) {
    EXPECT_EQ(e.Reason(), ContainerElementAccessError::InvalidType);
    EXPECT_EQ(e.ElementName(), L"k");
    return std::nullopt;
  }
  return value;
}

TEST(IniReadTest, NumbersAcceptTheWholeTextInRange) {
  EXPECT_EQ(ReadAs<unsigned long long>(L"7"), 7u);
  EXPECT_EQ(ReadAs<short>(L"7"), 7);
  EXPECT_EQ(ReadAs<int>(L"-1"), -1);
  EXPECT_EQ(ReadAs<int>(L" 5"), 5);  // leading white space is skipped
  EXPECT_EQ(ReadAs<int>(L"+5"), 5);
  EXPECT_EQ(ReadAs<short>(L"-32768"), -32768);
  EXPECT_EQ(ReadAs<unsigned int>(L"70000"), 70000u);
  EXPECT_EQ(ReadAs<long long>(L"-9223372036854775808"), -9223372036854775807LL - 1);
  EXPECT_EQ(ReadAs<unsigned long long>(L"18446744073709551615"), 18446744073709551615ULL);

  EXPECT_EQ(ReadAs<int>(L"5 "), std::nullopt);
  EXPECT_EQ(ReadAs<int>(L""), std::nullopt);
  EXPECT_EQ(ReadAs<int>(L"5x"), std::nullopt);
  EXPECT_EQ(ReadAs<int>(L"0x10"), std::nullopt);
  EXPECT_EQ(ReadAs<short>(L"32768"), std::nullopt);
  EXPECT_EQ(ReadAs<unsigned short>(L"70000"), std::nullopt);
  EXPECT_EQ(ReadAs<unsigned long long>(L"18446744073709551616"), std::nullopt);
  // Negative numbers are out of an unsigned type's range, not wrapped.
  EXPECT_EQ(ReadAs<unsigned int>(L"-1"), std::nullopt);
  EXPECT_EQ(ReadAs<unsigned short>(L" -2"), std::nullopt);
  EXPECT_EQ(ReadAs<unsigned int>(L"-0"), 0u);
  // Only unquoted values are numbers.
  EXPECT_EQ(ReadAs<int>(L"7", true), std::nullopt);
}

TEST(IniReadTest, BoolWordsCharsAndTexts) {
  for (const wchar_t* yes : {L"yes", L"TRUE", L"1", L"Yes"})
    EXPECT_EQ(ReadAs<bool>(yes), true) << yes;
  for (const wchar_t* no : {L"no", L"False", L"0"}) EXPECT_EQ(ReadAs<bool>(no), false) << no;
  for (const wchar_t* bad : {L"On", L"", L"yes ", L"2"})
    EXPECT_EQ(ReadAs<bool>(bad), std::nullopt) << bad;
  EXPECT_EQ(ReadAs<bool>(L"yes", true), std::nullopt);

  EXPECT_EQ(ReadAs<char>(L"x"), 'x');
  EXPECT_EQ(ReadAs<unsigned char>(L"A"), 'A');
  EXPECT_EQ(ReadAs<char>(std::wstring(1, L'\0')), '\0');
  EXPECT_EQ(ReadAs<char>(L" ", true), ' ');
  EXPECT_EQ(ReadAs<char>(L"xy"), std::nullopt);
  EXPECT_EQ(ReadAs<char>(L""), std::nullopt);

  EXPECT_EQ(ReadAs<std::wstring>(L"7"), L"7");
  EXPECT_EQ(ReadAs<std::wstring>(L"q", true), L"q");
  EXPECT_EQ(ReadAs<std::string>(L"plain"), "plain");
  EXPECT_EQ(ReadAs<std::string>(L"q", true), "q");
}

// A text with a character that another form of the same settings could not
// carry back (XML has no NUL, no other C0 control but tab, line feed and
// carriage return, no surrogate, U+FFFE or U+FFFF) is refused where it is
// read as a text, whichever way it was written, in an entry or a list.
TEST(IniReadTest, TextsNoOtherFormCarriesAreInvalidData) {
  using namespace std::string_literals;
  const struct {
    std::wstring text;
    bool carried;
  } cases[] = {
      {L"plain", true},
      {L"tab\tline\nreturn\r", true},
      {L"delete\x7f and \x85", true},
      {L"\U0010FFFF\uFFFD", true},
      {L"a\0b"s, false},
      {L"a\x01" L"b", false},
      {L"\x1f", false},
      {L"\x0b", false},
      {L"\uFFFE", false},
      {std::wstring(1, static_cast<wchar_t>(0xD800)), false},
      {std::wstring(1, static_cast<wchar_t>(0x110000)), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    for (const bool quoted : {false, true}) {
      auto root = std::make_shared<IniFile::detail::ContainerValue>();
      IniFile::detail::ValuePtr node;
      if (quoted)
        node = std::make_shared<IniFile::detail::StringValue>(c.text);
      else
        node = std::make_shared<IniFile::detail::OrdinalValue>(c.text);
      root->InsertValue(L"x", node);
      auto list = std::make_shared<IniFile::detail::ArrayValue>();
      list->PushBack(node);
      root->InsertValue(L"l", list);
      const IniFile::ContainerImpl container(root);
      const auto read = [&](auto kind) {
        try {
          container.Get(Tag(1, L"x"), kind);
        } catch (const ContainerElementAccessError& e) {
          EXPECT_EQ(e.Reason(), ContainerElementAccessError::InvalidData);
          EXPECT_EQ(e.ElementName(), L"x");
          return false;
        }
        return true;
      };
      const auto read_element = [&](auto kind) {
        try {
          container.GetArray(Tag(2, L"l"))->Get(0, kind);
        } catch (const ArrayElementAccessError& e) {
          EXPECT_EQ(e.Reason(), ArrayElementAccessError::InvalidData);
          return false;
        }
        return true;
      };
      EXPECT_EQ(read(std::wstring()), c.carried);
      EXPECT_EQ(read_element(std::wstring()), c.carried);
      if (c.carried) continue;  // narrow forms of the others follow the locale
      EXPECT_FALSE(read(std::string()));
      EXPECT_FALSE(read_element(std::string()));
    }
  }
}

TEST(IniReadTest, BinaryIsStrictBase64) {
  EXPECT_EQ(ReadAs<Bytes>(L"AQID"), (Bytes{1, 2, 3}));
  EXPECT_EQ(ReadAs<Bytes>(L"AQ=="), (Bytes{1}));
  EXPECT_EQ(ReadAs<Bytes>(L""), Bytes{});
  for (const std::wstring& bad :
       {std::wstring(L"AQ ID"), std::wstring(L"AQI"), std::wstring(L"A=QI"),
        std::wstring(L"AQID\x00C0"), std::wstring(L"AQID", 4) + L'\0' + L"AAAA"})
    EXPECT_EQ(ReadAs<Bytes>(bad), std::nullopt);
  EXPECT_EQ(ReadAs<Bytes>(L"AQID", true), std::nullopt);
}

TEST(IniReadTest, VersionPairs) {
  auto read = [](const std::wstring& text, bool quoted) -> std::optional<std::pair<int, int>> {
    auto node = std::make_shared<IniFile::detail::ContainerValue>();
    if (quoted)
      node->InsertValue(L"v", std::make_shared<StringValue>(text));
    else
      node->InsertValue(L"v", std::make_shared<OrdinalValue>(text));
    IniFile::ContainerImpl c(node);
    version_t version(9, 9);
    try {
      c.Get(Tag(1, L"v"), version);
    } catch (const ContainerElementAccessError& e) {
      EXPECT_EQ(e.Reason(), ContainerElementAccessError::InvalidType);
      EXPECT_EQ(version.first, 9);  // untouched on failure
      return std::nullopt;
    }
    return std::make_pair(int(version.first), int(version.second));
  };
  EXPECT_EQ(read(L"1.2", true), std::make_pair(1, 2));
  EXPECT_EQ(read(L"3.4", false), std::make_pair(3, 4));
  EXPECT_EQ(read(L"70000.1", true), std::make_pair(4464, 1));
  EXPECT_EQ(read(L"0065536.65537", true), std::make_pair(0, 1));
  for (const wchar_t* bad : {L"1.", L".2", L"1.2.3", L"1.x", L"12", L"", L" 1.2", L"-1.2"})
    EXPECT_EQ(read(bad, true), std::nullopt) << bad;

  auto c = IniFile::CreateContainer();
  c->Set(kVersionTag, version_t(1, 2));
  EXPECT_TRUE(c->Exists(kVersionTag));
  version_t back(0, 0);
  c->Get(kVersionTag, back);
  EXPECT_EQ(back.first, 1);
  EXPECT_EQ(back.second, 2);
}

// One value read as every kind: its text converts where the kind allows.
TEST(IniReadTest, IntSevenReadAsOtherKinds) {
  auto c = IniFile::CreateContainer();
  c->Set(Tag(1, L"Count"), 7);
  unsigned long long ull = 0;
  short s = 0;
  std::wstring w;
  c->Get(Tag(2, L"Count"), ull);
  c->Get(Tag(3, L"Count"), s);
  c->Get(Tag(4, L"Count"), w);
  EXPECT_EQ(ull, 7u);
  EXPECT_EQ(s, 7);
  EXPECT_EQ(w, L"7");
  bool b = false;
  EXPECT_THROW(c->Get(Tag(1, L"Count"), b), ContainerElementAccessError);
  c->Set(Tag(5, L"Big"), 70000u);
  unsigned short us = 0;
  EXPECT_THROW(c->Get(Tag(5, L"Big"), us), ContainerElementAccessError);
}

// ---- Access errors and the tolerant read-only views ----------------------------------

void ExpectContainerError(const std::function<void()>& op,
                          ContainerElementAccessError::ReasonEnum reason) {
  try {
    op();
    ADD_FAILURE() << "no exception";
  } catch (const ContainerElementAccessError& e) {
    EXPECT_EQ(e.Reason(), reason);
    EXPECT_EQ(e.ElementName(), L"x");
  }
}

void ExpectArrayError(const std::function<void()>& op, unsigned index,
                      ArrayElementAccessError::ReasonEnum reason) {
  try {
    op();
    ADD_FAILURE() << "no exception";
  } catch (const ArrayElementAccessError& e) {
    EXPECT_EQ(e.ElementIndex(), index);
    EXPECT_EQ(e.Reason(), reason);
  }
}

TEST(IniAccessTest, ContainerOperations) {
  const Tag x(1, L"x");
  auto c = IniFile::CreateContainer();
  const Container& ro = *c;
  int i = 0;
  ExpectContainerError([&] { c->Get(x, i); }, ContainerElementAccessError::NotFound);
  ExpectContainerError([&] { c->GetArray(x); }, ContainerElementAccessError::NotFound);
  ExpectContainerError([&] { c->GetContainer(x); }, ContainerElementAccessError::NotFound);

  // Read-only: a missing name is an empty array or container, not inserted.
  EXPECT_EQ(ro.GetArray(x)->Size(), 0u);
  ConstContainerPtr absent = ro.GetContainer(x);
  ExpectContainerError([&] { absent->Get(x, i); }, ContainerElementAccessError::NotFound);
  EXPECT_FALSE(c->Exists(x));

  // A simple value is a one-element array when read as an array.
  c->Set(x, 5);
  ConstArrayPtr one = ro.GetArray(x);
  ASSERT_EQ(one->Size(), 1u);
  one->Get(0, i);
  EXPECT_EQ(i, 5);
  ExpectContainerError([&] { c->GetArray(x); }, ContainerElementAccessError::InvalidType);
  ExpectContainerError([&] { ro.GetContainer(x); }, ContainerElementAccessError::InvalidType);
  ExpectContainerError([&] { c->GetContainer(x); }, ContainerElementAccessError::InvalidType);

  // A container reads as a one-element array of itself.
  c->CreateContainer(x)->Set(Tag(2, L"in"), 1);
  ConstArrayPtr wrapped = ro.GetArray(x);
  ASSERT_EQ(wrapped->Size(), 1u);
  wrapped->GetContainer(0)->Get(Tag(2, L"in"), i);
  EXPECT_EQ(i, 1);
  ExpectContainerError([&] { c->Get(x, i); }, ContainerElementAccessError::InvalidType);

  // Writable handles over one node see each other's writes.
  c->GetContainer(x)->Set(Tag(3, L"more"), 2);
  ro.GetContainer(x)->Get(Tag(3, L"more"), i);
  EXPECT_EQ(i, 2);
}

TEST(IniAccessTest, ArrayOperations) {
  auto c = IniFile::CreateContainer();
  ArrayPtr a = c->CreateArray(Tag(1, L"a"), 3);
  a->Set(0, 1);
  a->CreateContainer(1);
  int i = 0;
  ExpectArrayError([&] { a->Get(2, i); }, 2, ArrayElementAccessError::NotFound);
  ExpectArrayError([&] { a->Get(3, i); }, 3, ArrayElementAccessError::NotFound);
  ExpectArrayError([&] { a->Set(3, 1); }, 3, ArrayElementAccessError::NotFound);
  ExpectArrayError([&] { a->CreateContainer(3); }, 3, ArrayElementAccessError::NotFound);
  ExpectArrayError([&] { a->GetContainer(2); }, 2, ArrayElementAccessError::NotFound);
  ExpectArrayError([&] { a->GetContainer(0); }, 0, ArrayElementAccessError::InvalidType);
  ExpectArrayError([&] { a->Get(1, i); }, 1, ArrayElementAccessError::InvalidType);
  ExpectArrayError([&] { a->GetArray(0); }, 0, ArrayElementAccessError::InvalidType);
  EXPECT_THROW(a->CreateArray(0, 1), UnsupportedOperationError);

  const Array& ro = *a;
  EXPECT_EQ(ro.GetArray(0)->Size(), 1u);
  ExpectArrayError([&] { ro.GetArray(2); }, 2, ArrayElementAccessError::NotFound);
  EXPECT_EQ(c->GetArray(Tag(9, L"a"))->Size(), 3u);
}

TEST(IniAccessTest, FieldNamesInInsertionOrder) {
  auto c = IniFile::CreateContainer();
  c->Set(Tag(1, L"a"), 1);
  ArrayPtr b = c->CreateArray(Tag(2, L"b"), 3);
  for (unsigned i = 0; i < 3; ++i) b->Set(i, i);
  c->CreateContainer(Tag(3, L"c"));
  std::vector<std::wstring> names = {L"stale"};
  EXPECT_TRUE(c->GetFieldNames(names));
  EXPECT_EQ(names, (std::vector<std::wstring>{L"a", L"b", L"c"}));
}

}  // namespace
}  // namespace fabric::Serialization
