// The supervisor's configuration file: an INI file whose ten keys stand at
// its top, before any section header (keys under a section, and sections,
// are ignored):
//
//   ListenAddress=/tmp/supervisor            local socket of the control commands
//   PathToStorage=/tmp/supervisor_storage.db registry file
//   TraceFileName=/tmp/supervisor_trace.log  trace files are derived from it
//   TraceLevel=Error                         Unknown Fatal Error Warning Info Debug
//   TempFolder=/tmp
//   PidFile=/var/run/supervisor.pid          the small watchdog's pid file
//   StartProcessTimeout=120                  optional, seconds (120)
//   StopProcessTimeout=60                    optional, seconds (60)
//   KillByAbort=no                           optional: yes/true/1 or no/false/0, unquoted
//   TraceDestination=Product                 optional: Product or Syslog
//
// Texts may be quoted ("..."); enumeration names are read in any case, never
// as numbers. The first six keys are required: their defaults below hold only
// for a structure built in code. Keys are written exactly so: a key in
// another case is another key, ignored; a key given twice is refused.
//
// Every program that needs the file reads it here: the supervisor and its
// control tool the whole of it, the control tool of the product and the
// desktop client the address alone, by the same rule.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>

#include "Loom/settings/enum_value.h"
#include "Loom/settings/framework_enums.h"
#include "fabric/serialization/struct_decl.h"

namespace Loom {
namespace Supervisor {

struct SupervisorConfig {
  std::string ListenAddress = "/tmp/supervisor";
  std::string PathToStorage = "/tmp/supervisor_storage.db";
  std::string TraceFileName = "/tmp/supervisor_trace.log";
  Loom::Settings::enum_value_wrap<Loom::Settings::TraceLevel> TraceLevel{
      Loom::Settings::TraceLevel::Error};
  std::string TempFolder = "/tmp";
  std::string PidFile = "/var/run";  // a folder: only a file given in the file is used
  int StartProcessTimeout = 120;
  int StopProcessTimeout = 60;
  bool KillByAbort = false;
  Loom::Settings::enum_value_wrap<Loom::Settings::TraceDestination> TraceDestination{
      Loom::Settings::TraceDestination::Product};

  SupervisorConfig() = default;
  SupervisorConfig(const std::string& listen_address, const std::string& path_to_storage,
                   const std::string& trace_file_name)
      : ListenAddress(listen_address),
        PathToStorage(path_to_storage),
        TraceFileName(trace_file_name) {}

  FABRIC_STRUCT(SupervisorConfig, (1, 0),
                FABRIC_FIELD(ListenAddress, 1),
                FABRIC_FIELD(PathToStorage, 2),
                FABRIC_FIELD(TraceFileName, 3),
                FABRIC_FIELD(TraceLevel, 4),
                FABRIC_FIELD(TempFolder, 5),
                FABRIC_FIELD(PidFile, 6),
                FABRIC_FIELD(StartProcessTimeout, 7).Default(120),
                FABRIC_FIELD(StopProcessTimeout, 8).Default(60),
                FABRIC_FIELD(KillByAbort, 9).Default(false),
                FABRIC_FIELD(TraceDestination, 10)
                    .Default(Loom::Settings::TraceDestination::Product))
};

// A ListenAddress that holds a NUL (cut there, it would name another socket)
// or another character no settings text may hold (the control characters but
// tab, line feed and carriage return; fabric/serialization/carried_text.h).
class ListenAddressHoldsControl : public std::runtime_error {
 public:
  ListenAddressHoldsControl()
      : std::runtime_error("The ListenAddress setting holds a NUL or another control character.") {}
};

// Fills `config` from the INI text. Throws the INI reader's ParseError, the
// container's element-access error for a missing required key or a value of
// the wrong kind, and CommonFiles::Util::StringToItemEnumError for an
// unknown enumeration name, ListenAddressHoldsControl; the fields read before
// the failure keep their new values. A NUL or another control character in
// any other text is the container's element-access error ("contains invalid
// data").
void ReadSupervisorConfigText(SupervisorConfig& config, const std::string& text);

// Reads the file at `path` whole and fills `config` from it as above. Also
// throws CommonFiles::SystemException "Cannot get file size <path>",
// "Cannot open file <path>" or "Read error from <path>".
void ReadSupervisorConfig(SupervisorConfig& config, const std::string& path);

// What the supervisor's clients need of the file: the control commands'
// socket, read as ReadSupervisorConfigText reads it (quotes dropped, the key
// exactly "ListenAddress", refused when given twice or holding a control
// character); the other keys need not be there. Empty when no key before the first section
// has the name. Throws the INI reader's ParseError, the container's
// element-access error and ListenAddressHoldsControl.
std::optional<std::string> ReadListenAddressText(const std::string& text);
// The same from the file at `path`, read whole as ReadSupervisorConfig reads
// it (its CommonFiles::SystemException errors).
std::optional<std::string> ReadListenAddress(const std::string& path);

}  // namespace Supervisor
}  // namespace Loom
