/*
 * Exercises scan areas, exclusions and their user lists through the wire and both file forms, XML
 * and INI. Objects are built with the area constructors, written, sometimes edited as text or
 * stripped of an entry, and read back to be compared or refused. The forms differ in what they can
 * carry: the wire takes an empty Local path that files reject, and INI cannot tell an empty list
 * from a missing one. Equality ignores a description's limit, so the limit is checked separately
 * where it matters.
 */
#include "configurator_iface/src/scan_area.h"

#include <string>

#include <gtest/gtest.h>

#include "common_files/exception.h"
#include "common_files/testing/locale.h"
#include "configurator_iface/src/oas_settings.h"
#include "configurator_iface/src/ods_settings.h"
#include "settings/pondix/testing/wire.h"
#include "fabric/serialization/errors.h"
#include "settings/pondix/settings_validator.h"
#include "settings/pondix/testing/file_form.h"

namespace Vigil::Settings {
namespace {

namespace fs = fabric::Serialization;
using testing::DataFormat;
using testing::FileText;
using testing::PeerContainer;
using testing::ReadFile;
using testing::ReadWire;
using testing::WireRoundTrip;

class ScanAreaTest : public CommonFiles::testing::Utf8LocaleTest {};

// The default area has the empty Local path: files refuse it, the wire
// carries it.
TEST_F(ScanAreaTest, TheDefaultAreaTravelsOnlyOnTheWire) {
  const OASSettings::ScanArea area;
  EXPECT_TRUE(area.UseScanArea);
  EXPECT_FALSE(area.UseAccessUser);
  EXPECT_EQ(area.AreaDesc.GetMaxSize(), 4096u);
  EXPECT_TRUE(area.AreaPath == OASSettings::AreaPath(FSType::Local, FSName::any, L""));
  EXPECT_TRUE(WireRoundTrip(area) == area);
  for (DataFormat::Type format : {DataFormat::Xml, DataFormat::Ini}) {
    try {
      // Writing itself must throw here, because the default exclusion also has the empty Local
      // path; the failure below is reached only if text was produced.
      FileText(ODSSettings::ExcludedFromScanArea(), format);
      ADD_FAILURE();
    } catch (const ValidationError& e) {
      EXPECT_STREQ(e.what(), "'Path' cannot be empty in case 'FSType' is 'Local'");
    }
  }
}

// Passing a user to a constructor stores it but leaves UseAccessUser false, so a caller who wants
// the user restriction must set the flag as well.
TEST_F(ScanAreaTest, GivenUsersAreKeptButNotSwitchedOn) {
  OASSettings::User user;
  user.UserName = {"alice"};
  user.UserGroup = {"staff", "wheel"};
  const OASSettings::ScanArea area(OASSettings::AreaPath(L"/home"), {L"*.doc"}, user,
                                   AreaDescription(10, L"homes"));
  EXPECT_FALSE(area.UseAccessUser);
  EXPECT_TRUE(area.AccessUser == user);
  // The limit comes from the description passed in, 10 here, and is not raised to kAreaDescMax.
  EXPECT_EQ(area.AreaDesc.GetMaxSize(), 10u);
  const OASSettings::ExcludedFromScanArea excluded(OASSettings::AreaPath(L"/tmp"), user,
                                                   AreaDescription(kAreaDescMax, L"tmp"));
  EXPECT_FALSE(excluded.UseAccessUser);
  EXPECT_TRUE(excluded.AccessUser == user);

  OASSettings::ScanArea used = area;
  used.UseAccessUser = true;
  for (DataFormat::Type format : {DataFormat::Xml, DataFormat::Ini}) {
    // Holds although the area was built with a limit of 10, since descriptions are compared by
    // text alone.
    EXPECT_TRUE(ReadFile<OASSettings::ScanArea>(FileText(used, format), format) == used);
    EXPECT_TRUE(ReadFile<OASSettings::ExcludedFromScanArea>(FileText(excluded, format), format) ==
                excluded);
  }
}

TEST_F(ScanAreaTest, Descriptions) {
  ODSSettings::ScanArea area(ODSSettings::AreaPath(L"/srv"), AreaDescription(4096, L"x"));
  // The sender leaves AreaDesc out, so the sent text x must not show up: the reader gets an empty
  // text with the full limit of 4096.
  auto read = ReadWire<ODSSettings::ScanArea>(PeerContainer(area, {L"AreaDesc"}));
  EXPECT_EQ(read.AreaDesc.GetValue(), L"");
  EXPECT_EQ(read.AreaDesc.GetMaxSize(), 4096u);
  EXPECT_NE(FileText(read, DataFormat::Xml).find("<AreaDesc></AreaDesc>"), std::string::npos);

  const std::string xml = FileText(area, DataFormat::Xml);
  // The limit is inclusive: 4096 characters are read, and one more is refused.
  const std::string longest = "<AreaDesc>" + std::string(4096, 'd') + "</AreaDesc>";
  const std::string too_long = "<AreaDesc>" + std::string(4097, 'd') + "</AreaDesc>";
  std::string text = xml;
  // 22 is the length of the replaced element: 10 for the opening tag, 1 for x and 11 for the
  // closing tag. It must change along with the search text.
  text.replace(text.find("<AreaDesc>x</AreaDesc>"), 22, longest);
  EXPECT_EQ(ReadFile<ODSSettings::ScanArea>(text, DataFormat::Xml).AreaDesc.GetValue().size(),
            4096u);
  // Starts again from the untouched XML, because the short element searched for is gone from the
  // edited text.
  text = xml;
  text.replace(text.find("<AreaDesc>x</AreaDesc>"), 22, too_long);
  try {
    ReadFile<ODSSettings::ScanArea>(text, DataFormat::Xml);
    ADD_FAILURE();
  } catch (const CommonFiles::Exception& e) {
    EXPECT_NE(std::string(e.Description()).find("Max. allowed size is 4096."), std::string::npos);
  }

  // Descriptions compare by text; masks by order.
  ODSSettings::ScanArea other(ODSSettings::AreaPath(L"/srv"), AreaDescription(1, L"x"));
  EXPECT_TRUE(other == area);
  // The two areas were equal just before, so the order of the masks alone makes them differ.
  area.AreaMask = {L"*.a", L"*.b"};
  other.AreaMask = {L"*.b", L"*.a"};
  EXPECT_FALSE(other == area);
}

TEST_F(ScanAreaTest, AnExclusionFileHoldsItsOwnNamesOnly) {
  const ODSSettings::ExcludedFromScanArea excluded(ODSSettings::AreaPath(L"/tmp"));
  EXPECT_EQ(FileText(excluded, DataFormat::Xml),
            "<root><UseScanArea>yes</UseScanArea><AreaPath><Path>/tmp</Path></AreaPath>"
            "<AreaMask></AreaMask><AreaDesc></AreaDesc></root>");
  // The empty AreaMask leaves no line in INI, while XML keeps an empty element for it. The nested
  // AreaPath becomes a section, written after the plain entries even though its tag 2 precedes
  // AreaDesc at tag 4.
  EXPECT_EQ(FileText(excluded, DataFormat::Ini),
            "UseScanArea=yes\nAreaDesc=\"\"\n[AreaPath]\nPath=\"/tmp\"\n");
  try {
    // AreaDesc is missing here too, but its absence is allowed, so the read is refused for the
    // on-access name UseAccessUser.
    ReadFile<ODSSettings::ExcludedFromScanArea>(
        "<root><UseScanArea>yes</UseScanArea><AreaPath><Path>/tmp</Path></AreaPath>"
        "<AreaMask></AreaMask><UseAccessUser>no</UseAccessUser></root>",
        DataFormat::Xml);
    ADD_FAILURE();
  } catch (const CommonFiles::Exception& e) {
    EXPECT_STREQ(e.Description(), "Unknown property: UseAccessUser");
  }
}

// A missing user list is refused on the wire and in XML; in INI files an
// empty list leaves no entry, so there a missing list is an empty one.
TEST_F(ScanAreaTest, UserListsAreRequiredWhereTheFormKeepsEmptyLists) {
  OASSettings::User user;
  user.UserGroup = {"staff"};
  EXPECT_THROW(ReadWire<OASSettings::User>(PeerContainer(user, {L"UserName"})),
               fs::ContainerElementAccessError);
  // An empty UserGroup element counts as present; it is the absent UserName that makes the read
  // throw.
  EXPECT_THROW(
      ReadFile<OASSettings::User>("<root><UserGroup></UserGroup></root>", DataFormat::Xml),
      fs::ContainerElementAccessError);
  // UserName was never filled in, so the text without its line gives back an equal user.
  EXPECT_TRUE(ReadFile<OASSettings::User>("UserGroup=\"staff\"\n", DataFormat::Ini) == user);
}

}  // namespace
}  // namespace Vigil::Settings
