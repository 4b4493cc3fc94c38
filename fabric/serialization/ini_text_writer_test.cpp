// The INI text writer against the INI container's text (GetBinary's wide
// characters converted as CommonFiles::conv::ConvertWString converts them):
// the same bytes, or the same error, for the same calls, under a UTF-8 locale
// and under the C locale; then what only the writer does (escaped control
// characters) and the calls it refuses.
#include "fabric/serialization/ini_text_writer.h"

#include <cstring>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "common_files/conv.h"
#include "common_files/testing/locale.h"
#include "fabric/error/error.h"
#include "fabric/serialization/errors.h"
#include "fabric/serialization/ini_container.h"
#include "fabric/serialization/ini_reader.h"
#include "fabric/serialization/struct_decl.h"
#include "fabric/serialization/testing/sample_structs.h"

namespace fabric::Serialization::IniFile {
namespace {

using Calls = std::function<void(Container&)>;

// The text, "unfilled" when an array item has no place in it, or the type
// and text of what was thrown.
std::string Outcome(const std::function<std::string()>& write) {
  try {
    return write();
  } catch (const std::exception& e) {
    return std::string("threw ") + typeid(e).name() + ": " + e.what();
  }
}

std::string FromTree(const Calls& calls) {
  return Outcome([&] {
    auto tree = CreateContainer();
    calls(*tree);
    std::vector<unsigned char> bytes;
    if (!tree->GetBinary(bytes, false)) return std::string("unfilled");
    std::wstring wide(bytes.size() / sizeof(wchar_t), L'\0');
    if (!wide.empty()) std::memcpy(wide.data(), bytes.data(), bytes.size());
    return CommonFiles::conv::ConvertWString()(wide);
  });
}

std::string Straight(const Calls& calls, LineBreaks breaks = LineBreaks::Keep) {
  return Outcome([&] {
    std::string out;
    TextWriter writer(out, breaks);
    calls(*writer.Root());
    return writer.Finish() ? out : std::string("unfilled");
  });
}

// ---- Structures with every shape the text has ----------------------------------

struct Leaf {
  std::wstring Text;
  std::vector<int> Numbers;
  FABRIC_STRUCT(Leaf, (1, 0), FABRIC_FIELD(Text, 1), FABRIC_FIELD(Numbers, 2))
};

// A nested structure before the values of its own level, lists of structures
// whose elements have sections of their own, empty lists.
struct Branch {
  Leaf First;
  std::string Name;
  StructList<Leaf> Leaves;
  std::vector<std::wstring> Labels;
  Leaf Last;
  bool Flag = false;
  FABRIC_STRUCT(Branch, (1, 0), FABRIC_FIELD(First, 1), FABRIC_FIELD(Name, 2),
                FABRIC_FIELD(Leaves, 3), FABRIC_FIELD(Labels, 4), FABRIC_FIELD(Last, 5),
                FABRIC_FIELD(Flag, 6))
};

struct Tree {
  Branch Trunk;
  StructList<Branch> Branches;
  std::vector<std::string> Tags;
  unsigned long long Size = 0;
  FABRIC_STRUCT(Tree, (1, 0), FABRIC_FIELD(Trunk, 1), FABRIC_FIELD(Branches, 2),
                FABRIC_FIELD(Tags, 3), FABRIC_FIELD(Size, 4))
};

Leaf MakeLeaf(std::wstring text, std::vector<int> numbers) {
  return Leaf{std::move(text), std::move(numbers)};
}

Tree MakeTree(const std::wstring& text) {
  Tree tree;
  tree.Trunk.First = MakeLeaf(text, {1, -2});
  tree.Trunk.Name = "trunk";
  tree.Trunk.Leaves.push_back(std::make_shared<Leaf>(MakeLeaf(L"l0", {})));
  tree.Trunk.Leaves.push_back(std::make_shared<Leaf>(MakeLeaf(text, {3})));
  tree.Trunk.Last = MakeLeaf(L"last", {});
  auto branch = std::make_shared<Branch>();
  branch->First = MakeLeaf(L"b", {4, 5, 6});
  branch->Labels = {text, L"", text};
  branch->Leaves.push_back(std::make_shared<Leaf>(MakeLeaf(L"deep", {7})));
  tree.Branches.push_back(branch);
  tree.Branches.push_back(std::make_shared<Branch>());
  tree.Tags = {"a", "b c"};
  tree.Size = 18446744073709551615ULL;
  return tree;
}

template <class S, class T>
Calls Serializing(const T& value) {
  return [value](Container& c) { Serialize(value, c, static_cast<const S*>(nullptr)); };
}

struct Row {
  const char* what;
  Calls calls;
};

// A literal's characters, NUL included.
template <std::size_t N>
std::wstring Literal(const wchar_t (&text)[N]) {
  return std::wstring(text, N - 1);
}

// Quotes, backslashes, line breaks, beyond ASCII, a NUL, a lone surrogate,
// the value of WEOF and a number past Unicode.
const std::wstring kAwkward =
    Literal(L"say \"hi\" C:\\dir\\\r\nnext=[x]\r\u00e9\u20ac\U0001F600\0end") +
    std::wstring{static_cast<wchar_t>(0xD800), static_cast<wchar_t>(-1),
                 static_cast<wchar_t>(0x110000)};

const Row kRows[] = {
    {"declared structures, files' strategy",
     Serializing<samples::FileStrategy>(samples::MakeSample())},
    {"declared structures with version pairs at every level",
     Serializing<samples::WireStrategy>(samples::MakeSample())},
    {"default structures", Serializing<samples::FileStrategy>(samples::Sample())},
    {"lists of structures with sections, empty lists",
     Serializing<BasicSerializationStrategy>(MakeTree(L"t"))},
    {"awkward texts in every shape",
     Serializing<samples::FileStrategy>(MakeTree(kAwkward))},
    {"empty structures", Serializing<BasicSerializationStrategy>(Tree())},
    {"numbers at their limits",
     [](Container& c) {
       c.Set(Tag(1, L"s"), static_cast<short>(-32768));
       c.Set(Tag(2, L"us"), static_cast<unsigned short>(65535));
       c.Set(Tag(3, L"i"), -2147483647 - 1);
       c.Set(Tag(4, L"u"), 4294967295u);
       c.Set(Tag(5, L"ll"), -9223372036854775807LL - 1);
       c.Set(Tag(6, L"ull"), 18446744073709551615ULL);
       c.Set(Tag(7, L"zero"), 0);
       c.Set(Tag(8, L"v"), version_t(65535, 0));
     }},
    {"flags and blobs",
     [](Container& c) {
       c.Set(Tag(1, L"yes"), true);
       c.Set(Tag(2, L"no"), false);
       c.Set(Tag(3, L"none"), std::vector<unsigned char>{});
       c.Set(Tag(4, L"one"), std::vector<unsigned char>{0xFF});
       c.Set(Tag(5, L"two"), std::vector<unsigned char>{0, 0xFE});
       c.Set(Tag(6, L"three"), std::vector<unsigned char>{1, 2, 3});
     }},
    {"chars, quoted where unquoted would not read back",
     [](Container& c) {
       static const wchar_t* const kNames[] = {L"blank", L"quote", L"lf",  L"tab", L"equals",
                                               L"nul",   L"slash", L"cr",  L"x",   L"bracket"};
       const char chars[] = {' ', '"', '\n', '\t', '=', '\0', '\\', '\r', 'x', '['};
       for (unsigned i = 0; i < sizeof chars; ++i) c.Set(Tag(i, kNames[i]), chars[i]);
       ContainerPtr unsigned_chars = c.CreateContainer(Tag(100, L"unsigned"));
       for (unsigned i = 0; i < sizeof chars; ++i)
         unsigned_chars->Set(Tag(i, kNames[i]), static_cast<unsigned char>(chars[i]));
     }},
    {"a char that is no character of its own",
     [](Container& c) { c.Set(Tag(1, L"c"), static_cast<char>(0xC3)); }},
    {"wide texts",
     [](Container& c) {
       c.Set(Tag(1, L"awkward"), kAwkward);
       c.Set(Tag(2, L"empty"), std::wstring());
       c.Set(Tag(3, L"weof"), std::wstring(100, static_cast<wchar_t>(-1)));
     }},
    {"narrow texts: ASCII, a NUL ends them",
     [](Container& c) {
       c.Set(Tag(1, L"ascii"), std::string("a \"b\" \\ c\r\n"));
       c.Set(Tag(2, L"nul"), std::string("ab\0cd", 5));
       c.Set(Tag(3, L"empty"), std::string());
     }},
    {"a narrow text beyond ASCII",
     [](Container& c) { c.Set(Tag(1, L"utf8"), std::string("caf\xc3\xa9 \xf0\x9f\x98\x80")); }},
    {"a narrow text that does not convert",
     [](Container& c) {
       c.Set(Tag(1, L"before"), 1);
       c.Set(Tag(2, L"bad"), std::string("x\xff"));
     }},
    {"names beyond ASCII, empty and absent",
     [](Container& c) {
       c.Set(Tag(1, L"\u00e9t\u00e9"), 1);
       ContainerPtr empty = c.CreateContainer(Tag(2, L""));
       empty->Set(Tag(1, nullptr), 2);
       empty->CreateContainer(Tag(2, L"under"))->Set(Tag(1, L"k"), 3);
       c.CreateContainer(Tag(3, L"\u00e9"))->CreateContainer(Tag(1, L""))->Set(Tag(1, L"k"), 4);
     }},
    {"names that leave ASCII late, and long ones",
     [](Container& c) {
       static const std::wstring kLong(100, L'n');
       static const std::wstring kLongThenBeyond = std::wstring(70, L'm') + L"\u00e9";
       c.Set(Tag(1, L"caf\u00e9"), 1);
       c.Set(Tag(2, kLong.c_str()), 2);
       c.Set(Tag(3, kLongThenBeyond.c_str()), 3);
       c.CreateContainer(Tag(4, L"sectio\u00f1"))->Set(Tag(1, kLong.c_str()), 4);
     }},
    {"sections after every value of their level, depth first",
     [](Container& c) {
       ContainerPtr a = c.CreateContainer(Tag(1, L"a"));
       a->Set(Tag(1, L"a1"), 1);
       ContainerPtr aa = a->CreateContainer(Tag(2, L"aa"));
       aa->Set(Tag(1, L"aa1"), 1);
       a->Set(Tag(3, L"a2"), 2);
       c.Set(Tag(2, L"root1"), 1);
       c.CreateContainer(Tag(3, L"empty"));
       ContainerPtr b = c.CreateContainer(Tag(4, L"b"));
       b->CreateContainer(Tag(1, L"bb"))->CreateContainer(Tag(1, L"bbb"))->Set(Tag(1, L"k"), 3);
       b->Set(Tag(2, L"b1"), 1);
       c.Set(Tag(5, L"root2"), 2);
     }},
    {"arrays: empty, simple, of containers, mixed",
     [](Container& c) {
       c.CreateArray(Tag(1, L"empty"), 0);
       ArrayPtr simple = c.CreateArray(Tag(2, L"n"), 3);
       simple->Set(0, 1);
       simple->Set(1, std::wstring(L"two\n"));
       simple->Set(2, ' ');
       ArrayPtr sections = c.CreateArray(Tag(3, L"s"), 3);
       ContainerPtr first = sections->CreateContainer(0);
       first->CreateContainer(Tag(1, L"inner"))->Set(Tag(1, L"k"), 1);
       first->Set(Tag(2, L"after"), 2);
       ArrayPtr list = first->CreateArray(Tag(3, L"list"), 2);
       list->CreateContainer(0);
       list->CreateContainer(1)->Set(Tag(1, L"deep"), 3);
       sections->CreateContainer(1);
       sections->Set(2, 7);
       c.Set(Tag(4, L"after"), 4);
     }},
    {"an array item never set",
     [](Container& c) { c.CreateArray(Tag(1, L"a"), 2)->Set(0, 1); }},
    {"an array item passed over",
     [](Container& c) { c.CreateArray(Tag(1, L"a"), 2)->Set(1, 1); }},
};

class IniTextWriterTest : public ::testing::TestWithParam<const char*> {
 protected:
  CommonFiles::testing::ScopedLocale locale_{GetParam()};
};

TEST_P(IniTextWriterTest, TheContainersBytesOrItsError) {
  ASSERT_TRUE(locale_.ok()) << GetParam();
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(Straight(row.calls), FromTree(row.calls));
  }
}

// Every row written by writers that take over one room in turn, each after
// whatever the one before left (its error, an unfilled array, open levels):
// the same text as a writer of its own.
TEST_P(IniTextWriterTest, WritersOfOneRoomInTurnWriteWhatEachWouldAlone) {
  ASSERT_TRUE(locale_.ok()) << GetParam();
  TextWriter::Room room;
  for (int pass = 0; pass < 2; ++pass) {
    for (const Row& row : kRows) {
      SCOPED_TRACE(row.what);
      EXPECT_EQ(Outcome([&] {
                  std::string out;
                  TextWriter writer(out, LineBreaks::Keep, room);
                  row.calls(*writer.Root());
                  return writer.Finish() ? out : std::string("unfilled");
                }),
                Straight(row.calls));
    }
  }
}

// A handle kept from the writer before belongs to that writer's text: the
// next writer of the room makes its own levels, and neither text takes the
// other's values.
TEST(IniTextWriterFormTest, AHandleKeptFromTheWriterBeforeStaysWithItsText) {
  TextWriter::Room room;
  std::string first, second;
  ContainerPtr kept;
  {
    TextWriter writer(first, LineBreaks::Keep, room);
    kept = writer.Root();
    kept->Set(Tag(1, L"a"), 1);
  }
  TextWriter writer(second, LineBreaks::Keep, room);
  const ContainerPtr root = writer.Root();
  kept->Set(Tag(2, L"b"), 2);
  root->Set(Tag(1, L"c"), 3);
  EXPECT_TRUE(writer.Finish());
  EXPECT_EQ(first, "a=1\nb=2\n");
  EXPECT_EQ(second, "c=3\n");
}

INSTANTIATE_TEST_SUITE_P(Locales, IniTextWriterTest, ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param) == "C" ? "C" : "Utf8";
                         });

