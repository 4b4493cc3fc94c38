/*
 * Writes a settings structure to XML and INI containers and reads it back, checking exact texts,
 * files on disk and failures. MakeSample supplies the value that the exact-text and round-trip
 * cases share, and WriteFile puts text into the fixture's temporary folder. The round trip goes
 * step by step through Serialize, ReadBinaryFile, a container and the schema check, while the
 * later cases use Struct's single Deserialize call on a file.
 */
#include "Loom/serialize_util/serialize_util.h"

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fabric/serialization/format.h"
#include "fabric/serialization/xml_container.h"
#include "Loom/settings/checked_file_strategy.h"
#include "Loom/settings/file_strategy.h"
#include "Loom/settings/framework_enums.h"
#include "common_files/conv.h"
#include "common_files/exception.h"
#include "common_files/testing/locale.h"
#include "fabric/serialization/errors.h"
#include "fabric/serialization/schema.h"
#include "common_files/testing/temp_folder.h"

namespace Loom::SerializeUtil {
namespace {

namespace fs = fabric::Serialization;
using Loom::Settings::CheckedFileSerializationStrategy;
using Loom::Settings::enum_value_wrap;
using Loom::Settings::FileSerializationStrategy;
using Loom::Settings::TraceLevel;
using CommonFiles::testing::TempFolder;

struct Limits {
  unsigned int Max = 10;
  FABRIC_STRUCT(Limits, (1, 0), FABRIC_FIELD(Max, 1))
};

struct Sample {
  std::wstring Folder = L"/var/tmp";
  enum_value_wrap<TraceLevel> Level;
  Limits Bounds;
  std::vector<std::wstring> Masks;
  FABRIC_STRUCT(Sample, (1, 0), FABRIC_FIELD(Folder, 1), FABRIC_FIELD(Level, 2),
                FABRIC_FIELD(Bounds, 3), FABRIC_FIELD(Masks, 4))
};

Sample MakeSample() {
  Sample s;
  // The accented letter and the quotes exercise encoding and escaping: XML gives the bytes c3 a9
  // and bare quotes, INI a wide letter and a backslash before each quote.
  s.Folder = L"/opt/caf\u00e9 \"x\"";
  s.Level = TraceLevel::Debug;
  s.Bounds.Max = 77;
  s.Masks = {L"*.log", L"*.tmp"};
  return s;
}

// Reinterprets the bytes in place, so they must be the wide text of an INI container. The length
// is in characters: 8 bytes make 2 where wchar_t takes 4.
std::wstring WideText(const BinaryBuffer& bytes) {
  return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()),
                      bytes.size() / sizeof(wchar_t));
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  // A fatal assertion returns from this helper only, so the calling test still goes on after a
  // failed write.
  ASSERT_TRUE(out.good());
}

// Texts pass through LC_CTYPE; every case runs under a UTF-8 locale.
class SerializeUtilTest : public CommonFiles::testing::Utf8LocaleTest {
 protected:
  TempFolder folder_;
};

TEST_F(SerializeUtilTest, SerializeGivesTheContainersText) {
  auto xml = ContainerSelector<DataFormat::Xml>::Create();
  // The null pointer is never a strategy object; its type alone selects the strategy.
  BinaryBufferP bytes =
      Serialize(MakeSample(), xml, static_cast<const CheckedFileSerializationStrategy*>(nullptr));
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()),
            "<root><Folder>/opt/caf\xc3\xa9 \"x\"</Folder><Level>Debug</Level>"
            "<Bounds><Max>77</Max></Bounds>"
            "<Masks><Masks.element>*.log</Masks.element><Masks.element>*.tmp</Masks.element>"
            "</Masks></root>");
  // The container keeps what was written.
  EXPECT_TRUE(xml->Exists(fs::Tag(1, L"Folder")));

  auto ini = ContainerSelector<DataFormat::Ini>::Create();
  bytes = Serialize(MakeSample(), ini,
                    static_cast<const CheckedFileSerializationStrategy*>(nullptr));
  // Bounds is declared before Masks, yet its section comes last, since a key after "[Bounds]"
  // would belong to that section. A list of plain values becomes one line per element under the
  // same name.
  EXPECT_EQ(WideText(*bytes),
            L"Folder=\"/opt/caf\u00e9 \\\"x\\\"\"\nLevel=\"Debug\"\n"
            L"Masks=\"*.log\"\nMasks=\"*.tmp\"\n[Bounds]\nMax=77\n");

  // A container that cannot render itself is an error, not an empty text.
  auto holes = ContainerSelector<DataFormat::Ini>::Create();
  // The array is given one element that nothing fills, and tag 9 stays clear of the tag 1 that
  // Limits uses.
  holes->CreateArray(fs::Tag(9, L"Holes"), 1);
  EXPECT_THROW(Serialize(Limits(), holes, static_cast<const FileSerializationStrategy*>(nullptr)),
               CommonFiles::Exception);
}

