/*
 * Checks SnmpSettings as XML text, as a wire container and as a compared value. The tests begin
 * with default structures, write them with the shared helpers, then inspect the result or alter it
 * and read it again. ReadXml reports "ok" or the text of the refusal, so outcomes are compared as
 * strings. No state passes from one test to the next.
 */
#include "configurator_iface/src/snmp_settings.h"

#include <string>

#include <gtest/gtest.h>

#include "Loom/settings/testing/settings_forms.h"

namespace Vigil::Settings {
namespace {

namespace fs = fabric::Serialization;
using namespace Loom::Settings::testing;

TEST(SnmpSettingsTest, DefaultFileFormKeepsTheDeclaredOrder) {
  std::string suite;
  // The names stand in declared order, not tag order: AVBasesApplied, with tag 25, comes first and
  // ApplicationStarted, with tag 1, only ninth. Sorting this list would break the comparison.
  for (const char* name :
       {"AVBasesApplied", "AVBasesAreOutOfDate", "AVBasesAreTotallyOutOfDate", "AVBasesAttached",
        "AVBasesIntegrityCheckFailed", "AVBasesRollbackCompleted", "AVBasesRollbackError",
        "ApplicationSettingsChanged", "ApplicationStarted", "ModuleNotDownloaded",
        "NothingToUpdate", "ObjectDeleted", "ObjectDisinfected", "ObjectSavedToQuarantine",
        "ObjectSavedToBackup", "RetranslationError", "TaskStateChanged", "ThreatDetected",
        "UpdateError"})
    suite += std::string("<") + name + "EventEnable>yes</" + name + "EventEnable>";
  EXPECT_EQ(XmlText(SnmpSettings{}),
            "<root><PingInterval>15</PingInterval>"
            "<MasterAgentXAddress>tcp:localhost:705</MasterAgentXAddress>"
            "<TrapsEnable>no</TrapsEnable><TrapSuite>" + suite + "</TrapSuite></root>");
}

TEST(SnmpSettingsTest, WireFormStartsAtTagThreeAndTrapsKeepTheirTags) {
  auto c = WireContainer(SnmpSettings{});
  EXPECT_EQ(WireVersion(*c), "1.0");
  EXPECT_FALSE(c->Exists(fs::Tag(1, L"")));
  EXPECT_FALSE(c->Exists(fs::Tag(2, L"")));
  int ping = 0;
  c->Get(fs::Tag(3, L""), ping);
  EXPECT_EQ(ping, 15);
  std::string address;
  c->Get(fs::Tag(4, L""), address);
  EXPECT_EQ(address, "tcp:localhost:705");

  auto suite = c->GetContainer(fs::Tag(6, L""));
  EXPECT_EQ(WireVersion(*suite), "1.0");
  // The tags of all 19 switches, written out by hand so that a renumbered field fails here; a
  // round trip alone would not notice it.
  for (std::uint32_t tag : {1, 3, 10, 11, 12, 15, 17, 19, 22, 23, 24, 25, 49, 200, 301, 302, 303,
                            352, 353}) {
    // Starts as false for each tag, so a true can only have come from the container.
    bool on = false;
    suite->Get(fs::Tag(tag, L""), on);
    EXPECT_TRUE(on) << tag;
  }

  SnmpSettings s;
  s.MasterAgentXAddress = "unix:/var/agentx/master";
  s.TrapsEnable = true;
  // The two switches turned off have the highest and the lowest tag, 353 and 1.
  s.TrapSuite.ObjectSavedToBackupEventEnable = false;
  s.TrapSuite.ApplicationStartedEventEnable = false;
  ExpectEveryFormRoundTrips(s);
  auto changed = WireContainer(s);
  // Starts as true, the opposite of what is expected, so that an entry left unread cannot pass.
  bool on = true;
  changed->GetContainer(fs::Tag(6, L""))->Get(fs::Tag(353, L""), on);
  EXPECT_FALSE(on);
}

TEST(SnmpSettingsTest, ValuesAndNamesAreChecked) {
  struct Case {
    std::string scope, field, value, outcome;
  };
  // Both bounds are allowed, 1 and 600, and the nearest numbers outside, 0 and 601, are refused.
  const Case cases[] = {
      {"<root>", "PingInterval", "1", "ok"},
      {"<root>", "PingInterval", "600", "ok"},
      {"<root>", "PingInterval", "0", "Value 0 is not in the range(1-600)"},
      {"<root>", "PingInterval", "601", "Value 601 is not in the range(1-600)"},
      // The structure holds any address; the settings validation limits it.
      {"<root>", "MasterAgentXAddress", "", "ok"},
      {"<root>", "MasterAgentXAddress", "localhost:705", "ok"},
      {"<root>", "MasterAgentXAddress", "not an address at all", "ok"},
  };
  const std::string file = XmlText(SnmpSettings{});
  for (const Case& k : cases) {
    SCOPED_TRACE(k.field + "=" + k.value);
    SnmpSettings read;
    EXPECT_EQ(ReadXml(WithXmlValue(file, k.scope, k.field, k.value), read), k.outcome);
  }
  SnmpSettings read;
  // The unknown name is placed inside TrapSuite, which shows that nested levels are checked too.
  EXPECT_EQ(ReadXml(WithXmlInserted(file, "<TrapSuite>", "<VirusFoundEventEnable>yes"
                                                         "</VirusFoundEventEnable>"),
                    read),
            "Unknown property: VirusFoundEventEnable");
  // The file already holds TrapsEnable, so the inserted one makes two. The repetition is refused
  // although the two values differ.
  EXPECT_EQ(ReadXml(WithXmlInserted(file, "<root>", "<TrapsEnable>yes</TrapsEnable>"), read),
            "Duplicate property: TrapsEnable");
}

TEST(SnmpSettingsTest, OneSwitchMakesADifference) {
  SnmpSettings a, b;
  EXPECT_TRUE(a == b);
  b.TrapSuite.UpdateErrorEventEnable = false;
  EXPECT_FALSE(a == b);
  // Undoes the changed switch, so that only the range assigned next sets the two apart.
  b = a;
  b.PingInterval = Loom::Settings::ValuesRange<int>(15, 0, 10);  // bounds are not compared
  EXPECT_TRUE(a == b);
}

}  // namespace
}  // namespace Vigil::Settings
