/*
 * Checks the update and event-manager settings in their wire and file forms. Most tests start from
 * a default or lightly filled structure, turn it into a wire container or XML text, change one
 * entry there and read the result back. The change is made in the stored form because the checked
 * types would refuse a bad value in the structure itself. ReadWire and ReadXml report the outcome
 * as text, "ok" on success, so cases compare strings; where the exception itself matters, a test
 * calls def_deserialize directly. The last test works on the structures alone, for equality and
 * copying.
 */
#include "Loom/settings/update_settings.h"

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "Loom/settings/testing/settings_forms.h"
#include "common_files/exception.h"

namespace Loom::Settings {
namespace {

namespace fs = fabric::Serialization;
using namespace Loom::Settings::testing;

// Reads one wire entry by its tag number; the name stays empty because the wire form files its
// fields under numbers. V must be the type the entry is stored as, for example int for an
// enumeration and unsigned for ConnectionTimeout.
template <class V>
V Entry(const fs::Container& c, std::uint32_t id) {
  V v{};
  c.Get(fs::Tag(id, L""), v);
  return v;
}

// Expects literals rather than the structure's own constants, so that a changed default, tag or
// enumeration number shows up as a changed wire form.
TEST(UpdateSettingsTest, DefaultWireFormHoldsEveryDefault) {
  const UpdateSettings defaults;
  auto c = WireContainer(defaults);
  EXPECT_EQ(WireVersion(*c), "1.0");
  // Enumerations travel as numbers: 1 is AllBases here, and in the lines below SourceType 2 is
  // BVServers, ProxyAuthType 0 is NotRequired and Action 2 is DownloadAndApply.
  EXPECT_EQ(Entry<int>(*c, 1), 1);

  auto common = c->GetContainer(fs::Tag(2, L""));
  EXPECT_EQ(WireVersion(*common), "1.0");
  EXPECT_EQ(Entry<int>(*common, 1), 2);
  // An empty list is still written, as an array of size 0, because every field is required on
  // reading.
  EXPECT_EQ(common->GetArray(fs::Tag(2, L""))->Size(), 0u);
  EXPECT_TRUE(Entry<bool>(*common, 3));
  EXPECT_FALSE(Entry<bool>(*common, 4));
  EXPECT_FALSE(Entry<bool>(*common, 5));
  EXPECT_EQ(Entry<std::wstring>(*common, 6), L"");
  EXPECT_EQ(Entry<std::wstring>(*common, 7), L"");
  EXPECT_EQ(Entry<int>(*common, 8), 3128);
  EXPECT_TRUE(Entry<bool>(*common, 9));
  EXPECT_EQ(Entry<int>(*common, 10), 0);
  EXPECT_EQ(Entry<std::wstring>(*common, 11), L"");
  EXPECT_EQ(Entry<std::wstring>(*common, 12), L"");
  EXPECT_TRUE(Entry<bool>(*common, 13));
  EXPECT_EQ(Entry<unsigned>(*common, 14), 10u);

  EXPECT_EQ(Entry<int>(*c->GetContainer(fs::Tag(3, L"")), 1), 2);
  auto retranslate = c->GetContainer(fs::Tag(4, L""));
  EXPECT_EQ(Entry<std::wstring>(*retranslate, 1), L"");
  EXPECT_EQ(retranslate->GetArray(fs::Tag(2, L""))->Size(), 0u);

  // UpdateType starts away from its default, so the final comparison holds only if reading really
  // replaced 4 with 1.
  UpdateSettings read;
  read.UpdateType = Update::UpdateType::RetranslateProductComponents;
  ASSERT_EQ(ReadWire(c, read), "ok");
  EXPECT_EQ(read, defaults);
}

// Fixes the exact file text: fields in tag order, booleans as yes and no, list items named after
// their list with ".element" added, and empty strings kept as empty elements. Enabled is false in
// the one source so that both boolean spellings occur inside and outside the list.
TEST(UpdateSettingsTest, FileFormNamesEveryField) {
  UpdateSettings s;
  s.CommonSettings.CustomSources.push_back(
      std::make_shared<UpdateCommonSettings::UpdateCustomSource>(L"ftp://mirror/", false));
  s.RetranslateUpdatesSettings.RetranslationComponents = {L"AVS", L"CORE"};
  EXPECT_EQ(XmlText(s),
            "<root><UpdateType>AllBases</UpdateType>"
            "<CommonSettings><SourceType>BVServers</SourceType>"
            "<CustomSources><CustomSources.element><Url>ftp://mirror/</Url>"
            "<Enabled>no</Enabled></CustomSources.element></CustomSources>"
            "<UseBVServersWhenUnavailable>yes</UseBVServersWhenUnavailable>"
            "<UseProxyForBVServers>no</UseProxyForBVServers>"
            "<UseProxyForCustomSources>no</UseProxyForCustomSources>"
            "<PreferredCountry></PreferredCountry><ProxyServer></ProxyServer>"
            "<ProxyPort>3128</ProxyPort>"
            "<ProxyBypassLocalAddresses>yes</ProxyBypassLocalAddresses>"
            "<ProxyAuthType>NotRequired</ProxyAuthType><ProxyAuthUser></ProxyAuthUser>"
            "<ProxyAuthPassword></ProxyAuthPassword><UseFtpPassiveMode>yes</UseFtpPassiveMode>"
            "<ConnectionTimeout>10</ConnectionTimeout></CommonSettings>"
            "<UpdateComponentsSettings><Action>DownloadAndApply</Action>"
            "</UpdateComponentsSettings>"
            "<RetranslateUpdatesSettings><RetranslationFolder></RetranslationFolder>"
            "<RetranslationComponents><RetranslationComponents.element>AVS"
            "</RetranslationComponents.element><RetranslationComponents.element>CORE"
            "</RetranslationComponents.element></RetranslationComponents>"
            "</RetranslateUpdatesSettings></root>");
  // Uses the filled structure, so the lists take part in the round trip with elements in them.
  ExpectEveryFormRoundTrips(s);
  ExpectEveryFormRoundTrips(EventManagerSettings(L"/var/subscriptions"));
}

// Each case overwrites one enumeration number in an otherwise valid container, so the refusal can
// come only from that number.
TEST(UpdateSettingsTest, WireRefusesNumbersOutsideEachTable) {
  struct Case {
    const char* enumeration;
    int number;
    std::function<void(fs::Container&, int)> put;
  };
  // Builds a writer for one tag inside CommonSettings, which is tag 2 of the outer structure. The
  // inner lambda copies the tag because it is called after in_common has returned. The write has
  // to reach the parent, so GetContainer must hand out the child itself and not a copy.
  auto in_common = [](std::uint32_t tag) {
    return [tag](fs::Container& c, int n) { c.GetContainer(fs::Tag(2, L""))->Set(fs::Tag(tag, L""), n); };
  };
  auto top = [](fs::Container& c, int n) { c.Set(fs::Tag(1, L""), n); };
  auto action = [](fs::Container& c, int n) {
    c.GetContainer(fs::Tag(3, L""))->Set(fs::Tag(1, L""), n);
  };
  // The numbers sit next to listed ones: 2 is the gap in UpdateType and 5 is past its end, 0 and 4
  // enclose SourceType's 1 to 3, and 0 and 1 lie below the single action 2. The -1 shows that a
  // negative number is kept as such and reported unchanged.
  const Case cases[] = {
      {"UpdateType", 2, top},          {"UpdateType", 5, top},
      {"SourceType", 0, in_common(1)}, {"SourceType", 4, in_common(1)},
      {"ProxyAuthType", 4, in_common(10)}, {"ProxyAuthType", -1, in_common(10)},
      {"ComponentsUpdateAction", 0, action}, {"ComponentsUpdateAction", 1, action},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.enumeration) + " " + std::to_string(k.number));
    auto c = WireContainer(UpdateSettings{});
    k.put(*c, k.number);
    UpdateSettings read;
    // Calls def_deserialize itself because the exception carries the enumeration's name and the
    // number as separate values, which are compared here without relying on the message text.
    try {
      Loom::protocol::def_deserialize(read, c);
      ADD_FAILURE() << "accepted";
    } catch (const CommonFiles::Util::ItemToStringEnumError& e) {
      EXPECT_EQ(e.GetEnumName(), k.enumeration);
      EXPECT_EQ(e.GetItemId(), k.number);
    }
  }
  // The listed numbers all read.
  for (int n : {0, 1, 3, 4}) {
    auto c = WireContainer(UpdateSettings{});
    c->Set(fs::Tag(1, L""), n);
    UpdateSettings read;
    EXPECT_EQ(ReadWire(c, read), "ok");
    EXPECT_EQ(read.UpdateType.Get().GetValue(), n);
  }
}

