/*
 * Tests access to single settings by name, from splitting a name up to changing a whole structure.
 * The lower level works on plain INI text with ini_name, set_ini_values and ParseValue. The upper
 * level calls select_from_structure and modify_structure on real settings, and checks the printed
 * lines, the warnings on standard error and the messages of refused changes. Expected values such
 * as PingInterval=15 are the defaults of a newly made SnmpSettings.
 */
#include "admin_tools/console_plugin/ini_operations.h"

#include <clocale>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "admin_tools/console_plugin/app_error.h"
#include "admin_tools/console_plugin/file_serialize_utils.h"
#include "admin_tools/console_plugin/ini_helpers.h"
#include "admin_tools/console_plugin/testing/capture_std.h"
#include "Loom/settings/testing/settings_forms.h"
#include "common_files/exception.h"

namespace ini_operations_test {
namespace {

using console_testing::CaptureStd;
namespace VS = Vigil::Settings;

using Loom::Settings::testing::Outcome;

// Both separators count when splitting, and the last one wins whichever it is. The printed form is
// normalised: ':' inside the section, '.' before the key. The last two rows are the edges, where
// an empty section leaves no trace in the printed form but an empty key keeps its dot.
TEST(IniName, SplitsAtTheLastSeparator) {
  const struct {
    const char* text;
    const char* section;
    const char* key;
    const char* form;
  } cases[] = {
      {"Key", "", "Key", "Key"},
      {"A.Key", "A", "Key", "A.Key"},
      {"A.B.Key", "A:B", "Key", "A:B.Key"},
      {"A:B.Key", "A:B", "Key", "A:B.Key"},
      {"A.B:Key", "A:B", "Key", "A:B.Key"},
      {"A:B:Key", "A:B", "Key", "A:B.Key"},
      {".Key", "", "Key", "Key"},
      {"A.", "A", "", "A."},
  };
  for (const auto& c : cases) {
    const ini_name name(c.text);
    EXPECT_EQ(name.section(), c.section) << c.text;
    EXPECT_EQ(name.key(), c.key) << c.text;
    std::ostringstream out;
    out << name;
    EXPECT_EQ(out.str(), c.form) << c.text;
    EXPECT_EQ(static_cast<std::string>(name), c.form) << c.text;
  }
  // The blanks and quotes around the value must survive, because it is put into the INI text as
  // given.
  const ini_property property({"A.B.Key", " \"v\" "});
  EXPECT_EQ(property.name().str(), "A:B.Key");
  EXPECT_EQ(property.value(), " \"v\" ");
}

class SettingsValues : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { std::setlocale(LC_ALL, "C.UTF-8"); }

