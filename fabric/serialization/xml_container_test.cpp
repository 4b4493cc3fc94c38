/*
 * Drives the XML form of containers and arrays from both ends: trees built through handles are
 * compared with the exact text they write, and documents, hand-written or just written, are parsed
 * and read back as typed values. Failures are checked by exception type and, for element access,
 * by the index, name or reason carried. Shared helpers turn a container into text, parse a
 * document into a writable tree, or read one text both as a container entry and as an array item.
 * The program's allocation operators are replaced here too, so that the last test can compare a
 * count taken before reading with one taken after.
 */
#include "fabric/serialization/xml_container.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <limits>
#include <locale>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "common_files/testing/locale.h"
#include "fabric/error/error.h"
#include "fabric/serialization/errors.h"
#include "fabric/serialization/strategy.h"
#include "fabric/serialization/struct_decl.h"
#include "fabric/text/string_conv.h"

// Every allocation of the program through operator new, counted for the
// growth test: it counts what reading costs instead of timing it.
namespace {
// Atomic because operator new may run on any thread. It is constant-initialised, so allocations
// made while other globals are being constructed are counted correctly. Freeing does not lower it,
// so a test has to work with the difference between two readings.
std::atomic<long long> g_allocations{0};

// Reports failure as null, which suits the nothrow operators directly; the throwing ones pass the
// result through OrThrow. A request for 0 bytes asks for 1, since malloc(0) may return null and
// that would be taken for exhausted memory.
void* Allocate(std::size_t size) noexcept {
  ++g_allocations;
  return std::malloc(size == 0 ? 1 : size);
}
void* AllocateAligned(std::size_t size, std::align_val_t alignment) noexcept {
  ++g_allocations;
  const auto align = static_cast<std::size_t>(alignment);
  // The size is rounded up to a multiple of the alignment, as aligned_alloc traditionally
  // requires: 20 bytes at alignment 16 become (20 + 15) / 16 * 16 = 32.
  return std::aligned_alloc(align, (size + align - 1) / align * align);
}
// Separates the two families of operators: the throwing forms may not return null, the nothrow
// forms must.
void* OrThrow(void* p) {
  if (!p) throw std::bad_alloc();
  return p;
}
}  // namespace

// The replacements below are the program's allocation functions: each pairs
// the C library's allocation with its free, which an optimising compiler that
// sees new's body inlined into delete's caller mistakes for a mismatch.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) { return OrThrow(Allocate(size)); }
// The array, nothrow and aligned forms are all replaced as well, so that no allocation slips past
// the counter and no block comes from an allocator other than the C library's.
void* operator new[](std::size_t size) { return OrThrow(Allocate(size)); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new(std::size_t size, std::align_val_t a) { return OrThrow(AllocateAligned(size, a)); }
void* operator new[](std::size_t size, std::align_val_t a) {
  return OrThrow(AllocateAligned(size, a));
}
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return AllocateAligned(size, a);
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return AllocateAligned(size, a);
}
// One body serves every form of delete because free releases blocks from malloc and aligned_alloc
// alike. The size and alignment arguments are therefore not needed. A new allocation path above
// must keep returning memory that free accepts.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace fabric::Serialization::ExpatXml {
namespace {

using Bytes = std::vector<unsigned char>;

// Wide texts pass through LC_CTYPE; every case runs under a known UTF-8
// locale and puts the previous one back.
using XmlContainerTest = CommonFiles::testing::Utf8LocaleTest;

// The bytes are taken over unchanged, so comparisons with the result are byte for byte, UTF-8
// sequences included. Passing false replaces the vector's contents instead of appending.
std::string TextOf(const Container& c) {
  Bytes bytes;
  EXPECT_TRUE(c.GetBinary(bytes, false));
  return std::string(bytes.begin(), bytes.end());
}

// A writable container over a parsed document (the factories hand out
// read-only ones).
ContainerPtr Writable(const std::string& xml) {
  // EXPECT_TRUE records a failed parse but does not stop, so the result is wrapped either way;
  // pass well-formed text. The parser is local, and the returned container has to live on without
  // it.
  ExpatParserWrapper parser;
  EXPECT_TRUE(parser.Parse(xml.data(), xml.data() + xml.size(), true));
  return std::make_shared<ContainerImpl>(parser.GetResult());
}

// The entry most tests write and read. Lookup goes by the name "v"; the id shows up in errors
// only.
const Tag kV(1, L"v");

// ---- Writing -------------------------------------------------------------------------

TEST_F(XmlContainerTest, WritesOneLineWithNothingBetweenElements) {
  // An element without content is written as a start and an end tag, not in the short
  // "<root></root>" alternative with a single tag.
  auto root = CreateContainer("root");
  EXPECT_EQ(TextOf(*root), "<root></root>");

  root->Set(Tag(1, L"Enabled"), true);
  root->Set(Tag(2, L"Count"), 5u);
  // Both items exist as soon as the array is created; Set fills them by index. The handle writes
  // straight into the tree, so nothing has to be handed back to root.
  auto paths = root->CreateArray(Tag(3, L"Paths"), 2);
  paths->Set(0, std::wstring(L"/tmp"));
  paths->Set(1, std::wstring(L"/var"));
  // The handle is a temporary that dies with the statement, yet the entry stays, because the tree
  // holds the element.
  root->CreateContainer(Tag(4, L"Limits"))->Set(Tag(1, L"Max"), -1);
  EXPECT_EQ(TextOf(*root),
            "<root><Enabled>yes</Enabled><Count>5</Count><Paths><Paths.element>/tmp"
            "</Paths.element><Paths.element>/var</Paths.element></Paths><Limits><Max>-1</Max>"
            "</Limits></root>");

  // Append keeps what the vector holds; replace drops it.
  Bytes bytes = {'x'};
  ASSERT_TRUE(CreateContainer("a")->GetBinary(bytes, true));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "x<a></a>");
  ASSERT_TRUE(CreateContainer("b")->GetBinary(bytes, false));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "<b></b>");
}

