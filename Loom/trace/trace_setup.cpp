/*
 * Maps the framework's trace settings onto the spoor library and switches tracing on.
 * InitTraceFromEnvironment and InitLogger differ only in where the path, level and destination
 * come from; both build a short-lived TraceSetup and call Apply. Apply renders the settings as a
 * configuration string, gives it to a configurator and installs that in the TraceManager. The
 * kLevels table serves both steps of the level translation, from framework level to trace level
 * and from there to the name.
 */
#include "Loom/trace/trace_setup.h"

#include <unistd.h>

#include <memory>

#include "Loom/task/task.h"
#include "common_files/exception.h"
#include "spoor/config_string_trace_configurator.h"
#include "spoor/trace_manager.h"

namespace Loom::Trace {

namespace {

struct LevelRow {
  Settings::TraceLevel::Type framework;
  spoor::TraceLevel::Enum trace;
  const char* name;
};

// Indexed by the framework's level.
constexpr LevelRow kLevels[] = {
    {Settings::TraceLevel::Unknown, spoor::TraceLevel::Unknown, "unknown"},
    {Settings::TraceLevel::Fatal, spoor::TraceLevel::Fatal, "fatal"},
    {Settings::TraceLevel::Error, spoor::TraceLevel::Error, "error"},
    {Settings::TraceLevel::Warning, spoor::TraceLevel::Warning, "warning"},
    {Settings::TraceLevel::Info, spoor::TraceLevel::Info, "info"},
    {Settings::TraceLevel::Debug, spoor::TraceLevel::Debug, "debug"},
};

}  // namespace

// Searches by value instead of using the level as an index, so a number cast into the enumeration,
// such as 6 or -1, reaches the throw and doesn't read outside the array.
spoor::TraceLevel::Enum GetSpoorLevel(Settings::TraceLevel::Type level) {
  for (const LevelRow& row : kLevels)
    if (row.framework == level) return row.trace;
  CF_THROW(CommonFiles::Exception, "Undefined value");
}

std::string GetSpoorLevelStr(spoor::TraceLevel::Enum level) {
  for (const LevelRow& row : kLevels)
    if (row.trace == level) return row.name;
  CF_THROW(CommonFiles::Exception, "Undefined value");
}

TraceSetup::TraceSetup(const std::string& path, Settings::TraceLevel::Type level,
                       Settings::TraceDestination::Type destination, std::int32_t limit)
    : path_(path), level_(level), destination_(destination), limit_(limit) {}

std::string TraceSetup::BaseName() const {
  const auto slash = path_.rfind('/');
  return slash == std::string::npos ? path_ : path_.substr(slash + 1);
}

std::string TraceSetup::ConfigString() const {
  const auto slash = path_.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path_.substr(0, slash);
  std::string config =
      "sub-system=*;level=" + GetSpoorLevelStr(GetSpoorLevel(level_)) + ";";
  // Any destination other than Syslog takes the folder sink. The integer division drops the
  // remainder, so a limit of 52428800 gives roll=51200 and 2047 gives roll=1.
  if (destination_ == Settings::TraceDestination::Syslog)
    config += "sink=syslog(" + BaseName() + ");";
  else
    config += "sink=folder(" + folder + ");roll=" + std::to_string(limit_ / 1024) + ";";
  return config + "layout=basic;logging=on";
}

void TraceSetup::Apply() {
  if (path_.empty()) return;
  std::shared_ptr<spoor::ITraceConfigurator> configurator =
      std::make_shared<spoor::ConfigStringTraceConfigurator>(
          ConfigString(), BaseName(), static_cast<unsigned long>(::getpid()));
  // Init comes before Enable, so that tracing isn't switched on until the configurator is in
  // place.
  spoor::TraceManager::GetInstance().Init(configurator);
  spoor::TraceManager::Enable();
}

void InitTraceFromEnvironment() {
  // The order of these reads decides which error is reported when several variables are missing or
  // bad.
  const Settings::TraceDestination::Type destination = Task::GetTraceDestination();
  const Settings::TraceLevel::Type level = Task::GetTraceLevel();
  const std::string path = Task::GetTraceFilePath();
  TraceSetup(path, level, destination, kTraceFileLimit).Apply();
}

}  // namespace Loom::Trace

namespace Loom::Supervisor {

void InitLogger(const std::string& file_name, Settings::TraceLevel::Type level,
                Settings::TraceDestination::Type destination) {
  Trace::TraceSetup(file_name, level, destination, Trace::kTraceFileLimit).Apply();
}

}  // namespace Loom::Supervisor
