// The trace sinks: the base with its record filters, the text sink that
// formats a record into one line, the system-log, pipe and debug-output
// sinks, and the composite that forwards to several sinks. The file sinks are
// in file_trace_sink.h.
//
// Sinks are shared (the trace manager's cache, categories and statements in
// flight hold them) and written from any thread. They don't test levels
// themselves: a trace statement hands a sink only records of its level or
// above. Names given as wide text are converted to narrow text through the
// locale (fabric::text::string_conv), which throws fabric::Error for a
// character it cannot convert.
#pragma once

#include <memory>
#include <string>

#include "spoor/trace_formatter.h"
#include "spoor/trace_level.h"
#include "spoor/trace_sink.h"

namespace spoor {

class ITraceRecordFilter {
 public:
  virtual ~ITraceRecordFilter() = default;
  // True lets the record pass.
  virtual bool Accept(const TraceRecord& record) const = 0;
};

// Record filters, under a reader-writer lock: tests run side by side.
class TraceSinkBase : public ITraceSink {
 public:
  TraceSinkBase();
  ~TraceSinkBase() override;

  void AddFilter(const std::shared_ptr<ITraceRecordFilter>& filter);
  void RemoveAllFilters();
  // Asks the filters in order and stops at the first refusal; true when none
  // refused (an empty list allows every record).
  bool IsAllowed(const TraceRecord& record) const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

// A sink that writes each allowed record as one formatted line.
class TextTraceSink : public TraceSinkBase {
 public:
  // An empty formatter means a TabSeparatedTextTraceFormatter of the sink's
  // own. `level` is fixed for the sink's life.
  TextTraceSink(std::shared_ptr<const ITextTraceFormatter> formatter, TraceLevel::Enum level);
  ~TextTraceSink() override;

  // Filters, formats and hands the line to WriteLine. What WriteLine throws
  // reaches the caller.
  void Write(const TraceRecord& record) override;
  TraceLevel::Enum GetTraceLevel() const override;

  std::string GetHeader() const;
  std::string GetFooter() const;

  // One formatted line, its line end included.
  virtual void WriteLine(const std::string& line) = 0;

 private:
  struct Data;
  std::unique_ptr<Data> data_;
};

// Lines go to the system log (facility daemon, priority info) under the
// given identity, passed as the argument of "%s" so a "%" in a line is
// never read as a format. The log is opened once for the whole process and
// closed when the last syslog sink goes; the identity of the newest living
// sink is the one in use.
class SyslogTraceSink : public TextTraceSink {
 public:
  SyslogTraceSink(const std::string& identity, std::shared_ptr<const ITextTraceFormatter> formatter,
                  TraceLevel::Enum level);
  SyslogTraceSink(const std::wstring& identity,
                  std::shared_ptr<const ITextTraceFormatter> formatter, TraceLevel::Enum level);
  ~SyslogTraceSink() override;

  void WriteLine(const std::string& line) override;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

namespace detail {
// The C library's system-log calls, replaceable by tests (set before any
// syslog sink exists).
struct SyslogCalls {
  void (*open)(const char* identity, int options, int facility);
  void (*log)(int priority, const char* format, const char* text);
  void (*close)();
};
extern SyslogCalls g_syslog_calls;
}  // namespace detail

// A named pipe is no destination on this platform: the sink keeps nothing of
// the name and drops its lines, so a configuration that names a pipe runs
// without tracing rather than failing.
class PipeTraceSink : public TextTraceSink {
 public:
  PipeTraceSink(const std::string& name, std::shared_ptr<const ITextTraceFormatter> formatter,
                TraceLevel::Enum level);
  PipeTraceSink(const std::wstring& name, std::shared_ptr<const ITextTraceFormatter> formatter,
                TraceLevel::Enum level);

  void WriteLine(const std::string& line) override;
};

// Lines go to standard output as they are, unflushed (OutputDebugString).
class DebugTraceSink : public TextTraceSink {
 public:
  DebugTraceSink(std::shared_ptr<const ITextTraceFormatter> formatter, TraceLevel::Enum level);

  void WriteLine(const std::string& line) override;
};

// Forwards each record to every sink added, in order; its level is the
// highest among them (0 when it has none). A sink's exception ends the
// forwarding and reaches the caller. Not re-entrant: a sink inside must not
// add to or empty the composite while it writes.
class CompositeTraceSink : public TraceSinkBase {
 public:
  CompositeTraceSink();
  ~CompositeTraceSink() override;

  void AddSink(const std::shared_ptr<ITraceSink>& sink);
  void RemoveAllSinks();

  void Write(const TraceRecord& record) override;
  // Read without the lock (an atomic), as every trace statement does.
  TraceLevel::Enum GetTraceLevel() const override;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace spoor
