// The entry point of halvgard-supervisor, up to the small watchdog.
//
//   halvgard-supervisor [-h] [-v] [-a <application information file>] [-c|-C <configuration file>]
//
// The launching process reads the command line (getopt "vha:c:C:"; a later
// option overrides an earlier one; a word that is no option is refused as a
// bad option is), the
// application information file and the configuration, prepares the run
// folder and the registry's folder, detaches, and waits on the launcher start pipe for the service's
// 4-byte start report. The detached process becomes the small watchdog.
//
// Every failure is written once, as one line on standard error: an error
// before the detach as its description (the path and the system's reason),
// a failed start as "Supervisor start failed", followed by ": <reason>" when
// the process that failed told it (service/start_failure.h).
//
// Exit status of the launching process:
//   0  -h; or the service reported a successful start (1)
//   1  a bad option or a stray word, the usage or version line not written
//      ("Couldn't write to the standard output."), an error before the
//      detach, a service already running on the pid file, or a start report
//      of failure
//   2  the service closed the start pipe without a report
#pragma once

#include <iosfwd>
#include <string>

#include "supervisor/src/supervisor/config/app_info_config.h"
#include "supervisor/src/supervisor/config/supervisor_config.h"
#include "supervisor/src/supervisor/watchdog/watchdog_big.h"
#include "supervisor/src/supervisor/watchdog/watchdog_small.h"

namespace Loom {
namespace Supervisor {

// What the program plugs into the entry point: the main supervisor, and for
// tests the application information path and the watchdogs' periods.
struct EntrySeams {
  MainEntry main_entry;
  std::string app_info_path = kDefaultAppInfoPath;
  WatchdogTimes big_times;
  WatchdogSmallTimes small_times;
};

// The usage text, each line ended by a newline: the program's name,
// "Usage: ", "-h print this help", "-v print version", "-c(C) <filename> set config file".
void usage(std::ostream& out, const char* program);
// "Supervisor version 1.0" and a newline.
void print_version(std::ostream& out);

// The command line, read with getopt in command-line order. Version and
// usage lines go to `out` as the options come (-v -h prints both, -h -v
// only the usage); a bad option, a missing argument or a word that is no
// option prints the usage (getopt's own diagnostic, or "<program>:
// unexpected word '<word>'", goes to standard error unless `quiet`).
struct CommandLine {
  enum Action { kStart, kHelp, kBad };
  Action action = kStart;
  std::string config_path;    // empty: the application information file names it
  std::string app_info_path;
};
CommandLine ParseCommandLine(int argc, char** argv, const std::string& default_app_info,
                             std::ostream& out, bool quiet = false);

// Reads the configuration at `path` into `config`. On failure throws
// std::runtime_error "Error reading config <description>" (the caller
// writes it, once).
void load_config(SupervisorConfig& config, const std::string& path);

// The process-wide configuration (supervisor::svr_config_, and
// supervisor::appinfo_config_ beside it), filled by SupervisorEntry before
// the detach and read-only afterwards (every forked process inherits it).
const SupervisorConfig& entry_config();

// main(): returns the launching process's exit status; the detached
// process never returns from it.
int SupervisorEntry(int argc, char** argv, const EntrySeams& seams);

}  // namespace Supervisor
}  // namespace Loom
