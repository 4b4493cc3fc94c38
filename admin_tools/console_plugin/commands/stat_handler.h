// The statistics commands (-S): app-info, get-stat, top-viruses, clean-stat.
// Each reaches the statistics task (class 262) through the business-logic
// service and writes the reply as a report: plain text on standard output,
// or with --export-report a CSV file or an HTML page, written beside the
// file and renamed onto it once the report is complete (a failed run leaves
// an earlier report as it was).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <boost/program_options/variables_map.hpp>

#include "admin_tools/console_plugin/command_args.h"
#include "admin_tools/console_plugin/command_handler.h"
#include "statistics_iface/src/statistics_export.h"

// --export-report and --report-type. "html"/"htm" or "csv" (any case) pick
// the format; without --report-type the export file's extension does
// (".html", ".htm", ".csv", any case). Throws "The %2% value of the --%1%
// option is not correct." and "The --%1% option is missing.".
struct ReporterArgs {
  enum report_type { CSV = 0, HTML = 1 };
  explicit ReporterArgs(const boost::program_options::variables_map& options);

  std::optional<report_type> type;
  std::optional<std::string> file;
};

// The report's output: the export file (opened at once) or standard output,
// and the exporter of the chosen format, made at the first Emit. Finish()
// completes the report (an HTML page gets its closing tags) and puts the
// file in place; without it the file is discarded.
class Reporter : public Vigil::Statistics::IExporter {
 public:
  explicit Reporter(const ReporterArgs& args);
  void EmitHeader(const std::vector<std::wstring>& names) override;
  void EmitRow(const std::vector<std::wstring>& values) override;
  void EmitFooter() override;
  std::ostream& Stream() { return *stream_; }
  void Finish();

 private:
  Vigil::Statistics::IExporter& InitExporter();

  const ReporterArgs& args_;
  std::unique_ptr<OutputStream> stream_;
  std::shared_ptr<Vigil::Statistics::IExporter> exporter_;
};

class GetProductInfoCommandHandler : public CommandHandler {
 public:
  using CommandHandler::CommandHandler;
  const char* GetName() const override { return "app-info"; }

 protected:
  int doExecute() override;
};

class GetStatisticsCommandHandler : public CommandHandler {
 public:
  using CommandHandler::CommandHandler;
  const char* GetName() const override { return "get-stat"; }

 protected:
  int doExecute() override;
};

class GetTopVirusesCommandHandler : public CommandHandler {
 public:
  using CommandHandler::CommandHandler;
  const char* GetName() const override { return "top-viruses"; }

 protected:
  int doExecute() override;
};

class GetCleanStatCommandHandler : public CommandHandler {
 public:
  using CommandHandler::CommandHandler;
  const char* GetName() const override { return "clean-stat"; }

 protected:
  int doExecute() override;
};
