/*
 * Checks the INI form of a structure under FileSerializationStrategy in both directions: what is
 * written, what is passed over on reading, and what stops a read. Config mixes a text, a number
 * and a wrapped enumeration, so the name accessor runs beside ordinary fields. Writing goes from
 * Config to a container and then to bytes; reading starts from a container built out of INI text.
 */
#include "Loom/settings/file_strategy.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Loom/settings/framework_enums.h"
#include "common_files/exception.h"
#include "common_files/testing/locale.h"
#include "fabric/serialization/errors.h"
#include "fabric/serialization/ini_container.h"
#include "fabric/serialization/ini_reader.h"
#include "fabric/serialization/struct_decl.h"

namespace Loom::Settings {
namespace {

namespace fs = fabric::Serialization;
using Strategy = FileSerializationStrategy;

// Level starts as Unknown, the first row of TraceLevel. The defaults differ from the values in the
// INI texts below, so a field that matches the text was really read.
struct Config {
  std::wstring Address = L"/tmp/sv.sock";
  unsigned int Timeout = 30;
  enum_value_wrap<TraceLevel> Level;
  FABRIC_STRUCT(Config, (1, 0), FABRIC_FIELD(Address, 1), FABRIC_FIELD(Timeout, 2),
                FABRIC_FIELD(Level, 3))
};

using FileStrategyTest = CommonFiles::testing::Utf8LocaleTest;

TEST_F(FileStrategyTest, WritesNamesWithoutVersion) {
  Config config;
  config.Level = TraceLevel::Debug;
  auto c = fs::IniFile::CreateContainer();
  fs::Serialize<Strategy>(config, *c);
  std::vector<unsigned char> bytes;
  ASSERT_TRUE(c->GetBinary(bytes, false));
  EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()),
                         bytes.size() / sizeof(wchar_t)),
            L"Address=\"/tmp/sv.sock\"\nTimeout=30\nLevel=\"Debug\"\n");
}

TEST_F(FileStrategyTest, ReadsNamesInAnyCaseAndIgnoresUnknownEntries) {
  // No name check: entries the structure does not have, and a version entry,
  // are passed over.
  auto c = fs::IniFile::CreateContainerWithMultilineSupport(
      "__VersionInfo=\"9.9\"\nAddress=\"/run/a\"\nExtra=1\nTimeout=5\nLevel=warning\n");
  Config config;
  fs::Deserialize<Strategy>(config, *c);
  EXPECT_EQ(config.Address, L"/run/a");
  EXPECT_EQ(config.Timeout, 5u);
  EXPECT_EQ(config.Level, TraceLevel::Warning);
}

TEST_F(FileStrategyTest, RefusedValuesStopTheRead) {
  struct Case {
    const char* name;
    std::string text;
    std::string message;
  };
  // Both cases fail after Address: the first at field 3, the second at field 2, where the default
  // of 30 does not stand in for the missing entry.
  const Case cases[] = {
      {"unknown enumeration name", "Address=\"/x\"\nTimeout=5\nLevel=Loud\n",
       "Cannot find value for string 'Loud' in enum TraceLevel"},
      {"missing field", "Address=\"/x\"\nLevel=Info\n",
       "container element not found, tag-id=2, tag-name=Timeout"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    auto c = fs::IniFile::CreateContainerWithMultilineSupport(k.text);
    // Fresh for each case, so the Address check cannot pass on a value left by the previous one.
    Config config;
    try {
      fs::Deserialize<Strategy>(config, *c);
      ADD_FAILURE() << "read";
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find(k.message), std::string::npos) << e.what();
    }
    // Fields before the failure keep what was read.
    EXPECT_EQ(config.Address, L"/x");
  }
}

}  // namespace
}  // namespace Loom::Settings
