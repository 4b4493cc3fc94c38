/*
 * Checks how settings structures are turned into INI or XML text and read back, and what the user
 * is told when that fails. The tests get text from Text or write it by hand, store it through
 * Folder::Write, and read it with read_structure or the lower-level Details::read_structure_impl.
 * Outcome gives the message of a thrown error, or "ok", so refusals can be compared as strings.
 * The later tests turn to validation, where findings go to standard error, held by CaptureStd, and
 * end in 0, 3 or an application_error.
 */
#include "admin_tools/console_plugin/file_serialize_utils.h"

#include <clocale>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "admin_tools/console_plugin/app_error.h"
#include "admin_tools/console_plugin/testing/capture_std.h"
#include "Loom/settings/testing/settings_forms.h"
#include "common_files/exception.h"
#include "common_files/testing/temp_folder.h"
#include "settings/pondix/settings/validation_errors.h"

namespace file_serialize_utils_test {
namespace {

using Loom::SerializeUtil::DataFormat;
using console_testing::CaptureStd;
namespace VS = Vigil::Settings;

// A folder of the test's own, with files written into it.
class Folder : public CommonFiles::testing::TempFolder {
 public:
  // The stream is a temporary destroyed at the end of its statement, so the text is flushed and
  // the file closed before the path is returned. Writing the same name again replaces the earlier
  // content, which the loops below rely on when they reuse "f". Binary mode keeps newlines from
  // being translated.
  std::string Write(const std::string& name, const std::string& text) const {
    std::ofstream(*this / name, std::ios::binary) << text;
    return *this / name;
  }
};

using Loom::Settings::testing::Outcome;

template <class T>
std::string Text(const T& value, DataFormat::Type format) {
  std::ostringstream out;
  write_structure(value, format, out, true);
  return out.str();
}

class SettingsFileTest : public ::testing::Test {
 protected:
  // The locale belongs to the whole process, so it is set once, before the first test of the suite
  // runs.
  static void SetUpTestSuite() { std::setlocale(LC_ALL, "C.UTF-8"); }
  Folder folder_;
};

// Written by the tool and read back, every structure comes back equal, in
// both forms, also with the characters each form has to escape.
TEST_F(SettingsFileTest, WhatIsWrittenReadsBackEqual) {
  Loom::Settings::UpdateSettings update;
  update.CommonSettings.ProxyServer = L"C:\\proxy \"main\"\nsecond line <&>";
  update.CommonSettings.CustomSources.push_back(
      std::make_shared<Loom::Settings::UpdateCommonSettings::UpdateCustomSource>(L"ftp://h/x"));
  update.RetranslateUpdatesSettings.RetranslationComponents = {L"a\\b", L"c\"d"};
  VS::ODSSettings ods = Vigil::Defaulter<VS::ODSSettings>::Create();
  // Relies on the default settings holding at least one scan area, as front() on an empty list is
  // undefined.
  ods.ScanScope.front()->AreaDesc = L"back\\slash \"q\" <x> & y";
  ConfiguratorIface::Settings::ProductSettings product;
  VS::SnmpSettings snmp;
  snmp.MasterAgentXAddress = "udp:1.2.3.4:161";
  VS::Schedule::ScheduleSettings schedule;

  // CASE turns a variable into a row: its name as text, a writer, and a reader that fills a fresh
  // object of the same type and compares it with the original. The lambdas capture by reference,
  // so the structures must outlive the table and stay unchanged while it is used.
  const struct {
    const char* name;
    // The std::function members hide the type of the structure, which lets one loop run over five
    // different types.
    std::function<std::string(DataFormat::Type)> write;
    std::function<bool(const std::string&, DataFormat::Type)> read_equal;
  } cases[] = {
#define CASE(value)                                                           \
  {#value, [&](DataFormat::Type f) { return Text(value, f); },                \
   [&](const std::string& path, DataFormat::Type f) {                         \
     decltype(value) back;                                                    \
     Details::read_structure_impl(path, back, f);                             \
     return back == value;                                                    \
   }}
      CASE(update), CASE(ods), CASE(product), CASE(snmp), CASE(schedule),
#undef CASE
  };
  for (const auto& c : cases) {
    for (const DataFormat::Type format : {DataFormat::Xml, DataFormat::Ini}) {
      SCOPED_TRACE(std::string(c.name) + (format == DataFormat::Xml ? " xml" : " ini"));
      const std::string text = c.write(format);
      if (format == DataFormat::Xml) {
        // Searching backwards from position 0 can match only at position 0, so this is a "starts
        // with" test. The same idiom is used for message prefixes further down.
        EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>", 0), 0u) << text;
      }
      const std::string path = folder_.Write("f", text);
      // Two failures are told apart here: the inner check reports a structure that came back
      // different, the outer one shows the message if reading throws.
      EXPECT_EQ(Outcome([&] { EXPECT_TRUE(c.read_equal(path, format)); }), "ok");
    }
  }
  // The escapes of each form, as the files show them.
  const std::string ini = Text(update, DataFormat::Ini);
  // In INI form the backslash and the quote each get a backslash in front, so C:\proxy becomes
  // C:\\proxy, while the line break stays a real one inside the quotes and <&> is left alone.
  EXPECT_NE(ini.find("ProxyServer=\"C:\\\\proxy \\\"main\\\"\nsecond line <&>\"\n"),
            std::string::npos)
      << ini;
  // A list of structures becomes a section named by its path, with ':' between the levels. Enabled
  // was not set above, so "yes" is the default of a new source.
  EXPECT_NE(ini.find("[CommonSettings:CustomSources]\nUrl=\"ftp://h/x\"\nEnabled=yes\n"),
            std::string::npos)
      << ini;
  EXPECT_NE(Text(update, DataFormat::Xml).find("second line &lt;&amp;&gt;</ProxyServer>"),
            std::string::npos);
}

// With no fields, the INI form is an empty text and the XML form a bare root element. Reading the
// empty file must therefore succeed with 0, while a single entry is already one too many.
TEST_F(SettingsFileTest, StructuresWithoutFieldsWriteNothingAndReadOnlyNothing) {
  VS::QSSettings qs;
  EXPECT_EQ(Text(qs, DataFormat::Ini), "");
  EXPECT_EQ(Text(qs, DataFormat::Xml), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root/>\n");
  EXPECT_EQ(read_structure(folder_.Write("empty.ini", ""), qs, DataFormat::Ini), 0);
  EXPECT_EQ(Outcome([&] { read_structure(folder_.Write("x.ini", "A=1\n"), qs, DataFormat::Ini); }),
            "Unknown property: A");
}

// What reading refuses, with the message the user gets from it.
TEST_F(SettingsFileTest, ReadingRefusesWhatDoesNotFit) {
  const struct {
    const char* name;
    DataFormat::Type format;
    std::string text;
    // An empty prefix matches whatever message comes, so those rows ask only that reading fails.
    std::string expected;  // prefix of the message
  } cases[] = {
      {"twice in XML", DataFormat::Xml,
       "<root><SubscriptionFolder>/a</SubscriptionFolder>"
       "<SubscriptionFolder>/b</SubscriptionFolder></root>",
       "Duplicate property: SubscriptionFolder"},
      {"unknown, sorted", DataFormat::Xml,
       "<root><Zeta/><SubscriptionFolder>/</SubscriptionFolder><Alpha/></root>",
       "Unknown properties: Alpha, Zeta"},
      {"one unknown in INI", DataFormat::Ini, "SubscriptionFolder=\"/\"\nsubscriptionfolder=1\n",
       "Unknown property: subscriptionfolder"},
      {"twice in INI is a list", DataFormat::Ini, "SubscriptionFolder=\"/\"\nSubscriptionFolder=\"/\"\n",
       ""},
      {"missing field", DataFormat::Ini, "", ""},
      {"bad XML", DataFormat::Xml, "<root>", ""},
      {"bad INI line", DataFormat::Ini, "SubscriptionFolder=\"/\"\n[open\n", ""},
      {"empty XML", DataFormat::Xml, "", ""},
  };
  // The rows show that unknown names are listed in sorted order, not file order (Zeta comes first
  // in the text, Alpha in the message), and that INI names are matched by exact letter case on
  // reading: "subscriptionfolder" is unknown even beside a valid "SubscriptionFolder".
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The field starts with a value, so the "missing field" row shows that what the structure
    // already holds does not stand in for an entry absent from the file.
    Loom::Settings::EventManagerSettings settings(L"/kept");
    const std::string path = folder_.Write("f", c.text);
    const std::string outcome = Outcome([&] { read_structure(path, settings, c.format); });
    // Needed beside the prefix check, because an empty prefix would also match "ok".
    EXPECT_NE(outcome, "ok");
    EXPECT_EQ(outcome.rfind(c.expected, 0), 0u) << outcome;
  }
  Loom::Settings::EventManagerSettings settings;
  // The root's name is not looked at.
  EXPECT_EQ(read_structure(folder_.Write("f.xml", "<other><SubscriptionFolder>/</SubscriptionFolder></other>"),
                           settings, DataFormat::Xml),
            0);
  EXPECT_EQ(settings.SubscriptionFolder, L"/");
  // A missing file fails when its size is taken; another format fails first.
  EXPECT_EQ(Outcome([&] { read_structure(folder_.path() + "/none", settings, DataFormat::Xml); })
                .rfind("Cannot get file size " + folder_.path() + "/none", 0),
            0u);
  // The file does not exist here either, so getting the format message instead of the size message
  // proves which check runs first.
  EXPECT_EQ(Outcome([&] {
              read_structure(folder_.path() + "/none", settings,
                             static_cast<DataFormat::Type>(1));
            }),
            "The data serialization format is unknown.");
  std::ostringstream out;
  EXPECT_EQ(Outcome([&] { write_structure(settings, static_cast<DataFormat::Type>(4), out, true); }),
            "The data serialization format is unknown.");
  // The unknown format is refused before anything reaches the stream.
  EXPECT_EQ(out.str(), "");
}

// A text no other form of the settings carries is refused as the setting's
// incorrect data; in a list, the list is named, not only the element's place.
TEST_F(SettingsFileTest, ATextNoOtherFormCarriesNamesItsSetting) {
  Loom::Settings::UpdateSettings update;
  // The good element comes first, so the refused one is not at the start of the list. Its \x1b is
  // a control character, as is the \x02 below.
  update.RetranslateUpdatesSettings.RetranslationComponents = {L"kept", L"a\x1b[31m"};
  Loom::Settings::UpdateSettings plain;
  plain.CommonSettings.ProxyServer = L"proxy\x02";
  // std::pair deduces const char* for both names. As plain array types the two literals would
  // differ in length, and the braced list would have no common element type.
  for (const auto& [settings, name] : {std::pair{update, "RetranslationComponents"},
                                       std::pair{plain, "ProxyServer"}}) {
    // Text runs outside Outcome, so writing such a value has to succeed; the refusal belongs to
    // reading.
    const std::string path = folder_.Write("u.ini", Text(settings, DataFormat::Ini));
    Loom::Settings::UpdateSettings back;
    const std::string outcome =
        Outcome([&] { Details::read_structure_impl(path, back, DataFormat::Ini); });
    // The check stops before the number after "tag-id=", leaving the test independent of how tags
    // are numbered.
    EXPECT_NE(outcome.find(std::string("container element contains invalid data, tag-id=")),
              std::string::npos)
        << outcome;
    EXPECT_NE(outcome.find(std::string("tag-name=") + name), std::string::npos) << outcome;
  }
}

// Findings: every error line before every warning line, each line once;
// errors stop the command with an error that has been shown already,
// warnings give 3.
TEST_F(SettingsFileTest, FindingsArePrintedErrorsFirst) {
  using namespace Vigil::Validation;
  // Six findings go in with both kinds mixed, and four lines come out. Within each kind the order
  // of first adding is kept: the user name warning stays before the group name one, which sorting
  // by text would reverse.
  ValidationContext both;
  both.AddWarning(std::make_shared<InvalidUserName>("nobody1"));
  both.AddError(std::make_shared<InvalidPath>("TempFolder", ""));
  both.AddWarning(std::make_shared<InvalidGroupName>("nogroup1"));
  both.AddError(std::make_shared<InvalidPath>("TraceFolder", "/x"));
  // An empty folder is found both empty and missing: said once.
  both.AddError(std::make_shared<InvalidPath>("TempFolder", ""));
  both.AddWarning(std::make_shared<InvalidUserName>("nobody1"));
  {
    // The inner block ends this capture before the next one in the test begins.
    CaptureStd std_streams;
    try {
      ::Details::Notify(both);
      // Reached only if Notify returns normally.
      ADD_FAILURE() << "errors must stop the command";
    } catch (const application_error& e) {
      EXPECT_STREQ(e.what(), "Validation error");
      // special() marks the error as already shown to the user, so that its text is not needed a
      // second time.
      EXPECT_TRUE(e.special());
    }
    EXPECT_EQ(std_streams.err(),
              "Error: Incorrect Settings, property TempFolder has invalid empty path\n"
              "Error: Incorrect Settings, property TraceFolder has invalid path '/x'\n"
              "Warning: Incorrect settings, user name 'nobody1' doesn't exists\n"
              "Warning: Incorrect settings, group name 'nogroup1' doesn't exists\n");
  }
  ValidationContext warnings;
  warnings.AddWarning(std::make_shared<InvalidUserName>("nobody1"));
  CaptureStd std_streams;
  // Both calls share one capture, so the exact comparison below also proves that the empty context
  // prints nothing.
  EXPECT_EQ(::Details::Notify(warnings), 3);
  EXPECT_EQ(::Details::Notify(ValidationContext()), 0);
  EXPECT_EQ(std_streams.err(), "Warning: Incorrect settings, user name 'nobody1' doesn't exists\n");
}

// A scan area that scans archives scans self-extracting ones too: said
// before the findings, changed in the caller's structure, no finding itself.
TEST_F(SettingsFileTest, ArchiveRuleSetsSfxArchivesBeforeTheFindings) {
  VS::ODSSettings ods = Vigil::Defaulter<VS::ODSSettings>::Create();
  // Cleared before the area is copied, so both areas start with the flag off and each has to
  // produce its own line.
  ods.ScanScope.front()->ScanSettings.ScanSfxArchived = false;
  // The list holds pointers, so a new object is made; pushing the same pointer again would change
  // the path of the first area too.
  auto missing = std::make_shared<VS::ODSSettings::ScanArea>(*ods.ScanScope.front());
  missing->AreaPath.Path = L"/no/such/area/path";
  missing->AreaDesc = L"Missing";
  ods.ScanScope.push_back(missing);
  const std::string path = folder_.Write("ods.ini", Text(ods, DataFormat::Ini));

  VS::ODSSettings read;
  CaptureStd std_streams;
  // The 3 comes from the path that does not exist, since the implicit flag change does not count
  // as a finding.
  EXPECT_EQ(read_structure(path, read, DataFormat::Ini), 3);
  EXPECT_TRUE(read.ScanScope.at(0)->ScanSettings.ScanSfxArchived);
  EXPECT_TRUE(read.ScanScope.at(1)->ScanSettings.ScanSfxArchived);
  const std::string err = std_streams.err();
  // The expected prefix ends with one more "Warning: ", which shows that a real finding follows
  // directly after the two flag lines.
  EXPECT_EQ(err.rfind("Warning: ScanSfxArchived flag was implicitly set to \"yes\" for scan area "
                      "\"All objects\" because ScanArchived option is used.\n"
                      "Warning: ScanSfxArchived flag was implicitly set to \"yes\" for scan area "
                      "\"Missing\" because ScanArchived option is used.\nWarning: ",
                      0),
            0u)
      << err;
  EXPECT_NE(err.find("/no/such/area/path"), std::string::npos) << err;

  // With an error too: the same lines first, then the failure.
  read.ScanScope.at(0)->UseScanArea = false;
  // With both areas switched off none is in use, and this is what turns the result from warnings
  // into an error.
  read.ScanScope.at(1)->UseScanArea = false;
  // The first reading left the flag on in both areas. It is cleared in one so that the rule has
  // something to change and its line is printed again.
  read.ScanScope.at(1)->ScanSettings.ScanSfxArchived = false;
  CaptureStd again;
  EXPECT_THROW(Details::Validate<Vigil::Validation::Validator<VS::ODSSettings>>(read),
               application_error);
  EXPECT_EQ(again.err().rfind("Warning: ScanSfxArchived flag", 0), 0u) << again.err();
  EXPECT_NE(again.err().find("Error: "), std::string::npos);
}

// The schedule is read with the validator its caller names.
TEST_F(SettingsFileTest, ScheduleIsCheckedByTheNamedValidator) {
  VS::Schedule::ScheduleSettings schedule;
  const std::string path = folder_.Write("s.xml", Text(schedule, DataFormat::Xml));
  VS::Schedule::ScheduleSettings read;
  CaptureStd std_streams;
  // This call names no validator and uses the default one; the next two name theirs. All three
  // read the same file into the same object, and 0 means that no validator had a finding.
  EXPECT_EQ(read_structure(path, read, DataFormat::Xml), 0);
  // The extra parentheses keep the comma between the template arguments from being taken as a
  // separator of macro arguments.
  EXPECT_EQ((read_structure<VS::Schedule::ScheduleSettings, Vigil::Validation::OasScheduleValidator>(
                path, read, DataFormat::Xml)),
            0);
  EXPECT_EQ((read_structure<VS::Schedule::ScheduleSettings,
                            Vigil::Validation::UpdateScheduleValidator>(path, read, DataFormat::Xml)),
            0);
}

}  // namespace
}  // namespace file_serialize_utils_test
