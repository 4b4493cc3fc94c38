// Turning tracing on for a process from the framework's three trace settings
// (file path, level, destination) and a size limit. The set-up builds a trace
// configuration string in which every category traces at one level into one
// destination as tab-separated lines:
//
//   folder:  sub-system=*;level=<name>;sink=folder(<dir>);roll=<limit / 1024>;layout=basic;logging=on
//   syslog:  sub-system=*;level=<name>;sink=syslog(<file name>);layout=basic;logging=on
//
// where <dir> and <file name> split the path at its last "/" ("." and the
// whole path when it has none), installs a configurator built from it with
// the file name as base name and this process's id, and then switches
// tracing on. It may run again in the same process (a forked child replacing
// its parent's set-up); categories follow the new configuration.
#pragma once

#include <cstdint>
#include <string>

#include "Loom/settings/framework_enums.h"
#include "spoor/trace_level.h"

namespace Loom::Trace {

// The framework's levels count from the most severe, the trace levels from
// the least: Fatal 1 is trace level 5, Debug 5 is 1; Unknown is 0 in both.
// Throws CommonFiles::Exception "Undefined value" outside 0 to 5.
spoor::TraceLevel::Enum GetSpoorLevel(Settings::TraceLevel::Type level);
// "unknown", "debug", "info", "warning", "error", "fatal" for 0 to 5; throws
// CommonFiles::Exception "Undefined value" otherwise.
std::string GetSpoorLevelStr(spoor::TraceLevel::Enum level);

class TraceSetup {
 public:
  // `limit`: bytes per trace file; below 1024 one file without limit.
  TraceSetup(const std::string& path, Settings::TraceLevel::Type level,
             Settings::TraceDestination::Type destination, std::int32_t limit);

  // Does nothing for an empty path. Otherwise installs the configurator and
  // switches tracing on; when building the configurator throws, the
  // exception passes and tracing stays as it was.
  void Apply();

  // The configuration string and base name that Apply uses.
  std::string ConfigString() const;
  std::string BaseName() const;

 private:
  std::string path_;
  Settings::TraceLevel::Type level_;
  Settings::TraceDestination::Type destination_;
  std::int32_t limit_;
};

// The set-up of a task process from its environment, checked in this order:
// TRACE_DESTINATION and TRACE_LEVEL (numbers of their enumerations), then
// TRACE_FILE_PATH, with a limit of 50 MiB per file. Throws what the task
// environment getters throw ("NULL input string", "Bad id format", the
// enumeration's ItemToStringEnumError, "TraceFilePath is not set"); nothing
// is configured then.
void InitTraceFromEnvironment();

// 50 MiB per trace file, for the supervisor's processes and its tasks.
inline constexpr std::int32_t kTraceFileLimit = 52428800;

}  // namespace Loom::Trace

namespace Loom::Supervisor {

// The set-up of one of the supervisor's processes: `file_name` is the
// configured trace file path followed by the process's suffix ("_main",
// "_wd_big", "_wd_small").
void InitLogger(const std::string& file_name, Loom::Settings::TraceLevel::Type level,
                Loom::Settings::TraceDestination::Type destination);

}  // namespace Loom::Supervisor