  // What get-var prints for `names` from the SNMP settings, and on stderr.
  static std::pair<std::string, std::string> Select(const std::vector<std::string>& names) {
    CaptureStd std_streams;
    std::ostringstream out;
    // Works on a new default structure each time, so the rows cannot influence one another.
    const std::string outcome = Outcome([&] { select_from_structure(VS::SnmpSettings(), names, out); });
    // The prefix keeps a failure from being mistaken for printed output. Both strings are built
    // before the capture is destroyed on return.
    return {outcome == "ok" ? out.str() : "failed: " + outcome, std_streams.err()};
  }
};

TEST_F(SettingsValues, SelectionPrintsFoundNamesInByteOrderOnce) {
  // Byte order puts capitals before small letters, so "TrapSuite..." is printed before
  // "pinginterval". The last two rows mark the limit of tolerance: one name found is enough for
  // success and the others only give warnings, but when none is found the call fails after the
  // warnings have been printed.
  const struct {
    std::vector<std::string> names;
    const char* out;
    const char* err;
  } cases[] = {
      {{"pinginterval", "TrapSuite.ThreatDetectedEventEnable"},
       "TrapSuite.ThreatDetectedEventEnable=yes\npinginterval=15\n", ""},
      // Equal but for letter case: once, under the form that sorts first,
      // also with another name sorting between them.
      {{"trapsenable", "MasterAgentXAddress", "TrapsEnable"},
       "MasterAgentXAddress=\"tcp:localhost:705\"\nTrapsEnable=no\n", ""},
      {{"TrapSuite:UpdateErrorEventEnable", ".PingInterval"},
       "PingInterval=15\nTrapSuite.UpdateErrorEventEnable=yes\n", ""},
      {{"Missing.Key", "PingInterval", "TrapSuite.Nothing"},
       "PingInterval=15\n",
       "Warning: Couldn't find the following section: Missing.\n"
       "Warning: couldn't find the following setting: TrapSuite.Nothing.\n"},
      {{"A:B:Key", "Nothing"},
       "failed: Couldn't get or set the specified settings. The settings structure doesn't "
       "contain any of the settings.",
       "Warning: Couldn't find the following section: A:B.\n"
       "Warning: couldn't find the following setting: Nothing.\n"},
  };
  for (const auto& c : cases) {
    const auto [out, err] = Select(c.names);
    EXPECT_EQ(out, c.out);
    EXPECT_EQ(err, c.err);
  }
  // Separators of a deeper name print as '.'.
  Loom::Settings::UpdateSettings update;
  update.CommonSettings.CustomSources.push_back(
      std::make_shared<Loom::Settings::UpdateCommonSettings::UpdateCustomSource>(L"ftp://h"));
  std::ostringstream out;
  // ini_name::str would give "CommonSettings:CustomSources.Url", so the dots in the output are the
  // work of select_from_structure.
  select_from_structure(update, {"CommonSettings:CustomSources:Url"}, out);
  EXPECT_EQ(out.str(), "CommonSettings.CustomSources.Url=\"ftp://h\"\n");
}

TEST_F(SettingsValues, ModificationAppliesPairsInOrder) {
  VS::SnmpSettings snmp;
  CaptureStd std_streams;
  // The first and third pair differ only in letter case and reach the same key: 20 is set, then
  // replaced by 30.
  EXPECT_EQ(modify_structure(snmp, {ini_property({"pinginterval", "20"}),
                                    ini_property({"trapsuite.threatdetectedeventenable", "no"}),
                                    ini_property({"PingInterval", "30"})}),
            0);
  EXPECT_EQ(snmp.PingInterval.GetValue(), 30);
  EXPECT_FALSE(snmp.TrapSuite.ThreatDetectedEventEnable);

  // A source in a section that does not exist yet, right after its parent.
  Loom::Settings::UpdateSettings update;
  // The first pair creates the section and the second finds it and adds to it, so one source
  // results, not two. The URL carries its own quotes because the value is used as INI text, where
  // strings are quoted.
  EXPECT_EQ(modify_structure(update, {ini_property({"CommonSettings.CustomSources.Url", "\"ftp://h/\""}),
                                      ini_property({"CommonSettings.CustomSources.Enabled", "no"})}),
            0);
  // An assertion that ends the test, because front() on an empty list is undefined.
  ASSERT_EQ(update.CommonSettings.CustomSources.size(), 1u);
  EXPECT_EQ(update.CommonSettings.CustomSources.front()->Url.GetValue(), L"ftp://h/");
  EXPECT_FALSE(update.CommonSettings.CustomSources.front()->Enabled);

  // An empty list is refused like names that match nothing. An unknown key is not dropped but
  // refused on reading. In "trapsuite:inner" the section is missing, and insert_ini_section
  // matches ancestors by exact case, so a new "trapsuite" appears beside TrapSuite and is reported
  // as unknown. The last row accepts any message, hence the separate check against "ok".
  const struct {
    ini_properties properties;
    const char* expected;
  } refusals[] = {
      {{}, "Couldn't get or set the specified settings. The settings structure doesn't contain "
           "any of the settings."},
      {{ini_property({"TrapSuite.Nothing", "yes"})}, "Unknown property: Nothing"},
      {{ini_property({"trapsuite:inner.Key", "1"})}, "Unknown property: trapsuite"},
      {{ini_property({"PingInterval", "many"})}, ""},
  };
  for (const auto& r : refusals) {
    VS::SnmpSettings target;
    const std::string outcome = Outcome([&] { modify_structure(target, r.properties); });
    EXPECT_NE(outcome, "ok");
    EXPECT_EQ(outcome.rfind(r.expected, 0), 0u) << outcome;
  }
  // The capture spans the whole test, so neither the successful changes nor the refused ones may
  // print anything.
  EXPECT_EQ(std_streams.err(), "");
}

// A value that does not read is reported with the item that set it, not
// only as the field that failed (which may be one the user did not touch: a
// value set inside a scan area that does not exist makes one without its
// other fields).
TEST_F(SettingsValues, AFailedItemIsNamedWithItsValue) {
  // One area with a path gives the first two rows an existing section to change. The third row
  // starts without an area, so its single item creates one that lacks the other fields.
  VS::ODSSettings with_area;
  with_area.ScanScope.push_back(
      std::make_shared<VS::ODSSettings::ScanArea>(VS::ODSSettings::AreaPath(L"/srv")));
  // In the first row the "no" is valid and the -5 lies outside 0-3600, so the message must name
  // the second item, not the first. The third row's prefix stops after the item and its value,
  // leaving open which field of the incomplete area is reported.
  const struct {
    VS::ODSSettings settings;
    ini_properties properties;
    const char* expected;
  } cases[] = {
      {with_area,
       {ini_property({"ScanScope.ScanSettings.UseTimeLimit", "no"}),
        ini_property({"ScanScope.ScanSettings.TimeLimit", "-5"})},
       "Couldn't set the ScanScope:ScanSettings.TimeLimit setting to -5: Value -5 is not in the "
       "range(0-3600)"},
      {with_area, {ini_property({"ScanScope.ScanSettings.TimeLimit", "soon"})},
       "Couldn't set the ScanScope:ScanSettings.TimeLimit setting to soon: Error parsing the "
       "TimeLimit setting. The setting is of an incorrect type."},
      {VS::ODSSettings(), {ini_property({"ScanScope:ScanSettings.TimeLimit", "-5"})},
       "Couldn't set the ScanScope:ScanSettings.TimeLimit setting to -5: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    VS::ODSSettings target = c.settings;
    const VS::ODSSettings before = target;
    const std::string outcome = Outcome([&] { modify_structure(target, c.properties); });
    EXPECT_EQ(outcome.rfind(c.expected, 0), 0u) << outcome;
    EXPECT_TRUE(target == before) << "the settings stay as they were";
  }
}

// The edited text itself: keys keep their case, a later pair wins, a first
// value of a list changes alone, new sections follow their parents.
TEST(SetIniValues, EditsTheDocument) {
  // List appears twice to show that only its first entry changes, and A:X stands ready to show
  // where new children of A go.
  std::istringstream in(
      "Top=1\n[A]\nKey=old\nList=1\nList=2\n[A:X]\nK=1\n[B]\nK=2\n");
  std::ostringstream out;
  // "A.Y.Z.K" needs two sections: A is at index 0, A:Y goes in at 1 and A:Y:Z at 2, which pushes
  // A:X to 3. "C" has no parent and goes to the end.
  EXPECT_TRUE(set_ini_values(in, out,
                             {ini_property({"a.key", "new"}), ini_property({"A.list", "9"}),
                              ini_property({"top", "2"}), ini_property({"Top", "3"}),
                              ini_property({"A.Y.Z.K", "v"}), ini_property({"B.New", "n"}),
                              ini_property({"C.K", "c"})}));
  EXPECT_EQ(out.str(),
            "Top=3\n[A]\nKey=new\nList=9\nList=2\n[A:Y]\n[A:Y:Z]\nK=v\n[A:X]\nK=1\n[B]\nK=2\nNew=n\n"
            "[C]\nK=c\n");
  std::istringstream again("Top=1\n");
  std::ostringstream nothing;
  // The input is valid, so false here comes from the empty property list alone.
  EXPECT_FALSE(set_ini_values(again, nothing, {}));
  EXPECT_EQ(nothing.str(), "");
}

TEST(ParseValue, ReadsOneValueVerbatim) {
  // The quotes around the first value are to be kept, while the blanks around the second are
  // dropped by the parser.
  std::istringstream in("Top=\"quoted\"\n[Section]\nName = v  \n");
  CommonFiles::IniParser::IniFileStructure document;
  ASSERT_TRUE(CommonFiles::IniParser::parseIniFile(in, document));
  std::string value;
  EXPECT_EQ(ParseValue(document, value, "top", ""), "\"quoted\"");
  EXPECT_EQ(ParseValue(document, value, "NAME", "section"), "v");
  // An empty section means the entries before the first header, where Name does not occur. The two
  // blanks in the message are the gap left by the empty section name.
  EXPECT_EQ(Outcome([&] { ParseValue(document, value, "Name", ""); }),
            "Couldn't find the Name setting in the  section.");
  // The section is reported rather than the key, although the key would be missing as well.
  EXPECT_EQ(Outcome([&] { ParseValue(document, value, "Name", "Other"); }),
            "Couldn't find the Other section.");
}

}  // namespace
}  // namespace ini_operations_test
