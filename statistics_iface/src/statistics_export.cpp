/*
 * Turns statistics records into column names and values and writes them as plain text, CSV or
 * HTML. The Columns overloads state the columns once, and a macro derives both the name and the
 * value functions from them, so a header and its rows agree in number and order. Text stays wide
 * until an exporter converts it and writes it to the caller's stream, which must outlive the
 * exporter. Plain text needs its header before any row, because the labels are kept from the first
 * and printed with the second.
 */
#include "statistics_iface/src/statistics_export.h"

#include <langinfo.h>

#include <algorithm>
#include <stdexcept>

#include "common_files/control_escape.h"
#include "common_files/conv.h"
#include "include/vigil/time_conv.h"

namespace Vigil::Statistics {

namespace {

std::string Narrow(const std::wstring& text) { return CommonFiles::conv::ConvertWString()(text); }

std::wstring Number(unsigned long long value) { return std::to_wstring(value); }

// Calls `column(name, value)` for each column of the record, in report
// order: the one declaration of every report's columns.
template <class Column>
void Columns(const AVProductInfo& r, Column column) {
  column(L"Name", r.AVProductName);
  column(L"Version", r.AVProductVersion);
  column(L"Install date", TimeToWStr(r.AVProductInstallationDate, false));
}

// Records that derive from ScanCounters and have no overload of their own, such as
// AVProductStatistics, end up here through their base. Anything they add to the counters therefore
// has no column.
template <class Column>
void Columns(const ScanCounters& r, Column column) {
  column(L"Scanned objects", Number(r.ScannedObjects));
  column(L"Threats found", Number(r.ThreatsFound));
  column(L"Infected objects", Number(r.InfectedObjects));
  column(L"Riskware objects", Number(r.RiskwareObjects));
  column(L"Suspicious objects", Number(r.SuspiciousObjects));
  column(L"Cured objects", Number(r.CuredObjects));
  column(L"Moved to quarantine", Number(r.MovedToQuarantine));
  column(L"Removed objects", Number(r.RemovedObjects));
  column(L"Not cured objects", Number(r.NotCuredObjects));
  column(L"Scan errors", Number(r.ScanErrors));
  column(L"Password protected objects", Number(r.PasswordProtectedObjects));
  column(L"Corrupted objects", Number(r.CorruptedObjects));
}

// The riskware counter is received but has no column.
template <class Column>
void Columns(const AVQuarantineStatistics& r, Column column) {
  column(L"Quarantined objects", Number(r.ObjectsInQuarantine));
  column(L"Auto saved objects", Number(r.AutoSavedObjects));
  column(L"Manually saved objects", Number(r.ManualySavedObjects));
  column(L"Restored objects", Number(r.RestoredObjects));
  column(L"Removed objects", Number(r.RemovedObjects));
  column(L"Infected objects", Number(r.InfectedObjects));
  column(L"Suspicious objects", Number(r.SuspiciousObjects));
  column(L"Curable objects", Number(r.CurableObjects));
  column(L"Password protected objects", Number(r.PasswordProtectedObjects));
  column(L"Corrupted objects", Number(r.CorruptedObjects));
  column(L"False detected objects", Number(r.FalseDetectedObjects));
}

template <class Column>
void Columns(const AVBackupStatistics& r, Column column) {
  column(L"Backup objects", Number(r.ObjectsInBackup));
  column(L"Restored objects", Number(r.RestoredObjects));
  column(L"Removed objects", Number(r.RemovedObjects));
  column(L"Infected objects", Number(r.InfectedObjects));
  column(L"Suspicious objects", Number(r.SuspiciousObjects));
}

template <class Column>
void Columns(const AVUpdateStatistics& r, Column column) {
  column(L"Current AV databases date", TimeToWStr(r.CurrentAVBasesDate, false));
  column(L"Last AV databases update date", TimeToWStr(r.LastUpdateAVBasesDate, false));
  column(L"Current AV databases state", EnumToWStr(r.CurrentBasesState));
  column(L"Current AV databases records", Number(r.CurrentBasesRecords));
  column(L"Update attempts", Number(r.UpdateAttempts));
  column(L"Successful updates", Number(r.SuccessfulUpdates));
  column(L"Update manual stops", Number(r.UpdateManualStops));
  column(L"Updates failed", Number(r.FailedUpdates));
}

template <class Column>
void Columns(const AVVirusesStatistics& r, Column column) {
  column(L"Virus name", r.VirusName);
  column(L"Infected objects", Number(r.InfectedObjects));
}

}  // namespace

// Both functions walk the same Columns call and keep one half of each pair. Names also need a
// record, though its values are dropped; a default one will do.
#define VIGIL_STATISTICS_COLUMN_FUNCTIONS_(Record)                                       \
  void GetColumnNames(const Record& record, std::vector<std::wstring>& names) {          \
    Columns(record, [&](const wchar_t* name, const std::wstring&) { names.push_back(name); }); \
  }                                                                                      \
  void GetColumnValues(const Record& record, std::vector<std::wstring>& values) {        \
    Columns(record,                                                                      \
            [&](const wchar_t*, const std::wstring& value) { values.push_back(value); }); \
  }
// A record added to the list must have a Columns overload above, its own or its base's, or this
// expansion does not compile.
VIGIL_STATISTICS_REPORT_RECORDS(VIGIL_STATISTICS_COLUMN_FUNCTIONS_)
#undef VIGIL_STATISTICS_COLUMN_FUNCTIONS_

std::wstring TimeToWStr(long long time, bool date_only) {
  // Made before the conversion, because both the unknown date and a failed conversion use it.
  const std::wstring fallback = std::to_wstring(time);
  if (time == 0) return L"Unknown (" + fallback + L")";
  try {
    return CommonFiles::conv::ConvertStringW()(Vigil::TimeToStr(static_cast<time_t>(time), date_only));
  } catch (...) {
    return fallback;
  }
}

std::wstring EnumToWStr(const Loom::Settings::enum_value_wrap<Loom::Update::AVBasesState>& state) {
  // The number is taken first so that a state without a name can still be shown by it.
  const int number = static_cast<int>(static_cast<Loom::Update::AVBasesState::Type>(state));
  try {
    return CommonFiles::conv::ConvertStringW()(
        Loom::Update::AVBasesState::GetTypeName(static_cast<Loom::Update::AVBasesState::Type>(number)));
  } catch (...) {
    return std::to_wstring(number);
  }
}

// ---- Plain text ----

void PlainExporter::EmitHeader(const std::vector<std::wstring>& names) {
  std::size_t widest = 0;
  for (const std::wstring& name : names) widest = std::max(widest, name.size());
  // A second header replaces the labels of the first.
  stored_column_names.clear();
  for (const std::wstring& name : names) {
    // Counted in characters on both sides, signed: a name's multibyte form
    // may be longer than its characters, and every label keeps one blank.
    const long long blanks = std::max<long long>(
        1, static_cast<long long>(widest) - static_cast<long long>(name.size()) + 1);
    // With "Name", "Version" and "Install date" the widest is 12, so they get 9, 6 and 1 blanks
    // after the colon and the values start in the same column.
    stored_column_names.push_back(Narrow(name) + ":" +
                                  std::string(static_cast<std::size_t>(blanks), ' '));
  }
}

void PlainExporter::EmitRow(const std::vector<std::wstring>& values) {
  // Checked before anything is written, so a row of the wrong size leaves no partial output.
  if (values.size() != stored_column_names.size())
    throw std::logic_error("Sizes of header and data must match");
  for (std::size_t i = 0; i < values.size(); ++i)
    out_ << stored_column_names[i] << CommonFiles::ControlsEscaped(values[i]) << "\n";
  out_ << "\n";
}

// ---- CSV ----

void CSVExporter::EmitUserText(const std::wstring& text) {
  // Stays empty if the conversion throws. The item is then written as an empty pair of quotes, and
  // the row keeps its number of columns.
  std::string converted;
  try {
    converted = Narrow(text);
  } catch (...) {
  }
  out_ << '"';
  for (char c : converted) {
    // The text a"b is written as "a""b".
    if (c == '"') out_ << '"';
    out_ << c;
  }
  out_ << '"';
}

void CSVExporter::EmitSequence(const std::vector<std::wstring>& items) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    // The separator goes between items and not after the last. It is written as it is, while one
    // inside an item is protected by the quotes.
    if (i != 0) out_ << separator_;
    EmitUserText(items[i]);
  }
  out_ << "\n";
}