// What the shape of the text is, once, in full; the differential rows above
// keep the rest of it equal to the container's.
TEST(IniTextWriterFormTest, ValuesThenSectionsDepthFirst) {
  CommonFiles::testing::ScopedLocale locale("C.UTF-8");
  ASSERT_TRUE(locale.ok());
  EXPECT_EQ(Straight(Serializing<BasicSerializationStrategy>(MakeTree(L"t"))),
            "__VersionInfo=\"1.0\"\n"
            "Tags=\"a\"\n"
            "Tags=\"b c\"\n"
            "Size=18446744073709551615\n"
            "[Trunk]\n"
            "__VersionInfo=\"1.0\"\n"
            "Name=\"trunk\"\n"
            "Flag=no\n"
            "[Trunk:First]\n"
            "__VersionInfo=\"1.0\"\n"
            "Text=\"t\"\n"
            "Numbers=1\n"
            "Numbers=-2\n"
            "[Trunk:Leaves]\n"
            "__VersionInfo=\"1.0\"\n"
            "Text=\"l0\"\n"
            "[Trunk:Leaves]\n"
            "__VersionInfo=\"1.0\"\n"
            "Text=\"t\"\n"
            "Numbers=3\n"
            "[Trunk:Last]\n"
            "__VersionInfo=\"1.0\"\n"
            "Text=\"last\"\n"
            "[Branches]\n"
            "__VersionInfo=\"1.0\"\n"
            "Name=\"\"\n"
            "Labels=\"t\"\n"
            "Labels=\"\"\n"
            "Labels=\"t\"\n"
            "Flag=no\n"
            "[Branches:First]\n"
            "__VersionInfo=\"1.0\"\n"
            "Text=\"b\"\n"
            "Numbers=4\n"
            "Numbers=5\n"
            "Numbers=6\n"
            "[Branches:Leaves]\n"
            "__VersionInfo=\"1.0\"\n"
            "Text=\"deep\"\n"
            "Numbers=7\n"
            "[Branches:Last]\n"
            "__VersionInfo=\"1.0\"\n"
            "Text=\"\"\n"
            "[Branches]\n"
            "__VersionInfo=\"1.0\"\n"
            "Name=\"\"\n"
            "Flag=no\n"
            "[Branches:First]\n"
            "__VersionInfo=\"1.0\"\n"
            "Text=\"\"\n"
            "[Branches:Last]\n"
            "__VersionInfo=\"1.0\"\n"
            "Text=\"\"\n");
}

