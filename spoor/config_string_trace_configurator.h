// The configurator built from a trace configuration string
// (trace_config_parser.h). It builds one root sink for the whole process and
// answers, for each category name, which sink that category writes to:
//
//   - a name in the excluded set ("-name"): a new empty composite (level 0,
//     writes nothing); an exclusion beats "*" and an inclusion;
//   - a name in the included set, or "*" there: the root sink, shared by
//     every traced category (an empty pointer when no sink was built);
//   - any other name: a new empty composite.
//
// Names compare exactly (case and blanks count). With logging anything but
// exactly "on" no value is looked at: both sets stay empty and no sink is
// built. Otherwise the level must name a level, the roll (KiB, default 0) must
// start with a number from 0 to 2^31-1, "layout=xml" (any case) gives XML
// lines and anything else tab-separated ones, and the sink is:
//
//   dbg                standard output
//   syslog(<ident>)    the system log under that identity
//   pipe(<name>)       a sink that drops its lines
//   folder(<dir>)      <dir>[/]<base name>_YYYYMMDD_HHMMSSmmm_<pid>.log, rolled
//                      into numbered files of <roll> KiB, or one file for roll 0
//   file, database     none
#pragma once

#include <memory>
#include <string>

#include "spoor/trace_configurator.h"

namespace spoor {

class ConfigStringTraceConfigurator : public ITraceConfigurator {
 public:
  // Throws, and no configurator exists afterwards:
  //   std::runtime_error "config string: syntax error" for an invalid string;
  //   std::invalid_argument "unexpected level name: '<level>'" (an absent
  //     level included) when logging is on;
  //   fabric::Error "ston(): conversion failed" for a roll that does not
  //     start with a number in the signed 32-bit range;
  //   std::invalid_argument "negative roll size: '<roll>'";
  //   fabric::Error of the locale conversion for wide text it cannot narrow;
  //   what the sink constructors throw.
  ConfigStringTraceConfigurator(const std::string& config, const std::string& base_name,
                                unsigned long process_id);
  ConfigStringTraceConfigurator(const std::wstring& config, const std::wstring& base_name,
                                unsigned long process_id);
  ~ConfigStringTraceConfigurator() override;

  // Safe from any number of threads at once.
  std::shared_ptr<ITraceSink> CreateSubSystemSink(const std::string& category) override;

  class Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace spoor
