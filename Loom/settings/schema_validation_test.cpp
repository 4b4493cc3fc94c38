/*
 * Tests the name check at two depths: first CheckFieldNamesImpl alone on lists of names, then
 * through ValidateSchema on XML, INI and binary containers read against the sample structure
 * Product. CheckingStrategy links the two: it takes the names from a container, hands them to the
 * check and lets the walk go on into nested levels. MessageOf and Check turn the outcome into an
 * optional string, so that the tables can hold passes and failures alike.
 */
#include "Loom/settings/schema_validation.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common_files/exception.h"
#include "common_files/testing/locale.h"
#include "fabric/serialization/binary_container.h"
#include "fabric/serialization/errors.h"
#include "fabric/serialization/ini_reader.h"
#include "fabric/serialization/schema.h"
#include "fabric/serialization/strategy.h"
#include "fabric/serialization/struct_decl.h"
#include "fabric/serialization/xml_container.h"

namespace Loom {
namespace Settings {
namespace {

using fabric::Serialization::Container;
using fabric::Serialization::ContainerElementAccessError;
using fabric::Serialization::StructList;
using fabric::Serialization::Tag;
using Names = std::vector<std::wstring>;

// A checking file strategy: no version entry, the name check through the
// container's names, nested levels walked as the schema asks.
struct CheckingStrategy : fabric::Serialization::BasicSerializationStrategy {
  // With versioning off, "__VersionInfo" gets no special treatment here: the cases below expect it
  // to be refused as an unknown property.
  static constexpr bool UseVersioning() { return false; }

  // `first` and `last` bound a half-open range of pointers to the structure's field names; the
  // range is empty for a structure without fields.
  static void CheckFieldNames(const Container& c, const wchar_t* const* first,
                              const wchar_t* const* last) {
    Names present;
    // A container that cannot list its names returns false, and the level then passes unchecked.
    // The binary container takes this way out.
    if (!c.GetFieldNames(present)) return;
    SchemaValidationStrategyMixin::CheckFieldNamesImpl(present, Names(first, last));
  }