// Set looks for an entry of that name and overwrites it where it stands, even with a value of
// another type. CreateArray does no such lookup: a second call with the same name adds a second
// element, and GetArray then finds the first.
TEST_F(XmlContainerTest, SetReplacesInPlaceAndCreateArrayAlwaysAppends) {
  auto root = CreateContainer("root");
  root->Set(Tag(1, L"A"), 1);
  root->Set(Tag(2, L"B"), 2);
  root->Set(Tag(1, L"A"), std::string("three"));
  EXPECT_EQ(TextOf(*root), "<root><A>three</A><B>2</B></root>");

  root->CreateArray(Tag(3, L"L"), 1)->Set(0, 1);
  root->CreateArray(Tag(3, L"L"), 2);
  EXPECT_EQ(TextOf(*root),
            "<root><A>three</A><B>2</B><L><L.element>1</L.element></L>"
            "<L><L.element></L.element><L.element></L.element></L></root>");
  EXPECT_EQ(root->GetArray(Tag(3, L"L"))->Size(), 1u);  // the first one

  // The tag id plays no part: another id, same name, same entry.
  int value = 0;
  // Written with id 2 and read with id 99: the name "B" alone decides.
  root->Get(Tag(99, L"B"), value);
  EXPECT_EQ(value, 2);
}

// Two handles to one element see each other's writes. CreateContainer under a name already in use
// swaps the element out, unlike CreateArray, and a handle to the old one stays usable but no
// longer reaches the document.
TEST_F(XmlContainerTest, HandlesAreViewsAndReplacedElementsDetach) {
  auto root = CreateContainer("root");
  auto first = root->CreateContainer(Tag(1, L"Limits"));
  first->Set(Tag(1, L"Max"), 1);
  auto again = root->GetContainer(Tag(1, L"Limits"));
  again->Set(Tag(2, L"Min"), 0);
  EXPECT_EQ(TextOf(*first), "<Limits><Max>1</Max><Min>0</Min></Limits>");
  EXPECT_EQ(TextOf(*root), "<root><Limits><Max>1</Max><Min>0</Min></Limits></root>");

  auto replacement = root->CreateContainer(Tag(1, L"Limits"));
  first->Set(Tag(3, L"Lost"), 1);  // the old element is no longer in the tree
  replacement->Set(Tag(1, L"Max"), 2);
  EXPECT_EQ(TextOf(*root), "<root><Limits><Max>2</Max></Limits></root>");
}

// An item takes the name of its array plus ".element", and an array that is itself an item passes
// its longer name on: item 0 of Paths holds "Paths.element.element". Entries of a container item
// keep their own tag names.
TEST_F(XmlContainerTest, ArrayItemsAreNamedAfterTheirArray) {
  auto root = CreateContainer("root");
  auto paths = root->CreateArray(Tag(1, L"Paths"), 2);
  paths->CreateArray(0, 1)->Set(0, std::string("x"));
  paths->CreateContainer(1)->Set(Tag(1, L"Name"), std::string("y"));
  // An array of no items still writes its element, so after reading it is found with size 0
  // instead of raising the not-found error.
  root->CreateArray(Tag(2, L"None"), 0);
  EXPECT_EQ(TextOf(*root),
            "<root><Paths><Paths.element><Paths.element.element>x</Paths.element.element>"
            "</Paths.element><Paths.element><Name>y</Name></Paths.element></Paths>"
            "<None></None></root>");

  auto read = CreateContainerFromXml(TextOf(*root));
  EXPECT_EQ(read->GetArray(Tag(2, L"None"))->Size(), 0u);
  std::string text;
  read->GetArray(Tag(1, L"Paths"))->GetArray(0)->Get(0, text);
  EXPECT_EQ(text, "x");
  read->GetArray(Tag(1, L"Paths"))->GetContainer(1)->Get(Tag(1, L"Name"), text);
  EXPECT_EQ(text, "y");
}

// With one item, index 1 is the first one out of range. The array does not grow on demand: each
// access by that index, reading or creating, must throw and leave the text as it was.
TEST_F(XmlContainerTest, WritingBeyondTheLastItemChangesNothing) {
  auto root = CreateContainer("root");
  auto array = root->CreateArray(Tag(1, L"L"), 1);
  const std::string before = TextOf(*root);
  // Lambdas without captures convert to plain function pointers, which lets one table hold all the
  // calls.
  const struct {
    const char* name;
    void (*act)(Array&);
  } cases[] = {
      {"Set", [](Array& a) { a.Set(1, 5); }},
      {"Get",
       [](Array& a) {
         int v;
         a.Get(1, v);
       }},
      {"CreateContainer", [](Array& a) { a.CreateContainer(1); }},
      {"CreateArray", [](Array& a) { a.CreateArray(1, 2); }},
      {"GetContainer", [](Array& a) { a.GetContainer(1); }},
      {"GetArray", [](Array& a) { a.GetArray(1); }},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    try {
      k.act(*array);
      ADD_FAILURE() << "no exception";
    } catch (const ArrayElementAccessError& e) {
      EXPECT_EQ(e.ElementIndex(), 1u);
      EXPECT_EQ(e.Reason(), ArrayElementAccessError::NotFound);
    }
    // Comparing the whole text would also catch an item added before the exception was thrown.
    EXPECT_EQ(TextOf(*root), before);
  }
}

