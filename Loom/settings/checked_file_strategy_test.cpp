/*
 * Pins down what the checked file strategy writes, reads and refuses. The first half fills an
 * in-memory container through Write, then inspects or spoils single entries by tag before reading
 * them back. The second half runs ValidateSchema on XML and INI texts of Ping, first for its
 * verdict on names and then followed by Deserialize, as for a real file. Action is the list
 * element in both halves.
 */
#include "Loom/settings/checked_file_strategy.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Loom/settings/framework_enums.h"
#include "Loom/settings/limited_string.h"
#include "Loom/settings/values_range.h"
#include "common_files/exception.h"
#include "fabric/serialization/binary_container.h"
#include "fabric/serialization/errors.h"
#include "fabric/serialization/ini_container.h"
#include "fabric/serialization/ini_reader.h"
#include "fabric/serialization/schema.h"
#include "fabric/serialization/struct_decl.h"
#include "fabric/serialization/xml_container.h"

namespace Loom::Settings {
namespace {

namespace fs = fabric::Serialization;
using Strategy = CheckedFileSerializationStrategy;

// Settings-shaped structures: the constructor sets defaults and bounds.
struct Action {
  enum_value_wrap<VerdictType> Verdict;
  // The default comes first, then the bounds: MakeSample stores 0, while reading 11 is refused.
  ValuesRange<int> Priority{1, 0, 10};
  FABRIC_STRUCT(Action, (1, 0), FABRIC_FIELD(Verdict, 1), FABRIC_FIELD(Priority, 2))
};

struct Sample {
  enum_value_wrap<TraceLevel> Level;
  enum_value_wrap<DayOfWeek> Day;
  // Here the maximum comes first and the default second. "/a/long/path" has 12 characters, so it
  // is over the limit of 10.
  LimitedString<wchar_t> Folder{10, L"/tmp"};
  ValuesRange<unsigned> Size{5, 1, 100};
  fs::StructList<Action> Actions;
  bool Added = false;
  // Added belongs to minor version 1, but the strategy stores no version, so the field is written
  // and read like the others.
  FABRIC_STRUCT(Sample, (1, 1),
                FABRIC_FIELD(Level, 1), FABRIC_FIELD(Day, 2), FABRIC_FIELD(Folder, 3),
                FABRIC_FIELD(Size, 4), FABRIC_FIELD(Actions, 5),
                FABRIC_FIELD(Added, 6).SinceMinor(1))
};

// Assigning the verdict goes through CreateType, so an unlisted number would throw here. The list
// holds its elements by pointer, hence the shared_ptr.
std::shared_ptr<Action> MakeAction(VerdictType::Type verdict, int priority) {
  auto a = std::make_shared<Action>();
  a->Verdict = verdict;
  a->Priority = priority;
  return a;
}

// Folder, Size, Actions and Added all differ from their defaults, so a field that was skipped in
// reading would break the equality.
Sample MakeSample() {
  Sample s;
  s.Level = TraceLevel::Warning;
  s.Day = DayOfWeek::WorkDays;
  s.Folder = L"/var/x";
  s.Size = 77;
  s.Actions.push_back(MakeAction(VerdictType::Malware, 3));
  s.Actions.push_back(MakeAction(VerdictType::Adware, 9));
  s.Actions.push_back(MakeAction(VerdictType::Virware, 0));
  s.Added = true;
  return s;
}

// Riskware and 4 appear nowhere in MakeSample, so a list that was replaced even in part cannot
// compare equal to this one.
fs::StructList<Action> OldActions() {
  fs::StructList<Action> old;
  old.push_back(MakeAction(VerdictType::Riskware, 4));
  return old;
}

// The container is not rendered to text, which lets a test look up or overwrite one entry by its
// tag.
fs::ContainerPtr Write(const Sample& s) {
  auto c = fs::StlDTree::CreateContainer();
  fs::Serialize<Strategy>(s, *c);
  return c;
}

TEST(CheckedFileStrategyTest, NamesInsteadOfNumbersAndNoVersion) {
  const Sample s = MakeSample();
  auto c = Write(s);
  // The version entry must be missing at the top and also inside list elements, which are
  // structures with a version of their own.
  EXPECT_FALSE(c->Exists(fs::kVersionTag));
  EXPECT_FALSE(c->GetArray(fs::Tag(5, L"Actions"))->GetContainer(0)->Exists(fs::kVersionTag));
  std::string name;
  // Reading into a narrow string also checks the stored type, because an entry of another type is
  // refused rather than converted.
  c->Get(fs::Tag(1, L"Level"), name);
  EXPECT_EQ(name, "Warning");
  c->Get(fs::Tag(2, L"Day"), name);
  EXPECT_EQ(name, "WorkDays");
  std::wstring folder;
  c->Get(fs::Tag(3, L"Folder"), folder);
  EXPECT_EQ(folder, L"/var/x");
  unsigned size = 0;
  c->Get(fs::Tag(4, L"Size"), size);
  EXPECT_EQ(size, 77u);

  Sample read;
  fs::Deserialize<Strategy>(read, *c);
  EXPECT_EQ(read, s);
  EXPECT_TRUE(read.Added);  // files ignore minor versions

  // A default structure is writable: every default enumeration has a name.
  EXPECT_NO_THROW(Write(Sample{}));
}

TEST(CheckedFileStrategyTest, NamesReadInAnyCaseAndWrittenAsTheTableSpellsThem) {
  auto c = Write(MakeSample());
  // Set replaces the entry that Write stored under the same tag.
  c->Set(fs::Tag(1, L"Level"), std::string("debug"));
  c->Set(fs::Tag(2, L"Day"), std::string("WEEKEND"));
  Sample read;
  fs::Deserialize<Strategy>(read, *c);
  EXPECT_EQ(read.Level, TraceLevel::Debug);
  EXPECT_EQ(read.Day, DayOfWeek::WeekEnd);

  // Reading keeps only the enumeration's number, so the spelling in the file is lost: "WEEKEND" is
  // found as a row of the table, and writing takes that row's "WeekEnd".
  auto again = Write(read);
  std::string name;
  again->Get(fs::Tag(1, L"Level"), name);
  EXPECT_EQ(name, "Debug");
  again->Get(fs::Tag(2, L"Day"), name);
  EXPECT_EQ(name, "WeekEnd");
}

TEST(CheckedFileStrategyTest, RefusedValuesLeaveTheFieldAsItWas) {
  // Each case starts from a good container, spoils one entry, and names the expected message and
  // the field that must survive.
  struct Case {
    const char* name;
    void (*spoil)(fs::Container&);
    std::string message;
    bool (*kept)(const Sample&);  // the refused field holds its old value
  };
  // The values sit close to the limits: 101 is one over the maximum of Size, and 11 one over that
  // of Priority. A day stored as the number 1 is refused for its type, since the strategy reads a
  // wrapped enumeration only as a name.
  const Case cases[] = {
      {"unknown enumeration name",
       [](fs::Container& c) { c.Set(fs::Tag(2, L"Day"), std::string("Monday")); },
       "Cannot find value for string 'Monday' in enum DayOfWeek",
       [](const Sample& s) { return s.Day == DayOfWeek::Sun; }},
      {"enumeration stored as a number",
       [](fs::Container& c) { c.Set(fs::Tag(2, L"Day"), 1); },
       "container element has invalid type, tag-id=2, tag-name=Day",
       [](const Sample& s) { return s.Day == DayOfWeek::Sun; }},
      {"text over its maximum",
       [](fs::Container& c) { c.Set(fs::Tag(3, L"Folder"), std::wstring(L"/a/long/path")); },
       "String is too long: '/a/long/path'. Max. allowed size is 10.",
       [](const Sample& s) { return s.Folder.GetValue() == L"old"; }},
      {"number outside its bounds",
       [](fs::Container& c) { c.Set(fs::Tag(4, L"Size"), 101u); },
       "Value 101 is not in the range(1-100)",
       [](const Sample& s) { return s.Size.GetValue() == 2; }},
      {"second list element with a bad name",
       [](fs::Container& c) {
         // The first element stays good, so the failure comes after one element has been read. The
         // old list must survive whole, which rules out filling it in place.
         c.GetArray(fs::Tag(5, L"Actions"))
             ->GetContainer(1)
             ->Set(fs::Tag(1, L"Verdict"), std::string("Spyware"));
       },
       "Cannot find value for string 'Spyware' in enum VerdictType",
       [](const Sample& s) { return s.Actions == OldActions(); }},
      {"second list element out of bounds",
       [](fs::Container& c) {
         c.GetArray(fs::Tag(5, L"Actions"))->GetContainer(1)->Set(fs::Tag(2, L"Priority"), 11);
       },
       "Value 11 is not in the range(0-10)",
       [](const Sample& s) { return s.Actions == OldActions(); }},
  };
  // The container and the target are built anew for each case, so one spoiled entry cannot affect
  // the next case.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    auto c = Write(MakeSample());
    k.spoil(*c);
    // The old values differ from both the defaults and the stored ones: Size is 2, against 5 and
    // 77. A field that was reset to its default would therefore be told apart from one left alone.
    Sample target;
    target.Day = DayOfWeek::Sun;
    target.Folder = L"old";
    target.Size = 2;
    target.Actions = OldActions();
    // The refusals have different exception types, so the common base is caught and the message
    // tells them apart.
    try {
      fs::Deserialize<Strategy>(target, *c);
      ADD_FAILURE() << "accepted";
    } catch (const std::exception& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find(k.message), std::string::npos) << what;
    }
    // Only the refused field is compared, because fields read before it may already hold their new
    // values.
    EXPECT_TRUE(k.kept(target));
  }
}

}  // namespace
}  // namespace Loom::Settings

