/*
 * Builds the text of trace records, headers and footers by appending to one string per call, in a
 * tab-separated and an XML layout. Message text goes through AppendOneLine or AppendXmlText, which
 * keep it on one line, while numbers go through AppendNumber. Headers and footers share one helper
 * per layout, which takes the clock reading from ReadClock and differs only in the words passed
 * in.
 */
#include "spoor/trace_formatter.h"

#include <charconv>

#include "spoor/platform.h"
#include "spoor/trace_level.h"
#include "spoor/trace_record.h"

namespace spoor {

namespace {

void AppendNumber(std::string& out, unsigned long value, int base) {
  // An unsigned long of 64 bits has at most 20 decimal or 16 hexadecimal digits, so the conversion
  // can't run out of room and its error code isn't looked at.
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value, base);
  out.append(digits, result.ptr);
}

// The message with its line breaks made visible.
void AppendOneLine(std::string& out, const std::string& text) {
  for (char c : text) {
    if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else
      out += c;
  }
}

// Quotes are escaped because the same function fills the subsys attribute, which is delimited by
// apostrophes.
void AppendXmlText(std::string& out, const std::string& text) {
  for (char c : text) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '&': out += "&amp;"; break;
      case '\'': out += "&apos;"; break;
      case '"': out += "&quot;"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
}

struct Now {
  std::string date_time;
  std::string time;
};

Now ReadClock() {
  long seconds = 0;
  unsigned short milliseconds = 0;
  short zone = 0;
  GetSystemTime(seconds, milliseconds, zone);
  return Now{TraceRecord::FormatDateTime(seconds, zone),
             TraceRecord::FormatTime(seconds, milliseconds)};
}

// The caller's words end with the opening quote, and the closing one is added after the time:
// "start at '" becomes start at '01:01:01.005'.
std::string TabLoggerLine(const char* what) {
  const Now now = ReadClock();
  return now.date_time + "\tInfo\t[logger]\t" + what + now.time + "'\n";
}

std::string XmlLoggerEvent(const char* what) {
  const Now now = ReadClock();
  return "\t<event time='" + now.date_time + "' level='Info' subsys='logger'>" + what + now.time +
         "'</event>\n";
}

}  // namespace

std::string TabSeparatedTextTraceFormatter::GetHeader() const { return TabLoggerLine("start at '"); }
std::string TabSeparatedTextTraceFormatter::GetFooter() const { return TabLoggerLine("end at '"); }

std::string TabSeparatedTextTraceFormatter::FormatRecord(const TraceRecord& record) const {
  std::string line = TraceRecord::FormatTime(record.Timestamp(), record.Millisec());
  // The 48 is room for the fixed parts and numbers. It is an estimate that saves reallocations,
  // and a longer line, such as one with many escaped breaks, still grows as needed.
  line.reserve(line.size() + record.Subsystem().size() + record.Message().size() + 48);
  line += '\t';
  AppendNumber(line, record.ProcessId(), 10);
  line += "\t0x";
  AppendNumber(line, record.ThreadId(), 16);
  line += '\t';
  line += GetTraceLevelName(record.Level());
  line += "\t[";
  line += record.Subsystem();
  line += "]\t";
  AppendOneLine(line, record.Message());
  line += '\n';
  return line;
}

std::string XmlTextTraceFormatter::GetHeader() const {
  return "<?xml version='1.0' ?>\n<trace>\n" + XmlLoggerEvent("start at '");
}

// Closes the trace element that GetHeader opened, so records belong between the two calls and
// nothing may follow this text.
std::string XmlTextTraceFormatter::GetFooter() const {
  return XmlLoggerEvent("end at '") + "</trace>";
}

std::string XmlTextTraceFormatter::FormatRecord(const TraceRecord& record) const {
  std::string line = "\t<event time='";
  line.reserve(record.Subsystem().size() + record.Message().size() + 96);
  line += TraceRecord::FormatTime(record.Timestamp(), record.Millisec());
  line += "' level='";
  line += GetTraceLevelName(record.Level());
  line += "' subsys='";
  AppendXmlText(line, record.Subsystem());
  line += "' pid='";
  AppendNumber(line, record.ProcessId(), 10);
  line += "' tid='0x";
  AppendNumber(line, record.ThreadId(), 16);
  line += "'>";
  AppendXmlText(line, record.Message());
  line += "</event>\n";
  return line;
}

}  // namespace spoor