// Items are picked by name: "element" and "L.element" count, "note" does not. Index 1 is therefore
// the third child, holding 2, and the size is 2 although the array element has three children.
TEST_F(XmlContainerTest, OlderItemNamesCountAndOtherChildrenDoNot) {
  auto root =
      Writable("<root><L><element>1</element><note>n</note><L.element>2</L.element></L></root>");
  auto array = root->GetArray(Tag(1, L"L"));
  ASSERT_EQ(array->Size(), 2u);
  int value = 0;
  array->Get(1, value);
  EXPECT_EQ(value, 2);
  array->Set(0, 5);  // the new item carries the current name, in the old one's place
  EXPECT_EQ(TextOf(*root),
            "<root><L><L.element>5</L.element><note>n</note><L.element>2</L.element></L></root>");
  // The skipped note gives the element a third child, but index 2 is still past the last item.
  EXPECT_THROW(array->Get(2, value), ArrayElementAccessError);
}

TEST_F(XmlContainerTest, MarkupCharactersAreEscapedAndReadBack) {
  auto root = CreateContainer("root");
  // Only <, > and & are replaced on writing; quotes are harmless in element text. The "&amp;"
  // already in the input has to become "&amp;amp;", or it would read back as a bare "&".
  const std::string text = "a<b>&c \"d\" 'e' &amp;";
  root->Set(kV, text);
  EXPECT_EQ(TextOf(*root), "<root><v>a&lt;b&gt;&amp;c \"d\" 'e' &amp;amp;</v></root>");
  std::string read;
  CreateContainerFromXml(TextOf(*root))->Get(kV, read);
  EXPECT_EQ(read, text);

  // A narrow string ends at its first NUL.
  root->Set(kV, std::string("ab\0cd", 5));
  // The length 5 is passed explicitly so that the std::string really contains the NUL and "cd"
  // after it; the literal alone would have been cut at the NUL by the constructor.
  EXPECT_EQ(TextOf(*root), "<root><v>ab</v></root>");
}

// ---- Forbidden characters --------------------------------------------------------------

