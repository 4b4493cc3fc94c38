// The one-shot requests to the business-logic service: scan-file and
// rollback-av-bases. Both return 0 when the service did the work and 2 when
// it refused (its reason on standard error); every other failure is an
// application_error.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include <boost/program_options/variables_map.hpp>

#include "admin_tools/console_plugin/command_handler.h"
#include "bl_iface/control_types.h"
#include "configurator_iface/src/scan_settings.h"

// scan-file: has the service scan the named files and folders with an action
// for threats, and prints the scan's twelve counters.
class ScanFileHandler : public CommandHandler {
 public:
  // The paths as sent (absolute, "." and ".." resolved, in the order given,
  // empty values skipped) and the action (Skip unless --action says
  // otherwise). Built before anything is sent; throws "Couldn't access
  // '%1%': %2%." (the path as typed), "Empty file list", "Action parameter
  // is empty." and "Invalid action value. Please choose between Cure,
  // Remove, Recommended, Quarantine and Skip".
  struct Args {
    explicit Args(const boost::program_options::variables_map& options);

    std::vector<std::string> files;
    Vigil::Settings::ODS::Action::Type action = Vigil::Settings::ODS::Action::Skip;
  };

  using CommandHandler::CommandHandler;
  const char* GetName() const override { return "scan-file"; }

 protected:
  int doExecute() override;
};

// What scan-file makes of the service's answer for `files` (as sent): the
// twelve counters on `out` and 0, or "Couldn't scan file <file>" ("Couldn't
// scan files" for several) and the service's description on `err` and 2.
int ReportScanResult(const Vigil::Settings::ScanResult& answer,
                     const std::vector<std::string>& files, std::ostream& out, std::ostream& err);

// rollback-av-bases: prints nothing when the bases were rolled back.
class RollbackAVBasesHandler : public CommandHandler {
 public:
  using CommandHandler::CommandHandler;
  const char* GetName() const override { return "rollback-av-bases"; }

 protected:
  int doExecute() override;
};

// What rollback-av-bases makes of the service's answer: nothing and 0, or
// "Couldn't roll back the databases." and the description on `err` and 2.
int ReportRollback(const Vigil::Settings::CommandError& answer, std::ostream& err);
