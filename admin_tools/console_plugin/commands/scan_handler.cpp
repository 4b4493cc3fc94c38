/*
 * Sends a scan or a rollback of the databases to the business-logic service and turns the answer
 * into text and an exit status. For a scan, the command line is first checked and turned into
 * absolute paths and an action, so mistakes in it throw before a connection is made. The request
 * then fills an answer object, which a separate Report function prints to the streams it is given.
 * A refusal by the service arrives inside that answer and gives status 2, while other failures
 * travel as exceptions.
 */
#include "admin_tools/console_plugin/commands/scan_handler.h"

#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <string>

#include <boost/algorithm/string/case_conv.hpp>
#include <boost/algorithm/string/trim.hpp>
#include <boost/format.hpp>

#include "admin_tools/console_plugin/app_error.h"
#include "admin_tools/console_plugin/command_args.h"
#include "admin_tools/console_plugin/transp_utils.h"
#include "bl_iface/bl_commands.h"
#include "bl_iface/control_types.h"
#include "common_files/control_escape.h"
#include "common_files/exception.h"
#include "include/vigil/file_utils.h"

namespace {

namespace VS = Vigil::Settings;
using Action = VS::ODS::Action;

// Works on its own copy, trimmed and lowered, so "\tReCommended" is compared as "recommended"; the
// words in the table must therefore stay in lower case. A value of blanks counts as empty.
Action::Type ParseAction(std::string value) {
  boost::algorithm::trim(value);
  boost::algorithm::to_lower(value);
  if (value.empty()) throw application_error("Action parameter is empty.", APP_ERROR_CONTEXT());
  static const struct {
    const char* word;
    Action::Type action;
  } kActions[] = {{"cure", Action::Cure},
                  {"remove", Action::Remove},
                  {"recommended", Action::Recommended},
                  {"quarantine", Action::Quarantine},
                  {"skip", Action::Skip}};
  for (const auto& known : kActions)
    if (value == known.word) return known.action;
  throw application_error(
      "Invalid action value. Please choose between Cure, Remove, Recommended, Quarantine and Skip",
      APP_ERROR_CONTEXT());
}

// "Description: <message>" when the service sent one.
void PrintDescription(const std::wstring& message, std::ostream& err) {
  if (!message.empty()) err << "Description: " << CommonFiles::ControlsEscaped(message) << std::endl;
}

BLIface::BLSyncClientP Connect() {
  return BLIface::Proxy::CreateBLSyncClient(get_bl_transport());
}

}  // namespace

ScanFileHandler::Args::Args(const boost::program_options::variables_map& options) {
  PathNormalizer normalizer;
  normalizer.Cwd(CurrentDirectory());
  for (const std::string& typed : options["scan-file"].as<std::vector<std::string>>()) {
    if (typed.empty()) continue;
    if (Vigil::FileUtils::Access(typed, F_OK) != 0) {
      // errno is saved at once, because building the message may make calls that overwrite it.
      const int error = errno;
      throw application_error((boost::format("Couldn't access '%1%': %2%.") % typed %
                               CommonFiles::Util::GetErrnoMsg(error))
                                  .str(),
                              APP_ERROR_CONTEXT());
    }
    // The check above uses the path as typed, so its message quotes the user's own words; what is
    // sent is the normalised form.
    files.push_back(normalizer.Normalize(typed));
  }
  // Reached when all the values were empty, as with --scan-file "".
  if (files.empty()) throw application_error("Empty file list", APP_ERROR_CONTEXT());
  // Read after the files, so a line with both a bad path and a bad action reports the path.
  if (options.count("action")) action = ParseAction(options["action"].as<std::string>());
}

int ScanFileHandler::doExecute() {
  const Args args(GetOptions());
  // Lives outside the lambda, which fills it by reference, because it is read after the request
  // has ended.
  VS::ScanResult answer;
  // A scan of big files or folders honestly takes long: it is waited for
  // while the product answers on another connection.
  run_long_bl_request("the scan", [&](CommonFiles::Transport::SyncTransportP transport) {
    BLIface::Proxy::CreateBLSyncClient(std::move(transport))
        ->commands.ScanFile(VS::ScanRequest(args.files, args.action), answer);
  });
  return ReportScanResult(answer, args.files, std::cout, std::cerr);
}

int ReportScanResult(const VS::ScanResult& answer, const std::vector<std::string>& files,
                     std::ostream& out, std::ostream& err) {
  if (!answer.Error.IsOk()) {
    // A refusal does not say which path it concerns, so a file is named just when there is a
    // single one.
    if (files.size() == 1)
      err << boost::format("Couldn't scan file %1%") % CommonFiles::ControlsEscaped(files.front())
          << std::endl;
    else
      err << "Couldn't scan files" << std::endl;
    PrintDescription(answer.Error.Description, err);
    return 2;
  }
  const VS::AVODSTasksStatisticsByTaskId& s = answer.Statistics;
  // Riskware comes before infected here, though the answer holds them the
  // other way round.
  const struct {
    // Each label is padded to 21 characters, the length of "Moved to quarantine: ", so that the
    // numbers line up in one column.
    const char* label;
    unsigned long long value;
  } lines[] = {
      {"Objects scanned:     ", s.ScannedObjects},
      {"Threats found:       ", s.ThreatsFound},
      {"Riskware found:      ", s.RiskwareObjects},
      {"Infected:            ", s.InfectedObjects},
      {"Suspicious:          ", s.SuspiciousObjects},
      {"Cured:               ", s.CuredObjects},
      {"Moved to quarantine: ", s.MovedToQuarantine},
      {"Removed:             ", s.RemovedObjects},
      {"Not cured:           ", s.NotCuredObjects},
      {"Scan errors:         ", s.ScanErrors},
      {"Password protected:  ", s.PasswordProtectedObjects},
      {"Corrupted:           ", s.CorruptedObjects},
  };
  for (const auto& line : lines) out << line.label << line.value << std::endl;
  return 0;
}

int RollbackAVBasesHandler::doExecute() {
  VS::CommandError answer;
  Connect()->commands.BasesRollback(answer);
  return ReportRollback(answer, std::cerr);
}

int ReportRollback(const VS::CommandError& answer, std::ostream& err) {
  if (answer.IsOk()) return 0;
  err << "Couldn't roll back the databases." << std::endl;
  PrintDescription(answer.Description, err);
  return 2;
}
