/*
 * Pins the XML text, wire numbers, bounds checks and equality of ProductSettings, and the
 * field-less forms of AVSSettings. One literal of the default XML is both the expected output of
 * writing and the valid text in which single values are swapped before reading. The wire tests
 * instead overwrite one entry of a container built from defaults, so a refusal points at that
 * entry. File and wire reads report their result as text, either ok or the error message.
 */
#include "configurator_iface/src/product_settings.h"

#include <string>

#include <gtest/gtest.h>

#include "Loom/settings/testing/settings_forms.h"
#include "fabric/serialization/errors.h"

namespace ConfiguratorIface::Settings {
namespace {

namespace fs = fabric::Serialization;
using namespace Loom::Settings::testing;

// Compared character for character with the written form, so the elements must stand in the order
// of the FABRIC_FIELD list; a changed default or a new field has to be entered here too.
const char* const kDefaultProductFile =
    "<root><ProductInstallationDate>0</ProductInstallationDate>"
    "<ProductUpgradeDate>0</ProductUpgradeDate>"
    "<StartWithUser>root</StartWithUser><StartWithGroup>default</StartWithGroup>"
    "<UpdateFolder></UpdateFolder><AVBasesFolderName>avbases</AVBasesFolderName>"
    "<AVBasesBackupFolderName>avbases-backup</AVBasesBackupFolderName>"
    "<SambaConfigPath>/etc/samba/smb.conf</SambaConfigPath>"
    "<NfsExportPath>/etc/exports</NfsExportPath><TempFolder>/tmp</TempFolder>"
    "<TraceEnable>yes</TraceEnable><TraceFolder></TraceFolder>"
    "<TraceLevel>Error</TraceLevel><TraceDestination>Product</TraceDestination>"
    "<MaxFilenameLength>16384</MaxFilenameLength>"
    "<BlockFilesGreaterMaxFilename>yes</BlockFilesGreaterMaxFilename></root>";

TEST(ProductSettingsTest, DefaultsInEveryForm) {
  const ProductSettings defaults;
  EXPECT_EQ(XmlText(defaults), kDefaultProductFile);

  auto c = WireContainer(defaults);
  EXPECT_EQ(WireVersion(*c), "1.0");
  int number = -1;
  // Enumerations travel as numbers: Error at tag 13 is 2, Product at tag 14 is 0.
  c->Get(fs::Tag(13, L""), number);
  EXPECT_EQ(number, 2);
  c->Get(fs::Tag(14, L""), number);
  EXPECT_EQ(number, 0);
  unsigned length = 0;
  c->Get(fs::Tag(15, L""), length);
  EXPECT_EQ(length, 16384u);

  ProductSettings s;
  s.ProductInstallationDate = -5;
  // 2^40 does not fit in 32 bits and the date above is negative, so a form that narrowed a date or
  // lost its sign would fail the round trip.
  s.ProductUpgradeDate = 1LL << 40;
  s.StartWithUser = L"brimvault";
  s.TraceEnable = false;
  s.TraceLevel = Loom::Settings::TraceLevel::Debug;
  s.TraceDestination = Loom::Settings::TraceDestination::Syslog;
  s.MaxFilenameLength = 4096;
  ExpectEveryFormRoundTrips(s);
}

TEST(ProductSettingsTest, FileValuesAreCheckedAgainstTheirTablesAndBounds) {
  struct Case {
    std::string field, value, outcome;
  };
  // Both bounds belong to the range: 4096 and 33554432 are read, 4095 and 33554433 refused. Names
  // match in any case, and a refusal quotes the text as it was given.
  const Case cases[] = {
      {"TraceLevel", "error", "ok"},
      {"TraceLevel", "ERROR", "ok"},
      {"TraceLevel", "Verbose", "Cannot find value for string 'Verbose' in enum TraceLevel"},
      {"TraceDestination", "SYSLOG", "ok"},
      {"TraceDestination", "File", "Cannot find value for string 'File' in enum TraceDestination"},
      {"MaxFilenameLength", "4096", "ok"},
      {"MaxFilenameLength", "33554432", "ok"},
      {"MaxFilenameLength", "4095", "Value 4095 is not in the range(4096-33554432)"},
      {"MaxFilenameLength", "33554433", "Value 33554433 is not in the range(4096-33554432)"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.field + "=" + k.value);
    ProductSettings read;
    EXPECT_EQ(ReadXml(WithXmlValue(kDefaultProductFile, "<root>", k.field, k.value), read),
              k.outcome);
  }
  ProductSettings read;
  ASSERT_EQ(ReadXml(WithXmlValue(kDefaultProductFile, "<root>", "TraceLevel", "eRrOr"), read),
            "ok");
  EXPECT_EQ(read.TraceLevel, Loom::Settings::TraceLevel::Error);
  // Bounds stay those of the constructor, whatever was read.
  ASSERT_EQ(ReadXml(WithXmlValue(kDefaultProductFile, "<root>", "MaxFilenameLength", "5000"),
                    read),
            "ok");
  EXPECT_EQ(read.MaxFilenameLength.GetMin(), 4096u);
  EXPECT_EQ(read.MaxFilenameLength.GetMax(), 33554432u);

  // On the wire, numbers outside the tables name their enumeration.
  auto c = WireContainer(ProductSettings{});
  // The other entries keep valid defaults, so the number 2, which has no name in the
  // TraceDestination table, is what the read stops at.
  c->Set(fs::Tag(14, L""), 2);
  EXPECT_EQ(ReadWire(c, read), "Cannot find description for 2 in enum TraceDestination");
}

TEST(ProductSettingsTest, EqualityComparesTextsExactlyAndRangesByValue) {
  ProductSettings a, b;
  b.StartWithUser = L"Root";
  EXPECT_FALSE(a == b);
  b = a;
  EXPECT_TRUE(a == b);
  // The same value 16384 under bounds 0-20000 instead of 4096-33554432 still compares equal, so
  // equal settings need not accept the same later values.
  b.MaxFilenameLength = Loom::Settings::ValuesRange<unsigned>(16384, 0, 20000);
  EXPECT_TRUE(a == b);
  b.TraceDestination = Loom::Settings::TraceDestination::Syslog;
  EXPECT_FALSE(a == b);
}

TEST(AVSSettingsTest, HasNoFieldsInAnyForm) {
  EXPECT_EQ(XmlText(AVSSettings{}), "<root></root>");
  AVSSettings avs;
  EXPECT_EQ(ReadXml("<root></root>", avs), "ok");
  EXPECT_EQ(ReadXml("<root><Anything>1</Anything></root>", avs), "Unknown property: Anything");
  EXPECT_EQ(ReadIni(L"", avs), "ok");
  EXPECT_EQ(ReadIni(L"Anything=1\n", avs), "Unknown property: Anything");
  EXPECT_TRUE(AVSSettings{} == AVSSettings{});

  struct Case {
    unsigned short major, minor;
    bool read;
  };
  // The major number decides: 1.5 is read like 1.0, while 2.0 and even the lower 0.9 are refused.
  for (const Case& k : {Case{1, 0, true}, Case{1, 5, true}, Case{2, 0, false}, Case{0, 9, false}}) {
    SCOPED_TRACE(std::to_string(k.major) + "." + std::to_string(k.minor));
    auto c = WireContainer(AVSSettings{});
    c->Set(fs::kVersionTag, fs::version_t(k.major, k.minor));
    // Only IncompatibleVersionError turns this false; another exception would leave the test body
    // and fail the test.
    bool read = true;
    try {
      Loom::protocol::def_deserialize(avs, c);
    } catch (const fs::IncompatibleVersionError&) {
      read = false;
    }
    EXPECT_EQ(read, k.read);
  }
}

}  // namespace
}  // namespace ConfiguratorIface::Settings