// Escaped, every control character inside quotes is its escape
// (common_files/control_escape.h: \r, \n, \t, \x1b, \u009b), after the
// backslashes are doubled; a char value that is one goes between quotes as
// well; the lines' own ends stay as they are. Kept, the bytes are the
// container's.
TEST(IniTextWriterFormTest, EscapedControlCharactersInsideQuotesOnly) {
  CommonFiles::testing::ScopedLocale locale("C.UTF-8");
  ASSERT_TRUE(locale.ok());
  const Calls calls = [](Container& c) {
    c.Set(Tag(1, L"w"), std::wstring(L"a\\\r\n\"b"));
    c.Set(Tag(2, L"n"), std::string("x\ny\xc3\xa9"));
    c.Set(Tag(3, L"lf"), '\n');
    c.Set(Tag(4, L"cr"), '\r');
    c.CreateArray(Tag(5, L"items"), 1)->Set(0, std::wstring(L"\r"));
    // A terminal's window title and its query of the cursor, DEL and the
    // one-character CSI, wide and narrow.
    c.Set(Tag(6, L"title"), std::wstring(L"\x1b]0;owned\x07\t\x7f\x9b" L"6n"));
    c.Set(Tag(7, L"bytes"), std::string("\x1b[2J\x00", 5) + "\xc2\x9b" + "6n");
    c.Set(Tag(8, L"esc"), '\x1b');
  };
  EXPECT_EQ(Straight(calls, LineBreaks::Escape),
            "w=\"a\\\\\\r\\n\\\"b\"\n"
            "n=\"x\\ny\xc3\xa9\"\n"
            "lf=\"\\n\"\n"
            "cr=\"\\r\"\n"
            "items=\"\\r\"\n"
            "title=\"\\x1b]0;owned\\x07\\t\\x7f\\u009b6n\"\n"
            "bytes=\"\\x1b[2J\"\n"
            "esc=\"\\x1b\"\n");
  EXPECT_EQ(Straight(calls, LineBreaks::Keep),
            "w=\"a\\\\\r\n\\\"b\"\n"
            "n=\"x\ny\xc3\xa9\"\n"
            "lf=\"\n\"\n"
            "cr=\r\n"
            "items=\"\r\"\n"
            "title=\"\x1b]0;owned\x07\t\x7f\xc2\x9b" "6n\"\n"
            "bytes=\"\x1b[2J\"\n"
            "esc=\x1b\n");
  EXPECT_EQ(Straight(calls, LineBreaks::Keep), FromTree(calls));
}

