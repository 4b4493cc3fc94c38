/*
 * Pins down how environment text becomes values, in two layers. parseId needs no environment, so
 * it is called directly in the test process and its result or exception is folded into one string.
 * The getters run in forked children through InChild, which reports in the same "=" and "!"
 * notation, so both layers can be checked by tables of input and expected string. For the text
 * getters, EveryVariableExcept adds decoys that expose a getter reading the wrong variable.
 */
#include "Loom/task/task.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "Loom/task/env_names.h"
#include "Loom/task/testing/child_env.h"
#include "common_files/exception.h"

namespace Loom::Task {
namespace {

using testing::InChild;

// "=" and the number, or "!" and the message, as InChild reports.
std::string ParseOutcome(const char* text) {
  try {
    return "=" + std::to_string(parseId(text));
  } catch (const CommonFiles::Exception& e) {
    return std::string("!") + e.Description();
  }
}

TEST(ParseIdTest, DecimalTextAsSignedIdentifier) {
  // Twenty nines are more than 2^64-1, which has twenty digits itself. The string must outlive the
  // table, which keeps only its c_str() pointer.
  const std::string twenty_nines(20, '9');
  struct Case {
    const char* text;
    std::string outcome;
  };
  // The long numbers walk the edges of both ranges: 9223372036854775807 is the last that stays
  // positive, one more becomes the lowest negative number, and 18446744073709551616 no longer fits
  // in 64 bits. A minus doesn't help there, as strtoull checks the magnitude before negating. In
  // base 10, "0x2" is read as 0 and stops at the "x".
  const Case cases[] = {
      {nullptr, "!NULL input string"},
      {"", "!Empty input string"},
      {"0", "=0"},
      {"12", "=12"},
      {"00012", "=12"},  // decimal, never octal
      {" 12", "=12"},
      {"\t\n12", "=12"},
      {"+12", "=12"},
      {"9223372036854775807", "=9223372036854775807"},
      // Above the signed range the identifier wraps modulo 2^64.
      {"9223372036854775808", "=-9223372036854775808"},
      {"18446744073709551615", "=-1"},
      {"-1", "=-1"},
      {"-0", "=0"},
      {"18446744073709551616", "!Id convertion overflow"},
      {twenty_nines.c_str(), "!Id convertion overflow"},
      {"-18446744073709551616", "!Id convertion overflow"},
      {"12abc", "!Bad id format"},
      {"12 ", "!Bad id format"},
      {"1.5", "!Bad id format"},
      {"0x2", "!Bad id format"},
      {"abc", "!Bad id format"},
      {"-", "!Bad id format"},
      {" ", "!Bad id format"},
  };
  for (const Case& c : cases) {
    // A null text is named in words, because building a std::string from it would be undefined.
    SCOPED_TRACE(c.text ? std::string("\"") + c.text + "\"" : std::string("null"));
    EXPECT_EQ(ParseOutcome(c.text), c.outcome);
  }
}

TEST(ParseIdTest, ErrorsCarryTheirThrowSite) {
  try {
    parseId("x");
    FAIL() << "no exception";
  } catch (const CommonFiles::Exception& e) {
    EXPECT_STREQ(e.File(), "Loom/task/task.cpp");
    EXPECT_GT(e.Line(), 0);
    EXPECT_NE(std::string(e.Function()).find("parseId"), std::string::npos) << e.Function();
    EXPECT_GE(e.Backtrace().size(), 1u);
    EXPECT_LE(e.Backtrace().size(), std::size_t(CommonFiles::bt::kBacktraceFrames));
  }
}

// One row ties a getter to the variable it must read and to the message it must throw when that
// variable is missing. A new text getter needs just one more row in kTextGetters to get the same
// checks.
struct TextGetter {
  std::string (*get)();
  const char* variable;
  const char* not_set;
};

// The messages are compared character for character, so a text changed in task.cpp has to be
// changed here as well.
const TextGetter kTextGetters[] = {
    {GetTaskAddress, TASK_ADDRESS, "Task address was not set"},
    {GetBusinessLogicAddress, BL_ADDRESS, "BL address was not set"},
    {GetEventManagerAddress, EM_ADDRESS, "EventManager address was not set"},
    {GetConfigManagerAddress, CONF_ADDRESS, "ConfigManager address was not set"},
    {GetConfStorageFilePath, CONF_STORAGE_FILE_PATH, "ConfStorageFilePath was not set"},
    {GetAVSAddress, AVS_ADDRESS, "AVS address was not set"},
    {GetQuarantineAddress, QUARANTINE_ADDRESS, "Qurantine address was not set"},
    {GetTempFolder, TEMP_FOLDER, "TempFolder is not set"},
    {GetSocketsFolder, SOCKETS_FOLDER, "SocketsFolder is not set"},
    {GetUpdateFolder, UPDATE_FOLDER, "UpdateFolder is not set"},
    {GetTraceFilePath, TRACE_FILE_PATH, "TraceFilePath is not set"},
};

// Every variable of the contract, each set to its own name in lower case.
std::vector<std::string> EveryVariableExcept(const std::string& left_out) {
  // Kept by hand: a variable added to env_names.h must be added here too, or it is missing from
  // the decoys.
  static const char* const kAll[] = {
      TASK_ID,     RUNTIME_TASK_ID, TASK_ADDRESS,   BL_ADDRESS,    EM_ADDRESS,
      AVS_ADDRESS, QUARANTINE_ADDRESS, CONF_ADDRESS, CONF_STORAGE_FILE_PATH,
      TRACE_FILE_PATH, UPDATE_FOLDER, TRACE_LEVEL,  TEMP_FOLDER,   SOCKETS_FOLDER,
      SV_COMM_FD,  TRACE_DESTINATION, Supervisor::BL_CONTROL_ADDRESS};
  std::vector<std::string> entries;
  for (const char* name : kAll) {
    // left_out is a std::string, so this compares the text of the names and not their addresses.
    if (name == left_out) continue;
    std::string value(name);
    // A getter that read the wrong variable would return that variable's name, such as
    // "=bl_address". The cast is needed because tolower is undefined for negative char values
    // other than EOF.
    for (char& c : value) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    entries.push_back(std::string(name) + "=" + value);
  }
  return entries;
}

TEST(TaskEnvTest, EachTextGetterReadsItsOwnVariable) {
  for (const TextGetter& g : kTextGetters) {
    SCOPED_TRACE(g.variable);
    // Capturing g by reference works across the fork, as the child has its own copy of the
    // parent's memory.
    const auto read = [&] { return g.get(); };
    // Every other variable set does not stand in for the missing one.
    EXPECT_EQ(InChild(EveryVariableExcept(g.variable), read), std::string("!") + g.not_set);
    EXPECT_EQ(InChild({std::string(g.variable) + "=/run/x=1 y"}, read), "=/run/x=1 y");
    // Set to nothing is a value, not an absence.
    EXPECT_EQ(InChild({std::string(g.variable) + "="}, read), "=");
  }
}

TEST(TaskEnvTest, NamesAreCaseSensitive) {
  EXPECT_EQ(InChild({"bl_address=/s/bl"}, [] { return GetBusinessLogicAddress(); }),
            "!BL address was not set");
}

TEST(TaskEnvTest, NumberGetters) {
  const auto task_id = [] { return std::to_string(GetTaskId()); };
  const auto runtime_id = [] { return std::to_string(GetRuntimeTaskId()); };
  const auto level = [] { return std::to_string(GetTraceLevel()); };
  const auto destination = [] { return std::to_string(GetTraceDestination()); };
  struct Case {
    std::vector<std::string> env;
    std::function<std::string()> read;
    std::string outcome;
  };
  // Errors come from two stages. Text that isn't a decimal number fails in parseId, while a number
  // outside the enumeration passes parseId and fails in CreateType: 18446744073709551615 becomes
  // -1 and is then an enumeration error, whereas "0x2" never gets that far.
  const Case cases[] = {
      {{}, task_id, "!NULL input string"},
      {{"TASK_ID="}, task_id, "!Empty input string"},
      {{"TASK_ID=12abc"}, task_id, "!Bad id format"},
      {{"TASK_ID=12 "}, task_id, "!Bad id format"},
      {{"TASK_ID= 12"}, task_id, "=12"},
      {{"TASK_ID=" + std::string(20, '9')}, task_id, "!Id convertion overflow"},
      {{"TASK_ID=18446744073709551615"}, task_id, "=-1"},
      {{"TASK_ID=7", "RUNTIME_TASK_ID=42"}, task_id, "=7"},
      {{"TASK_ID=7", "RUNTIME_TASK_ID=42"}, runtime_id, "=42"},
      {{"TASK_ID=7"}, runtime_id, "!NULL input string"},
      {{}, level, "!NULL input string"},
      {{"TRACE_LEVEL=5"}, level, "=5"},
      {{"TRACE_LEVEL=0"}, level, "=0"},
      {{"TRACE_LEVEL=0x2"}, level, "!Bad id format"},
      {{"TRACE_LEVEL=6"}, level, "!enum TraceLevel"},
      // 2^32 + 2 would read as Error if cut to 32 bits.
      {{"TRACE_LEVEL=4294967298"}, level, "!enum TraceLevel"},
      {{"TRACE_LEVEL=18446744073709551615"}, level, "!enum TraceLevel"},
      {{"TRACE_LEVEL=4", "TRACE_DESTINATION=1"}, destination, "=1"},
      {{"TRACE_DESTINATION=2"}, destination, "!enum TraceDestination"},
      // 2^32 would read as Product if cut to 32 bits.
      {{"TRACE_DESTINATION=4294967296"}, destination, "!enum TraceDestination"},
      {{"TRACE_LEVEL=1"}, destination, "!NULL input string"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.env.empty() ? std::string("(empty environment)") : c.env.back());
    EXPECT_EQ(InChild(c.env, c.read), c.outcome);
  }
}

TEST(TaskEnvTest, EveryCallReadsTheEnvironmentAgain) {
  EXPECT_EQ(InChild({"TASK_ID=1", "TEMP_FOLDER=/a"},
                    [] {
                      // The string grows with each read: "1/a" from the given entries, "2/b" after
                      // the overwrite, and " gone" once the removed variable makes the getter
                      // throw. The changes stay in the child.
                      std::string seen = std::to_string(GetTaskId()) + GetTempFolder();
                      setenv(TASK_ID, "2", 1);
                      setenv(TEMP_FOLDER, "/b", 1);
                      seen += std::to_string(GetTaskId()) + GetTempFolder();
                      unsetenv(TEMP_FOLDER);
                      try {
                        GetTempFolder();
                      } catch (const CommonFiles::Exception&) {
                        seen += " gone";
                      }
                      return seen;
                    }),
            "=1/a2/b gone");
}

TEST(TaskEnvTest, GetEnvThrowsTheCallersMessageWithItsThrowSite) {
  EXPECT_EQ(InChild({"SOME_NAME=v"}, [] { return GetEnv("SOME_NAME", "unused"); }), "=v");
  EXPECT_EQ(InChild({}, [] {
              try {
                GetEnv("SOME_NAME", "Some name is missing");
              } catch (const CommonFiles::Exception& e) {
                // The exception object can't cross the process boundary, so ThrowSite turns it
                // into text here.
                return testing::ThrowSite(e, "GetEnv");
              }
              return std::string("no exception");
            }),
            "=Some name is missing|Loom/task/task.cpp|line|GetEnv|frames");
}

}  // namespace
}  // namespace Loom::Task
