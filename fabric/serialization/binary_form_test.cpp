/*
 * Holds the direct byte form to the behaviour of the tree container, which serves as the
 * reference. For writing, a value goes through Serialize and GetBinary on one side and Encode on
 * the other, and the two byte vectors must match. For reading, one stream goes to CreateContainer
 * with Deserialize and to Decode, and both the error raised and the structure left behind must
 * match. Streams come from good values, from trees altered before they are turned into bytes, from
 * hex text and from random damage. Two strategies with unsuitable accessors check that a refused
 * encoding leaves the caller's output as it was.
 */
#include "fabric/serialization/binary_form.h"

#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common_files/testing/hex.h"
#include "fabric/serialization/binary_container.h"
#include "fabric/serialization/testing/sample_structs.h"

namespace fabric::Serialization {
namespace {

using namespace samples;
using Bytes = std::vector<unsigned char>;
using CommonFiles::testing::FromHex;

// The tree's bytes for `value`: what the byte form must reproduce.
template <class S, class T>
Bytes TreeBytes(const T& value) {
  ContainerPtr c = StlDTree::CreateContainer();
  Serialize<S>(value, *c);
  Bytes out;
  EXPECT_TRUE(c->GetBinary(out, false));
  return out;
}

// Checks both modes of Encode against one reference. The byte 0xAA put in beforehand must vanish
// when append is false, and the prefix 1, 2, 3 must survive in front of the encoding when it is
// true.
template <class S, class T>
void ExpectSameBytes(const T& value) {
  const Bytes tree = TreeBytes<S>(value);
  Bytes direct = {0xAA};  // replaced
  StlDTree::Encode<S>(value, direct, false);
  EXPECT_EQ(direct, tree);

  Bytes appended = {1, 2, 3};
  StlDTree::Encode<S>(value, appended, true);
  Bytes expected = {1, 2, 3};
  expected.insert(expected.end(), tree.begin(), tree.end());
  EXPECT_EQ(appended, expected);
}

TEST(DeclaredBinaryFormTest, WritesTheTreesBytes) {
  Sample wide = MakeSample();
  // Both extra characters need more than 16 bits, so they match only if PutKind writes all four
  // bytes of each wchar_t.
  wide.name = std::wstring(L"\u00e9t\u00e9 ") + wchar_t(0x1F600) + wchar_t(0x7FFFFFFF);
  // A count of 300 is 0x012C, so two bytes of the big-endian length are in use and a wrong byte
  // order would show.
  wide.labels.assign(300, L"label");
  wide.id = -1;
  for (int i = 0; i < 50; ++i) wide.path.push_back(std::make_shared<Point>(Point{-i, i}));
  Named named;
  named.x = -3;
  named.label = L"n";

  {
    SCOPED_TRACE("every field kind, wire");
    ExpectSameBytes<WireStrategy>(MakeSample());
  }
  {
    SCOPED_TRACE("every field kind, by name and without version");
    ExpectSameBytes<FileStrategy>(MakeSample());
  }
  {
    SCOPED_TRACE("empty lists and strings");
    ExpectSameBytes<WireStrategy>(Sample{});
  }
  {
    SCOPED_TRACE("wide characters, long lists");
    ExpectSameBytes<WireStrategy>(wide);
  }
  {
    SCOPED_TRACE("base structure");
    ExpectSameBytes<WireStrategy>(named);
  }
  {
    SCOPED_TRACE("no fields");
    // Without fields the version entry is all that can be in the body; under a strategy that
    // writes no version, the encoding is just the eight-byte count of zero.
    ExpectSameBytes<WireStrategy>(Empty{});
    ExpectSameBytes<FileStrategy>(Empty{});
  }
  {
    SCOPED_TRACE("optional fields");
    ExpectSameBytes<WireStrategy>(WithOptional{});
    ExpectSameBytes<BasicSerializationStrategy>(Point{7, -8});
  }
}

// A strategy whose accessor writes something other than one entry under the
// field's own tag has no straight byte form.
struct StrayStrategy : WireStrategy {
  struct WrappedValueAccessor {
    template <class W, class Adapter>
    static void WriteValue(Container& c, const Tag& tag, const W& w, const Adapter*) {
      c.Set(tag, 1);
      // The first Set fills the single entry that OneEntry stands for; this one names another tag
      // and is refused. That happens while BodySize measures, before Encode has touched the
      // output.
      c.Set(Tag(tag.Id() + 100, L"stray"), 2);
    }
    template <class W, class Adapter>
    static void ReadValue(const Container& c, const Tag& tag, W& w, const Adapter*) {}
  };
};

// One that writes a longer value each time it is asked: the room measured
// first must not be overrun.
struct GrowingStrategy : WireStrategy {
  struct WrappedValueAccessor {
    template <class W, class Adapter>
    static void WriteValue(Container& c, const Tag& tag, const W&, const Adapter*) {
      // The static string outlives each call, so measuring and writing never see the same length.
      // For a single field, the first Encode measures "x" as 4 + 4 + 8 + 1 = 17 bytes and then is
      // asked to write "xx", which needs 18; the next Encode measures three characters and writes
      // four.
      static std::string text;
      text += "x";
      c.Set(tag, text);
    }
    template <class W, class Adapter>
    static void ReadValue(const Container&, const Tag&, W&, const Adapter*) {}
  };
};

// The two strategies fail at different stages. StrayStrategy throws during measuring;
// GrowingStrategy throws during writing, when append has already enlarged the output and Encode
// must shrink it back, while the replacing mode has only filled a separate buffer that is never
// swapped in. One comparison at the end covers all four calls.
TEST(DeclaredBinaryFormTest, StrayAccessorIsRefusedAndLeavesTheOutputAlone) {
  Bytes out = {1, 2, 3};
  EXPECT_THROW(StlDTree::Encode<StrayStrategy>(MakeSample(), out, true), UnsupportedOperationError);
  EXPECT_THROW(StlDTree::Encode<StrayStrategy>(MakeSample(), out, false), UnsupportedOperationError);
  EXPECT_THROW(StlDTree::Encode<GrowingStrategy>(MakeSample(), out, true), UnsupportedOperationError);
  EXPECT_THROW(StlDTree::Encode<GrowingStrategy>(MakeSample(), out, false), UnsupportedOperationError);
  EXPECT_EQ(out, (Bytes{1, 2, 3}));
}

// ---- Reading: the same outcome as the tree, case by case -------------------------

// What a read ended with: the error raised (its class and what it names), or
// nothing.
std::string Outcome(const std::function<void()>& read) {
  // The first matching handler wins, so the specific classes must stay ahead of Error and
  // std::exception; otherwise the tag, index and reason would be lost from the text being
  // compared.
  try {
    read();
    return "ok";
  } catch (const ContainerElementAccessError& e) {
    return "entry " + std::to_string(e.TagId()) + " reason " + std::to_string(e.Reason());
  } catch (const ArrayElementAccessError& e) {
    return "element " + std::to_string(e.ElementIndex()) + " reason " +
           std::to_string(e.Reason());
  } catch (const IncompatibleVersionError&) {
    return "incompatible version";
  } catch (const UnsupportedOperationError&) {
    return "unsupported";
  } catch (const Error&) {
    return "other fabric error";
  } catch (const std::exception& e) {
    return std::string("other: ") + e.what();
  }
}

// Reads `bytes` into a copy of `start` both ways and expects the same error
// and the same resulting structure, partial reads included.
template <class S, class T>
void ExpectSameReading(const Bytes& bytes, const T& start, const char* expected_outcome) {
  T by_tree = start;
  const std::string tree_outcome = Outcome([&] {
    auto c = StlDTree::CreateContainer(bytes.data(), static_cast<unsigned>(bytes.size()));
    // ASSERT_TRUE returns from the lambda only, which keeps the empty pointer from being
    // dereferenced. Outcome then still says "ok", but the failure is already recorded.
    ASSERT_TRUE(c);
    Deserialize<S>(by_tree, *c);
  });
  T by_bytes = start;
  const std::string byte_outcome = Outcome([&] {
    EXPECT_TRUE(StlDTree::Decode<S>(bytes.data(), bytes.size(), by_bytes));
  });
  // The tree's outcome is pinned to the expected text first, so a case fails even when both
  // readers go wrong in the same way.
  EXPECT_EQ(tree_outcome, expected_outcome);
  EXPECT_EQ(byte_outcome, tree_outcome);
  EXPECT_TRUE(by_bytes == by_tree);
}

// The stream without the root entry under `tag`.
Bytes WithoutEntry(const Bytes& all, std::uint32_t tag) {
  using namespace StlDTree::detail;
  // The old count is copied only to hold its eight bytes; the number of entries kept is written
  // over it at the end.
  Bytes kept(all.begin(), all.begin() + 8);
  std::uint64_t count = 0;
  const unsigned char* p = all.data() + 8;
  for (std::uint64_t i = GetBE<8>(all.data()); i > 0; --i) {
    // An entry is tag at p, type at p + 4 and value at p + 8. SkipValue jumps over a whole nested
    // body, so equal tags deeper down are left alone. It needs a valid stream, which GetBinary
    // supplies here.
    const unsigned char* next = SkipValue(static_cast<std::uint32_t>(GetBE<4>(p + 4)), p + 8);
    if (GetBE<4>(p) != tag) {
      kept.insert(kept.end(), p, next);
      ++count;
    }
    p = next;
  }
  PutBE<8>(kept.data(), count);
  return kept;
}

template <class S, class T>
Bytes Spoiled(const T& value, const std::function<void(Container&)>& spoil) {
  // The value is serialized before spoil runs, so each case changes one thing in an otherwise
  // complete tree and the error can be traced to that change.
  ContainerPtr c = StlDTree::CreateContainer();
  Serialize<S>(value, *c);
  spoil(*c);
  Bytes out;
  EXPECT_TRUE(c->GetBinary(out, false));
  return out;
}

TEST(DeclaredBinaryFormTest, ReadsAsTheTreeDoes) {
  Sample start;  // lists that a failed read must leave whole
  start.path.push_back(std::make_shared<Point>(Point{42, 0}));
  start.labels = {L"old"};
  start.added = 3;

  struct Case {
    const char* name;
    std::function<void(Container&)> spoil;
    const char* outcome;
    std::uint32_t dropped = 0;  // a root entry taken out after spoiling
  };
  // In the outcomes, reason 1 is NotFound and reason 2 is InvalidType. Entry 65280 is the version
  // entry, whose tag is 0xFF00.
  const Case cases[] = {
      {"intact", [](Container&) {}, "ok"},
      {"unknown entries are ignored", [](Container& c) { c.Set(Tag(99, L"99"), std::string("x")); }, "ok"},
      {"older minor version keeps later fields", [](Container& c) { c.Set(kVersionTag, version_t(1, 0)); }, "ok"},
      {"newer minor version", [](Container& c) { c.Set(kVersionTag, version_t(1, 7)); }, "ok"},
      {"greater major version", [](Container& c) { c.Set(kVersionTag, version_t(2, 0)); }, "incompatible version"},
      {"smaller major version", [](Container& c) { c.Set(kVersionTag, version_t(0, 5)); }, "incompatible version"},
      {"version of another kind", [](Container& c) { c.Set(kVersionTag, 1); }, "entry 65280 reason 2"},
      {"version with one number",
       [](Container& c) { c.CreateArray(kVersionTag, 1)->Set(0, static_cast<unsigned short>(1)); },
       "element 1 reason 1"},
      {"version numbers of another kind",
       [](Container& c) {
         // Both numbers are int instead of unsigned short, but reading stops at the first, so the
         // error names element 0.
         auto a = c.CreateArray(kVersionTag, 2);
         a->Set(0, 1);
         a->Set(1, 1);
       },
       "element 0 reason 2"},
      {"field of another kind", [](Container& c) { c.Set(Tag(3, L"3"), 1); }, "entry 3 reason 2"},
      {"nested structure of another kind", [](Container& c) { c.Set(Tag(2, L"2"), 1); }, "entry 2 reason 2"},
      {"nested structure without a field",
       [](Container& c) { c.CreateContainer(Tag(2, L"2"))->Set(kVersionTag, version_t(1, 0)); },
       "entry 1 reason 1"},
      {"list of another kind", [](Container& c) { c.Set(Tag(5, L"5"), 1); }, "entry 5 reason 2"},
      {"wrapped enumeration outside its table", [](Container& c) { c.Set(Tag(6, L"6"), 3); },
       "other: unlisted Color"},
      {"wrapped enumeration of another kind", [](Container& c) { c.Set(Tag(6, L"6"), 3LL); },
       "entry 6 reason 2"},
      {"plain enumeration travels unchecked", [](Container& c) { c.Set(Tag(7, L"7"), 3); }, "ok"},
      {"checked value outside its bounds", [](Container& c) { c.Set(Tag(8, L"8"), 11); },
       "other: Value out of range"},
      {"optional field absent", [](Container&) {}, "ok", 9},
      {"list element lacks a field",
       [](Container& c) {
         // Element 1 is replaced by a structure that holds only its version. The version has to be
         // there, or the error would name entry 65280; as it is, the error names tag 1 inside the
         // element and not the element's index. The new list is swapped in only when complete, so
         // the old one must remain.
         auto a = c.CreateArray(Tag(5, L"5"), 3);
         for (unsigned i = 0; i < 3; ++i) Serialize<WireStrategy>(Point{int(i), 0}, *a->CreateContainer(i));
         a->CreateContainer(1)->Set(kVersionTag, version_t(1, 0));
       },
       "entry 1 reason 1"},
      {"list element that is no structure",
       [](Container& c) {
         // Element 0 is good and has been read by the time element 1 fails, so this also shows
         // that a half-read list is dropped.
         auto a = c.CreateArray(Tag(5, L"5"), 2);
         Serialize<WireStrategy>(Point{1, 1}, *a->CreateContainer(0));
         a->Set(1, 5);
       },
       "element 1 reason 2"},
      {"simple list element of another kind",
       [](Container& c) {
         auto a = c.CreateArray(Tag(4, L"4"), 2);
         a->Set(0, std::wstring(L"ok"));
         a->Set(1, 5);
       },
       "element 1 reason 2"},
      {"required field missing", [](Container&) {}, "entry 10 reason 1", 10},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Bytes bytes = Spoiled<WireStrategy>(MakeSample(), k.spoil);
    // Zero means that nothing is dropped, so a case cannot ask for tag 0 to be removed.
    if (k.dropped) bytes = WithoutEntry(bytes, k.dropped);
    ExpectSameReading<WireStrategy>(bytes, start, k.outcome);
  }

  {
    SCOPED_TRACE("by name, without version");
    ExpectSameReading<FileStrategy>(TreeBytes<FileStrategy>(MakeSample()), start, "ok");
    ExpectSameReading<FileStrategy>(
        Spoiled<FileStrategy>(MakeSample(), [](Container& c) { c.Set(Tag(6, L"6"), std::string("Purple")); }),
        start, "other: unknown name Purple");
  }
  {
    SCOPED_TRACE("base structure");
    Named n;
    n.x = 5;
    ExpectSameReading<WireStrategy>(TreeBytes<WireStrategy>(n), Named{}, "ok");
    // The base structure travels as a container under tag 1; an int in its place makes ReadBase
    // report the wrong type.
    ExpectSameReading<WireStrategy>(Spoiled<WireStrategy>(n, [](Container& c) { c.Set(Tag(1, L"1"), 1); }),
                                    Named{}, "entry 1 reason 2");
  }
  {
    SCOPED_TRACE("optional fields take their absent values");
    // Two entries: tag 1 as the int 4, then version 1.0. The optional fields have no entry at all.
    ExpectSameReading<WireStrategy>(FromHex("0000000000000002 00000001 00000005 00000004"
                                            "0000FF00 0000000D 0000000000000002 00000004 0001 00000004 0000"),
                                    WithOptional{}, "ok");
  }
  {
    SCOPED_TRACE("out of order, duplicated: the last entry of a tag counts");
    // y = 9, x = 1, version 1.0, x = 5
    const Bytes bytes = FromHex(
        "0000000000000004 00000002 00000005 00000009 00000001 00000005 00000001"
        "0000FF00 0000000D 0000000000000002 00000004 0001 00000004 0000"
        "00000001 00000005 00000005");
    ExpectSameReading<WireStrategy>(bytes, Point{}, "ok");
    Point p;
    ASSERT_TRUE(StlDTree::Decode<WireStrategy>(bytes.data(), bytes.size(), p));
    // ReadBody notes the place of tag 1 twice and the later one, 5, replaces 1. Spelling out the
    // result matters because agreement with the tree alone would not show which entry won.
    EXPECT_EQ(p, (Point{5, 9}));
  }
  {
    SCOPED_TRACE("no version entry");
    ExpectSameReading<WireStrategy>(FromHex("0000000000000001 00000001 00000005 00000001"), Point{},
                                    "entry 65280 reason 1");
  }
}

TEST(DeclaredBinaryFormTest, MalformedStreamsAreRefusedUntouched) {
  // The tree reader's refusals (binary_container_test.cpp) hold here too;
  // these reach into nested values the declaration reads.
  const Bytes good = TreeBytes<WireStrategy>(MakeSample());
  // The cuts leave nothing, less than the eight-byte count, half of the stream, and all but its
  // last byte.
  for (std::size_t cut : {std::size_t{0}, std::size_t{7}, good.size() / 2, good.size() - 1}) {
    SCOPED_TRACE(cut);
    Sample s = MakeSample();
    // The stream holds MakeSample() itself, so without a differing name a partial read could go
    // unnoticed.
    s.name = L"untouched";
    const Sample before = s;
    EXPECT_FALSE(StlDTree::Decode<WireStrategy>(good.data(), cut, s));
    EXPECT_EQ(s, before);
    EXPECT_FALSE(StlDTree::CreateContainer(good.data(), static_cast<unsigned>(cut)));
  }
  Bytes bad_type = good;
  // Offset 15 is the low byte of the big-endian type id, after the count (8) and the tag (4). The
  // value 15 is one past ContainerType, the highest id.
  bad_type[8 + 4 + 3] = 15;  // type id of the first entry
  Sample s;
  EXPECT_FALSE(StlDTree::Decode<WireStrategy>(bad_type.data(), bad_type.size(), s));
  Bytes trailing = good;
  // Bytes after the end of the root body do not make a stream invalid; reading stops where the
  // body ends.
  trailing.push_back(0xFF);
  ASSERT_TRUE(StlDTree::Decode<WireStrategy>(trailing.data(), trailing.size(), s));
  EXPECT_EQ(s, MakeSample());
}

// Damaged streams, one to three bytes changed or the end cut off: the byte
// form refuses exactly what the tree reader refuses and reads the rest to the
// same structure or the same error.
TEST(DeclaredBinaryFormTest, DamagedStreamsReadAsTheTreeReadsThem) {
  const Bytes good = TreeBytes<WireStrategy>(MakeSample());
  // The fixed seed makes a failing round repeatable with the same standard library.
  std::mt19937 random(17);
  std::uniform_int_distribution<std::size_t> position(0, good.size() - 1);
  std::uniform_int_distribution<int> byte(0, 255);
  int refused = 0, failed = 0, read = 0;
  for (int round = 0; round < 3000; ++round) {
    Bytes bytes = good;
    // Every tenth round, 300 in all, cuts the stream; the new size is at most good.size() - 1, so
    // at least one byte is lost.
    if (round % 10 == 0) {
      bytes.resize(position(random));
    } else {
      // One to three writes, by round number. They may hit the same position or put back the old
      // byte, so a round can change less than that.
      for (int n = 1 + round % 3; n > 0; --n) bytes[position(random)] = static_cast<unsigned char>(byte(random));
    }
    Sample by_tree, by_bytes;
    auto c = StlDTree::CreateContainer(bytes.data(), static_cast<unsigned>(bytes.size()));
    const std::string tree_outcome =
        c ? Outcome([&] { Deserialize<WireStrategy>(by_tree, *c); }) : "no stream";
    // Decode reports a refusal by returning false; throwing here turns it into text that Outcome
    // can return, "other: no stream", which the comparison below maps to the tree's "no stream".
    const std::string byte_outcome = Outcome([&] {
      if (!StlDTree::Decode<WireStrategy>(bytes.data(), bytes.size(), by_bytes))
        throw std::runtime_error("no stream");
    });
    ASSERT_EQ(byte_outcome, tree_outcome == "no stream" ? "other: no stream" : tree_outcome)
        << "round " << round;
    ASSERT_TRUE(by_bytes == by_tree) << "round " << round;
    (c ? (tree_outcome == "ok" ? read : failed) : refused)++;
  }
  // The damage reached every path: refused streams, failed and good reads.
  EXPECT_GT(refused, 100);
  EXPECT_GT(failed, 100);
  EXPECT_GT(read, 100);
}

}  // namespace
}  // namespace fabric::Serialization
