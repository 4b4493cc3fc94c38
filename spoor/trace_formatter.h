// Formatters: how a trace record becomes one line of text, and the header
// and footer that open and close a trace file.
//
// Tab-separated layout (TIME is "HH:MM:SS.mmm" in UTC, TID lower-case hex):
//
//   TIME \t PID \t 0xTID \t LEVEL \t [CATEGORY] \t MESSAGE \n
//   header: DATETIME \t Info \t [logger] \t start at 'TIME'\n
//   footer: DATETIME \t Info \t [logger] \t end at 'TIME'\n
//
// XML layout:
//
//   header: <?xml version='1.0' ?>\n<trace>\n
//           \t<event time='DATETIME' level='Info' subsys='logger'>start at 'TIME'</event>\n
//   record: \t<event time='TIME' level='LEVEL' subsys='CATEGORY' pid='PID' tid='0xTID'>MESSAGE</event>\n
//   footer: \t<event time='DATETIME' level='Info' subsys='logger'>end at 'TIME'</event>\n</trace>
//
// DATETIME is "%x %X" of the UTC time under the time locale, " GMT " and the
// whole hours east ("%+03d:00"); a header or footer reads the clock once for
// both its times (TraceRecord::FormatDateTime, FormatTime).
//
// A message is text from anywhere (a file name, a peer's words), so it can't
// forge a record: in both layouts a carriage return or line feed inside it is
// written as the two characters \r or \n, and in the XML layout "<", "&", "'"
// and '"' in messages and categories are written as entities, which keeps
// the file well-formed.
#pragma once

#include <string>

namespace spoor {

class TraceRecord;

class ITextTraceFormatter {
 public:
  virtual ~ITextTraceFormatter() = default;
  virtual std::string GetHeader() const = 0;
  virtual std::string GetFooter() const = 0;
  // The record's line, line end included.
  virtual std::string FormatRecord(const TraceRecord& record) const = 0;
};

// Stateless: one instance may serve any number of sinks and threads.
class TabSeparatedTextTraceFormatter : public ITextTraceFormatter {
 public:
  std::string GetHeader() const override;
  std::string GetFooter() const override;
  std::string FormatRecord(const TraceRecord& record) const override;
};

class XmlTextTraceFormatter : public ITextTraceFormatter {
 public:
  std::string GetHeader() const override;
  std::string GetFooter() const override;
  std::string FormatRecord(const TraceRecord& record) const override;
};

}  // namespace spoor