  template <class Validator>
  static void Validate(const Container& c, const Tag& tag, const Validator*) {
    // The pointer argument serves to deduce the type and is not read; the static call carries the
    // walk into the level under `tag`.
    Validator::Validate(c, tag);
  }
};

using LocaleTest = CommonFiles::testing::Utf8LocaleTest;

// The message of the exception `check` throws, or nullopt when it passes.
template <class F>
std::optional<std::string> MessageOf(F&& check) {
  // Only CommonFiles::Exception becomes text. Other types pass through, which Check needs in order
  // to catch ContainerElementAccessError itself.
  try {
    check();
    return std::nullopt;
  } catch (const CommonFiles::Exception& e) {
    return std::string(e.Description());
  }
}

// ---- The comparison --------------------------------------------------------------------

using SchemaNamesTest = LocaleTest;

TEST_F(SchemaNamesTest, ReportsDuplicatesFirstThenUnknownNamesSorted) {
  // An empty optional stands for a list that is accepted. The cases list names out of order on
  // purpose, because the messages have to come out sorted: b, B, A is reported as A, B, b,
  // capitals first.
  const struct {
    const char* name;
    Names present, allowed;
    std::optional<std::string> message;
  } cases[] = {
      {"nothing present", {}, {L"a"}, std::nullopt},
      {"any order, absent names allowed", {L"c", L"a"}, {L"a", L"b", L"c"}, std::nullopt},
      {"one unknown", {L"a", L"x"}, {L"a"}, "Unknown property: x"},
      {"names differing in case",
       {L"PingInterval", L"pingInterval"},
       {L"PingInterval"},
       "Unknown property: pingInterval"},
      {"several unknown, sorted",
       {L"Zeta", L"a", L"Alpha"},
       {L"a"},
       "Unknown properties: Alpha, Zeta"},
      {"code point order", {L"b", L"B", L"A"}, {}, "Unknown properties: A, B, b"},
      {"version entry", {L"__VersionInfo", L"a"}, {L"a"}, "Unknown property: __VersionInfo"},
      {"duplicate before unknown", {L"a", L"x", L"a"}, {L"a"}, "Duplicate property: a"},
      {"first duplicate in sorted order",
       {L"b", L"b", L"x", L"a", L"a"},
       {L"a", L"b"},
       "Duplicate property: a"},
      {"duplicate unknown name", {L"y", L"y"}, {L"a"}, "Duplicate property: y"},
      {"no allowed names", {L"a"}, {}, "Unknown property: a"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(MessageOf([&] {
                SchemaValidationStrategyMixin::CheckFieldNamesImpl(k.present, k.allowed);
              }),
              k.message);
  }
}

TEST_F(SchemaNamesTest, ExceptionRecordsItsThrowSiteAndConvertsLeniently) {
  try {
    SchemaValidationStrategyMixin::CheckFieldNamesImpl({L"Gr\u00F6\u00DFe"}, {});
    FAIL();
  } catch (const CommonFiles::Exception& e) {
    // The two non-ASCII letters take two bytes each in UTF-8. The final "e" stands in a literal of
    // its own because it is a hex digit and would otherwise be read as part of the escape before
    // it.
    EXPECT_STREQ(e.Description(),
                 "Unknown property: Gr\xC3\xB6\xC3\x9F"
                 "e");
    EXPECT_STREQ(e.File(), "Loom/settings/schema_validation.cpp");
    // The line is only required to be positive, so edits to the source file do not break the test.
    EXPECT_GT(e.Line(), 0);
    // A search rather than a comparison, so the recorded function text may hold more than the bare
    // name.
    EXPECT_NE(std::string(e.Function()).find("CheckFieldNamesImpl"), std::string::npos);
    // This is an upper bound: an empty backtrace passes as well.
    EXPECT_LE(e.Backtrace().size(), 20u);
  }
  // A locale that cannot encode a character puts "?" in its place.
  CommonFiles::testing::ScopedLocale c_locale("C");
  ASSERT_TRUE(c_locale.ok());
  // Each of the two letters outside ASCII becomes one "?", not one per UTF-8 byte.
  EXPECT_EQ(MessageOf([] {
              SchemaValidationStrategyMixin::CheckFieldNamesImpl({L"Gr\u00F6\u00DFe"}, {});
            }),
            "Unknown property: Gr??e");
}

TEST(SchemaIteratorsTest, CompareNamesThroughIterators) {
  const Names names = {L"b", L"a", L"b"};
  // Starts with one iterator already in the vector, so the size of 3 below shows that assign
  // replaces the contents instead of appending to them.
  SchemaValidationStrategyMixin::iterators_type iterators = {names.end()};
  SchemaValidationStrategyMixin::assign(iterators, names);
  ASSERT_EQ(iterators.size(), 3u);
  EXPECT_EQ(iterators[0], names.begin());
  EXPECT_TRUE(SchemaValidationStrategyMixin::iter_less(iterators[1], iterators[0]));
  // Elements 0 and 2 are both "b". Equal names must not compare as less, or the comparison would
  // not be a valid ordering for std::sort.
  EXPECT_FALSE(SchemaValidationStrategyMixin::iter_less(iterators[0], iterators[2]));
  // The positions differ and the names are the same: iter_equal compares what the iterators point
  // to, not the iterators.
  EXPECT_TRUE(SchemaValidationStrategyMixin::iter_equal(iterators[0], iterators[2]));
  EXPECT_FALSE(SchemaValidationStrategyMixin::iter_equal(iterators[0], iterators[1]));
}

// ---- Files checked against a declared structure ------------------------------------------

struct Limits {
  // The numbers in FABRIC_FIELD are tags, which identify a field within its own structure; Limits,
  // Area and Product each count from 1.
  int Max = 0;
  int Min = 0;
  FABRIC_STRUCT(Limits, (1, 0), FABRIC_FIELD(Max, 1), FABRIC_FIELD(Min, 2))
};

// The element type of Product's list. The check does not require its fields to be present, so an
// element with just a Path passes.
struct Area {
  std::wstring Path;
  bool Enabled = true;
  FABRIC_STRUCT(Area, (1, 0), FABRIC_FIELD(Path, 1), FABRIC_FIELD(Enabled, 2))
};

// Mixes the kinds of field that the walk treats differently: simple values, a nested structure, a
// list of structures and a list of plain numbers. Bounds and Areas lead to a further level with
// its own names; the contents of Ports are not checked as names.
struct Product {
  int PingInterval = 0;
  std::wstring Name;
  Limits Bounds;
  StructList<Area> Areas;
  std::vector<int> Ports;
  FABRIC_STRUCT(Product, (1, 0), FABRIC_FIELD(PingInterval, 1), FABRIC_FIELD(Name, 2),
                FABRIC_FIELD(Bounds, 3), FABRIC_FIELD(Areas, 4), FABRIC_FIELD(Ports, 5))
};

// Has no fields, so the list of allowed names is empty and a single name is enough to fail the
// check.
struct Nothing {
  FABRIC_STRUCT(Nothing, (1, 0))
};

// Fills every field of Product with something other than its default, so a field lost in writing
// or reading makes the comparison in the round trip fail. The three areas also put several
// elements in the list.
Product Sample() {
  Product p;
  p.PingInterval = 30;
  p.Name = L"main";
  p.Bounds = Limits{10, 1};
  for (const wchar_t* path : {L"/home", L"/tmp", L"/var"})
    p.Areas.push_back(std::make_shared<Area>(Area{path, true}));
  p.Ports = {1, 2};
  return p;
}

// Valid nested parts for the documents below. XML requires Bounds and Areas to be present, so a
// case that tests something else includes both to get past that.
const std::string kBounds = "<Bounds><Max>1</Max><Min>0</Min></Bounds>";
const std::string kAreas =
    "<Areas><Areas.element><Path>/a</Path></Areas.element>"
    "<Areas.element><Path>/b</Path></Areas.element></Areas>";

// What checking the document against Product gives: nullopt when it passes,
// the message of a refused name, or "access error <name> <reason>".
std::optional<std::string> Check(const std::string& xml) {
  // Parsing stays outside the try block: a document that cannot be parsed ends the test with its
  // own exception instead of passing for a check result.
  auto c = fabric::Serialization::ExpatXml::CreateContainerFromXml(xml);
  try {
    // The empty Product supplies the structure to check against; no fields are read into it.
    return MessageOf([&] { ValidateSchema<CheckingStrategy>(Product{}, *c); });
  } catch (const ContainerElementAccessError& e) {
    // Copies the name character by character, which is enough for the ASCII names used here. A
    // missing Bounds gives "access error Bounds 1".
    return "access error " + std::string(e.ElementName().begin(), e.ElementName().end()) + " " +
           std::to_string(e.Reason());
  }
}

using XmlSchemaTest = LocaleTest;

TEST_F(XmlSchemaTest, WrittenFilePassesAndReadsBack) {
  const Product p = Sample();
  auto out = fabric::Serialization::ExpatXml::CreateContainer("root");
  Serialize<CheckingStrategy>(p, *out);
  std::vector<unsigned char> bytes;
  ASSERT_TRUE(out->GetBinary(bytes, false));
  auto in = fabric::Serialization::ExpatXml::CreateContainerFromXml(
      std::string(bytes.begin(), bytes.end()));

  Product read;
  // Validation comes before Deserialize, and the ASSERT stops the test there if the writer's own
  // output is refused.
  ASSERT_NO_THROW(ValidateSchema<CheckingStrategy>(read, *in));
  Deserialize<CheckingStrategy>(read, *in);
  EXPECT_EQ(read, p);
}

TEST_F(XmlSchemaTest, EachLevelIsCheckedInOrder) {
  // Several documents hold two faults, to fix which one is reported. A level's own names come
  // before anything nested, so an unknown Zeta at the top wins over a missing Bounds; and an
  // unknown name in Bounds wins over one in Areas. The list cases use both "Areas.element" and
  // plain "element" as the element name, and the fault in the third element shows that the check
  // does not stop at the first.
  const struct {
    const char* name;
    std::string xml;
    std::optional<std::string> result;
  } cases[] = {
      {"every property once, in any order",
       "<root>" + kAreas + "<Ports></Ports><Name>n</Name>" + kBounds +
           "<PingInterval>1</PingInterval></root>",
       std::nullopt},
      {"a simple property omitted", "<root>" + kBounds + kAreas + "</root>", std::nullopt},
      {"attributes and simple array contents are not names",
       "<root a=\"1\">" + kBounds + kAreas +
           "<Ports><Ports.element>1</Ports.element><x/></Ports></root>",
       std::nullopt},
      {"nested structure omitted", "<root>" + kAreas + "</root>", "access error Bounds 1"},
      {"list of structures omitted", "<root>" + kBounds + "</root>", "access error Areas 1"},
      {"one unknown property", "<root>" + kBounds + kAreas + "<Colour>1</Colour></root>",
       "Unknown property: Colour"},
      {"two unknown properties", "<root><Zeta/>" + kBounds + kAreas + "<Alpha/></root>",
       "Unknown properties: Alpha, Zeta"},
      {"names differ in case",
       "<root><pingInterval>1</pingInterval>" + kBounds + kAreas + "</root>",
       "Unknown property: pingInterval"},
      {"version entry", "<root><__VersionInfo>1.0</__VersionInfo>" + kBounds + kAreas + "</root>",
       "Unknown property: __VersionInfo"},
      {"duplicate reported before unknown",
       "<root><Name>a</Name><Zeta/><Name>b</Name>" + kBounds + kAreas + "</root>",
       "Duplicate property: Name"},
      {"top level before a missing nested structure", "<root><Zeta/>" + kAreas + "</root>",
       "Unknown property: Zeta"},
      {"inside the nested structure",
       "<root><Bounds><Max>1</Max><Avg>2</Avg></Bounds>" + kAreas + "</root>",
       "Unknown property: Avg"},
      {"nested structure before the lists",
       "<root><Bounds><Avg/></Bounds><Areas><Areas.element><X/></Areas.element></Areas></root>",
       "Unknown property: Avg"},
      {"inside the third list element",
       "<root>" + kBounds +
           "<Areas><Areas.element><Path>/a</Path></Areas.element>"
           "<Areas.element><Enabled>no</Enabled></Areas.element>"
           "<Areas.element><Path>/c</Path><Colour>red</Colour></Areas.element></Areas></root>",
       "Unknown property: Colour"},
      {"list element duplicates",
       "<root>" + kBounds +
           "<Areas><element><Path>/a</Path><Path>/b</Path></element></Areas></root>",
       "Duplicate property: Path"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(Check(k.xml), k.result);
  }
}

TEST_F(XmlSchemaTest, StructureWithoutFieldsAllowsNoNames) {
  using fabric::Serialization::ExpatXml::CreateContainerFromXml;
  EXPECT_NO_THROW(ValidateSchema<CheckingStrategy>(Nothing{}, *CreateContainerFromXml("<root/>")));
  // The same structure with one child element: nothing is allowed, so "x" is unknown.
  EXPECT_EQ(MessageOf([] {
              ValidateSchema<CheckingStrategy>(Nothing{},
                                               *CreateContainerFromXml("<root><x/></root>"));
            }),
            "Unknown property: x");
}

// An INI file answers a missing section or list with an empty one, so only
// XML requires every nested structure; names are checked in both (a repeated
// key is a list in INI, never a duplicate).
TEST(IniSchemaTest, MissingNestedSectionsPassButNamesAreChecked) {
  using fabric::Serialization::IniFile::CreateContainerWithMultilineSupport;
  // One key and no sections: Bounds and Areas are absent and the check still passes.
  EXPECT_NO_THROW(ValidateSchema<CheckingStrategy>(
      Product{}, *CreateContainerWithMultilineSupport(std::string("PingInterval=5\n"))));
  // The same content as XML fails at Bounds, the first nested structure that is missing.
  EXPECT_EQ(Check("<root><PingInterval>5</PingInterval></root>"), "access error Bounds 1");

  // In the last case the unknown key stands in the [Bounds] section, so it is the nested level's
  // check that refuses it.
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"PingInterval=5\npingInterval=6\n", "Unknown property: pingInterval"},
      {"Zeta=1\nAlpha=2\n", "Unknown properties: Alpha, Zeta"},
      {"__VersionInfo=\"1.0\"\n", "Unknown property: __VersionInfo"},
      {"[Bounds]\nMax=1\nMean=2\n", "Unknown property: Mean"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.text);
    auto c = CreateContainerWithMultilineSupport(std::string(k.text));
    EXPECT_EQ(MessageOf([&] { ValidateSchema<CheckingStrategy>(Product{}, *c); }), k.message);
  }
}

// A binary tree container cannot list its names: only the walk runs, so its
// nested structures and lists must still be present.
TEST(BinarySchemaTest, NamesAreNotCheckedButNestedLevelsMustExist) {
  auto c = fabric::Serialization::StlDTree::CreateContainer();
  Serialize<CheckingStrategy>(Sample(), *c);
  // Tag 99 belongs to no field of Product. The check passes all the same, as this container gives
  // no names to compare.
  c->Set(Tag(99, L"Unknown"), 1);
  EXPECT_NO_THROW(ValidateSchema<CheckingStrategy>(Product{}, *c));

  auto partial = fabric::Serialization::StlDTree::CreateContainer();
  // An empty Bounds is enough to get the walk past tag 3, so that the missing Areas is what stops
  // it.
  partial->CreateContainer(Tag(3, L"Bounds"));
  try {
    ValidateSchema<CheckingStrategy>(Product{}, *partial);
    FAIL();
  } catch (const ContainerElementAccessError& e) {
    // Tag 4 is Areas in Product; the numbers here must follow the FABRIC_FIELD tags.
    EXPECT_EQ(e.TagId(), 4u);
    EXPECT_EQ(e.Reason(), ContainerElementAccessError::NotFound);
  }
}

}  // namespace
}  // namespace Settings
}  // namespace Loom