// A settings file keeps every byte of its values: what the writer keeps
// reads back as it was, the control characters every form of the settings
// carries (tab, line breaks, DEL, C1) included; a value with another control
// character is kept in the text too, and refused where it is read (no XML
// form could carry it: carried_text.h).
TEST(IniTextWriterFormTest, KeptControlCharactersReadBack) {
  CommonFiles::testing::ScopedLocale locale("C.UTF-8");
  ASSERT_TRUE(locale.ok());
  const std::wstring wide = L"\x9b]0;t\x7f \t\x85\r\nend";
  const std::string narrow = "[2J\x7f\t\xc2\x85";
  const std::wstring uncarried = L"\x1b]0;t\x07";
  std::string text;
  {
    TextWriter writer(text, LineBreaks::Keep);
    const ContainerPtr root = writer.Root();
    root->Set(Tag(1, L"w"), wide);
    root->Set(Tag(2, L"n"), narrow);
    root->Set(Tag(3, L"u"), uncarried);
    ASSERT_TRUE(writer.Finish());
  }
  EXPECT_NE(text.find("u=\"\x1b]0;t\x07\""), std::string::npos) << text;
  const ConstContainerPtr read = CreateContainerWithMultilineSupport(text);
  std::wstring w;
  std::string n;
  read->Get(Tag(1, L"w"), w);
  read->Get(Tag(2, L"n"), n);
  EXPECT_EQ(w, wide);
  EXPECT_EQ(n, narrow);
  try {
    read->Get(Tag(3, L"u"), w);
    ADD_FAILURE() << "read";
  } catch (const ContainerElementAccessError& e) {
    EXPECT_EQ(e.Reason(), ContainerElementAccessError::InvalidData);
  }
}

