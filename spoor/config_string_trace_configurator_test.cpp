#include "spoor/config_string_trace_configurator.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common_files/testing/temp_folder.h"
#include "fabric/error/error.h"
#include "spoor/file_trace_sink.h"
#include "spoor/trace_limits.h"
#include "spoor/trace_record.h"
#include "spoor/trace_sinks.h"

namespace spoor {
namespace {

namespace fs = std::filesystem;
using CommonFiles::testing::TempFolder;

// What a category gets: "none", "nothing" (an empty composite), or the kind
// and level of the sink, with "=root" when it is the one sink that "x"
// (a category every traced case includes) gets too.
std::string Describe(ITraceConfigurator& configurator, const std::string& category) {
  const std::shared_ptr<ITraceSink> sink = configurator.CreateSubSystemSink(category);
  if (!sink) return "none";
  std::string kind;
  if (auto* composite = dynamic_cast<CompositeTraceSink*>(sink.get())) {
    return composite->GetTraceLevel() == TraceLevel::Unknown ? "nothing" : "composite?";
  } else if (auto* limited = dynamic_cast<LimitedFileTraceSink*>(sink.get())) {
    kind = "limited/" + std::to_string(limited->Limit());
  } else if (dynamic_cast<FileTraceSink*>(sink.get())) {
    kind = "file";
  } else if (dynamic_cast<DebugTraceSink*>(sink.get())) {
    kind = "dbg";
  } else if (dynamic_cast<SyslogTraceSink*>(sink.get())) {
    kind = "syslog";
  } else if (dynamic_cast<PipeTraceSink*>(sink.get())) {
    kind = "pipe";
  }
  kind += ":" + std::to_string(sink->GetTraceLevel());
  if (category != "x" && sink == configurator.CreateSubSystemSink("x")) kind += "=root";
  return kind;
}

class ConfigStringTraceConfiguratorTest : public ::testing::Test {
 protected:
  // The configuration with "sink=folder(<temp folder>)" for "%F".
  std::string Expand(std::string config) const {
    const auto at = config.find("%F");
    if (at != std::string::npos) config.replace(at, 2, folder_.path());
    return config;
  }