// Writing a settings file and reading it back, as the control tool does:
// XML indented, INI converted to multibyte text; read whole, checked, read.
TEST_F(SerializeUtilTest, SettingsFileRoundTrip) {
  const CheckedFileSerializationStrategy* checked = nullptr;
  {
    auto written = ContainerSelector<DataFormat::Xml>::Create();
    Serialize(MakeSample(), written, checked);
    std::string text = fs::ExpatXml::XmlTextConsts::Declaration;
    fs::ExpatXml::WriteIndented(*written, text);
    WriteFile(folder_ / "s.xml", text);

    BinaryBufferP read = ReadBinaryFile<DataFormat::Xml>(folder_ / "s.xml");
    auto container =
        ContainerSelector<DataFormat::Xml>::Create(std::string(read->begin(), read->end()));
    Sample back;
    // The check looks at names and the read at values. It must come first, as the read would
    // otherwise change the target before a wrong name is noticed.
    fs::ValidateSchema(back, *container, checked);
    fs::Deserialize(back, *container, checked);
    // Folder, Bounds.Max and Masks start from other values (10 against 77, for example), so
    // equality shows that they came from the file.
    EXPECT_EQ(back, MakeSample());
  }
  {
    BinaryBufferP bytes =
        Serialize(MakeSample(), ContainerSelector<DataFormat::Ini>::Create(), checked);
    // The container renders wide text but the file holds narrow text, so it is converted here, and
    // the container is later created from the narrow bytes.
    WriteFile(folder_ / "s.ini", CommonFiles::conv::ConvertWString()(WideText(*bytes)));

    BinaryBufferP read = ReadBinaryFile<DataFormat::Ini>(folder_ / "s.ini");
    auto container =
        ContainerSelector<DataFormat::Ini>::Create(std::string(read->begin(), read->end()));
    Sample back;
    fs::ValidateSchema(back, *container, checked);
    fs::Deserialize(back, *container, checked);
    EXPECT_EQ(back, MakeSample());
  }
}

TEST_F(SerializeUtilTest, StructDeserializeReadsAFileWithoutNameCheck) {
  // Values over several lines, names the structure does not have, a name
  // in another case.
  WriteFile(folder_ / "c.ini",
            "Folder=\"first\nsecond \\\"q\\\"\"\nUnknown=1\nLevel=warning\n"
            "Masks=\"a\"\n[Bounds]\nMax=3\nMin=1\n");
  Sample read;
  // "warning" matches the table's "Warning" because names are searched ignoring case; Unknown and
  // Min are passed over.
  Struct<Sample, DataFormat::Ini, FileSerializationStrategy>::Deserialize(read, folder_ / "c.ini");
  EXPECT_EQ(read.Folder, L"first\nsecond \"q\"");
  EXPECT_EQ(read.Level, TraceLevel::Warning);
  EXPECT_EQ(read.Bounds.Max, 3u);
  EXPECT_EQ(read.Masks, std::vector<std::wstring>{L"a"});

  WriteFile(folder_ / "c.xml",
            "<conf><Folder>/x</Folder><Level>Info</Level><Bounds><Max>4</Max></Bounds>"
            "<Masks></Masks><Other/></conf>");
  Sample xml;
  // The root element is "conf" here, not the "root" that written files carry, and the file is
  // still read.
  Struct<Sample, DataFormat::Xml, FileSerializationStrategy>::Deserialize(xml, folder_ / "c.xml");
  EXPECT_EQ(xml.Folder, L"/x");
  EXPECT_EQ(xml.Bounds.Max, 4u);
  EXPECT_TRUE(xml.Masks.empty());
}

TEST_F(SerializeUtilTest, StructDeserializeFailures) {
  using Reader = Struct<Sample, DataFormat::Ini, FileSerializationStrategy>;
  // One object serves all the failures below, so it carries its state from one to the next.
  Sample s;
  EXPECT_THROW(Reader::Deserialize(s, folder_ / "missing.ini"), CommonFiles::SystemException);

  // The quote is still open when the file ends.
  WriteFile(folder_ / "bad.ini", "Folder=\"open\n");
  EXPECT_THROW(Reader::Deserialize(s, folder_ / "bad.ini"), fs::ParseError);

  // Fields read before the failure keep their new values.
  WriteFile(folder_ / "part.ini", "Folder=\"/new\"\nLevel=Noisy\n");
  // Folder is read before Level, so "/new" is already stored when "Noisy" is refused, and nothing
  // rolls it back.
  try {
    Reader::Deserialize(s, folder_ / "part.ini");
    ADD_FAILURE() << "read";
  } catch (const CommonFiles::Util::StringToItemEnumError& e) {
    EXPECT_EQ(e.GetItemName(), "Noisy");
  }
  EXPECT_EQ(s.Folder, L"/new");

  WriteFile(folder_ / "bad.xml", "<root><Folder>/x</root>");
  // The extra parentheses keep the commas between the template arguments from splitting the
  // macro's argument.
  EXPECT_THROW((Struct<Sample, DataFormat::Xml, FileSerializationStrategy>::Deserialize(
                   s, folder_ / "bad.xml")),
               fs::InvalidDataError);
}

}  // namespace
}  // namespace Loom::SerializeUtil
