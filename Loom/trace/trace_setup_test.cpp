/*
 * Covers the trace set-up from plain translation to real files. The first tests compare levels,
 * configuration strings and base names without installing anything. The environment test feeds
 * InitTraceFromEnvironment through ScopedEnv and watches the TraceManager's generation to see that
 * nothing was installed. The last test traces into two temporary folders and reads the files back;
 * as the manager is shared within the process, it ends by installing a configuration with logging
 * off.
 */
#include "Loom/trace/trace_setup.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common_files/exception.h"
#include "common_files/testing/temp_folder.h"
#include "spoor/config_string_trace_configurator.h"
#include "spoor/trace.h"
#include "supervisor/src/supervisor/loggers.h"

namespace Loom::Trace {
namespace {

namespace fs = std::filesystem;
using CommonFiles::testing::TempFolder;
using Settings::TraceDestination;
using Settings::TraceLevel;
using Storage = spoor::Category<Loom::Supervisor::logger_storage>;
using Commands = spoor::Category<Loom::Supervisor::logger_commands_server>;

TEST(TraceSetupTest, LevelTranslation) {
  struct Case {
    TraceLevel::Type framework;
    spoor::TraceLevel::Enum trace;
    const char* name;
  };
  const Case cases[] = {
      {TraceLevel::Unknown, spoor::TraceLevel::Unknown, "unknown"},
      {TraceLevel::Fatal, spoor::TraceLevel::Fatal, "fatal"},
      {TraceLevel::Error, spoor::TraceLevel::Error, "error"},
      {TraceLevel::Warning, spoor::TraceLevel::Warning, "warning"},
      {TraceLevel::Info, spoor::TraceLevel::Info, "info"},
      {TraceLevel::Debug, spoor::TraceLevel::Debug, "debug"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetSpoorLevel(c.framework), c.trace);
    EXPECT_EQ(GetSpoorLevelStr(c.trace), c.name);
  }
  // These are the nearest neighbours of the valid range 0 to 5, so a bound that is off by one at
  // either end shows up.
  for (int bad : {-1, 6}) {
    try {
      GetSpoorLevel(static_cast<TraceLevel::Type>(bad));
      ADD_FAILURE() << bad;
    } catch (const CommonFiles::Exception& e) {
      EXPECT_STREQ(e.Description(), "Undefined value");
    }
    EXPECT_THROW(GetSpoorLevelStr(static_cast<spoor::TraceLevel::Enum>(bad)),
                 CommonFiles::Exception);
  }
}

TEST(TraceSetupTest, ConfigurationStrings) {
  struct Case {
    const char* path;
    TraceLevel::Type level;
    TraceDestination::Type destination;
    std::int32_t limit;
    const char* config;
    const char* base;
  };
  // The limits probe the division by 1024: 1023 gives roll=0, 2047 gives roll=1 and 52428800 gives
  // roll=51200, while the syslog rows carry no roll at all. A path ending in a slash leaves an
  // empty base name.
  const Case cases[] = {
      {"/var/log/sv/trace.log_main", TraceLevel::Debug, TraceDestination::Product, 52428800,
       "sub-system=*;level=debug;sink=folder(/var/log/sv);roll=51200;layout=basic;logging=on",
       "trace.log_main"},
      {"/var/log/sv/trace.log_main", TraceLevel::Debug, TraceDestination::Syslog, 52428800,
       "sub-system=*;level=debug;sink=syslog(trace.log_main);layout=basic;logging=on",
       "trace.log_main"},
      {"trace.log", TraceLevel::Unknown, TraceDestination::Product, 1023,
       "sub-system=*;level=unknown;sink=folder(.);roll=0;layout=basic;logging=on", "trace.log"},
      {"/a/b/", TraceLevel::Fatal, TraceDestination::Syslog, 0,
       "sub-system=*;level=fatal;sink=syslog();layout=basic;logging=on", ""},
      {"/t", TraceLevel::Warning, TraceDestination::Product, 2047,
       "sub-system=*;level=warning;sink=folder();roll=1;layout=basic;logging=on", "t"},
  };
  for (const Case& c : cases) {
    const TraceSetup setup(c.path, c.level, c.destination, c.limit);
    EXPECT_EQ(setup.ConfigString(), c.config);
    EXPECT_EQ(setup.BaseName(), c.base);
  }
}

// The environment of a task process for one scope.
class ScopedEnv {
 public:
  // An empty optional removes the variable, whereas an empty string sets it to nothing; the
  // getters treat the two differently.
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    // The old value is copied before the change, because the pointer from getenv may no longer be
    // valid after setenv or unsetenv.
    if (const char* old = ::getenv(name)) old_ = old;
    if (value)
      ::setenv(name, value->c_str(), 1);
    else
      ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; the tests pass string literals.
  const char* name_;
  std::optional<std::string> old_;
};

TEST(TraceSetupTest, EnvironmentIsCheckedInOrderAndNothingIsConfiguredOnFailure) {
  struct Case {
    std::optional<std::string> destination, level, path;
    const char* error;  // description of the CommonFiles::Exception, or "enum"
  };
  const std::nullopt_t unset = std::nullopt;
  // The rows follow the order of the reads: the first four fail at the destination, the next two
  // at the level and the last at the path. "0x" is read as 0 and stops at the "x", a format error,
  // while "2" and "7" are proper numbers that their enumerations reject.
  const Case cases[] = {
      {unset, unset, unset, "NULL input string"},
      {"", "5", "", "Empty input string"},
      {"2", "5", "", "enum"},
      {"0x", "5", "", "Bad id format"},
      {"1", unset, "", "NULL input string"},
      {"1", "7", "", "enum"},
      {"0", "5", unset, "TraceFilePath is not set"},
  };
  const unsigned long generation = spoor::TraceManager::GetInstance().Generation();
  for (const Case& c : cases) {
    ScopedEnv destination("TRACE_DESTINATION", c.destination);
    ScopedEnv level("TRACE_LEVEL", c.level);
    ScopedEnv path("TRACE_FILE_PATH", c.path);
    try {
      InitTraceFromEnvironment();
      ADD_FAILURE() << "no error, expected " << c.error;
    } catch (const CommonFiles::Util::ItemToStringEnumError&) {
      EXPECT_STREQ(c.error, "enum");
    } catch (const CommonFiles::Exception& e) {
      EXPECT_STREQ(e.Description(), c.error);
    }
  }
  // An empty path is no error and does nothing either.
  {
    ScopedEnv destination("TRACE_DESTINATION", "0");
    ScopedEnv level("TRACE_LEVEL", "5");
    ScopedEnv path("TRACE_FILE_PATH", "");
    InitTraceFromEnvironment();
  }
  // One comparison covers all the failing rows and the empty path. It relies on the generation
  // changing whenever a configurator is installed.
  EXPECT_EQ(spoor::TraceManager::GetInstance().Generation(), generation);
}

std::vector<fs::path> FilesIn(const std::string& folder) {
  std::vector<fs::path> files;
  // Directory entries come in no particular order, so the caller checks that there is exactly one
  // before it uses the first.
  for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path());
  return files;
}

std::string Read(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Tracing stays off until a set-up with a path has run; the switch can't be
// turned off again, so this runs in a fresh process.
TEST(TraceSetupDeathTest, AnEmptyPathLeavesTracingOff) {
  // The threadsafe style starts the test program anew for the statement and doesn't merely fork,
  // so tracing enabled by an earlier test isn't inherited.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        TraceSetup("", TraceLevel::Debug, TraceDestination::Product, 1 << 20).Apply();
        std::exit(spoor::TraceManager::Enabled() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

// The supervisor's road: a set-up per process, statements of its categories
// in a rolled file, and a second set-up that the next statement follows.
TEST(TraceSetupTest, CategoriesWriteIntoTheConfiguredFileAndFollowANewSetUp) {
  const TempFolder first;
  const TempFolder second;
  Loom::Supervisor::InitLogger(first / "trace.log_main", TraceLevel::Info,
                               TraceDestination::Product);
  ASSERT_TRUE(spoor::TraceManager::Enabled());
  SPOOR_TRACE(Storage, spoor::TraceLevel::Info) << "opened " << 3 << " tables";
  SPOOR_TRACE(Storage, spoor::TraceLevel::Debug) << "below the level";
  SPOOR_TRACE(Commands, spoor::TraceLevel::Error) << std::wstring(L"wide");

  const std::vector<fs::path> files = FilesIn(first.path());
  ASSERT_EQ(files.size(), 1u);
  const std::string pid = std::to_string(::getpid());
  // regex_match demands the whole name. The process id is spliced in at run time, and the time
  // digits are given as counts because they differ on each run.
  EXPECT_TRUE(std::regex_match(files[0].filename().string(),
                               std::regex(R"(trace\.log_main_\d{8}_\d{6}\d{1,3}_)" + pid +
                                          R"(\.log\.0000)")))
      << files[0];

  TraceSetup(second / "trace.log_wd_big", TraceLevel::Debug, TraceDestination::Product,
             kTraceFileLimit)
      .Apply();
  // Both categories must trace once more before the first file is read: a category follows the new
  // set-up at its next statement, and the old file gets its footer only when the last one has let
  // go.
  SPOOR_TRACE(Storage, spoor::TraceLevel::Debug) << "now in the second";
  SPOOR_TRACE(Commands, spoor::TraceLevel::Debug) << "also";

  // The first file was closed with its footer when its last holder let go.
  const std::string old_text = Read(files[0]);
  EXPECT_NE(old_text.find("\t" + pid + "\t0x"), std::string::npos);
  EXPECT_NE(old_text.find("\tInfo\t[storage]\topened 3 tables\n"), std::string::npos);
  EXPECT_NE(old_text.find("\tError\t[control-commands]\twide\n"), std::string::npos);
  // The first set-up ran at Info, so the Debug statement must have been dropped.
  EXPECT_EQ(old_text.find("below the level"), std::string::npos);
  EXPECT_NE(old_text.find("[logger]\tend at '"), std::string::npos);
  const std::vector<fs::path> new_files = FilesIn(second.path());
  ASSERT_EQ(new_files.size(), 1u);
  EXPECT_NE(Read(new_files[0]).find("\tDebug\t[storage]\tnow in the second\n"), std::string::npos);
  // Release the second file before its folder goes.
  spoor::TraceManager::GetInstance().Init(
      std::make_shared<spoor::ConfigStringTraceConfigurator>("logging=off", "", 0));
  // With logging off, even Fatal is written nowhere. The statements are here to make both
  // categories take up the new configuration and so let go of the second file.
  SPOOR_TRACE(Storage, spoor::TraceLevel::Fatal) << "nowhere";
  SPOOR_TRACE(Commands, spoor::TraceLevel::Fatal) << "nowhere";
}

}  // namespace
}  // namespace Loom::Trace