// The file of a settings structure with one source, one value replaced.
std::string FileWith(const std::string& level, const std::string& field,
                     const std::string& value) {
  // An empty level means the root. The one source is there so that the level "CustomSources" has a
  // Url to replace; with an empty list there would be no such element.
  UpdateSettings s;
  s.CommonSettings.CustomSources.push_back(
      std::make_shared<UpdateCommonSettings::UpdateCustomSource>(L"http://u/"));
  return WithXmlValue(XmlText(s), level.empty() ? "<root>" : "<" + level + ">", field, value);
}

// Tries the values at and just past each limit. An "ok" at 65535 and a refusal at 65536 together
// fix the bound as inclusive; the same holds for 120 and 121 seconds of... the timeout's range,
// and for 64 and 65 password characters.
TEST(UpdateSettingsTest, FileValuesAreCheckedAgainstTheirLimits) {
  struct Case {
    std::string level, field, value, outcome;
  };
  const std::string url257 = "http://" + std::string(250, 'u');
  // Names are matched in any case, but a number is not a name: "2" is looked up as text and fails,
  // and the error quotes it as a string.
  const Case cases[] = {
      {"", "UpdateType", "retranslatecomponentslist", "ok"},
      {"", "UpdateType", "Retranslatecomponentslist", "ok"},
      {"", "UpdateType", "2", "Cannot find value for string '2' in enum UpdateType"},
      {"CommonSettings", "SourceType", "bvservers", "ok"},
      {"CommonSettings", "SourceType", "BVSERVERS", "ok"},
      {"CommonSettings", "ProxyAuthType", "ntlmwithcredentials", "ok"},
      {"CommonSettings", "ProxyPort", "1", "ok"},
      {"CommonSettings", "ProxyPort", "65535", "ok"},
      {"CommonSettings", "ProxyPort", "0", "Value 0 is not in the range(1-65535)"},
      {"CommonSettings", "ProxyPort", "65536", "Value 65536 is not in the range(1-65535)"},
      {"CommonSettings", "ConnectionTimeout", "0", "ok"},
      {"CommonSettings", "ConnectionTimeout", "120", "ok"},
      {"CommonSettings", "ConnectionTimeout", "121", "Value 121 is not in the range(0-120)"},
      {"CommonSettings", "ProxyAuthUser", std::string(256, 'n'), "ok"},
      {"CommonSettings", "ProxyAuthPassword", std::string(64, 'p'), "ok"},
      // The password is a secret: its length error never quotes it.
      {"CommonSettings", "ProxyAuthPassword", std::string(65, 'p'),
       "String is too long: '***'. Max. allowed size is 64."},
      {"CustomSources", "Url", std::string(256, 'u'), "ok"},
      {"CustomSources", "Url", url257,
       "String is too long: '" + url257.substr(0, 79) + "...'. Max. allowed size is 256."},
  };
  for (const Case& k : cases) {
    // Cuts the value to 20 characters, since some cases are more than 250 long.
    SCOPED_TRACE(k.field + "=" + k.value.substr(0, 20));
    UpdateSettings read;
    EXPECT_EQ(ReadXml(FileWith(k.level, k.field, k.value), read), k.outcome);
  }
  // An "ok" alone does not show which value was read, so these two reads pick values other than
  // the defaults BVServers and AllBases and look at the result.
  UpdateSettings read;
  ASSERT_EQ(ReadXml(FileWith("CommonSettings", "SourceType", "custom"), read), "ok");
  EXPECT_EQ(read.CommonSettings.SourceType, Update::SourceType::Custom);
  ASSERT_EQ(ReadXml(FileWith("", "UpdateType", "RETRANSLATEPRODUCTCOMPONENTS"), read), "ok");
  EXPECT_EQ(read.UpdateType, Update::UpdateType::RetranslateProductComponents);
  // Written back as the table spells it.
  EXPECT_NE(XmlText(read).find("<UpdateType>RetranslateProductComponents</UpdateType>"),
            std::string::npos);
}

