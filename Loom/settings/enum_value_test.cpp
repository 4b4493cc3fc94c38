/*
 * Pins down how an enumeration struct built by the two table macros turns numbers into names and
 * back, and which numbers it refuses. The first tests use the struct itself, where plain
 * assignment is unchecked and a bad number surfaces on lookup; the next covers enum_value_wrap,
 * which checks on the way in. The last two send a structure with one wrapped and one bare field
 * through the wire strategy, and then on through the file strategy, so that an unlisted number
 * meets both treatments.
 */
#include "Loom/settings/enum_value.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Loom/protocol/payload.h"
#include "Loom/settings/file_strategy.h"
#include "common_files/exception.h"
#include "fabric/serialization/adapters.h"
#include "fabric/serialization/binary_container.h"
#include "fabric/serialization/ini_container.h"
#include "fabric/serialization/strategy.h"
#include "fabric/serialization/struct_decl.h"

namespace Loom::Settings {
namespace {

// Sparse, and its first row is not its smallest number.
struct Sparse {
  enum Type : int { Ten = 10, Two = 2, Seven = 7, Minus = -3 };
  LOOM_ENUMERATION(Sparse, {Ten, "Ten"}, {Two, "Two"}, {Seven, "SevenUp"}, {Minus, "Minus"})
};

// Listed by number alone, with no names given. 3 is A and B together but has no row of its own, so
// CreateType(3) is refused.
struct Bits {
  enum Type : int { A = 1, B = 2, C = 4 };
  LOOM_ENUMERATION_VALUES(Bits, A, B, C)
};

// Runs f and returns the text of the error for a number without a row. An exception of another
// type passes through and fails the test; if nothing is thrown, "no error" matches none of the
// expected messages.
template <class F>
std::string ItemError(F&& f) {
  try {
    f();
  } catch (const CommonFiles::Util::ItemToStringEnumError& e) {
    return e.what();
  }
  return "no error";
}

// The same scheme for the opposite lookup, a name missing from the table.
template <class F>
std::string NameError(F&& f) {
  try {
    f();
  } catch (const CommonFiles::Util::StringToItemEnumError& e) {
    return e.what();
  }
  return "no error";
}

TEST(EnumValueTest, NamesAndNumbersBothWays) {
  EXPECT_STREQ(Sparse::GetTypeName(Sparse::Seven), "SevenUp");
  EXPECT_EQ(Sparse::GetTypeValue("SevenUp"), Sparse::Seven);
  // Case is ignored when a name is read.
  EXPECT_EQ(Sparse::GetTypeValue("sevenup"), Sparse::Seven);
  EXPECT_EQ(Sparse::GetTypeValue("sEVENuP"), Sparse::Seven);
  EXPECT_EQ(Sparse::GetTypeValue("MINUS"), Sparse::Minus);
  EXPECT_EQ(Sparse(std::string("two")).GetValue(), Sparse::Two);
  EXPECT_STREQ(Sparse(Sparse::Ten).GetValueStr(), "Ten");

  // 3 lies between the listed 2 and 7: a range check would let it through, a lookup by row does
  // not.
  EXPECT_EQ(ItemError([] { Sparse::GetTypeName(static_cast<Sparse::Type>(3)); }),
            "Cannot find description for 3 in enum Sparse");
  // Assigning 8 succeeds; the error comes later, when the name is looked up.
  EXPECT_EQ(ItemError([] {
              Sparse s(Sparse::Two);
              s = static_cast<Sparse::Type>(8);
              s.GetValueStr();
            }),
            "Cannot find description for 8 in enum Sparse");
  // The enumerator's C++ name is not its name unless the table says so.
  EXPECT_EQ(NameError([] { Sparse::GetTypeValue("Seven"); }),
            "Cannot find value for string 'Seven' in enum Sparse");
  // The whole string has to match: a leading space is not trimmed, and 'Tenth' below does not
  // match by its prefix 'Ten'.
  EXPECT_EQ(NameError([] { Sparse::GetTypeValue(" Ten"); }),
            "Cannot find value for string ' Ten' in enum Sparse");
  EXPECT_EQ(NameError([] { Sparse::GetTypeValue(""); }),
            "Cannot find value for string '' in enum Sparse");
  EXPECT_EQ(NameError([] { Sparse s{std::string("Tenth")}; }),
            "Cannot find value for string 'Tenth' in enum Sparse");

  // The exception also carries the number and the enum's name as separate values, so a handler
  // need not parse the message.
  try {
    Sparse::GetTypeName(static_cast<Sparse::Type>(11));
  } catch (const CommonFiles::Util::ItemToStringEnumError& e) {
    EXPECT_EQ(e.GetItemId(), 11);
    EXPECT_EQ(e.GetEnumName(), "Sparse");
  }
  try {
    Sparse::GetTypeValue("x");
  } catch (const CommonFiles::Util::StringToItemEnumError& e) {
    EXPECT_EQ(e.GetItemName(), "x");
    EXPECT_EQ(e.GetEnumName(), "Sparse");
  }
}

TEST(EnumValueTest, CreateTypeAcceptsOnlyListedNumbersAtFullWidth) {
  EXPECT_EQ(Sparse::CreateType(7), Sparse::Seven);
  EXPECT_EQ(Sparse::CreateType(-3), Sparse::Minus);
  EXPECT_EQ(Sparse::CreateType(Sparse::Two), Sparse::Two);
  EXPECT_EQ(Sparse::CreateType(std::int64_t{10}), Sparse::Ten);
  EXPECT_EQ(Sparse::CreateType(std::uint16_t{2}), Sparse::Two);

  // Between listed numbers, and numbers that only truncate to a listed one.
  EXPECT_EQ(ItemError([] { Sparse::CreateType(5); }),
            "Cannot find description for 5 in enum Sparse");
  EXPECT_EQ(ItemError([] { Sparse::CreateType(static_cast<Sparse::Type>(0)); }),
            "Cannot find description for 0 in enum Sparse");
  // 2^32 + 7 would become 7, a listed number, if it were cut to 32 bits before the lookup. It is
  // refused at full width, yet the message prints the cut number and so names 7.
  EXPECT_EQ(ItemError([] { Sparse::CreateType((std::int64_t{1} << 32) + 7); }),
            "Cannot find description for 7 in enum Sparse");
  // The argument is 2^64 - 3, whose low 32 bits read as an int give -3, the number of Minus. As an
  // unsigned value it is a different number and is refused.
  EXPECT_EQ(ItemError([] { Sparse::CreateType(std::numeric_limits<std::uint64_t>::max() - 2); }),
            "Cannot find description for -3 in enum Sparse");
  // 4294967293 is 2^32 - 3, the same 32 bits as -3, so even an argument of equal width is compared
  // with its sign in mind.
  EXPECT_EQ(ItemError([] { Sparse::CreateType(4294967293u); }),
            "Cannot find description for -3 in enum Sparse");

  EXPECT_EQ(Bits::CreateType(4), Bits::C);
  EXPECT_EQ(ItemError([] { Bits::CreateType(3); }), "Cannot find description for 3 in enum Bits");
}

TEST(EnumValueTest, ValueSemantics) {
  EXPECT_EQ(Sparse().GetValue(), Sparse::Ten);  // the first row
  EXPECT_EQ(Bits().GetValue(), Bits::A);

  Sparse s;
  s = Sparse::Minus;
  EXPECT_EQ(s, Sparse(Sparse::Minus));
  EXPECT_EQ(s, Sparse::Minus);
  EXPECT_FALSE(s == Sparse(Sparse::Two));
  s = static_cast<Sparse::Type>(99);  // plain assignment is unchecked
  EXPECT_EQ(s.GetValue(), 99);

  static_assert(!std::is_constructible_v<Sparse, int>, "numbers go through CreateType");
  static_assert(!std::is_convertible_v<std::string, Sparse>, "names convert explicitly");
  // Four bytes leave no room for anything but the number; the table is not held in each object.
  static_assert(sizeof(Sparse) == 4);
}

TEST(EnumValueTest, WrapperHoldsOnlyListedValues) {
  using Wrap = enum_value_wrap<Sparse>;
  Wrap w;
  EXPECT_EQ(w.Get().GetValue(), Sparse::Ten);
  w.Set(Sparse::Two);
  EXPECT_EQ(static_cast<Sparse::Type>(w), Sparse::Two);
  EXPECT_TRUE(w == Sparse::Two);  // through the conversion to Type

  // The check comes before the change: Two is still held after the refused 5.
  EXPECT_THROW(w.Set(static_cast<Sparse::Type>(5)), CommonFiles::Util::ItemToStringEnumError);
  EXPECT_EQ(w.Get().GetValue(), Sparse::Two);
  EXPECT_THROW(w = static_cast<Sparse::Type>(6), CommonFiles::Util::ItemToStringEnumError);
  // A Sparse can itself hold 8 through unchecked assignment, so the wrapper checks the number
  // again when handed a Sparse, both in Set and in its constructor.
  Sparse unlisted(Sparse::Seven);
  unlisted = static_cast<Sparse::Type>(8);
  EXPECT_THROW(w.Set(unlisted), CommonFiles::Util::ItemToStringEnumError);
  EXPECT_THROW(Wrap{unlisted}, CommonFiles::Util::ItemToStringEnumError);
  EXPECT_EQ(w.Get().GetValue(), Sparse::Two);

  w = Sparse::Minus;
  Wrap other{Sparse(Sparse::Seven)};
  using Adapter = fabric::Serialization::EnumValueAdapter<Sparse>;
  // The adapter argument is a null pointer that serves by its type alone. Minus and Seven differ
  // until CopyTo makes the two wrappers equal.
  EXPECT_FALSE(w.IsEqual(other, static_cast<const Adapter*>(nullptr)));
  w.CopyTo(other, static_cast<const Adapter*>(nullptr));
  EXPECT_TRUE(w.IsEqual(other, static_cast<const Adapter*>(nullptr)));
  EXPECT_EQ(other, w);
  static_assert(fabric::Serialization::WrappedEnum<Wrap>);
}

using Wire = Loom::protocol::ProtocolSerializationStrategy;

// The same enumeration once wrapped and once bare, so a difference in treatment comes from the
// wrapper. The tags are 1 and 2, and their names are the same digits as text.
struct Holder {
  enum_value_wrap<Sparse> wrapped;
  Sparse::Type bare = Sparse::Two;
  FABRIC_STRUCT(Holder, (1, 0), FABRIC_FIELD_N(wrapped, 1), FABRIC_FIELD_N(bare, 2))
};

TEST(EnumValueTest, WireCarriesNumbersAndChecksOnlyWrappedFields) {
  Holder h;
  h.wrapped = Sparse::Minus;
  auto c = fabric::Serialization::StlDTree::CreateContainer();
  fabric::Serialization::Serialize<Wire>(h, *c);
  int number = 0;
  c->Get(fabric::Serialization::Tag(1, L"1"), number);
  EXPECT_EQ(number, -3);

  Holder read;
  fabric::Serialization::Deserialize<Wire>(read, *c);
  EXPECT_EQ(read, h);

  // 5 has no row in Sparse. Entry 1 still holds -3 at this point, so the read as a whole succeeds.
  c->Set(fabric::Serialization::Tag(2, L"2"), 5);
  fabric::Serialization::Deserialize<Wire>(read, *c);
  EXPECT_EQ(read.bare, 5);  // a bare Type is taken as it comes

  c->Set(fabric::Serialization::Tag(1, L"1"), 5);
  // Seven differs from both the -3 decoded earlier and the 5 now in the container, so finding it
  // afterwards shows that the refused read left the field alone.
  read.wrapped = Sparse::Seven;
  EXPECT_EQ(ItemError([&] { fabric::Serialization::Deserialize<Wire>(read, *c); }),
            "Cannot find description for 5 in enum Sparse");
  EXPECT_EQ(read.wrapped.Get().GetValue(), Sparse::Seven);
}

// Whatever the wire let in prints: the wrapped field by its name, the bare
// one by its number, under the file strategies that settings and event
// output use.
TEST(EnumValueTest, WhatDecodingAcceptedIsWrittenWithoutError) {
  Holder h;
  h.wrapped = Sparse::Minus;
  auto c = fabric::Serialization::StlDTree::CreateContainer();
  fabric::Serialization::Serialize<Wire>(h, *c);
  // 1234567 has no name, so writing the bare field through a name lookup would throw.
  c->Set(fabric::Serialization::Tag(2, L"2"), 1234567);
  Holder read;
  fabric::Serialization::Deserialize<Wire>(read, *c);

  auto file = fabric::Serialization::IniFile::CreateContainer();
  fabric::Serialization::Serialize<FileSerializationStrategy>(read, *file);
  std::vector<unsigned char> bytes;
  ASSERT_TRUE(file->GetBinary(bytes, false));
  // The buffer holds wide characters as raw bytes, hence the division by sizeof(wchar_t). The name
  // is written as quoted text, the bare number without quotes.
  EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()),
                         bytes.size() / sizeof(wchar_t)),
            L"1=\"Minus\"\n2=1234567\n");
}

}  // namespace
}  // namespace Loom::Settings
