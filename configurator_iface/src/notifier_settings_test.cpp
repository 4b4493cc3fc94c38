/*
 * Checks the notifier settings in their XML and wire forms, and the rules for values, versions and
 * lists. Tests of the list structures start from WithOneOfEach, because an empty list would leave
 * the notification and action structures unvisited. The refusal tests change one place in the
 * written form, by text for XML or by tag for the wire, and read it back. ReadXml and ReadWire
 * give "ok" or the error text.
 */
#include "configurator_iface/src/notifier_settings.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Loom/settings/testing/settings_forms.h"
#include "fabric/serialization/errors.h"

namespace Vigil::Settings {
namespace {

namespace fs = fabric::Serialization;
using namespace Loom::Settings::testing;
using Notify = NotifierSettings::NotifySmtpSettings;
using Action = NotifierSettings::ActionSettings;
using Events = Notifier::SupportedEvents;

// One new notification and one new action, as a user adds them.
NotifierSettings WithOneOfEach() {
  NotifierSettings s;
  s.SmtpNotifies.push_back(std::make_shared<Notify>());
  s.Actions.push_back(std::make_shared<Action>());
  return s;
}

TEST(NotifierSettingsTest, DefaultFileForm) {
  const std::string common =
      "<CommonSmtpSettings><Sender></Sender><DefaultRecipients></DefaultRecipients>"
      "<Mailer>Internal</Mailer><InternalMailerSettings><SmtpServer></SmtpServer>"
      "<SmtpPort>25</SmtpPort><SmtpQueueFolder></SmtpQueueFolder>"
      "<ConnectionTimeout>10</ConnectionTimeout></InternalMailerSettings>"
      "<SendmailPath>/usr/sbin/sendmail -t -i</SendmailPath></CommonSmtpSettings>";
  // An empty list is still written, as an empty element, and a false flag is written as "no".
  EXPECT_EQ(XmlText(NotifierSettings{}),
            "<root>" + common +
                "<EnableSmtp>no</EnableSmtp><SmtpNotifies></SmtpNotifies>"
                "<EnableActions>no</EnableActions><Actions></Actions></root>");
  // An entry is written under its list's name with ".element" added; the tests below use these
  // names as scopes.
  EXPECT_EQ(XmlText(WithOneOfEach()),
            "<root>" + common +
                "<EnableSmtp>no</EnableSmtp><SmtpNotifies><SmtpNotifies.element>"
                "<Recipients></Recipients><UseRecipientList>Local</UseRecipientList>"
                "<Subject></Subject><Body></Body><EventName>ThreatDetected</EventName>"
                "<Enable>no</Enable></SmtpNotifies.element></SmtpNotifies>"
                "<EnableActions>no</EnableActions><Actions><Actions.element>"
                "<Command></Command><EventName>ThreatDetected</EventName><Enable>no</Enable>"
                "</Actions.element></Actions></root>");
}

TEST(NotifierSettingsTest, EveryFormRoundTrips) {
  // The values set here differ from the defaults: a field lost on the way would come back as its
  // default, and an unchanged one would hide that.
  NotifierSettings s = WithOneOfEach();
  s.CommonSmtpSettings.Sender = L"av@host";
  s.CommonSmtpSettings.DefaultRecipients = {L"root@host", L"admin@host"};
  s.CommonSmtpSettings.Mailer = Notifier::MailerType::Sendmail;
  s.CommonSmtpSettings.InternalMailerSettings.SmtpPort = 587;
  s.EnableSmtp = true;
  s.SmtpNotifies[0]->Recipients = {L"sec@host"};
  s.SmtpNotifies[0]->UseRecipientList = Notifier::RecipientListType::Both;
  s.SmtpNotifies[0]->Subject = L"Threat";
  s.SmtpNotifies[0]->Body = L"Found %s";
  s.SmtpNotifies[0]->EventName = Events::OASTaskErrorEvent;
  s.Actions[0]->Command = L"/usr/local/bin/page-admin";
  s.Actions[0]->EventName = Events::ApplicationStarted;
  s.Actions[0]->Enable = true;
  // A second action, all defaults, gives the list an index 1 for the version check below.
  s.Actions.push_back(std::make_shared<Action>());
  ExpectEveryFormRoundTrips(s);

  auto c = WireContainer(s);
  EXPECT_EQ(WireVersion(*c), "1.0");
  // Nested structures and list elements have version entries of their own. The tags have empty
  // names here, as entries are found by number.
  EXPECT_EQ(WireVersion(*c->GetContainer(fs::Tag(1, L""))), "1.0");
  EXPECT_EQ(WireVersion(*c->GetArray(fs::Tag(5, L""))->GetContainer(1)), "1.0");
  int event = 0;
  c->GetArray(fs::Tag(3, L""))->GetContainer(0)->Get(fs::Tag(5, L""), event);
  EXPECT_EQ(event, 33);
}

TEST(NotifierSettingsTest, FileValuesAreCheckedAgainstTheirTablesAndBounds) {
  // A value read is written back as `written` (names as the tables spell them).
  struct Case {
    // `outcome` is "ok" or the exact error text; `written` stays empty for a refused value and is
    // then not looked at.
    std::string scope, field, value, outcome, written;
  };
  // Bounds are tried from both sides: for the port 1 and 65535 pass while 0 and 65536 fail, for
  // the timeout 0 and 120 pass while -1 and 121 fail.
  const Case cases[] = {
      {"<CommonSmtpSettings>", "Mailer", "SENDMAIL", "ok", "Sendmail"},
      {"<CommonSmtpSettings>", "Mailer", "sendmail", "ok", "Sendmail"},
      {"<CommonSmtpSettings>", "Mailer", "Postfix",
       "Cannot find value for string 'Postfix' in enum MailerType", ""},
      {"<SmtpNotifies.element>", "UseRecipientList", "gLoBaL", "ok", "Global"},
      {"<SmtpNotifies.element>", "UseRecipientList", "nobody",
       "Cannot find value for string 'nobody' in enum RecipientListType", ""},
      {"<SmtpNotifies.element>", "EventName", "threatdetected", "ok", "ThreatDetected"},
      {"<Actions.element>", "EventName", "oastaskerrorevent", "ok", "OASTaskErrorEvent"},
      {"<Actions.element>", "EventName", "ThreatFound",
       "Cannot find value for string 'ThreatFound' in enum SupportedEvents", ""},
      {"<InternalMailerSettings>", "SmtpPort", "1", "ok", "1"},
      {"<InternalMailerSettings>", "SmtpPort", "65535", "ok", "65535"},
      {"<InternalMailerSettings>", "SmtpPort", "0", "Value 0 is not in the range(1-65535)", ""},
      {"<InternalMailerSettings>", "SmtpPort", "65536",
       "Value 65536 is not in the range(1-65535)", ""},
      {"<InternalMailerSettings>", "ConnectionTimeout", "0", "ok", "0"},
      {"<InternalMailerSettings>", "ConnectionTimeout", "120", "ok", "120"},
      {"<InternalMailerSettings>", "ConnectionTimeout", "121",
       "Value 121 is not in the range(0-120)", ""},
      {"<InternalMailerSettings>", "ConnectionTimeout", "-1",
       "Value -1 is not in the range(0-120)", ""},
  };
  const std::string file = XmlText(WithOneOfEach());
  for (const Case& k : cases) {
    SCOPED_TRACE(k.field + "=" + k.value);
    NotifierSettings read;
    ASSERT_EQ(ReadXml(WithXmlValue(file, k.scope, k.field, k.value), read), k.outcome);
    if (k.outcome == "ok") {
      // The whole text is compared, so a value that also disturbed another field would fail here.
      EXPECT_EQ(XmlText(read), WithXmlValue(file, k.scope, k.field, k.written));
    }
  }
}

TEST(NotifierSettingsTest, WireRefusesUnlistedEventsAndForeignVersions) {
  // 0, 2 and 4 have no event and 34 is one past the last, 33.
  for (int number : {0, 2, 4, 34}) {
    SCOPED_TRACE(number);
    auto c = WireContainer(WithOneOfEach());
    c->GetArray(fs::Tag(3, L""))->GetContainer(0)->Set(fs::Tag(5, L""), number);
    NotifierSettings read;
    EXPECT_EQ(ReadWire(c, read),
              "Cannot find description for " + std::to_string(number) + " in enum SupportedEvents");
  }
  // A nested structure of another major version refuses the whole.
  auto c = WireContainer(WithOneOfEach());
  c->GetContainer(fs::Tag(1, L""))->Set(fs::kVersionTag, fs::version_t(2, 0));
  NotifierSettings read;
  // Called directly rather than through ReadWire because the exception type matters here, not its
  // text.
  EXPECT_THROW(Loom::protocol::def_deserialize(read, c), fs::IncompatibleVersionError);
}

TEST(NotifierSettingsTest, SchemaOfEveryLevel) {
  const char* const scopes[] = {"<root>", "<CommonSmtpSettings>", "<InternalMailerSettings>",
                                "<SmtpNotifies.element>", "<Actions.element>"};
  // Each structure checks its own properties, so the unknown one has to be refused at all five
  // levels.
  for (const char* scope : scopes) {
    SCOPED_TRACE(scope);
    NotifierSettings read;
    EXPECT_EQ(ReadXml(WithXmlInserted(XmlText(WithOneOfEach()), scope, "<Extra/>"), read),
              "Unknown property: Extra");
  }
  NotifierSettings read;
  // The action already has Enable set to "no"; a second Enable is refused rather than overriding
  // the first.
  EXPECT_EQ(ReadXml(WithXmlInserted(XmlText(WithOneOfEach()), "<Actions.element>",
                                    "<Enable>yes</Enable>"),
                    read),
            "Duplicate property: Enable");
}

TEST(NotifierSettingsTest, ListsCompareInOrderAndCopyDeeply) {
  // Makes a new object at each call, so the equality below can only come from contents, not from
  // shared pointers.
  auto notify = [](const wchar_t* subject) {
    auto n = std::make_shared<Notify>();
    n->Subject = subject;
    return n;
  };
  NotifierSettings a, b;
  a.SmtpNotifies = {notify(L"one"), notify(L"two")};
  b.SmtpNotifies = {notify(L"two"), notify(L"one")};
  EXPECT_FALSE(a == b);
  b.SmtpNotifies = {notify(L"one"), notify(L"two")};
  EXPECT_TRUE(a == b);

  NotifierSettings copy = a;
  // This would change `a` as well if the copy shared its elements.
  copy.SmtpNotifies[0]->Subject = L"changed";
  EXPECT_EQ(a.SmtpNotifies[0]->Subject, L"one");

  // A failed read keeps the list it had.
  auto c = WireContainer(WithOneOfEach());
  // Tag 2 is UseRecipientList, whose table ends at 3, so 9 makes the read fail inside the list
  // element.
  c->GetArray(fs::Tag(3, L""))->GetContainer(0)->Set(fs::Tag(2, L""), 9);
  EXPECT_NE(ReadWire(c, a), "ok");
  // `b` still holds "one" and "two", so a list emptied or partly replaced by the failed read would
  // show here.
  EXPECT_TRUE(a.SmtpNotifies == b.SmtpNotifies);
}

}  // namespace
}  // namespace Vigil::Settings