// The masking belongs to the string object, so it has to hold on direct assignment, in a copied
// structure and during a wire read. 65 characters is one more than the password limit of 64.
TEST(UpdateSettingsTest, SecretStaysMaskedOnEveryPath) {
  const std::wstring secret(65, L'p');
  UpdateCommonSettings common;
  EXPECT_EQ(Outcome([&] { common.ProxyAuthPassword = secret; }),
            "String is too long: '***'. Max. allowed size is 64.");
  // Copying has to carry the masking along with the limit; a copy with only the limit would quote
  // the password in its error.
  UpdateCommonSettings copy = common;
  EXPECT_EQ(Outcome([&] { copy.ProxyAuthPassword = secret; }),
            "String is too long: '***'. Max. allowed size is 64.");

  auto c = WireContainer(UpdateSettings{});
  // Tag 12 inside tag 2 is ProxyAuthPassword. The text goes into the container as a plain wide
  // string, so no limit applies until it is read.
  c->GetContainer(fs::Tag(2, L""))->Set(fs::Tag(12, L""), secret);
  UpdateSettings read;
  try {
    Loom::protocol::def_deserialize(read, c);
    ADD_FAILURE() << "accepted";
  } catch (const CommonFiles::Exception& e) {
    // The secret consists of p alone, so a run of three would betray even a shortened quotation.
    // Only its absence is asserted, which leaves the rest of the message free.
    EXPECT_EQ(std::string(e.what()).find("ppp"), std::string::npos) << e.what();
  }
  // The user name is no secret.
  EXPECT_EQ(Outcome([&] { common.ProxyAuthUser = std::wstring(257, L'u'); }).substr(0, 24),
            "String is too long: 'uuu");
}

