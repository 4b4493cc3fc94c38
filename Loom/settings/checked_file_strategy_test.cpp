#include "Loom/settings/checked_file_strategy.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Loom/settings/framework_enums.h"
#include "Loom/settings/limited_string.h"
#include "Loom/settings/values_range.h"
#include "common_files/exception.h"
#include "fabric/serialization/binary_container.h"
#include "fabric/serialization/errors.h"
#include "fabric/serialization/struct_decl.h"

namespace Loom::Settings {
namespace {

namespace fs = fabric::Serialization;
using Strategy = CheckedFileSerializationStrategy;

// Settings-shaped structures: the constructor sets defaults and bounds.
struct Action {
  enum_value_wrap<VerdictType> Verdict;
  ValuesRange<int> Priority{1, 0, 10};
  FABRIC_STRUCT(Action, (1, 0), FABRIC_FIELD(Verdict, 1), FABRIC_FIELD(Priority, 2))
};

struct Sample {
  enum_value_wrap<TraceLevel> Level;
  enum_value_wrap<DayOfWeek> Day;
  LimitedString<wchar_t> Folder{10, L"/tmp"};
  ValuesRange<unsigned> Size{5, 1, 100};
  fs::StructList<Action> Actions;
  bool Added = false;
  FABRIC_STRUCT(Sample, (1, 1),
                FABRIC_FIELD(Level, 1), FABRIC_FIELD(Day, 2), FABRIC_FIELD(Folder, 3),
                FABRIC_FIELD(Size, 4), FABRIC_FIELD(Actions, 5),
                FABRIC_FIELD(Added, 6).SinceMinor(1))
};

std::shared_ptr<Action> MakeAction(VerdictType::Type verdict, int priority) {
  auto a = std::make_shared<Action>();
  a->Verdict = verdict;
  a->Priority = priority;
  return a;
}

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

fs::StructList<Action> OldActions() {
  fs::StructList<Action> old;
  old.push_back(MakeAction(VerdictType::Riskware, 4));
  return old;
}

fs::ContainerPtr Write(const Sample& s) {
  auto c = fs::StlDTree::CreateContainer();
  fs::Serialize<Strategy>(s, *c);
  return c;
}

TEST(CheckedFileStrategyTest, NamesInsteadOfNumbersAndNoVersion) {
  const Sample s = MakeSample();
  auto c = Write(s);
  EXPECT_FALSE(c->Exists(fs::kVersionTag));
  EXPECT_FALSE(c->GetArray(fs::Tag(5, L"Actions"))->GetContainer(0)->Exists(fs::kVersionTag));
  std::string name;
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
  c->Set(fs::Tag(1, L"Level"), std::string("debug"));
  c->Set(fs::Tag(2, L"Day"), std::string("WEEKEND"));
  Sample read;
  fs::Deserialize<Strategy>(read, *c);
  EXPECT_EQ(read.Level, TraceLevel::Debug);
  EXPECT_EQ(read.Day, DayOfWeek::WeekEnd);

  auto again = Write(read);
  std::string name;
  again->Get(fs::Tag(1, L"Level"), name);
  EXPECT_EQ(name, "Debug");
  again->Get(fs::Tag(2, L"Day"), name);
  EXPECT_EQ(name, "WeekEnd");
}

TEST(CheckedFileStrategyTest, RefusedValuesLeaveTheFieldAsItWas) {
  struct Case {
    const char* name;
    void (*spoil)(fs::Container&);
    std::string message;
    bool (*kept)(const Sample&);  // the refused field holds its old value
  };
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
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    auto c = Write(MakeSample());
    k.spoil(*c);
    Sample target;
    target.Day = DayOfWeek::Sun;
    target.Folder = L"old";
    target.Size = 2;
    target.Actions = OldActions();
    try {
      fs::Deserialize<Strategy>(target, *c);
      ADD_FAILURE() << "accepted";
    } catch (const std::exception& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find(k.message), std::string::npos) << what;
    }
    EXPECT_TRUE(k.kept(target));
  }
}

}  // namespace
}  // namespace Loom::Settings
