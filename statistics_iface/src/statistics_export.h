// Statistics reports: the column names and values of every statistics reply,
// and the exporters that write a report as aligned plain text, CSV or an
// HTML 4.01 Strict page.
//
// A report is a header (column names) and rows of values, all wide text,
// converted to the multibyte text of the process's LC_CTYPE locale (a
// character the locale cannot write becomes "?"). The calling order is
// EmitHeader once, EmitRow per row, EmitFooter once, then destruction; an
// HTML page is complete only once its exporter is destroyed.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "statistics_iface/src/settings/statistics_types.h"

namespace Vigil::Statistics {

class IExporter {
 public:
  virtual ~IExporter() = default;
  virtual void EmitHeader(const std::vector<std::wstring>& names) = 0;
  virtual void EmitRow(const std::vector<std::wstring>& values) = 0;
  virtual void EmitFooter() = 0;
};

// Each row as "label value" lines and an empty line; every label is the
// column name, a colon and blanks up to the longest name's width plus one
// (at least one blank, counted in characters). Values (a product's name, a
// threat's) have their control characters escaped
// (common_files/control_escape.h): the report is for a person's terminal.
// Writes nothing without rows.
// A row with another number of values than the header is a programming
// error (std::logic_error "Sizes of header and data must match").
class PlainExporter : public IExporter {
 public:
  explicit PlainExporter(std::ostream& out) : out_(out) {}
  void EmitHeader(const std::vector<std::wstring>& names) override;
  void EmitRow(const std::vector<std::wstring>& values) override;
  void EmitFooter() override {}

 private:
  std::vector<std::string> stored_column_names;
  std::ostream& out_;
};

// One line per header and row; every item in double quotes, quotes inside
// doubled, items joined by the separator.
class CSVExporter : public IExporter {
 public:
  CSVExporter(std::ostream& out, const std::string& separator)
      : out_(out), separator_(separator) {}
  void EmitHeader(const std::vector<std::wstring>& names) override { EmitSequence(names); }
  void EmitRow(const std::vector<std::wstring>& values) override { EmitSequence(values); }
  void EmitFooter() override {}

  void EmitUserText(const std::wstring& text);
  void EmitSequence(const std::vector<std::wstring>& items);

 private:
  std::ostream& out_;
  std::string separator_;
};

// The page head at construction (title escaped, charset of the locale), one
// bordered table, and the closing tags at destruction. Text is escaped:
// '"' '&' '<' '>'.
class HTMLExporter : public IExporter {
 public:
  HTMLExporter(std::ostream& out, const std::wstring& title);
  ~HTMLExporter() override;
  void EmitHeader(const std::vector<std::wstring>& names) override;
  void EmitRow(const std::vector<std::wstring>& values) override;
  void EmitFooter() override;

  void EmitUserText(const std::wstring& text);
  void EmitSequence(const std::vector<std::wstring>& items, const std::string& open,
                    const std::string& close);
  // The codeset of the LC_CTYPE locale (nl_langinfo(CODESET)).
  static std::string Charset();

 private:
  std::ostream& out_;
};

std::shared_ptr<IExporter> CreatePlainExporter(std::ostream& out);
std::shared_ptr<IExporter> CreateCSVExporter(std::ostream& out, const std::string& separator);
std::shared_ptr<IExporter> CreateHTMLExporter(std::ostream& out, const std::wstring& title);

// "Unknown (0)" for 0; otherwise the local date and time ("2011-03-05
// 07:08:09", the date alone when `date_only`); the number of seconds when it
// has no local form.
std::wstring TimeToWStr(long long time, bool date_only);
// The state's name, or its number when it has none.
std::wstring EnumToWStr(const Loom::Settings::enum_value_wrap<Loom::Update::AVBasesState>& state);

// The columns of every reply, in report order; both append.
#define VIGIL_STATISTICS_REPORT_RECORDS(X) \
  X(AVProductInfo)                         \
  X(AVProductStatistics)                   \
  X(AVQuarantineStatistics)                \
  X(AVOASTasksStatistics)                  \
  X(AVODSTasksStatistics)                  \
  X(AVODSTasksStatisticsByTaskId)          \
  X(AVBackupStatistics)                    \
  X(AVUpdateStatistics)                    \
  X(AVVirusesStatistics)

#define VIGIL_STATISTICS_COLUMN_FUNCTIONS_(Record)                          \
  void GetColumnNames(const Record& record, std::vector<std::wstring>& names); \
  void GetColumnValues(const Record& record, std::vector<std::wstring>& values);
VIGIL_STATISTICS_REPORT_RECORDS(VIGIL_STATISTICS_COLUMN_FUNCTIONS_)
#undef VIGIL_STATISTICS_COLUMN_FUNCTIONS_

// Header, one row, footer.
template <class Record>
void DoExport(const Record& record, IExporter& exporter) {
  std::vector<std::wstring> names, values;
  GetColumnNames(record, names);
  exporter.EmitHeader(names);
  GetColumnValues(record, values);
  exporter.EmitRow(values);
  exporter.EmitFooter();
}

// Header (from a default record), one row per element in order, footer.
template <class Record>
void DoExportArray(const StructList<Record>& records, IExporter& exporter) {
  std::vector<std::wstring> names;
  GetColumnNames(Record(), names);
  exporter.EmitHeader(names);
  for (const auto& record : records) {
    std::vector<std::wstring> values;
    GetColumnValues(*record, values);
    exporter.EmitRow(values);
  }
  exporter.EmitFooter();
}

#define VIGIL_STATISTICS_EXPORT_REPORT_(Record) \
  inline void ExportReport(const Record& record, IExporter& exporter) { DoExport(record, exporter); }
VIGIL_STATISTICS_REPORT_RECORDS(VIGIL_STATISTICS_EXPORT_REPORT_)
#undef VIGIL_STATISTICS_EXPORT_REPORT_

inline void ExportReport(const AVVirusesStatisticsArray& top, IExporter& exporter) {
  DoExportArray(top.StatisticsArray, exporter);
}
template <class Record>
void ExportReport(const StatisticsArray<Record>& array, IExporter& exporter) {
  DoExportArray(array.Records, exporter);
}

}  // namespace Vigil::Statistics