// Calls in document order only: a level closed, an item set again or out
// of order, a name a second time (the container would replace that entry in
// its place), arrays in arrays, reads.
TEST(IniTextWriterFormTest, CallsOutOfDocumentOrderAndReadsAreRefused) {
  std::string out;
  TextWriter writer(out, LineBreaks::Keep);
  ContainerPtr root = writer.Root();
  EXPECT_THROW(writer.Root(), UnsupportedOperationError);
  ContainerPtr first = root->CreateContainer(Tag(1, L"first"));
  first->Set(Tag(1, L"x"), 1);
  EXPECT_THROW(first->Set(Tag(2, L"x"), 2), UnsupportedOperationError);
  root->Set(Tag(2, L"second"), 2);  // closes "first"
  EXPECT_THROW(first->Set(Tag(3, L"y"), 3), UnsupportedOperationError);
  EXPECT_THROW(root->Set(Tag(3, L"first"), 3), UnsupportedOperationError);
  ArrayPtr items = root->CreateArray(Tag(4, L"items"), 3);
  items->Set(1, 1);
  EXPECT_THROW(items->Set(1, 1), UnsupportedOperationError);
  EXPECT_THROW(items->Set(0, 1), UnsupportedOperationError);
  EXPECT_THROW(items->Set(3, 1), ArrayElementAccessError);
  EXPECT_THROW(items->CreateArray(2, 1), UnsupportedOperationError);
  int value = 0;
  EXPECT_THROW(root->Get(Tag(2, L"second"), value), UnsupportedOperationError);
  EXPECT_THROW(root->Exists(Tag(2, L"second")), UnsupportedOperationError);
  EXPECT_THROW(root->GetContainer(Tag(1, L"first")), UnsupportedOperationError);
  items->Set(2, 2);
  EXPECT_FALSE(writer.Finish()) << "item 0 was passed over";
  EXPECT_EQ(out, "second=2\nitems=1\nitems=2\n[first]\nx=1\n");
  EXPECT_THROW(root->Set(Tag(5, L"late"), 5), UnsupportedOperationError);
}

}  // namespace
}  // namespace fabric::Serialization::IniFile
