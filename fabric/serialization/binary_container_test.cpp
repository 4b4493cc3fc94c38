/*
 * Pins down the binary form of the tree container byte by byte, then its behaviour as a tree in
 * memory. Render and Parse are the two directions the cases go through: a tree is built with Set
 * and the Create calls, rendered, and compared with hand-written hex, or hex is parsed and the
 * result read or rendered again. The malformed streams must give an empty pointer, and the last
 * group covers typed access, array slots, nodes shared between handles, and version pairs. Since
 * the byte form is an exchange format, a changed expectation here means a changed format.
 */
#include "fabric/serialization/binary_container.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common_files/testing/hex.h"
#include "fabric/serialization/errors.h"

namespace fabric::Serialization {
namespace {

using Bytes = std::vector<unsigned char>;

using CommonFiles::testing::FromHex;

// Rendered bytes as upper-case pairs with a blank between, as the expected
// forms below are written.
std::string ToHex(const Bytes& bytes) {
  return CommonFiles::testing::ToHex(bytes, " ", CommonFiles::testing::HexCase::kUpper);
}

// Renders into an empty buffer and checks on the way that GetBinarySize predicts the length
// exactly, so each test that renders also tests the size calculation. The static_cast has no
// runtime check: pass nothing but containers made by StlDTree. A tree without a byte form, such as
// one with an unfilled array slot, fails the first expectation here.
Bytes Render(const Container& c) {
  Bytes out;
  EXPECT_TRUE(c.GetBinary(out, false));
  EXPECT_EQ(out.size(), static_cast<const StlDTree::ContainerImpl&>(c).GetBinarySize());
  return out;
}

// Callers pass temporary buffers that are gone by the time the result is read, so these tests also
// rely on the parsed tree not pointing into the bytes it came from.
ConstContainerPtr Parse(const Bytes& bytes) {
  return StlDTree::CreateContainer(bytes.data(), static_cast<unsigned>(bytes.size()));
}

// The number is what identifies an entry and what appears in the expected bytes; the name shows up
// in error descriptions.
const Tag kTag1(1, L"one");
const Tag kTag3(3, L"three");
const Tag kTag5(5, L"five");

// ---- Byte form -----------------------------------------------------------------

TEST(BinaryFormTest, EmptyContainerIsEightZeroBytes) {
  auto c = StlDTree::CreateContainer();
  EXPECT_EQ(ToHex(Render(*c)), "00 00 00 00 00 00 00 00");
  auto parsed = Parse(FromHex("0000000000000000"));
  ASSERT_TRUE(parsed);
  EXPECT_FALSE(parsed->Exists(kTag1));
}

TEST(BinaryFormTest, IntUnderTagOne) {
  auto c = StlDTree::CreateContainer();
  // 1000 is 0x3E8, so the value is written as 00 00 03 E8 and the whole stream takes 8 + 4 + 4 + 4
  // = 20 bytes. The append test below relies on that length.
  c->Set(kTag1, 1000);
  // count 1 | tag 1 | type 5 (int) | value
  EXPECT_EQ(Render(*c), FromHex("00 00 00 00 00 00 00 01 | 00 00 00 01 | 00 00 00 05 | 00 00 03 E8"));
}

TEST(BinaryFormTest, WideStringIsCountThenBigEndianCodePoints) {
  auto c = StlDTree::CreateContainer();
  c->Set(kTag3, std::wstring(L"Hi"));
  EXPECT_EQ(Render(*c), FromHex("0000000000000001 00000003 0000000A 0000000000000002 00000048 00000069"));
}

// The argument type of each Set picks the stored kind, which is why the table casts literals:
// without its cast, -2 would be stored as an int with type id 5 instead of a short with type id 3.
TEST(BinaryFormTest, EveryKindEncodesAsSpecified) {
  struct Case {
    const char* name;
    void (*set)(Container&);
    const char* hex;  // type id and value of the single entry under tag 1
  };
  const Case cases[] = {
      {"char", [](Container& c) { c.Set(kTag1, 'A'); }, "00000001 41"},
      {"unsigned char", [](Container& c) { c.Set(kTag1, static_cast<unsigned char>(0xFE)); }, "00000002 FE"},
      {"short", [](Container& c) { c.Set(kTag1, static_cast<short>(-2)); }, "00000003 FFFE"},
      {"unsigned short", [](Container& c) { c.Set(kTag1, static_cast<unsigned short>(0x1234)); }, "00000004 1234"},
      {"int", [](Container& c) { c.Set(kTag1, -1); }, "00000005 FFFFFFFF"},
      {"unsigned int", [](Container& c) { c.Set(kTag1, 0x01020304u); }, "00000006 01020304"},
      {"long long", [](Container& c) { c.Set(kTag1, -2LL); }, "00000007 FFFFFFFFFFFFFFFE"},
      {"unsigned long long", [](Container& c) { c.Set(kTag1, 0x0102030405060708ULL); }, "00000008 0102030405060708"},
      {"string", [](Container& c) { c.Set(kTag1, std::string("ab")); }, "00000009 0000000000000002 6162"},
      {"empty string", [](Container& c) { c.Set(kTag1, std::string()); }, "00000009 0000000000000000"},
      {"empty wide string", [](Container& c) { c.Set(kTag1, std::wstring()); }, "0000000A 0000000000000000"},
      {"bool true", [](Container& c) { c.Set(kTag1, true); }, "0000000B 01"},
      {"bool false", [](Container& c) { c.Set(kTag1, false); }, "0000000B 00"},
      {"binary", [](Container& c) { c.Set(kTag1, Bytes{0, 0xFF}); }, "0000000C 0000000000000002 00FF"},
      {"empty binary", [](Container& c) { c.Set(kTag1, Bytes{}); }, "0000000C 0000000000000000"},
      {"empty array", [](Container& c) { c.CreateArray(kTag1, 0); }, "0000000D 0000000000000000"},
      {"array of two", [](Container& c) {
         // Each element carries its own type id, so one array can hold an int beside a bool. Both
         // slots have to be filled before the tree can be rendered.
         auto a = c.CreateArray(kTag1, 2);
         a->Set(0, 7);
         a->Set(1, true);
       }, "0000000D 0000000000000002 00000005 00000007 0000000B 01"},
      {"nested container", [](Container& c) { c.CreateContainer(kTag1)->Set(kTag5, 'x'); },
       "0000000E 0000000000000001 00000005 00000001 78"},
      {"version", [](Container& c) { c.Set(kTag1, version_t(1, 2)); },
       "0000000D 0000000000000002 00000004 0001 00000004 0002"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    auto c = StlDTree::CreateContainer();
    k.set(*c);
    // The prefix is the count of 1 and tag 1, so a table row supplies just the type id and the
    // value.
    const Bytes expected = FromHex(std::string("0000000000000001 00000001 ") + k.hex);
    const Bytes rendered = Render(*c);
    // Comparing the hex text instead of the vectors makes a failure print in the notation of the
    // table.
    EXPECT_EQ(ToHex(rendered), ToHex(expected));
    // And the bytes read back into a tree that renders identically.
    auto back = Parse(rendered);
    ASSERT_TRUE(back);
    EXPECT_EQ(ToHex(Render(*back)), ToHex(expected));
  }
}

TEST(BinaryFormTest, EntriesAreWrittenInTagOrderWithVersionLast) {
  auto c = StlDTree::CreateContainer();
  // The version goes in first but must come out last, because entries are sorted by tag number and
  // 0xFF00 is the largest of the three. Its entry is 4 bytes of tag, 4 of type, 8 of count and
  // twice 4 + 2 for the numbers, which makes 28.
  c->Set(Tag(0xFF00, L"__VersionInfo"), version_t(1, 1));
  c->Set(Tag(2, L"2"), 2);
  c->Set(Tag(1, L"1"), 1);
  EXPECT_EQ(Render(*c), FromHex("0000000000000003"
                                "00000001 00000005 00000001"
                                "00000002 00000005 00000002"
                                // the 28-byte version entry
                                "0000FF00 0000000D 0000000000000002 00000004 0001 00000004 0001"));
}

TEST(BinaryFormTest, AppendKeepsWhatIsThereReplaceDoesNot) {
  auto c = StlDTree::CreateContainer();
  c->Set(kTag1, 1000);
  // The 0xAA filler would reveal an overwrite: appending the 20-byte form must give 40 bytes with
  // the first 20 intact, while the later call with false must leave just the form.
  Bytes out(20, 0xAA);
  ASSERT_TRUE(c->GetBinary(out, true));
  ASSERT_EQ(out.size(), 40u);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 20), Bytes(20, 0xAA));
  EXPECT_EQ(Bytes(out.begin() + 20, out.end()), Render(*c));
  ASSERT_TRUE(c->GetBinary(out, false));
  EXPECT_EQ(out, Render(*c));
}

TEST(BinaryFormTest, IncompleteArrayHasNoByteForm) {
  auto c = StlDTree::CreateContainer();
  // Slot 1 stays unfilled, and an empty slot has no type id that could be written. GetBinary must
  // report this by returning false and leave the caller's buffer as it was, even though false as
  // the second argument asks for replacement.
  c->CreateArray(kTag1, 2)->Set(0, 1);
  Bytes out{1, 2, 3};
  EXPECT_FALSE(c->GetBinary(out, false));
  EXPECT_EQ(out, (Bytes{1, 2, 3}));
}

TEST(BinaryReaderTest, LenientForms) {
  // A boolean byte of 2 is true and is written back as 1.
  auto c = Parse(FromHex("0000000000000001 00000001 0000000B 02"));
  ASSERT_TRUE(c);
  bool b = false;
  c->Get(kTag1, b);
  EXPECT_TRUE(b);
  EXPECT_EQ(ToHex(Render(*c)), "00 00 00 00 00 00 00 01 00 00 00 01 00 00 00 0B 01");

  // A duplicate tag keeps the later value.
  c = Parse(FromHex("0000000000000002 00000001 00000005 00000001 00000001 00000005 00000002"));
  ASSERT_TRUE(c);
  int v = 0;
  c->Get(kTag1, v);
  EXPECT_EQ(v, 2);
  // 20 bytes is the size of a single int entry, so the first of the two duplicates is really gone
  // and not merely hidden from Get.
  EXPECT_EQ(Render(*c).size(), 20u);

  // Trailing bytes are ignored; tags out of order are sorted.
  c = Parse(FromHex("0000000000000002 00000002 00000001 41 00000001 00000001 42 DEADBEEF"));
  ASSERT_TRUE(c);
  EXPECT_EQ(Render(*c), FromHex("0000000000000002 00000001 00000001 42 00000002 00000001 41"));

  // Out of order and duplicated: each tag keeps the value that came last,
  // even when it changed type on the way.
  c = Parse(FromHex("0000000000000004 00000002 00000001 41 00000001 00000001 42"
                    "00000002 00000005 00000007 00000001 00000001 43"));
  // Tag 2 goes from 'A' to the int 7 and tag 1 from 'B' to 'C' (0x43), so the later entry replaces
  // the type together with the value.
  ASSERT_TRUE(c);
  EXPECT_EQ(Render(*c), FromHex("0000000000000002 00000001 00000001 43 00000002 00000005 00000007"));
}

// Tags may come in any order: a container read from descending tags is the
// one read from ascending tags, sorted. (What either order costs is measured
// by bench/growth_bench.)
TEST(BinaryReaderTest, DescendingTagsReadAsTheSortedContainer) {
  constexpr unsigned kEntries = 2000;
  auto stream = [](bool descending) {
    Bytes out = FromHex("0000000000000000");
    // The count is big-endian, so its low bytes are the last two of the eight: 2000 is 0x07D0,
    // giving out[6] = 07 and out[7] = D0. Entry tags are split the same way, so kEntries must stay
    // within 16 bits.
    out[6] = static_cast<unsigned char>(kEntries >> 8);
    out[7] = static_cast<unsigned char>(kEntries & 0xFF);
    for (unsigned i = 0; i < kEntries; ++i) {
      // Descending runs from 2000 to 1 and ascending from 1 to 2000. The value repeats the tag, so
      // a value that ended up under the wrong tag would change the rendered bytes.
      const unsigned tag = descending ? kEntries - i : i + 1;
      const unsigned char entry[] = {0, 0, static_cast<unsigned char>(tag >> 8),
                                     static_cast<unsigned char>(tag), 0, 0, 0, 5,
                                     0, 0, static_cast<unsigned char>(tag >> 8),
                                     static_cast<unsigned char>(tag)};
      out.insert(out.end(), std::begin(entry), std::end(entry));
    }
    return out;
  };
  const Bytes ascending = stream(false);
  const Bytes descending = stream(true);

  auto a = Parse(ascending);
  auto d = Parse(descending);
  ASSERT_TRUE(a && d);
  EXPECT_EQ(Render(*a), Render(*d));
  // Comparing with the input as well as with the other tree rules out that both orders are read
  // wrongly in the same way.
  EXPECT_EQ(Render(*d), ascending);
}

// Each level adds 16 bytes (count, tag, type id) and the innermost count adds 8. The outermost
// container is not counted in depth, so Nested(1) is a root holding one empty container, 24 bytes
// in all.
Bytes Nested(int depth) {
  // depth containers nested under tag 1, innermost empty.
  Bytes out;
  for (int i = 0; i < depth; ++i) {
    Bytes head = FromHex("0000000000000001 00000001 0000000E");
    out.insert(out.end(), head.begin(), head.end());
  }
  Bytes tail = FromHex("0000000000000000");
  out.insert(out.end(), tail.begin(), tail.end());
  return out;
}

TEST(BinaryReaderTest, MalformedInputGivesEmptyPointer) {
  struct Case {
    const char* name;
    Bytes bytes;
  };
  // Type ids 0 and 15 lie just outside the valid range of 1 to 14. The wide length
  // 0x4000000000000001 is chosen so that multiplying it by 4 wraps to 4 in 64 bits, exactly the
  // number of bytes that follow; a reader that multiplies before comparing would accept it.
  const Case cases[] = {
      {"nothing", {}},
      {"short count", FromHex("00000000000000")},
      {"count larger than the entries", FromHex("0000000000000002 00000001 00000005 00000001")},
      {"huge count", FromHex("FFFFFFFFFFFFFFFF")},
      {"type id 0", FromHex("0000000000000001 00000001 00000000 00")},
      {"type id 15", FromHex("0000000000000001 00000001 0000000F 00")},
      {"truncated int", FromHex("0000000000000001 00000001 00000005 0000")},
      {"string longer than the data", FromHex("0000000000000001 00000001 00000009 0000000000000005 6162")},
      {"forged string length", FromHex("0000000000000001 00000001 00000009 7FFFFFFFFFFFFFFF")},
      {"forged wide length", FromHex("0000000000000001 00000001 0000000A 4000000000000001 00000041")},
      {"forged binary length", FromHex("0000000000000001 00000001 0000000C FFFFFFFFFFFFFFFF")},
      {"forged array count", FromHex("0000000000000001 00000001 0000000D FFFFFFFFFFFFFFFF 00000005")},
      {"bad type inside an array", FromHex("0000000000000001 00000001 0000000D 0000000000000001 00000063")},
      {"missing tag", FromHex("0000000000000001 000000")},
      {"nesting deeper than the limit", Nested(kMaxNestingDepth + 1)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_FALSE(StlDTree::CreateContainer(k.bytes.data(), static_cast<unsigned>(k.bytes.size())));
  }
  // A null pointer with a non-zero size must be refused without being read.
  EXPECT_FALSE(StlDTree::CreateContainer(nullptr, 8));
  // The limit itself is accepted.
  Bytes deepest = Nested(kMaxNestingDepth);
  EXPECT_TRUE(StlDTree::CreateContainer(deepest.data(), static_cast<unsigned>(deepest.size())));
}

// ---- Tree semantics --------------------------------------------------------------

TEST(BinaryTreeTest, ReadsAreStrictlyTyped) {
  auto c = StlDTree::CreateContainer();
  c->Set(kTag5, 7);
  int i = 0;
  c->Get(Tag(5, L"other name"), i);  // looked up by id alone
  EXPECT_EQ(i, 7);

  unsigned u = 99;
  try {
    // FAIL returns from the test, so the checks in the handler cannot be skipped unnoticed when
    // Get does not throw.
    c->Get(kTag5, u);
    FAIL() << "expected an access error";
  } catch (const ContainerElementAccessError& e) {
    EXPECT_EQ(e.Reason(), ContainerElementAccessError::InvalidType);
    EXPECT_EQ(e.ElementName(), L"five");
    EXPECT_EQ(e.Context()->Description(), "container element has invalid type, tag-id=5, tag-name=five");
    EXPECT_EQ(u, 99u);  // left unchanged
  }
  long long ll;
  EXPECT_THROW(c->Get(kTag5, ll), ContainerElementAccessError);
  try {
    // An absent tag and a wrong type are both access errors of the same class; callers tell them
    // apart by Reason.
    c->Get(Tag(6, L"six"), i);
    FAIL();
  } catch (const ContainerElementAccessError& e) {
    EXPECT_EQ(e.Reason(), ContainerElementAccessError::NotFound);
    // A find result of 0 means that the text starts with this prefix. It stops at the opening
    // parenthesis, so the line number may change without breaking the test.
    EXPECT_EQ(std::string(e.what()).find("ContainerElementAccessError occured at fabric/serialization/binary_container.cpp("), 0u);
  }
  // Set replaces whatever kind was there.
  c->Set(kTag5, std::wstring(L"w"));
  EXPECT_TRUE(c->Exists(kTag5));
  EXPECT_THROW(c->Get(kTag5, i), ContainerElementAccessError);
  std::wstring w;
  c->Get(kTag5, w);
  EXPECT_EQ(w, L"w");

  std::vector<std::wstring> names{L"keep"};
  // This form stores no tag names, so the call must return false and leave the caller's list
  // alone.
  EXPECT_FALSE(c->GetFieldNames(names));
  EXPECT_EQ(names, std::vector<std::wstring>{L"keep"});
}

TEST(BinaryTreeTest, ArraySlotsAndIndexes) {
  auto c = StlDTree::CreateContainer();
  auto a = c->CreateArray(kTag1, 3);
  EXPECT_EQ(a->Size(), 3u);
  int i;
  try {
    // Index 0 is in range but its slot has not been filled, which gives NotFound. The read at
    // index 3 further down, past the end, gives the same reason.
    a->Get(0, i);
    FAIL();
  } catch (const ArrayElementAccessError& e) {
    EXPECT_EQ(e.ElementIndex(), 0u);
    EXPECT_EQ(e.Reason(), ArrayElementAccessError::NotFound);
    EXPECT_EQ(e.Context()->Description(), "array element not found, index=0");
  }
  a->Set(2, true);
  unsigned char uc;
  EXPECT_THROW(a->Get(2, uc), ArrayElementAccessError);
  bool b = false;
  a->Get(2, b);
  EXPECT_TRUE(b);
  try {
    a->Get(3, i);
    FAIL();
  } catch (const ArrayElementAccessError& e) {
    EXPECT_EQ(e.ElementIndex(), 3u);
    EXPECT_EQ(e.Reason(), ArrayElementAccessError::NotFound);
  }
  // The size is fixed at creation: writing past the end throws instead of growing the array.
  EXPECT_THROW(a->Set(3, 1), ArrayElementAccessError);
  EXPECT_THROW(a->CreateContainer(3), ArrayElementAccessError);
  EXPECT_THROW(a->CreateArray(5, 1), ArrayElementAccessError);
  EXPECT_EQ(c->CreateArray(kTag3, 0)->Size(), 0u);
  // A reason outside the known ones adds no text, which leaves the blank before the comma.
  EXPECT_EQ(ArrayElementAccessError::MakeDescription(4, static_cast<ArrayElementAccessError::ReasonEnum>(9)),
            "array element , index=4");
}

TEST(BinaryTreeTest, HandlesShareNodes) {
  auto c = StlDTree::CreateContainer();
  c->CreateContainer(kTag1);
  auto h1 = c->GetContainer(kTag1);
  auto h2 = c->GetContainer(kTag1);
  // Both handles refer to one node, so a value set through h1 is visible through h2 and in the
  // parent's bytes.
  h1->Set(kTag5, 5);
  int v = 0;
  h2->Get(kTag5, v);
  EXPECT_EQ(v, 5);
  EXPECT_EQ(Render(*c), FromHex("0000000000000001 00000001 0000000E 0000000000000001 00000005 00000005 00000005"));

  // A second CreateContainer detaches the first node from the parent.
  c->CreateContainer(kTag1);
  // The old handle keeps its detached node alive: it can still be written and read, but the parent
  // now holds a new, empty container.
  h1->Set(kTag3, 3);
  EXPECT_TRUE(h1->Exists(kTag3));
  EXPECT_FALSE(c->GetContainer(kTag1)->Exists(kTag3));

  EXPECT_THROW(c->GetArray(kTag1), ContainerElementAccessError);
  c->Set(kTag3, 1);
  EXPECT_THROW(c->GetContainer(kTag3), ContainerElementAccessError);
}

TEST(BinaryTreeTest, VersionIsAnArrayOfTwoUnsignedShorts) {
  auto c = StlDTree::CreateContainer();
  c->Set(kTag1, version_t(1, 2));
  auto a = c->GetArray(kTag1);
  ASSERT_EQ(a->Size(), 2u);
  unsigned short major_number = 0;
  a->Get(0, major_number);
  EXPECT_EQ(major_number, 1);
  version_t v(0, 0);
  c->Get(kTag1, v);
  EXPECT_EQ(v.first, 1);
  EXPECT_EQ(v.second, 2);

  c->Set(kTag3, 5);
  // Tag 3 holds an int and no array, so the container access fails. In the next two cases the
  // array is found and one of its elements is at fault, hence the other error class.
  EXPECT_THROW(c->Get(kTag3, v), ContainerElementAccessError);
  auto ints = c->CreateArray(kTag5, 2);
  ints->Set(0, 1);
  ints->Set(1, 1);
  EXPECT_THROW(c->Get(kTag5, v), ArrayElementAccessError);
  c->CreateArray(kTag5, 1)->Set(0, static_cast<unsigned short>(1));
  version_t untouched(9, 9);
  // Slot 0 holds a readable 1 but slot 1 does not exist. The output must keep its 9, so both
  // numbers have to be read before either is assigned.
  EXPECT_THROW(c->Get(kTag5, untouched), ArrayElementAccessError);
  EXPECT_EQ(untouched.first, 9);
}

}  // namespace
}  // namespace fabric::Serialization