// ---- Schema check of files ---------------------------------------------------------

namespace Loom::Settings {
namespace {

struct Ping {
  ValuesRange<int> PingInterval{10, 1, 60};
  enum_value_wrap<TraceLevel> Level;
  fs::StructList<Action> Actions;
  FABRIC_STRUCT(Ping, (1, 0), FABRIC_FIELD(PingInterval, 1), FABRIC_FIELD(Level, 2),
                FABRIC_FIELD(Actions, 3))
};

// The enumeration names are in lower case on purpose: the schema check ignores values, and the
// read accepts any case.
const char* const kPingFields =
    "<PingInterval>5</PingInterval><Level>info</Level>"
    "<Actions><Actions.element><Verdict>adware</Verdict><Priority>2</Priority></Actions.element>"
    "</Actions>";

// Puts extra entries before or after a complete set of fields, so a repeated Level or PingInterval
// here becomes a duplicate.
std::string PingXml(const std::string& before, const std::string& after = "") {
  return "<root>" + before + kPingFields + after + "</root>";
}

// What the check says about the file, or "ok".
std::string SchemaOutcome(const std::string& xml) {
  auto c = fs::ExpatXml::CreateContainerFromXml(xml);
  try {
    // The temporary only lends its declaration; no value is read into it.
    fs::ValidateSchema<Strategy>(Ping{}, *c);
  } catch (const CommonFiles::Exception& e) {
    return e.Description();
  }
  return "ok";
}

TEST(CheckedFileSchemaTest, NamesAtEveryLevelAreChecked) {
  struct Case {
    std::string xml;
    std::string outcome;
  };
  // Field names are matched by exact case, unlike enumeration names, so pingInterval is unknown.
  // Unknown names are listed in sorted order, whatever their order in the file, while only one
  // duplicate is reported even when two exist. Extra sits in the second list element, which shows
  // that the check does not stop at the first.
  const Case cases[] = {
      {PingXml(""), "ok"},
      {PingXml("<__VersionInfo>1.0</__VersionInfo>"), "Unknown property: __VersionInfo"},
      {PingXml("", "<pingInterval>5</pingInterval>"), "Unknown property: pingInterval"},
      {PingXml("<Zeta/>", "<Alpha>1</Alpha>"), "Unknown properties: Alpha, Zeta"},
      // A duplicate is reported before any unknown name.
      {PingXml("<Zeta/><Level>Info</Level>"), "Duplicate property: Level"},
      {PingXml("<Level>Info</Level><PingInterval>1</PingInterval><Aa/>"),
       "Duplicate property: Level"},
      {"<root><PingInterval>5</PingInterval><Level>Info</Level><Actions>"
       "<Actions.element><Verdict>Adware</Verdict><Priority>2</Priority></Actions.element>"
       "<Actions.element><Verdict>Adware</Verdict><Extra/><Priority>2</Priority></Actions.element>"
       "</Actions></root>",
       "Unknown property: Extra"},
      // Absent names are left to reading (lists and nested structures are
      // walked, so they must be there).
      {"<root><Level>Info</Level><Actions/></root>", "ok"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.xml);
    EXPECT_EQ(SchemaOutcome(k.xml), k.outcome);
  }
}

TEST(CheckedFileSchemaTest, CheckedFileReadsAfterTheCheck) {
  auto c = fs::ExpatXml::CreateContainerFromXml(PingXml(""));
  Ping ping;
  // The check leaves the container as it was, so the same one can be read afterwards.
  fs::ValidateSchema<Strategy>(ping, *c);
  fs::Deserialize<Strategy>(ping, *c);
  EXPECT_EQ(ping.PingInterval.GetValue(), 5);
  EXPECT_EQ(ping.Level, TraceLevel::Info);
  ASSERT_EQ(ping.Actions.size(), 1u);
  EXPECT_EQ(ping.Actions[0]->Verdict, VerdictType::Adware);

  // Written back: no version, names as the tables spell them.
  auto out = fs::ExpatXml::CreateContainer("root");
  fs::Serialize<Strategy>(ping, *out);
  std::vector<unsigned char> bytes;
  ASSERT_TRUE(out->GetBinary(bytes, false));
  // The input said "info" and "adware"; the output has the table's spelling.
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
            "<root><PingInterval>5</PingInterval><Level>Info</Level>"
            "<Actions><Actions.element><Verdict>Adware</Verdict><Priority>2</Priority>"
            "</Actions.element></Actions></root>");

