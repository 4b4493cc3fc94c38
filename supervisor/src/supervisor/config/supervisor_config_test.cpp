/*
 * Checks how the supervisor's INI text turns into a SupervisorConfig or into an error, and that
 * the single-key reader for clients agrees with the full one. The SupervisorConfigTest cases vary
 * a constant valid text by replacing, cutting or appending lines, then parse it through a helper
 * that returns the structure or one that returns the error's text. The ReadListenAddressTest cases
 * feed the same text to both readers and compare addresses and refusals. One test goes through
 * real files in a temporary folder. The tests share no mutable state, so they can run in any
 * order.
 */
#include "supervisor/src/supervisor/config/supervisor_config.h"

#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "common_files/conv.h"
#include "common_files/exception.h"
#include "common_files/testing/temp_folder.h"
#include "fabric/serialization/errors.h"

namespace Loom {
namespace Supervisor {
namespace {

using Loom::Settings::TraceDestination;
using Loom::Settings::TraceLevel;

// Other tests depend on this layout: there is no section header and the text ends in a line feed,
// so an appended line is still a top-level key. PidFile stands last so that it can be cut off with
// everything after it. TraceLevel is Info, not the default Error, so a level that was never read
// would show.
const std::string kRequired =
    "ListenAddress=/run/sv.sock\n"
    "PathToStorage=\"/var/lib/sv registry.db\"\n"
    "TraceFileName=/var/log/sv.log\n"
    "TraceLevel=Info\n"
    "TempFolder=/var/tmp\n"
    "PidFile=/run/sv.pid\n";

SupervisorConfig Read(const std::string& text) {
  SupervisorConfig config;
  ReadSupervisorConfigText(config, text);
  return config;
}

// The type of what reading `text` throws, with its text; "" when nothing is.
std::string Refusal(const std::string& text) {
  try {
    Read(text);
  } catch (const std::exception& e) {
    return e.what();
  }
  // An empty result stands for success, so callers expecting a refusal must first check that the
  // text is not empty.
  return "";
}

TEST(SupervisorConfigTest, RequiredKeysAndTheDefaultsOfTheOptionalOnes) {
  const SupervisorConfig config = Read("# comment\n; comment\n" + kRequired + "Unknown=1\n");
  EXPECT_EQ(config.ListenAddress, "/run/sv.sock");
  EXPECT_EQ(config.PathToStorage, "/var/lib/sv registry.db");
  EXPECT_EQ(config.TraceFileName, "/var/log/sv.log");
  EXPECT_EQ(config.TraceLevel, TraceLevel::Info);
  EXPECT_EQ(config.TempFolder, "/var/tmp");
  EXPECT_EQ(config.PidFile, "/run/sv.pid");
  EXPECT_EQ(config.StartProcessTimeout, 120);
  EXPECT_EQ(config.StopProcessTimeout, 60);
  EXPECT_FALSE(config.KillByAbort);
  EXPECT_EQ(config.TraceDestination, TraceDestination::Product);

  // The ListenAddress under [supervisor] neither replaces the top-level one nor counts as a repeat
  // of it, which would be refused.
  const SupervisorConfig full = Read(kRequired +
                                     "StartProcessTimeout=5\nStopProcessTimeout=7\n"
                                     "KillByAbort=Yes\nTraceDestination=syslog\n"
                                     "[supervisor]\nListenAddress=/ignored\n[other]\nx=1\n");
  EXPECT_EQ(full.ListenAddress, "/run/sv.sock");
  EXPECT_EQ(full.StartProcessTimeout, 5);
  EXPECT_EQ(full.StopProcessTimeout, 7);
  EXPECT_TRUE(full.KillByAbort);
  EXPECT_EQ(full.TraceDestination, TraceDestination::Syslog);
}

TEST(SupervisorConfigTest, ValuesOfEachKind) {
  struct Case {
    const char* line;
    // Both expectations are checked for every line: a TraceLevel case expects the flag's default,
    // false, and a KillByAbort case expects Info from the base text.
    bool kill_by_abort;
    TraceLevel::Type level;
  } cases[] = {
      {"KillByAbort=TRUE", true, TraceLevel::Info},  {"KillByAbort=1", true, TraceLevel::Info},
      {"KillByAbort=no", false, TraceLevel::Info},   {"KillByAbort=False", false, TraceLevel::Info},
      {"TraceLevel=debug", false, TraceLevel::Debug}, {"TraceLevel=DEBUG", false, TraceLevel::Debug},
      {"TraceLevel=unknown", false, TraceLevel::Unknown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // The later key is read: a repeated key becomes a list, so each case
    // replaces the line it changes.
    std::string text = kRequired;
    // For "TraceLevel=debug" the equals sign is at index 10, so the key is the first 10
    // characters.
    const std::string key = std::string(c.line).substr(0, std::string(c.line).find('='));
    // "TraceLevel=Info" is 15 characters long; replacing just those keeps the line feed, so the
    // next key stays on its own line.
    if (key == "TraceLevel") text.replace(text.find("TraceLevel=Info"), 15, c.line);
    else text += std::string(c.line) + "\n";
    const SupervisorConfig config = Read(text);
    EXPECT_EQ(config.KillByAbort, c.kill_by_abort);
    EXPECT_EQ(config.TraceLevel, c.level);
  }
}

TEST(SupervisorConfigTest, FilesThatAreRefused) {
  std::string no_pid = kRequired;
  // Erases from PidFile to the end of the text, which removes one key only because it is the last.
  no_pid.erase(no_pid.find("PidFile"));
  std::string numeric_level = kRequired;
  numeric_level.replace(numeric_level.find("TraceLevel=Info"), 15, "TraceLevel=5");
  struct Case {
    const char* name;
    std::string text;
    // An empty string is found in any text, so the unclosed quote case only requires that some
    // error is reported.
    const char* says;  // a part of the error's text
  } cases[] = {
      {"empty", "", "ListenAddress"},
      {"keys under a section", "[supervisor]\n" + kRequired, "ListenAddress"},
      {"missing pid file", no_pid, "PidFile"},
      {"level by number", numeric_level, "TraceLevel"},
      {"unknown level", kRequired + "TraceDestination=pipe\n", "TraceDestination"},
      {"quoted flag", kRequired + "KillByAbort=\"Yes\"\n", "KillByAbort"},
      {"other flag", kRequired + "KillByAbort=maybe\n", "KillByAbort"},
      {"time-out no number", kRequired + "StartProcessTimeout=12s\n", "StartProcessTimeout"},
      {"repeated key", kRequired + "ListenAddress=/b\n", "ListenAddress"},
      {"unclosed quote", kRequired + "TempFolder=\"/tmp\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string error = Refusal(c.text);
    EXPECT_NE(error, "");
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
}

TEST(SupervisorConfigTest, ReadsAFileAndNamesAFileItCannotRead) {
  CommonFiles::testing::TempFolder dir;
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before it is read.
  std::ofstream(dir / "sv.conf") << kRequired << "StopProcessTimeout=9\n";
  SupervisorConfig config;
  ReadSupervisorConfig(config, dir / "sv.conf");
  EXPECT_EQ(config.StopProcessTimeout, 9);
  EXPECT_EQ(config.PidFile, "/run/sv.pid");

  try {
    ReadSupervisorConfig(config, dir / "missing.conf");
    FAIL() << "a missing file was read";
  } catch (const CommonFiles::SystemException& e) {
    // rfind with position 0 can match only at the start, so this is a prefix test; whatever
    // follows the path is not compared.
    EXPECT_EQ(std::string(e.Description()).rfind("Cannot get file size " + (dir / "missing.conf"), 0),
              0u)
        << e.Description();
  }
}

TEST(SupervisorConfigTest, DefaultsAndEquality) {
  const SupervisorConfig defaults;
  EXPECT_EQ(defaults.ListenAddress, "/tmp/supervisor");
  EXPECT_EQ(defaults.PathToStorage, "/tmp/supervisor_storage.db");
  EXPECT_EQ(defaults.TraceFileName, "/tmp/supervisor_trace.log");
  EXPECT_EQ(defaults.TraceLevel, TraceLevel::Error);
  EXPECT_EQ(defaults.PidFile, "/var/run");
  // This constructor sets three fields; the others keep their member initialisers, hence the 120
  // below.
  const SupervisorConfig three("/a", "/b", "/c");
  EXPECT_EQ(three.PathToStorage, "/b");
  EXPECT_EQ(three.StartProcessTimeout, 120);
  SupervisorConfig copy = three;
  EXPECT_TRUE(copy == three);
  copy.KillByAbort = true;
  EXPECT_FALSE(copy == three);
}

// The clients' one key, read by the supervisor's rule: exactly so written,
// before the first section, once.
TEST(ReadListenAddressTest, TheKeyBeforeTheFirstSectionAsTheSupervisorReadsIt) {
  struct Case {
    const char* text;
    // nullopt means the key is absent from the top of the text, while "" means it is there with an
    // empty value.
    std::optional<std::string> address;
  };
  const Case cases[] = {
      {"ListenAddress=/run/sv.sock\n", "/run/sv.sock"},
      {"ListenAddress=\"/run/a b\"\n[x]\nListenAddress=no\n", "/run/a b"},
      {"listenaddress=/a\nListenAddress=/b\n", "/b"},
      {"LISTENADDRESS=/first\n", std::nullopt},
      {"ListenAddress=\n", ""},
      {"PidFile=/run/p\n[supervisor]\nListenAddress=/x\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadListenAddressText(c.text), c.address) << c.text;
  EXPECT_THROW(ReadListenAddressText("ListenAddress=\"\n"), fabric::Serialization::ParseError);
  EXPECT_THROW(ReadListenAddressText("ListenAddress=/a\nListenAddress=/b\n"), fabric::Error);
}

// The supervisor, svctl, the control tool and the desktop client take the
// same address from the same text, or refuse it alike: a key twice in
// different case names one address for all, a NUL (cut there, the address
// would name another socket) or another control character is refused by all
// with one message; in another key it is that key's incorrect data.
TEST(ReadListenAddressTest, EveryProgramTakesTheSameAddress) {
  // Holds the five other required keys but no address, so each case can put its own in front
  // without repeating a key.
  const std::string rest =
      "PathToStorage=/s.db\nTraceFileName=/t\nTraceLevel=Info\nTempFolder=/tmp\nPidFile=/p\n";
  // Both orders are tried, so that neither a first-wins nor a last-wins rule that ignored case
  // could pass.
  for (const std::string& keys : {std::string("listenaddress=/a\nListenAddress=/b\n"),
                                  std::string("ListenAddress=/b\nlistenaddress=/a\n")}) {
    SupervisorConfig config;
    ReadSupervisorConfigText(config, keys + rest);
    EXPECT_EQ(config.ListenAddress, "/b");
    EXPECT_EQ(ReadListenAddressText(keys + rest), "/b");
  }
  // Turns each outcome into a string so that both readers can be compared alike. Exceptions of
  // other types are not caught and fail the test.
  const auto refusal = [](const auto& read) {
    try {
      read();
    } catch (const ListenAddressHoldsControl& e) {
      return std::string(e.what());
    } catch (const fabric::Serialization::ContainerElementAccessError& e) {
      return e.Reason() == e.InvalidData
                 ? "incorrect " + CommonFiles::conv::ConvertWString()(e.ElementName())
                 : std::string("other access error");
    }
    return std::string("accepted");
  };
  const std::string message = "The ListenAddress setting holds a NUL or another control character.";
  for (const char control : {'\0', '\x01', '\x1f'}) {
    SCOPED_TRACE(static_cast<int>(control));
    // The character is appended as a char, so a NUL stays inside the string along with the "b"
    // after it; cut there, the address would read "/a".
    const std::string address = std::string("ListenAddress=\"/a") + control + "b\"\n";
    EXPECT_EQ(refusal([&] { SupervisorConfig c; ReadSupervisorConfigText(c, address + rest); }),
              message);
    EXPECT_EQ(refusal([&] { ReadListenAddressText(address + rest); }), message);
    const std::string storage = std::string("PathToStorage=/s") + control + ".db\n";
    EXPECT_EQ(refusal([&] {
                SupervisorConfig c;
                // The first line of rest, "PathToStorage=/s.db" with its line feed, is 20
                // characters; dropping it leaves the altered line as the only PathToStorage.
                ReadSupervisorConfigText(c, "ListenAddress=/a\n" + storage + rest.substr(20));
              }),
              "incorrect PathToStorage");
  }
  // Tab, line feed and carriage return are texts' own.
  SupervisorConfig config;
  // Inside the quotes the line feed belongs to the value and does not end the line.
  ReadSupervisorConfigText(config, "ListenAddress=\"/a\tb\rc\nd\"\n" + rest);
  EXPECT_EQ(config.ListenAddress, "/a\tb\rc\nd");
}

}  // namespace
}  // namespace Supervisor
}  // namespace Loom