// A document must not hold what XML 1.0 excludes; the writer puts "?" in its
// place (one per offending character or stray byte), so the output parses and
// reads back with the substitutes.
TEST_F(XmlContainerTest, CharactersXmlForbidsAreWrittenAsQuestionMarks) {
  // Literals are split after some hex escapes because such an escape takes in every hex digit that
  // follows: "\x01b" would be the single character 0x1B. Malformed UTF-8 costs one "?" per byte,
  // so the three bytes of an encoded surrogate give three, while the well-formed but forbidden
  // U+FFFE gives one.
  const struct {
    const char* name;
    std::string narrow;
    std::string written;
  } narrow_cases[] = {
      {"C0 controls",
       "a\x01"
       "b\x08"
       "c\x0B"
       "d\x0C"
       "e\x1F",
       "a?b?c?d?e?"},
      {"allowed controls", "\t\n", "\t\n"},
      {"DEL is allowed", "\x7F", "\x7F"},
      {"U+FFFE and U+FFFF", "\xEF\xBF\xBE|\xEF\xBF\xBF", "?|?"},
      {"U+FFFD and U+10000 are allowed", "\xEF\xBF\xBD\xF0\x90\x80\x80",
       "\xEF\xBF\xBD\xF0\x90\x80\x80"},
      {"stray byte",
       "a\xFF"
       "b",
       "a?b"},
      {"truncated sequence", "a\xE2\x82", "a??"},
      {"encoded surrogate", "\xED\xA0\x80", "???"},
      {"overlong form", "\xC0\xAF", "??"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", "????"},
  };
  for (const auto& k : narrow_cases) {
    SCOPED_TRACE(k.name);
    auto root = CreateContainer("r");
    root->Set(kV, k.narrow);
    const std::string text = TextOf(*root);
    EXPECT_EQ(text, "<r><v>" + k.written + "</v></r>");
    std::string read;
    // Parsing what was just written is the real check: a forbidden character left in the output
    // would make the reader throw here.
    ASSERT_NO_THROW(CreateContainerFromXml(text)->Get(kV, read));
    EXPECT_EQ(read, k.written);
  }

  // Wide input has one "?" per wide character, however many bytes its code would need. The casts
  // build values that a literal cannot express, such as a lone surrogate or a negative number.
  const struct {
    const char* name;
    std::wstring wide;
    std::string written;
  } wide_cases[] = {
      {"escape in a file name", L"/home/u/a\x1B[31m.txt", "/home/u/a?[31m.txt"},
      {"lone surrogate", std::wstring(1, static_cast<wchar_t>(0xD800)), "?"},
      {"beyond U+10FFFF", std::wstring(1, static_cast<wchar_t>(0x110000)), "?"},
      {"negative value", std::wstring(1, static_cast<wchar_t>(-1)), "?"},
      {"U+FFFF", L"\xFFFF", "?"},
      {"kept", L"Stra\u00DFe \U0001F600",
       "Stra\xC3\x9F"
       "e \xF0\x9F\x98\x80"},
  };
  for (const auto& k : wide_cases) {
    SCOPED_TRACE(k.name);
    auto root = CreateContainer("r");
    // The array is created before "v" is set, so it comes first in the expected text; children are
    // written in the order they were added.
    auto array = root->CreateArray(Tag(2, L"a"), 1);
    root->Set(kV, k.wide);
    array->Set(0, k.wide);
    const std::string text = TextOf(*root);
    EXPECT_EQ(text,
              "<r><a><a.element>" + k.written + "</a.element></a><v>" + k.written + "</v></r>");
    std::wstring read;
    ASSERT_NO_THROW(CreateContainerFromXml(text)->Get(kV, read));
    EXPECT_EQ(read, fabric::text::string_conv<wchar_t>(k.written));
  }

  // Single-byte values: a control character or a lone byte above 127.
  auto root = CreateContainer("r");
  root->Set(Tag(1, L"c"), '\x01');
  // 200 is 0xC8, which opens a two-byte UTF-8 sequence. Standing alone it is invalid, so it is
  // replaced like any stray byte.
  root->Set(Tag(2, L"u"), static_cast<unsigned char>(200));
  const std::string text = TextOf(*root);
  EXPECT_EQ(text, "<r><c>?</c><u>?</u></r>");
  char c = 0;
  CreateContainerFromXml(text)->Get(Tag(1, L"c"), c);
  EXPECT_EQ(c, '?');
}

// ---- Reading values --------------------------------------------------------------------

// Reads `content` (raw XML text) as T from a container entry and from an array
// item; nullopt expects the access error with `reason`.
template <class T>
void ExpectRead(const std::string& content, const std::optional<T>& expected, int reason = 2) {
  SCOPED_TRACE("text \"" + content + "\"");
  // The same text is placed once as an entry and once as an array item, since the two are read
  // through different classes that throw different exceptions. The content is inserted unescaped,
  // so it may hold references or CDATA but must keep the document well formed.
  auto root = CreateContainerFromXml("<r><v>" + content + "</v><a><a.element>" + content +
                                     "</a.element></a></r>");
  T from_entry{}, from_item{};
  // ASSERT_NO_THROW leaves this helper only, not the calling test, so the remaining cases of a
  // list still run.
  if (expected) {
    ASSERT_NO_THROW(root->Get(kV, from_entry));
    ASSERT_NO_THROW(root->GetArray(Tag(2, L"a"))->Get(0, from_item));
    EXPECT_EQ(from_entry, *expected);
    EXPECT_EQ(from_item, *expected);
    return;
  }
  try {
    root->Get(kV, from_entry);
    // Reached only when the read succeeded, which would otherwise pass unnoticed.
    ADD_FAILURE() << "entry read";
  } catch (const ContainerElementAccessError& e) {
    EXPECT_EQ(e.Reason(), reason);
    EXPECT_EQ(e.ElementName(), L"v");
  }
  try {
    root->GetArray(Tag(2, L"a"))->Get(0, from_item);
    ADD_FAILURE() << "item read";
  } catch (const ArrayElementAccessError& e) {
    EXPECT_EQ(e.Reason(), reason);
    EXPECT_EQ(e.ElementIndex(), 0u);
  }
}

// Letter case is ignored but the text must match as a whole: a blank on either side is refused,
// although numbers accept leading ones.
TEST_F(XmlContainerTest, BooleansReadFromThreeSpellingsInAnyCase) {
  const std::pair<const char*, std::optional<bool>> cases[] = {
      {"yes", true},          {"YES", true},          {"True", true},     {"1", true},
      {"no", false},          {"No", false},          {"FALSE", false},   {"0", false},
      {" yes", std::nullopt}, {"yes ", std::nullopt}, {"", std::nullopt}, {"2", std::nullopt},
      {"y", std::nullopt},
  };
  for (const auto& [text, expected] : cases) ExpectRead<bool>(text, expected);
}

TEST_F(XmlContainerTest, NumbersReadAsFormattedStreamInput) {
  ExpectRead<int>("42", 42);
  ExpectRead<int>("  \t42", 42);  // leading white space skipped
  ExpectRead<int>("42abc", 42);   // reading stops at the first non-digit
  ExpectRead<int>("-7", -7);
  ExpectRead<int>("abc", std::nullopt);
  ExpectRead<int>("", std::nullopt);
  // One above the largest int. Out-of-range numbers are refused and not wrapped or clamped, and
  // the same goes for 32768 as a short.
  ExpectRead<int>("2147483648", std::nullopt);
  ExpectRead<short>("-32768", -32768);
  ExpectRead<short>("32768", std::nullopt);
  ExpectRead<unsigned short>("65535", 65535);
  ExpectRead<unsigned short>("70000", std::nullopt);
  ExpectRead<unsigned int>("4294967295", 4294967295u);
  ExpectRead<long long>("-9223372036854775808", std::numeric_limits<long long>::min());
  ExpectRead<unsigned long long>("18446744073709551615",
                                 std::numeric_limits<unsigned long long>::max());
  ExpectRead<unsigned long long>("18446744073709551616", std::nullopt);
}

// The reader parses numbers without a stream; what a stream of the classic
// locale makes of a text stays the rule, signs and wrap-around included.
template <class T>
void ExpectAsTheStreamReads(const std::string& text) {
  std::istringstream in(text);
  // A new stream starts with the global locale, whose digit grouping could change how a number is
  // read. The classic locale makes the expectation independent of the one the test runs under.
  in.imbue(std::locale::classic());
  T streamed{};
  // The expected value is not written down but taken from the stream: if extraction fails, the
  // container must refuse the text too, and otherwise both must give the same number.
  ExpectRead<T>(text, (in >> streamed) ? std::optional<T>(streamed) : std::nullopt);
}

TEST_F(XmlContainerTest, NumbersReadAsAStreamWouldReadThem) {
  // Every text runs through six types because a limit for one is an ordinary value for another:
  // -32769 fits an int but not a short. Signs in odd places, such as "- 5" and "+-5", and negative
  // input to unsigned types follow the stream as well.
  for (const char* text : {"+5", "-0", "- 5", "+-5", "-", "+", " \t\n12", "0x10", "00012", "5 6",
                           "-1", "-4294967295", "-4294967296", "-2147483648", "-2147483649",
                           "4294967296", "-32769", "-18446744073709551615"}) {
    ExpectAsTheStreamReads<int>(text);
    ExpectAsTheStreamReads<unsigned int>(text);
    ExpectAsTheStreamReads<short>(text);
    ExpectAsTheStreamReads<unsigned short>(text);
    ExpectAsTheStreamReads<long long>(text);
    ExpectAsTheStreamReads<unsigned long long>(text);
  }
}

// A text of exactly one byte is taken as it is, so " " reads as a blank. Longer texts skip leading
// blanks and give the first other character, "  b c" giving 'b'; two blanks leave nothing to take
// and fail.
TEST_F(XmlContainerTest, CharactersAreTheOneByteOrTheFirstNonBlank) {
  ExpectRead<char>("a", 'a');
  ExpectRead<char>("  b c", 'b');
  ExpectRead<char>(" ", ' ');
  ExpectRead<char>("  ", std::nullopt);
  ExpectRead<char>("", std::nullopt);
  ExpectRead<unsigned char>("Z", static_cast<unsigned char>('Z'));
  ExpectRead<unsigned char>("\t", static_cast<unsigned char>('\t'));
}

// Blanks and line breaks are written as themselves (a carriage return as a
// reference); each must read back as the char it was.
TEST_F(XmlContainerTest, BlankAndLineBreakCharsReadBack) {
  for (const char c : {' ', '\t', '\r', '\n'}) {
    SCOPED_TRACE(static_cast<int>(c));
    auto root = CreateContainer("r");
    root->Set(kV, c);
    // The item is stored as unsigned char while the entry is a char, so one pass covers both types
    // and both kinds of access.
    root->CreateArray(Tag(2, L"a"), 1)->Set(0, static_cast<unsigned char>(c));
    const auto read = CreateContainerFromXml(TextOf(*root));
    char from_entry = 0;
    unsigned char from_item = 0;
    ASSERT_NO_THROW(read->Get(kV, from_entry));
    ASSERT_NO_THROW(read->GetArray(Tag(2, L"a"))->Get(0, from_item));
    EXPECT_EQ(from_entry, c);
    EXPECT_EQ(from_item, static_cast<unsigned char>(c));
  }
}

// A reader takes a raw carriage return (alone or before a line feed) for a
// line feed, so the writer must not leave one raw.
TEST_F(XmlContainerTest, CarriageReturnsInTextReadBack) {
  auto root = CreateContainer("r");
  // Covers a carriage return in the middle, before a line feed and at the end. Each becomes
  // "&#13;" while the line feed stays raw, so the pair comes back as two characters.
  const std::string text = "a\rb\r\nc\r";
  root->Set(kV, text);
  root->Set(Tag(2, L"w"), std::wstring(L"\r\r"));
  EXPECT_EQ(TextOf(*root), "<r><v>a&#13;b&#13;\nc&#13;</v><w>&#13;&#13;</w></r>");
  const auto read = CreateContainerFromXml(TextOf(*root));
  std::string narrow;
  std::wstring wide;
  read->Get(kV, narrow);
  read->Get(Tag(2, L"w"), wide);
  EXPECT_EQ(narrow, text);
  EXPECT_EQ(wide, L"\r\r");
}

// Character and entity references and CDATA sections arrive as plain characters; &#65; is "A".
// Empty text is a valid empty string here, whereas numbers, booleans and characters refuse it.
TEST_F(XmlContainerTest, TextsReadWithReferencesResolved) {
  ExpectRead<std::string>("&lt;x&gt; &amp; &#65;", std::string("<x> & A"));
  ExpectRead<std::string>("<![CDATA[<a>&]]>", std::string("<a>&"));
  ExpectRead<std::string>("", std::string());
  ExpectRead<std::wstring>("caf&#xE9; \xC3\xA9", std::wstring(L"caf\u00E9 \u00E9"));
}

// Nothing but the encoding itself is accepted, so a blank or line break inside is an error,
// reported with reason 3 instead of the helper's default 2. "A===" fails because one symbol
// carries six bits, too few for a byte.
TEST_F(XmlContainerTest, ByteVectorsAreStrictBase64) {
  ExpectRead<Bytes>("AQID", Bytes{1, 2, 3});
  ExpectRead<Bytes>("AQI=", Bytes{1, 2});
  ExpectRead<Bytes>("", Bytes{});
  ExpectRead<Bytes>("AQ ID", std::nullopt, 3);
  ExpectRead<Bytes>("AQ\nID", std::nullopt, 3);
  ExpectRead<Bytes>("A===", std::nullopt, 3);

  auto root = CreateContainer("r");
  // Five bytes give eight symbols with one "=" of padding. An empty vector writes an empty
  // element, which reads back as an empty vector.
  root->Set(kV, Bytes{0, 1, 2, 0xFE, 0xFF});
  root->Set(Tag(2, L"e"), Bytes{});
  EXPECT_EQ(TextOf(*root), "<r><v>AAEC/v8=</v><e></e></r>");
}

TEST_F(XmlContainerTest, VersionsAreTwoDecimalNumbers) {
  auto root = CreateContainer("r");
  root->Set(kVersionTag, version_t(1, 12));
  EXPECT_EQ(TextOf(*root), "<r><__VersionInfo>1.12</__VersionInfo></r>");

  // The two parts are separate whole numbers, so "2.10" has minor 10, not 1. A part too large for
  // unsigned short wraps instead of failing: 70000 - 65536 = 4464. Blanks, signs, an absent part
  // and a third part are refused.
  const struct {
    const char* text;
    bool ok;
    unsigned short major_number, minor_number;
  } cases[] = {
      {"2.10", true, 2, 10},  {"0.0", true, 0, 0},   {"70000.1", true, 4464, 1},
      {"2", false, 0, 0},     {"2.", false, 0, 0},   {".1", false, 0, 0},
      {"2.1.0", false, 0, 0}, {" 2.1", false, 0, 0}, {"-1.0", false, 0, 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.text);
    auto read = CreateContainerFromXml(std::string("<r><v>") + k.text + "</v></r>");
    // Starts at 9.9, which none of the cases expects, so a read that left the version untouched
    // would be noticed.
    version_t version(9, 9);
    if (k.ok) {
      read->Get(kV, version);
      EXPECT_EQ(version.first, k.major_number);
      EXPECT_EQ(version.second, k.minor_number);
    } else {
      try {
        read->Get(kV, version);
        ADD_FAILURE() << "read";
      } catch (const ContainerElementAccessError& e) {
        EXPECT_EQ(e.Reason(), ContainerElementAccessError::InvalidType);
      }
    }
  }
}

TEST_F(XmlContainerTest, MissingEntriesAreNotFound) {
  // The three children stand for a value, an empty array and a container; Exists answers for all
  // of them without regard to their kind.
  auto root = CreateContainerFromXml("<r><s>1</s><a></a><c><x>1</x></c></r>");
  EXPECT_TRUE(root->Exists(Tag(1, L"s")));
  EXPECT_TRUE(root->Exists(Tag(1, L"a")));
  EXPECT_TRUE(root->Exists(Tag(1, L"c")));
  EXPECT_FALSE(root->Exists(Tag(1, L"S")));  // names are case-sensitive
  EXPECT_FALSE(root->Exists(Tag(1, L"x")));  // and looked up on this level only

  const Tag missing(7, L"missing");
  int value = 0;
  // The unary plus turns each lambda into a function pointer. Without it the three would have
  // different types and could not share one initializer list.
  for (auto read : {+[](const Container&c, const Tag&t) {
                      int v;
                      c.Get(t, v);
                    },
                    +[](const Container&c, const Tag&t) { c.GetArray(t); },
                    +[](const Container&c, const Tag&t) { c.GetContainer(t); }}) {
    try {
      read(*root, missing);
      ADD_FAILURE() << "no exception";
    } catch (const ContainerElementAccessError& e) {
      EXPECT_EQ(e.Reason(), ContainerElementAccessError::NotFound);
      // The error reports the tag that was asked for, id included, although the id plays no part
      // in the search.
      EXPECT_EQ(e.TagId(), 7u);
      EXPECT_EQ(e.ElementName(), L"missing");
    }
  }
  // A structure level read as a value: its text does not convert.
  EXPECT_THROW(root->Get(Tag(1, L"c"), value), ContainerElementAccessError);
}

TEST_F(XmlContainerTest, FieldNamesListEveryChildInOrder) {
  // Repeated names are listed as often as they occur, and a prefix stays part of the name even
  // though "p" is bound to no namespace.
  auto root = CreateContainerFromXml("<r><b>1</b><a/><b/><p:x/></r>");
  // The old content shows that the list is replaced, not extended; the empty container below must
  // clear it as well.
  std::vector<std::wstring> names = {L"stale"};
  ASSERT_TRUE(root->GetFieldNames(names));
  EXPECT_EQ(names, (std::vector<std::wstring>{L"b", L"a", L"b", L"p:x"}));
  ASSERT_TRUE(CreateContainer("r")->GetFieldNames(names));
  EXPECT_TRUE(names.empty());
}

// ---- Reading documents --------------------------------------------------------------------

TEST_F(XmlContainerTest, ReadingIgnoresWhatTheFormDoesNotUse) {
  // Declaration, comment, processing instruction and attributes leave no trace in the values, but
  // the entity declared in the document type is expanded. "v" and "n:v" are different entries
  // because the prefix counts as part of the name.
  auto root = CreateContainerFromXml(
      "<?xml version=\"1.0\"?>\n"
      "<!DOCTYPE r [<!ENTITY who \"world\">]>\n"
      "<!-- settings -->\n"
      "<r kind=\"x\"><?app hint?><v lang=\"en\">hello &who;</v><n:v>prefixed</n:v></r>");
  std::string text;
  root->Get(kV, text);
  EXPECT_EQ(text, "hello world");
  root->Get(Tag(2, L"n:v"), text);
  EXPECT_EQ(text, "prefixed");

  // A declared encoding is honoured: the text arrives as UTF-8.
  const std::string latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r><v>caf\xE9</v></r>";
  std::wstring wide;
  CreateContainerFromXml(latin1)->Get(kV, wide);
  EXPECT_EQ(wide, L"caf\u00E9");
}

TEST_F(XmlContainerTest, IndentationStaysAsTheTextOfStructureLevels) {
  // The text of r arrives in three pieces, "\n  ", "\n  " and "\n", which are joined and written
  // ahead of the children. The values survive, but an indented document does not write back in its
  // original layout.
  const std::string indented = "<r>\n  <a>1</a>\n  <b>2</b>\n</r>";
  auto root = CreateContainerFromXml(indented);
  int value = 0;
  root->Get(Tag(2, L"b"), value);
  EXPECT_EQ(value, 2);
  EXPECT_EQ(TextOf(*root), "<r>\n  \n  \n<a>1</a><b>2</b></r>");
}

// The depth counts the "e" elements inside the root: 2 gives "<r><e><e></e></e></r>". Calling it
// with the limit itself therefore builds the deepest document that is accepted.
std::string Nested(int depth) {
  std::string open, close;
  for (int i = 0; i < depth; ++i) {
    open += "<e>";
    close += "</e>";
  }
  return "<r>" + open + close + "</r>";
}

// Every form of malformed input is refused with InvalidDataError, from a
// string, from a byte range and from a stream alike.
TEST_F(XmlContainerTest, MalformedDocumentsAreRefused) {
  // Entity a is ten characters and each later one repeats its predecessor ten times, so &i; would
  // expand to 10^9 characters from a document of a few hundred bytes. It must be refused, not
  // expanded.
  const std::string billion_laughs =
      "<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\">"
      "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
      "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\"><!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">"
      "<!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\"><!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\">"
      "<!ENTITY h \"&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;\"><!ENTITY i \"&h;&h;&h;&h;&h;&h;&h;&h;&h;&h;\">"
      "]><r>&i;</r>";
  const struct {
    const char* name;
    std::string xml;
  } cases[] = {
      {"empty", ""},
      {"blanks only", "  \n "},
      {"declaration only", "<?xml version=\"1.0\"?>"},
      {"text without element", "hello"},
      {"unclosed root", "<r><v>1</v>"},
      {"mismatched end tag", "<r></s>"},
      {"crossed elements", "<r><a><b></a></b></r>"},
      {"two roots", "<r></r><s></s>"},
      {"text after the root", "<r></r>tail"},
      {"name starting with a digit", "<1></1>"},
      {"duplicate attribute", "<r a=\"1\" a=\"2\"></r>"},
      {"unquoted attribute", "<r a=1></r>"},
      {"undefined entity", "<r>&nothing;</r>"},
      {"bare ampersand", "<r>a & b</r>"},
      {"character reference to NUL", "<r>&#0;</r>"},
      {"raw control character", "<r>\x01</r>"},
      {"embedded NUL byte", std::string("<r>a\0b</r>", 10)},
      {"invalid UTF-8", "<r>\xFF</r>"},
      {"unknown encoding", "<?xml version=\"1.0\" encoding=\"no-such\"?><r/>"},
      {"unclosed comment", "<r><!-- </r>"},
      {"unclosed CDATA", "<r><![CDATA[ </r>"},
      {"entity expansion bomb", billion_laughs},
      {"nested one level too deep", Nested(kMaxNestingDepth + 1)},
      {"nested very deep", Nested(100000)},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_THROW(CreateContainerFromXml(k.xml), InvalidDataError);
    EXPECT_THROW(CreateContainerFromXml(k.xml.data(), k.xml.data() + k.xml.size()),
                 InvalidDataError);
    // A stream is used up by reading, so each case gets its own.
    std::istringstream in(k.xml);
    EXPECT_THROW(CreateContainerFromXml(in), InvalidDataError);
  }
  // The limit is inclusive: this depth is accepted and one more is refused above.
  EXPECT_NO_THROW(CreateContainerFromXml(Nested(kMaxNestingDepth)));
}

TEST_F(XmlContainerTest, StreamsReadAsTheSameTextInAString) {
  // Line feeds reach the parser: a value keeps its line break and a start tag
  // may be broken across lines.
  std::istringstream multiline("<r>\n<v>first\nsecond</v><w\n  a=\"1\">x</w></r>\n");
  auto root = CreateContainerFromXml(multiline);
  std::string text;
  root->Get(kV, text);
  EXPECT_EQ(text, "first\nsecond");
  root->Get(Tag(2, L"w"), text);
  EXPECT_EQ(text, "x");

  // Longer than one read block.
  auto big = CreateContainer("r");
  auto items = big->CreateArray(Tag(1, L"a"), 20000);
  // Every item holds its own index, so a block lost or repeated while reading would shift the last
  // value or change the size.
  for (unsigned i = 0; i < items->Size(); ++i) items->Set(i, i);
  std::istringstream in(TextOf(*big));
  // The root handle is a temporary that is gone after this statement; the array handle has to keep
  // the nodes alive by itself.
  auto read = CreateContainerFromXml(in)->GetArray(Tag(1, L"a"));
  ASSERT_EQ(read->Size(), 20000u);
  unsigned last = 0;
  read->Get(19999, last);
  EXPECT_EQ(last, 19999u);
}

// ---- Round trips of declared structures -------------------------------------------------------

struct FileStrategy : BasicSerializationStrategy {
  static constexpr bool UseVersioning() { return false; }
};

// On is 3 rather than 1, so a round trip that kept just zero or non-zero would show up.
enum class Mode { Off = 0, On = 3 };

// The macro gives the structure version 1.0 and its fields their ids. Field names become element
// names, in the order listed, as the last check of the round-trip test shows.
struct Inner {
  int number = 0;
  std::wstring label;
  FABRIC_STRUCT(Inner, (1, 0), FABRIC_FIELD(number, 1), FABRIC_FIELD(label, 2))
};

// Holds a member of each supported kind, nested structures and lists included. A member takes part
// in the round trip through its entry in the macro, so a new one has to be added there with an id
// not yet used.
struct AllKinds {
  unsigned char uc = 0;
  char c = 0;
  short s = 0;
  unsigned short us = 0;
  int i = 0;
  unsigned int ui = 0;
  long long ll = 0;
  unsigned long long ull = 0;
  long l = 0;
  std::string narrow;
  std::wstring wide;
  bool flag = false;
  std::vector<unsigned char> blob;
  std::vector<int> numbers;
  std::vector<std::wstring> names;
  Inner inner;
  StructList<Inner> list;
  Mode mode = Mode::Off;

  FABRIC_STRUCT(AllKinds, (1, 2), FABRIC_FIELD(uc, 1), FABRIC_FIELD(c, 2), FABRIC_FIELD(s, 3),
                FABRIC_FIELD(us, 4), FABRIC_FIELD(i, 5), FABRIC_FIELD(ui, 6), FABRIC_FIELD(ll, 7),
                FABRIC_FIELD(ull, 8), FABRIC_FIELD(l, 9), FABRIC_FIELD(narrow, 10),
                FABRIC_FIELD(wide, 11), FABRIC_FIELD(flag, 12), FABRIC_FIELD(blob, 13),
                FABRIC_FIELD(numbers, 14), FABRIC_FIELD(names, 15), FABRIC_FIELD(inner, 16),
                FABRIC_FIELD(list, 17), FABRIC_FIELD(mode, 18))
};

// Numbers sit at the ends of their ranges, and the texts contain markup, line breaks and
// characters beyond ASCII. The two single-byte values stay printable ASCII, because a control
// character or a lone byte above 127 would be written as "?".
AllKinds Extremes() {
  AllKinds v;
  v.uc = '~';
  v.c = 'x';
  v.s = std::numeric_limits<short>::min();
  v.us = std::numeric_limits<unsigned short>::max();
  v.i = std::numeric_limits<int>::min();
  v.ui = std::numeric_limits<unsigned int>::max();
  v.ll = std::numeric_limits<long long>::min();
  v.ull = std::numeric_limits<unsigned long long>::max();
  v.l = std::numeric_limits<long>::max();
  v.narrow = "<tag> & \"quotes\" 'apos'\tand\nlines";
  v.wide = L"Stra\u00DFe \U0001F600 /tmp/<x>&y";
  v.flag = true;
  v.blob = {0, 1, 2, 0x7F, 0x80, 0xFE, 0xFF};
  v.numbers = {-1, 0, 1};
  // An empty string inside a list must keep its place; if it were dropped, the later names would
  // move up.
  v.names = {L"", L"a b", L"\u00E9"};
  v.inner = Inner{7, L"inner"};
  v.list.push_back(std::make_shared<Inner>(Inner{1, L"one"}));
  v.list.push_back(std::make_shared<Inner>(Inner{2, L""}));
  v.mode = Mode::On;
  return v;
}

template <class S>
AllKinds RoundTrip(const AllKinds& value, bool through_stream) {
  // The value passes through text, not just through the tree, so writer and parser are both
  // involved. The result starts from a default object, and the stream path must give the same
  // outcome as the string path.
  auto out = CreateContainer("root");
  Serialize<S>(value, *out);
  const std::string text = TextOf(*out);
  ConstContainerPtr in;
  if (through_stream) {
    std::istringstream stream(text);
    in = CreateContainerFromXml(stream);
  } else {
    in = CreateContainerFromXml(text);
  }
  AllKinds read;
  Deserialize<S>(read, *in);
  return read;
}

// Everything empty or zero, but the single-byte values: a NUL or a blank byte
// does not read back.
AllKinds Empties() {
  AllKinds v;
  v.uc = '0';
  v.c = '-';
  return v;
}

TEST_F(XmlContainerTest, DeclaredStructuresRoundTrip) {
  // Two values, two sources and two strategies make eight round trips. Equality has to look at the
  // contents of the structure list, since reading creates new Inner objects behind its pointers.
  for (const AllKinds& value : {Extremes(), Empties()}) {
    for (bool stream : {false, true}) {
      SCOPED_TRACE(stream ? "stream" : "string");
      EXPECT_EQ(RoundTrip<FileStrategy>(value, stream), value);
      EXPECT_EQ(RoundTrip<BasicSerializationStrategy>(value, stream), value);
    }
  }

  auto out = CreateContainer("root");
  Serialize<BasicSerializationStrategy>(Inner{-3, L"a<b"}, *out);
  EXPECT_EQ(TextOf(*out),
            "<root><__VersionInfo>1.0</__VersionInfo><number>-3</number>"
            "<label>a&lt;b</label></root>");
}

// ---- Growth ----------------------------------------------------------------------------

// Reading an array of N items (beside a child that is not an item) and
// getting every item by index allocates a few times per doubling of N, not
// once or more per item: the nodes come from the document's arena and the
// numbers are parsed in place. The handles outlive the root's, which the
// document's nodes must survive.
TEST_F(XmlContainerTest, ReadingAnArrayAllocatesLessThanOncePerItem) {
  // The sizes grow eightfold and the bound grows with them: 125, 1000 and 8000 allocations. One
  // allocation per item would exceed it at every size.
  for (int items : {1000, 8000, 64000}) {
    SCOPED_TRACE(items);
    // The note comes first, so item i is child i + 1 and the index cannot simply be used as a
    // child position.
    std::string xml = "<r><a><note>not an item</note>";
    for (int i = 0; i < items; ++i) xml += "<a.element>" + std::to_string(i) + "</a.element>";
    xml += "</a></r>";
    // Taken after the text is built, so that the growth of the string is not charged to reading.
    const long long before = g_allocations.load();
    long long sum = 0;
    {
      const ConstArrayPtr array = CreateContainerFromXml(xml)->GetArray(Tag(1, L"a"));
      for (int i = 0; i < items; ++i) {
        int value = -1;
        array->Get(static_cast<unsigned>(i), value);
        sum += value;
      }
    }
    // Read before the checks below, which may allocate themselves. Closing the scope first has no
    // effect on the count, as releasing memory does not change it.
    const long long spent = g_allocations.load() - before;
    // The cast comes before the multiplication because 64000 * 63999 is 4095936000, too large for
    // an int. For 1000 items the sum is 499500, which confirms that each index gave its own value.
    EXPECT_EQ(sum, static_cast<long long>(items) * (items - 1) / 2);
    EXPECT_LT(spent, items / 8) << spent << " allocations";
  }
}

}  // namespace
}  // namespace fabric::Serialization::ExpatXml