  // A missing field passes the check and fails the read.
  auto missing = fs::ExpatXml::CreateContainerFromXml("<root><Level>Info</Level><Actions/></root>");
  // The check goes through the names that are present and asks whether each is allowed, so it
  // cannot notice an absent one. Reading then fails at PingInterval, with NotFound rather than a
  // type error.
  Ping target;
  fs::ValidateSchema<Strategy>(target, *missing);
  try {
    fs::Deserialize<Strategy>(target, *missing);
    FAIL();
  } catch (const fs::ContainerElementAccessError& e) {
    EXPECT_EQ(e.ElementName(), L"PingInterval");
    EXPECT_EQ(e.Reason(), fs::ContainerElementAccessError::NotFound);
  }
}

TEST(CheckedFileSchemaTest, IniFilesAreCheckedAndReadTheSameWay) {
  Ping ping;
  ping.PingInterval = 7;
  ping.Level = TraceLevel::Debug;
  ping.Actions.push_back(MakeAction(VerdictType::Trojware, 6));
  ping.Actions.push_back(MakeAction(VerdictType::Pornware, 1));
  auto out = fs::IniFile::CreateContainer();
  fs::Serialize<Strategy>(ping, *out);
  std::vector<unsigned char> bytes;
  ASSERT_TRUE(out->GetBinary(bytes, false));
  // GetBinary gives bytes, but an INI container's text is made of wide characters, so the length
  // is divided by their size.
  const std::wstring text(reinterpret_cast<const wchar_t*>(bytes.data()),
                          bytes.size() / sizeof(wchar_t));
  // A list of structures becomes one "[Actions]" section per element, in list order, with the
  // plain fields before them.
  EXPECT_EQ(text,
            L"PingInterval=7\nLevel=\"Debug\"\n"
            L"[Actions]\nVerdict=\"Trojware\"\nPriority=6\n"
            L"[Actions]\nVerdict=\"Pornware\"\nPriority=1\n");

  auto in = fs::IniFile::CreateContainerWithMultilineSupport(text);
  Ping read;
  fs::ValidateSchema<Strategy>(read, *in);
  fs::Deserialize<Strategy>(read, *in);
  EXPECT_EQ(read, ping);

  struct Case {
    std::wstring text;
    std::string outcome;
  };
  // The first text has no Actions section and still passes, whereas the XML cases need the list
  // element to be there. Colour shows that names inside a section are checked too.
  const Case cases[] = {
      {L"PingInterval=5\nLevel=\"fatal\"\n", "ok"},
      {L"__VersionInfo=\"1.0\"\nPingInterval=5\n", "Unknown property: __VersionInfo"},
      {L"PingInterval=5\nZeta=1\nAlpha=2\n", "Unknown properties: Alpha, Zeta"},
      {L"PingInterval=5\n[Actions]\nVerdict=\"Adware\"\nPriority=2\nColour=1\n",
       "Unknown property: Colour"},
  };
  for (const Case& k : cases) {
    // Narrowing character by character loses nothing, as the texts above are plain ASCII.
    SCOPED_TRACE(std::string(k.text.begin(), k.text.end()));
    auto c = fs::IniFile::CreateContainerWithMultilineSupport(k.text);
    // Stays "ok" unless the check throws.
    std::string outcome = "ok";
    try {
      fs::ValidateSchema<Strategy>(Ping{}, *c);
    } catch (const CommonFiles::Exception& e) {
      outcome = e.Description();
    }
    EXPECT_EQ(outcome, k.outcome);
  }
}

TEST(CheckedFileSchemaTest, ContainersWithoutNamesAreNotChecked) {
  auto c = fs::StlDTree::CreateContainer();
  // Neither this entry nor the version would pass if the container reported its names. It reports
  // none, so CheckFieldNames returns before comparing.
  c->Set(fs::Tag(99, L"Unknown"), 1);
  c->Set(fs::kVersionTag, fs::version_t(1, 0));
  // The check still walks the list, so an empty one has to exist.
  c->CreateArray(fs::Tag(3, L"Actions"), 0);
  EXPECT_NO_THROW(fs::ValidateSchema<Strategy>(Ping{}, *c));
}

}  // namespace
}  // namespace Loom::Settings