// Adds one wrong element at each level in turn and expects the whole read to be refused with the
// target untouched.
TEST(UpdateSettingsTest, SchemaOfEveryLevelIsCheckedBeforeAnyFieldIsRead) {
  struct Case {
    std::string level, extra, outcome;
  };
  // Element names are matched exactly, unlike enumeration names: "url" is unknown although Url
  // exists. Several unknown names are reported together in sorted order, so B followed by A comes
  // out as "A, B". A second ProxyPort is refused even though its value 1 is within range.
  const Case cases[] = {
      {"<root>", "<Bogus/>", "Unknown property: Bogus"},
      {"<CommonSettings>", "<Bogus/>", "Unknown property: Bogus"},
      {"<CommonSettings>", "<ProxyPort>1</ProxyPort>", "Duplicate property: ProxyPort"},
      {"<CustomSources.element>", "<url>x</url>", "Unknown property: url"},
      {"<UpdateComponentsSettings>", "<B/><A/>", "Unknown properties: A, B"},
      {"<RetranslateUpdatesSettings>", "<Bogus/>", "Unknown property: Bogus"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.level + k.extra);
    UpdateSettings s;
    s.CommonSettings.CustomSources.push_back(
        std::make_shared<UpdateCommonSettings::UpdateCustomSource>(L"http://u/"));
    const std::string xml = WithXmlInserted(XmlText(s), k.level, k.extra);
    // A value that would be refused shows that nothing was read first.
    UpdateSettings read;
    // The file holds AllBases, and UpdateType is the first field in tag order. If the outer fields
    // were read before a nested level had been checked, Undefined would be gone by the time the
    // error arose.
    read.UpdateType = Update::UpdateType::Undefined;
    EXPECT_EQ(ReadXml(xml, read), k.outcome);
    EXPECT_EQ(read.UpdateType, Update::UpdateType::Undefined);
  }
  EventManagerSettings em;
  EXPECT_EQ(ReadXml("<root><SubscriptionFolder>/a</SubscriptionFolder><X/></root>", em),
            "Unknown property: X");
}

// List elements are held through shared pointers, so both equality and copying have to look
// through the pointer to the source behind it.
TEST(UpdateSettingsTest, SourcesCompareInOrderAndCopyDeeply) {
  using Source = UpdateCommonSettings::UpdateCustomSource;
  UpdateCommonSettings a;
  a.CustomSources.push_back(std::make_shared<Source>(L"http://one/"));
  a.CustomSources.push_back(std::make_shared<Source>(L"http://two/", false));
  UpdateCommonSettings b;
  b.CustomSources.push_back(std::make_shared<Source>(L"http://two/", false));
  b.CustomSources.push_back(std::make_shared<Source>(L"http://one/"));
  // Both lists hold the same two sources, but order counts; after the swap below they are equal.
  EXPECT_FALSE(a == b);
  std::swap(b.CustomSources[0], b.CustomSources[1]);
  EXPECT_TRUE(a == b);  // equal elements, distinct objects

  UpdateCommonSettings copy = a;
  // Writes through the copy's pointer. Had the copy shared its elements with a, the next check
  // would find the changed address in a as well.
  copy.CustomSources[0]->Url = L"http://changed/";
  EXPECT_EQ(a.CustomSources[0]->Url.GetValue(), L"http://one/");
  // Copies keep the limits of their source.
  EXPECT_THROW(copy.CustomSources[0]->Url = std::wstring(257, L'u'), CommonFiles::Exception);
  // The constructor assigns Url through the same checked assignment, so an overlong address cannot
  // get in that way either.
  EXPECT_THROW(Source(std::wstring(257, L'u')), CommonFiles::Exception);
}

}  // namespace
}  // namespace Loom::Settings