  TempFolder folder_;
};

TEST_F(ConfigStringTraceConfiguratorTest, WhatEachCategoryGets) {
  struct Case {
    const char* config;
    const char* category;
    const char* expected;
  };
  const Case cases[] = {
      {"sub-system=*;level=debug;sink=dbg;logging=on", "x", "dbg:1"},
      {"sub-system=*;level=debug;sink=dbg;logging=on", "storage", "dbg:1=root"},
      {"sub-system=*,-storage;level=info;sink=dbg;logging=on", "storage", "nothing"},
      {"sub-system=*,-storage;level=info;sink=dbg;logging=on", "em", "dbg:2=root"},
      {"sub-system=storage,-storage,x;level=info;sink=dbg;logging=on", "storage", "nothing"},
      // Items keep their blanks; an empty item names the empty category.
      {"sub-system=x, b,;level=info;sink=dbg;logging=on", " b", "dbg:2=root"},
      {"sub-system=x, b,;level=info;sink=dbg;logging=on", "b", "nothing"},
      {"sub-system=x, b,;level=info;sink=dbg;logging=on", "", "dbg:2=root"},
      {"sub-system=x;level=info;sink=dbg;logging=on", "X", "nothing"},
      // No sub-system clause: nobody traces.
      {"level=info;sink=dbg;logging=on", "x", "nothing"},
      // Logging must be exactly "on"; otherwise nothing else is looked at.
      {"sub-system=*;level=bogus;roll=x;sink=dbg;logging=ON", "x", "nothing"},
      {"sub-system=*;level=bogus;sink=dbg;logging= on", "x", "nothing"},
      {"sub-system=*;level=debug;sink=dbg;layout=xml", "x", "nothing"},
      {"sub-system=*;level=INFO;sink=dbg;logging=on", "x", "dbg:2"},
      {"sub-system=*;level=unknown;sink=pipe(p);logging=on", "x", "pipe:0"},
      {"sub-system=*;level=fatal;sink=syslog(sv);logging=on", "x", "syslog:5"},
      // Folder sinks: rolled by the KiB, or one file for roll 0 or none.
      {"sub-system=*;level=info;sink=folder(%F);roll=100k;logging=on", "x", "limited/102400:2"},
      {"sub-system=*;level=info;sink=folder(%F);roll= 51200;logging=on", "x", "limited/52428800:2"},
      {"sub-system=*;level=info;sink=folder(%F);roll=0;logging=on", "x", "file:2"},
      {"sub-system=*;level=info;sink=folder(%F);logging=on", "x", "file:2"},
      // No sink clause, or kinds without a sink: every category gets none.
      {"sub-system=*;level=info;sink=file(f);logging=on", "x", "none"},
      {"sub-system=*;level=info;sink=database(d);logging=on", "x", "none"},
      {"sub-system=*;level=info;logging=on", "x", "none"},
      {"sub-system=*;level=info;connections=4;concurrency=2;sink=dbg;logging=on", "x", "dbg:2"},
  };
  for (const Case& c : cases) {
    const std::string config = Expand(c.config);
    ConfigStringTraceConfigurator narrow(config, "trace.log", 1234);
    EXPECT_EQ(Describe(narrow, c.category), c.expected) << c.config << " / '" << c.category << "'";
    ConfigStringTraceConfigurator wide(std::wstring(config.begin(), config.end()), L"trace.log",
                                       1234);
    EXPECT_EQ(Describe(wide, c.category), c.expected) << "wide " << c.config;
  }
}

TEST_F(ConfigStringTraceConfiguratorTest, ConstructionFailures) {
  struct Case {
    const char* config;
    const char* message;
  };
  const Case cases[] = {
      {"", "config string: syntax error"},
      {"logging=on;", "config string: syntax error"},
      {"sub-system=*;sink=dbg;logging=on", "unexpected level name: ''"},
      {"level=verbose;logging=on", "unexpected level name: 'verbose'"},
      {"level=info;roll=k100;logging=on", "ston(): conversion failed"},
      {"level=info;roll=2147483648;logging=on", "ston(): conversion failed"},
      {"level=info;roll=-5;logging=on", "negative roll size: '-5'"},
      // The level is checked before the roll.
      {"level=bad;roll=k;logging=on", "unexpected level name: 'bad'"},
  };
  for (const Case& c : cases) {
    try {
      ConfigStringTraceConfigurator configurator(c.config, "trace.log", 1);
      ADD_FAILURE() << "accepted " << c.config;
    } catch (const fabric::Error& e) {
      EXPECT_EQ(e.Context()->Description(), c.message) << c.config;
    } catch (const std::exception& e) {
      EXPECT_EQ(std::string(e.what()), c.message) << c.config;
    }
  }
  EXPECT_THROW(ConfigStringTraceConfigurator("", "b", 1), std::runtime_error);
  EXPECT_THROW(ConfigStringTraceConfigurator("level=x;logging=on", "b", 1), std::invalid_argument);
}

// The files of a folder sink: <folder>[/]<base>_YYYYMMDD_HHMMSSmmm_<pid>.log,
// numbered when rolled, in the chosen layout.
TEST_F(ConfigStringTraceConfiguratorTest, FolderFilesAndLayouts) {
  struct Case {
    std::string folder;
    std::string base;
    const char* roll_and_layout;
    std::string file_pattern;  // inside the temp folder
    const char* first_line_start;
  };
  const std::string stamp = R"(_\d{8}_\d{6}\d{1,3}_4321\.log)";
  const Case cases[] = {
      {folder_.path(), "a.log", "roll=1;layout=XML", "a\\.log" + stamp + "\\.0000", "<?xml"},
      {folder_.path() + "/", "b.log", "layout=basic", "b\\.log" + stamp, ""},
      {folder_.path() + "/sub\\", "c.log", "layout=csv", "sub\\\\c\\.log" + stamp, ""},
      {"", folder_ / "d.log", "roll=0", "d\\.log" + stamp, ""},
  };
  for (const Case& c : cases) {
    const std::string config = "sub-system=*;level=info;sink=folder(" + c.folder + ");" +
                               c.roll_and_layout + ";logging=on";
    {
      ConfigStringTraceConfigurator configurator(config, c.base, 4321);
      configurator.CreateSubSystemSink("x")->Write(
          TraceRecord("x", "hello", TraceLevel::Info, 0, 1, 2, 3661, 5, 0));
    }
    std::vector<std::string> matches;
    for (const auto& entry : fs::directory_iterator(folder_.path()))
      if (std::regex_match(entry.path().filename().string(), std::regex(c.file_pattern)))
        matches.push_back(entry.path());
    ASSERT_EQ(matches.size(), 1u) << config;
    std::ifstream in(matches[0]);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str().rfind(c.first_line_start, 0), 0u) << config;
    const bool xml = std::string(c.first_line_start) == "<?xml";
    EXPECT_NE(text.str().find(xml ? "subsys='x' pid='1' tid='0x2'>hello</event>"
                                  : "\t1\t0x2\tInfo\t[x]\thello\n"),
              std::string::npos)
        << text.str();
    fs::remove(matches[0]);
  }
}

// A folder sink's set-up keeps the newest series of its base name, its own
// (begun with its first line) among them: starts do not pile files up.
TEST_F(ConfigStringTraceConfiguratorTest, StartsKeepTheNewestSeries) {
  const std::string config = Expand("sub-system=*;level=info;sink=folder(%F);roll=1;logging=on");
  for (unsigned long start = 0; start < kMaxTraceSeries + 3; ++start) {
    // Process ids that run nothing: the series of ended processes. Each
    // start's files a second older than the next one's.
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    ConfigStringTraceConfigurator configurator(config, "sv.log_main", static_cast<unsigned long>(gone));
    configurator.CreateSubSystemSink("x")->Write(
        TraceRecord("x", "hello", TraceLevel::Info, 0, 1, 2, 3661, 5, 0));
    for (const auto& entry : fs::directory_iterator(folder_.path())) {
      const struct timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 100 + long(start), 0}};
      if (entry.path().filename().string().find("_" + std::to_string(gone) + ".log") != std::string::npos)
        ::utimensat(AT_FDCWD, entry.path().c_str(), times, 0);
    }
  }
  std::size_t files = 0;
  for (const auto& entry : fs::directory_iterator(folder_.path()))
    if (entry.path().filename().string().rfind("sv.log_main_", 0) == 0) ++files;
  EXPECT_EQ(files, static_cast<std::size_t>(kMaxTraceSeries));
}

// The folder is resolved once, at the set-up that looked at its earlier
// series: swapped for a link afterwards, it takes the trace all the same,
// for a single file and for a series.
TEST_F(ConfigStringTraceConfiguratorTest, TheTraceStaysInTheFolderSetUpFor) {
  for (const char* roll : {"0", "1"}) {
    const std::string d = folder_ / "d", moved = folder_ / "moved", elsewhere = folder_ / "else";
    fs::create_directory(d);
    fs::create_directory(elsewhere);
    {
      ConfigStringTraceConfigurator configurator(
          "sub-system=*;level=info;sink=folder(" + d + ");roll=" + roll + ";logging=on",
          "sv.log_main", 1234);
      fs::rename(d, moved);
      fs::create_directory_symlink(elsewhere, d);
      configurator.CreateSubSystemSink("x")->Write(
          TraceRecord("x", "hello", TraceLevel::Info, 0, 1, 2, 3661, 5, 0));
    }
    EXPECT_TRUE(fs::is_empty(elsewhere)) << roll;
    EXPECT_FALSE(fs::is_empty(moved)) << roll;
    fs::remove(d);
    fs::remove_all(moved);
    fs::remove_all(elsewhere);
  }
}

}  // namespace
}  // namespace spoor
