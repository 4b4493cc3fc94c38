/*
 * Checks declared structures by writing them into in-memory containers and then inspecting the
 * entries or bytes, or reading them back. Write and Read below wrap the two directions; a typical
 * case writes a sample, overwrites one entry with Set, and deserializes to see what is accepted,
 * kept or thrown. The strategy template argument decides whether a version entry takes part and
 * how wrapped enumerations are stored. Tests share no mutable state, since containers and
 * structures are built afresh in each one.
 */
#include "fabric/serialization/struct_decl.h"

#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fabric/serialization/binary_container.h"
#include "fabric/serialization/strategy.h"
#include "fabric/serialization/testing/sample_structs.h"

namespace fabric::Serialization {
namespace {

using namespace samples;

// S is given by the caller and T deduced from the value. The strategy pointer stays at its null
// default because it only selects the template instance.
template <class S, class T>
ContainerPtr Write(const T& value) {
  ContainerPtr c = StlDTree::CreateContainer();
  Serialize<S>(value, *c);
  return c;
}

// T appears only in the return type besides the body, so callers must name it. Starting from a
// default-constructed T means a field that was skipped shows up as its constructor value.
template <class S, class T>
T Read(const Container& c) {
  T value;
  Deserialize<S>(value, c);
  return value;
}

// ---- Writing ---------------------------------------------------------------------

TEST(StructDeclTest, WireFormIsVersionThenFieldsByTag) {
  auto c = Write<WireStrategy>(Point{1, 2});
  std::vector<unsigned char> bytes;
  ASSERT_TRUE(c->GetBinary(bytes, false));
  // Serialize sets the version first, yet its entry comes last here: entries appear in ascending
  // id order, and the version's id 0xFF00 is above 1 and 2.
  const std::vector<unsigned char> expected = {
      0, 0, 0, 0, 0, 0, 0, 3,                                     // three entries
      0, 0, 0, 1, 0, 0, 0, 5, 0, 0, 0, 1,                         // x = 1
      0, 0, 0, 2, 0, 0, 0, 5, 0, 0, 0, 2,                         // y = 2
      0, 0, 0xFF, 0, 0, 0, 0, 13, 0, 0, 0, 0, 0, 0, 0, 2,         // version (1, 0)
      0, 0, 0, 4, 0, 1, 0, 0, 0, 4, 0, 0};
  EXPECT_EQ(bytes, expected);

  // The byte vector still holds the Point form. Expecting exactly 36 bytes therefore also requires
  // GetBinary to replace old contents instead of appending to them.
  auto empty = Write<WireStrategy>(Empty{});
  ASSERT_TRUE(empty->GetBinary(bytes, false));
  EXPECT_EQ(bytes.size(), 8u + 28u);  // the version entry alone
}

TEST(StructDeclTest, FieldKindsAreStoredAsTheirContainerKinds) {
  const Sample s = MakeSample();
  auto c = Write<WireStrategy>(s);
  long long id = 0;
  c->Get(Tag(1, L"1"), id);
  EXPECT_EQ(id, -5);
  int number = 0;
  c->Get(Tag(6, L"6"), number);  // wrapped enumeration: its number
  EXPECT_EQ(number, Color::Blue);
  c->Get(Tag(7, L"7"), number);  // bare enumeration: its number
  EXPECT_EQ(number, 7);
  c->Get(Tag(8, L"8"), number);  // checked value: the bare value
  EXPECT_EQ(number, 9);
  long long stamp = 0;  // 64-bit long travels as long long
  c->Get(Tag(11, L"11"), stamp);
  EXPECT_EQ(stamp, 1LL << 40);
  EXPECT_EQ(c->GetArray(Tag(4, L"4"))->Size(), 2u);
  // Index 1 is the second path element, Point{5, 6}, so its x must read 5. Its fields use the
  // member names as tag names because Point is declared with FABRIC_FIELD.
  auto second = c->GetArray(Tag(5, L"5"))->GetContainer(1);
  EXPECT_TRUE(second->Exists(kVersionTag));  // nested structures carry their own version
  second->Get(Tag(1, L"x"), number);
  EXPECT_EQ(number, 5);

  // The strategy is passed down into nested structures, so leaving out the version has to hold for
  // the child at tag 2 as well as for the root.
  auto file = Write<FileStrategy>(s);
  EXPECT_FALSE(file->Exists(kVersionTag));
  std::string color;
  file->Get(Tag(6, L"6"), color);
  EXPECT_EQ(color, "Blue");
  EXPECT_FALSE(file->GetContainer(Tag(2, L"2"))->Exists(kVersionTag));
}

// ---- Round trips -------------------------------------------------------------------

TEST(StructDeclTest, RoundTripsUnderEveryStrategy) {
  const Sample s = MakeSample();
  // The extra parentheses keep the comma between template arguments from splitting the macro
  // argument.
  EXPECT_EQ((Read<WireStrategy, Sample>(*Write<WireStrategy>(s))), s);
  EXPECT_EQ((Read<FileStrategy, Sample>(*Write<FileStrategy>(s))), s);
  // Point is used here because the basic strategy has no WrappedValueAccessor, which the wrapped
  // color field of Sample needs.
  EXPECT_EQ((Read<BasicSerializationStrategy, Point>(*Write<BasicSerializationStrategy>(Point{7, 8}))),
            (Point{7, 8}));

  // Through the byte form, too.
  std::vector<unsigned char> bytes;
  ASSERT_TRUE(Write<WireStrategy>(s)->GetBinary(bytes, false));
  auto parsed = StlDTree::CreateContainer(bytes.data(), static_cast<unsigned>(bytes.size()));
  ASSERT_TRUE(parsed);
  EXPECT_EQ((Read<WireStrategy, Sample>(*parsed)), s);

  // Besides the empty lists, this covers flag staying true: its tag was written, so the absent
  // value false must not be applied.
  Sample empty_lists;
  EXPECT_EQ((Read<WireStrategy, Sample>(*Write<WireStrategy>(empty_lists))), empty_lists);
}

TEST(StructDeclTest, BaseStructureLivesInItsOwnChild) {
  Named n;
  n.x = 10;
  n.y = 20;
  n.label = L"named";
  auto c = Write<WireStrategy>(n);
  // Named uses id 1 for its base part and Point uses id 1 for x. They do not collide because the
  // base part has a container of its own.
  auto base = c->GetContainer(Tag(1, L"1"));
  int x = 0;
  base->Get(Tag(1, L"x"), x);
  EXPECT_EQ(x, 10);
  EXPECT_EQ((Read<WireStrategy, Named>(*c)), n);

  Named other = n;
  other.y = 21;
  EXPECT_FALSE(other == n);  // the base part takes part in equality
}

// ---- Versions -----------------------------------------------------------------------

TEST(StructDeclTest, MajorVersionMustMatch) {
  struct Case {
    unsigned short major_number, minor_number;
    bool accepted;
  };
  // Point is declared as 1.0. A newer minor such as 1.7 is still read, while both a higher major
  // (2.0) and a lower one (0.5) are refused.
  const Case cases[] = {{1, 0, true}, {1, 1, true}, {1, 7, true}, {2, 0, false}, {0, 5, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.major_number) + "." + std::to_string(k.minor_number));
    auto c = Write<WireStrategy>(Point{1, 2});
    // Replaces the version entry that Write has just stored; the fields stay intact, so the
    // outcome depends on the version alone.
    c->Set(kVersionTag, version_t(k.major_number, k.minor_number));
    Point p;
    if (k.accepted)
      EXPECT_NO_THROW(Deserialize<WireStrategy>(p, *c));
    else
      EXPECT_THROW(Deserialize<WireStrategy>(p, *c), IncompatibleVersionError);
  }
  // A structure of major 2 refuses 1.x and 3.x.
  auto c = Write<WireStrategy>(Named{});
  c->Set(kVersionTag, version_t(1, 9));
  Named n;
  EXPECT_THROW(Deserialize<WireStrategy>(n, *c), IncompatibleVersionError);
  c->Set(kVersionTag, version_t(3, 0));
  EXPECT_THROW(Deserialize<WireStrategy>(n, *c), IncompatibleVersionError);
}

TEST(StructDeclTest, MissingVersionIsAnAccessError) {
  auto c = StlDTree::CreateContainer();
  c->Set(Tag(1, L"x"), 1);
  c->Set(Tag(2, L"y"), 2);
  Point p;
  try {
    // The version is read before any field, so the error must name the version tag although x and
    // y are both present.
    Deserialize<WireStrategy>(p, *c);
    FAIL();
  } catch (const ContainerElementAccessError& e) {
    EXPECT_EQ(e.TagId(), kVersionTagId);
    EXPECT_EQ(e.Reason(), ContainerElementAccessError::NotFound);
  }
  EXPECT_NO_THROW(Deserialize<FileStrategy>(p, *c));  // files carry no version
}

TEST(StructDeclTest, MinorVersionGatesLaterFields) {
  auto c = Write<WireStrategy>(MakeSample());
  // Only the version is lowered; the entry for added, holding 77, is still in the container.
  // Stored minor 0 is below SinceMinor(1), so the field is skipped and keeps 3.
  c->Set(kVersionTag, version_t(1, 0));
  Sample s;
  s.added = 3;
  Deserialize<WireStrategy>(s, *c);
  EXPECT_EQ(s.added, 3u);  // a 1.0 writer did not know it
  EXPECT_EQ(s.name, L"sample");

  Sample f;
  Deserialize<FileStrategy>(f, *Write<FileStrategy>(MakeSample()));
  EXPECT_EQ(f.added, 77u);  // files ignore versions
}

// ---- Reading errors -----------------------------------------------------------------

TEST(StructDeclTest, OptionalFieldTakesItsAbsentValue) {
  // Holds just the version and the required field a, so flag, text and origin each go through
  // AssignAbsent.
  auto c = StlDTree::CreateContainer();
  c->Set(kVersionTag, version_t(1, 0));
  c->Set(Tag(1, L"a"), 4);
  WithOptional w;  // constructor defaults differ from the absent values
  Deserialize<WireStrategy>(w, *c);
  EXPECT_EQ(w.a, 4);
  EXPECT_FALSE(w.flag);
  EXPECT_EQ(w.text, L"absent");
  EXPECT_EQ(w.origin, (Point{-1, -1}));

  // Reads into the same w, whose flag and text now hold absent values, so the stored entries must
  // overwrite them.
  c->Set(Tag(2, L"flag"), true);
  c->Set(Tag(3, L"text"), std::wstring(L"present"));
  Deserialize<WireStrategy>(w, *c);
  EXPECT_TRUE(w.flag);
  EXPECT_EQ(w.text, L"present");
}

TEST(StructDeclTest, ReadErrorsPassThroughAndListsStayWhole) {
  const Sample s = MakeSample();
  struct Case {
    const char* name;
    void (*spoil)(Container&);
    bool (*check)(const Sample& before, const Sample& after);
  };
  const Case cases[] = {
      {"required field missing",
       [](Container& c) { c.Set(Tag(3, L"3"), 1); },  // name stored as int
       [](const Sample&, const Sample& after) { return after.name.empty(); }},
      {"wrapped enumeration outside its table",
       [](Container& c) { c.Set(Tag(6, L"6"), 3); },
       [](const Sample&, const Sample& after) { return after.color.Get().value == Color::Red; }},
      {"checked value outside its bounds",
       [](Container& c) { c.Set(Tag(8, L"8"), 11); },
       [](const Sample&, const Sample& after) { return after.level.value == 5; }},
      {"second list element lacks a field",
       [](Container& c) {
         // Builds three valid points, then creates element 1 again with just a version. The
         // version has to be there so that the failure comes from the missing x and not from the
         // version check.
         auto a = c.CreateArray(Tag(5, L"5"), 3);
         for (unsigned i = 0; i < 3; ++i) Serialize<WireStrategy>(Point{int(i), 0}, *a->CreateContainer(i));
         a->CreateContainer(1)->Set(kVersionTag, version_t(1, 0));
       },
       [](const Sample&, const Sample& after) { return after.path.size() == 1 && after.path[0]->x == 42; }},
      {"simple list element of another kind",
       [](Container& c) {
         auto a = c.CreateArray(Tag(4, L"4"), 2);
         a->Set(0, std::wstring(L"ok"));
         // Element 0 is a valid string, so reading fails midway. The old labels must survive,
         // which shows that elements are not stored into the target list one by one.
         a->Set(1, 5);
       },
       [](const Sample&, const Sample& after) { return after.labels == std::vector<std::wstring>{L"old"}; }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    auto c = Write<WireStrategy>(s);
    k.spoil(*c);
    // Fields are read in place and in declaration order, so a failure leaves earlier fields
    // already replaced: when color fails, path has been read. Each check therefore looks at the
    // failing field alone.
    Sample target;
    target.path.push_back(std::make_shared<Point>(Point{42, 0}));
    target.labels = {L"old"};
    const Sample before = target;
    EXPECT_ANY_THROW(Deserialize<WireStrategy>(target, *c));
    EXPECT_TRUE(k.check(before, target));
  }
  // A plain enumeration travels unchecked.
  auto c = Write<WireStrategy>(s);
  // 3 is not an enumerator of Shape, but a scoped enumeration has a fixed underlying type and can
  // hold it, so it arrives unchanged.
  c->Set(Tag(7, L"7"), 3);
  Sample target;
  Deserialize<WireStrategy>(target, *c);
  EXPECT_EQ(static_cast<int>(target.shape), 3);
}

// ---- Copy and equality ----------------------------------------------------------------

TEST(StructDeclTest, CopiesAreDeepAndEqualityComparesEveryField) {
  const Sample s = MakeSample();
  Sample copy = s;
  EXPECT_EQ(copy, s);
  // Path elements are shared pointers. If copying shared them, this write would also change
  // s.path[0], and the next two checks would fail.
  copy.path[0]->x = 100;
  EXPECT_EQ(s.path[0]->x, 1);
  EXPECT_FALSE(copy == s);

  Sample assigned;
  assigned = s;
  EXPECT_EQ(assigned, s);
  EXPECT_NE(assigned.path[1].get(), s.path[1].get());

  Sample bounds = s;
  bounds.level.max = 1000;  // bounds are not compared
  EXPECT_EQ(bounds, s);
  bounds.blob.push_back(4);
  EXPECT_NE(bounds, s);
  // With no fields the comparison folds over an empty list, which yields true.
  EXPECT_EQ(Empty{}, Empty{});
}

}  // namespace
}  // namespace fabric::Serialization
