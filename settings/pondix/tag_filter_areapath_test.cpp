/*
 * Tests the folded area path from three sides. Whole files are read and written through a small
 * structure that holds a path one level down, which brings in the filter, the field-name check and
 * the validator together. The filter's Translate and Save are then called directly, and the
 * validator is tried on structured paths without any file. Refusals are compared by their full
 * message, so a change of wording or of the order of the rules shows up here.
 */
#include "settings/pondix/tag_filter_areapath.h"

#include <string>

#include <gtest/gtest.h>

#include "Loom/protocol/payload.h"
#include "common_files/exception.h"
#include "common_files/testing/locale.h"
#include "fabric/serialization/errors.h"
#include "settings/pondix/area_path.h"
#include "settings/pondix/settings_validator.h"
#include "settings/pondix/testing/file_form.h"

namespace Vigil::Settings {
namespace {

using AreaPath = BasicAreaPath<OasFamily>;
using OdsAreaPath = BasicAreaPath<OdsFamily>;
using testing::DataFormat;
using testing::FileText;
using testing::ReadFile;

// An area path one level down, as scan areas hold it.
struct Holder {
  bool UseScanArea = true;
  OdsAreaPath AreaPath;
  FABRIC_STRUCT(Holder, (1, 0), FABRIC_FIELD(UseScanArea, 1), FABRIC_FIELD(AreaPath, 2))
};

std::string HolderXml(const std::string& path_level) {
  return "<root><UseScanArea>yes</UseScanArea><AreaPath>" + path_level + "</AreaPath></root>";
}

// The value goes in as it is, without XML escaping, so rows must not hold characters such as & or
// <.
std::string PathXml(const std::string& value) { return HolderXml("<Path>" + value + "</Path>"); }

class AreaPathFileTest : public CommonFiles::testing::Utf8LocaleTest {};

TEST_F(AreaPathFileTest, ReadingFoldedValues) {
  struct Row {
    const char* value;
    const char* refusal;  // null: accepted
    // Compared for accepted rows; refused ones carry the filler `none`.
    OdsAreaPath read;
    const char* written;
  };
  using T = FSType;
  using N = FSName;
  const OdsAreaPath none;
  // `written` differs from `value` where a text has several spellings: "mounted:SMB:/mnt/x" comes
  // back in the tables' spelling, "AllShared::" loses its empty parts and "Mounted:nfs" gains the
  // closing colon. The empty text does not begin with a slash, yet its three empty parts are
  // judged as Local without a path. The row " Mounted:nfs:/x" pins down that a leading blank is
  // part of the kind.
  const Row rows[] = {
      {"/home", nullptr, {T::Local, N::any, L"/home"}, "/home"},
      {"", "'Path' cannot be empty in case 'FSType' is 'Local'", none, nullptr},
      {"/data/a:b:c", nullptr, {T::Local, N::any, L"/data/a:b:c"}, "/data/a:b:c"},
      {"AllShared", nullptr, {T::AllShared, N::any, L""}, "AllShared"},
      {"AllShared::", nullptr, {T::AllShared, N::any, L""}, "AllShared"},
      {"AllShared:any:", nullptr, {T::AllShared, N::any, L""}, "AllShared"},
      {"AllRemotelyMounted", nullptr, {T::AllRemotelyMounted, N::any, L""}, "AllRemotelyMounted"},
      {"AllShared:any:/x", "'Path' should not be set when 'FSType' is 'AllShared'", none, nullptr},
      {"mounted:SMB:/mnt/x", nullptr, {T::Mounted, N::smb, L"/mnt/x"}, "Mounted:smb:/mnt/x"},
      {"Mounted:nfs", nullptr, {T::Mounted, N::nfs, L""}, "Mounted:nfs:"},
      {"Mounted:smb:/mnt/a:b", nullptr, {T::Mounted, N::smb, L"/mnt/a:b"}, "Mounted:smb:/mnt/a:b"},
      {"Mounted", "'FSName' cannot be 'any' in case 'FSType' is 'Mounted'", none, nullptr},
      {"AllRemotelyMounted:nfs:",
       "'FSName' cannot be 'nfs' in case 'FSType' is 'AllRemotelyMounted'", none, nullptr},
      {"Shared:smb:public", nullptr, {T::Shared, N::smb, L"public"}, "Shared:smb:public"},
      {"Shared:nfs:public", "'Path' should begin with '/' (slash)", none, nullptr},
      {"Mounted:smb:public", "'Path' should begin with '/' (slash)", none, nullptr},
      {"Local:any:/x", "'FSType' has invalid value: 'Local'", none, nullptr},
      {":nfs:/x", "'FSName' has invalid value: 'nfs'", none, nullptr},
      {"Floppy:any:/x", "'FSType' has invalid value: 'Floppy'", none, nullptr},
      {"Mounted:cifs:/x", "'FSName' has invalid value: 'cifs'", none, nullptr},
      {" Mounted:nfs:/x", "'FSType' has invalid value: ' Mounted'", none, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string("value |") + row.value + "|");
    if (row.refusal) {
      try {
        ReadFile<Holder>(PathXml(row.value), DataFormat::Xml);
        // Reached when nothing was thrown. An exception of another type is not caught here and
        // fails the test as well.
        ADD_FAILURE() << "accepted";
      } catch (const ValidationError& e) {
        EXPECT_STREQ(e.what(), row.refusal);
      }
      continue;
    }
    const Holder read = ReadFile<Holder>(PathXml(row.value), DataFormat::Xml);
    EXPECT_TRUE(read.AreaPath == row.read);
    // Compares the whole document, so the rewritten path has to stand in its own level next to an
    // unchanged UseScanArea.
    EXPECT_EQ(FileText(read, DataFormat::Xml), PathXml(row.written));
  }
}

TEST_F(AreaPathFileTest, WritingAppliesTheRulesTheWireDoesNot) {
  struct Row {
    OdsAreaPath path;
    const char* refusal;
  };
  // The default path is Local with an empty path, which can exist in memory and on the wire but
  // not in a file.
  const Row rows[] = {
      {OdsAreaPath(), "'Path' cannot be empty in case 'FSType' is 'Local'"},
      {OdsAreaPath(L"relative"), "'Path' should begin with '/' (slash)"},
      {{FSType::Mounted, FSName::any, L"/x"},
       "'FSName' cannot be 'any' in case 'FSType' is 'Mounted'"},
  };
  for (const Row& row : rows) {
    Holder holder;
    holder.AreaPath = row.path;
    try {
      FileText(holder, DataFormat::Ini);
      ADD_FAILURE() << row.refusal;
    } catch (const ValidationError& e) {
      EXPECT_STREQ(e.what(), row.refusal);
    }
    // The wire carries it unchanged.
    auto wire = Loom::protocol::create_container();
    Loom::protocol::def_serialize(holder, wire);
    Holder back;
    // Starts from a different path, so equality shows that the wire's value replaced it, even when
    // that value is the default one.
    back.AreaPath = OdsAreaPath(L"/other");
    Loom::protocol::def_deserialize(back, wire);
    EXPECT_TRUE(back == holder);
  }
  // A failed write leaves nothing behind for the next one.
  Holder good;
  // Written on the same thread right after three refused writes; a value left over from one of
  // them would spoil the count or the text.
  good.AreaPath = {FSType::Shared, FSName::smb, L"public"};
  // In the Ini form the nested structure becomes a section of its own, with the folded text in
  // quotes.
  EXPECT_EQ(FileText(good, DataFormat::Ini),
            "UseScanArea=yes\n[AreaPath]\nPath=\"Shared:smb:public\"\n");
}

TEST_F(AreaPathFileTest, TheFileLevelHoldsPathAlone) {
  try {
    // FSType and FSName are fields of the structure, but in a file they count as unknown because
    // the folded Path stands for all three. The message names FSName first although the file has
    // it last.
    ReadFile<Holder>(
        HolderXml("<Path>/x</Path><FSType>Local</FSType><FSName>any</FSName>"), DataFormat::Xml);
    ADD_FAILURE() << "accepted";
  } catch (const CommonFiles::Exception& e) {
    EXPECT_STREQ(e.Description(), "Unknown properties: FSName, FSType");
  }
  // An AreaPath level without a Path is an error; it does not fall back to the default path.
  EXPECT_THROW(ReadFile<Holder>(HolderXml(""), DataFormat::Xml),
               fabric::Serialization::ContainerElementAccessError);
}

TEST(AreaPathFilterTest, TranslateFoldsTheRunIntoPath) {
  struct Row {
    std::vector<std::wstring> names;
    std::vector<std::wstring> translated;
    bool result;
  };
  // In the last row the run starts but FSName never comes: the names inside it are swallowed, no
  // folded name is added and the result is false.
  const Row rows[] = {
      {{L"UseScanArea", L"Path", L"FSType", L"FSName", L"X"}, {L"UseScanArea", L"Path", L"X"}, true},
      {{L"A", L"B"}, {L"A", L"B"}, false},
      {{L"Path", L"FSType"}, {}, false},
  };
  const AreaPathFilter filter;
  for (const Row& row : rows) {
    std::vector<std::wstring> out;
    EXPECT_EQ(filter.Translate(row.names, out), row.result);
    EXPECT_EQ(out, row.translated);
  }
  // An empty list returns before the output is cleared, so the old content survives.
  std::vector<std::wstring> untouched{L"kept"};
  EXPECT_FALSE(filter.Translate({}, untouched));
  EXPECT_EQ(untouched, std::vector<std::wstring>{L"kept"});
}

TEST(AreaPathFilterTest, SaveWantsExactlyThreeValues) {
  const AreaPathFilter filter;
  // The network name is left out, which makes two values. The count is checked before any is
  // taken.
  AnyStorage values{std::wstring(L"/x"), std::string("Local")};
  auto container = Loom::SerializeUtil::ContainerSelector<DataFormat::Xml>::Create();
  try {
    filter.Save(values, *container);
    ADD_FAILURE() << "saved";
  } catch (const CommonFiles::Exception& e) {
    EXPECT_STREQ(e.Description(), "BUG: Unexpected storage size");
  }
}

TEST(SettingsValidatorTest, StructuredRulesInOrder) {
  using V = SettingsValidator<AreaPath>;
  struct Row {
    AreaPath path;
    const char* refusal;
  };
  // Rows that break two rules fix which one is reported. Local with smb and an empty path is
  // refused for the name, while AllShared with nfs and "/x" is refused for the path; without that
  // path the same pair is refused for the name.
  const Row rows[] = {
      {{FSType::Local, FSName::any, L"/"}, nullptr},
      {{FSType::Local, FSName::smb, L""}, "'FSName' cannot be 'smb' in case 'FSType' is 'Local'"},
      {{FSType::AllShared, FSName::nfs, L"/x"},
       "'Path' should not be set when 'FSType' is 'AllShared'"},
      {{FSType::AllShared, FSName::nfs, L""},
       "'FSName' cannot be 'nfs' in case 'FSType' is 'AllShared'"},
      {{FSType::Shared, FSName::smb, L"any text"}, nullptr},
      {{FSType::Shared, FSName::nfs, L""}, nullptr},
      {{FSType::Shared, FSName::any, L"/x"},
       "'FSName' cannot be 'any' in case 'FSType' is 'Shared'"},
  };
  for (const Row& row : rows) {
    if (row.refusal) {
      try {
        // Constructing the validator is the check; the object is not used further.
        V check(row.path);
        ADD_FAILURE() << row.refusal;
      } catch (const ValidationError& e) {
        EXPECT_STREQ(e.what(), row.refusal);
      }
    } else {
      EXPECT_NO_THROW(V check(row.path));
    }
  }
  try {
    // 7 is no member of the enum, yet the FSType is built without complaint and it is the
    // validator that reports it.
    V::FSTypeValidate(FSType(static_cast<FSType::Type>(7)));
    ADD_FAILURE();
  } catch (const CommonFiles::Exception& e) {
    EXPECT_STREQ(e.Description(), "BUG: 'FSType' has UNKNOWN enum value: 7");
  }
  // Here the area path's own constructor refuses the number, before a validator is involved.
  EXPECT_THROW(AreaPath(static_cast<FSType::Type>(0), FSName::any),
               CommonFiles::Util::ItemToStringEnumError);
}

}  // namespace
}  // namespace Vigil::Settings