// ---- HTML ----

HTMLExporter::HTMLExporter(std::ostream& out, const std::wstring& title) : out_(out) {
  out_ << "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\"\n"
       << "\t\"http://www.w3.org/TR/html4/strict.dtd\">\n"
       << "<html>\n"
       << "<head>\n"
       << "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=" << Charset()
       << "\">\n"
       << "<title>";
  // The title is caller's text and is escaped like a cell, so it cannot break the page's markup.
  EmitUserText(title);
  out_ << "</title>\n"
       << "</head>\n"
       << "<body>\n";
}

// The factory returns a shared pointer, so the closing tags appear when the last owner lets go of
// the exporter.
HTMLExporter::~HTMLExporter() { out_ << "</body>\n" << "</html>\n"; }

// Opens a table that stays open for the rows until EmitFooter closes it.
void HTMLExporter::EmitHeader(const std::vector<std::wstring>& names) {
  out_ << "<table border=\"1\">\n<tr>";
  EmitSequence(names, "<th>", "</th>");
  out_ << "</tr>\n";
}

void HTMLExporter::EmitRow(const std::vector<std::wstring>& values) {
  out_ << "<tr>";
  EmitSequence(values, "<td>", "</td>");
  out_ << "</tr>\n";
}

void HTMLExporter::EmitFooter() { out_ << "</table>\n"; }

void HTMLExporter::EmitUserText(const std::wstring& text) {
  std::string converted;
  try {
    converted = Narrow(text);
  } catch (...) {
  }
  // A single pass over the converted text, so the "&" of a replacement is not escaped again: a<b&c
  // becomes a&lt;b&amp;c. After a failed conversion nothing is written, but the cell's tags still
  // are.
  for (char c : converted) {
    switch (c) {
      case '"': out_ << "&quot;"; break;
      case '&': out_ << "&amp;"; break;
      case '<': out_ << "&lt;"; break;
      case '>': out_ << "&gt;"; break;
      default: out_ << c;
    }
  }
}

// The opening and closing tags are written unescaped, so they must be fixed markup and not text
// from a record.
void HTMLExporter::EmitSequence(const std::vector<std::wstring>& items, const std::string& open,
                                const std::string& close) {
  for (const std::wstring& item : items) {
    out_ << open;
    EmitUserText(item);
    out_ << close;
  }
}

// Names the encoding of the locale in force at the time of the call, so the locale must be set
// before the exporter is built. The result is copied because later calls may overwrite the
// library's buffer.
std::string HTMLExporter::Charset() { return ::nl_langinfo(CODESET); }

std::shared_ptr<IExporter> CreatePlainExporter(std::ostream& out) {
  return std::make_shared<PlainExporter>(out);
}
std::shared_ptr<IExporter> CreateCSVExporter(std::ostream& out, const std::string& separator) {
  return std::make_shared<CSVExporter>(out, separator);
}
std::shared_ptr<IExporter> CreateHTMLExporter(std::ostream& out, const std::wstring& title) {
  return std::make_shared<HTMLExporter>(out, title);
}

}  // namespace Vigil::Statistics
