// Trace files. A FileTraceSink writes one file; a LimitedFileTraceSink
// writes a series of numbered files, "<base>.0000", "<base>.0001", ...
// "<base>.9999", "<base>.10000", and starts the next before a record when the
// current one has reached the size limit (so the record that crosses the
// limit stays in its file). Every file starts with the formatter's header and
// ends with its footer; a file is created only with its first line, so a
// sink that writes nothing leaves no file. A new size-limited sink counts
// from 0000 again and overwrites files left under those names. A series
// keeps its last files, kMaxTraceSeriesFiles of them unless the sink is told
// otherwise (trace_limits.h): starting file n removes file n - that many when
// it is the sink's own kind of file (below; anything else stays). Every
// process start begins a series of its own; RemoveEarlierTraceSeries keeps
// the newest of a base name (trace_limits.h).
//
// Trace files often live in shared folders such as /tmp and are written by
// privileged processes. A sink's folder is resolved once (trace_folder.h):
// every file of the sink is opened and removed through it, so a folder on
// the way swapped for a link later redirects nothing. A file is opened
// without following a symbolic link, not inherited across exec, created
// with mode 0640, and used only when it is the sink's own kind of file: a
// regular file owned by the effective user, with no other hard link; it is
// truncated only after those checks. Anything else counts as a failed open.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "spoor/trace_folder.h"
#include "spoor/trace_limits.h"
#include "spoor/trace_sinks.h"

namespace spoor {

namespace detail {
// The name of file `number` of a size-limited sink: the base name, ".", and
// the number with at least four digits.
std::string NumberedFileName(const std::string& base_name, int number);
}  // namespace detail

// A folder sink's files are named "<stem>_YYYYMMDD_HHMMSS<ms>_<pid>.log"
// (log_file_suffix.h; a size-limited sink's add ".<number>"): a series of
// its own for every process that sets tracing up, which no sink ever
// removes. Before a new series starts, this removes the files of the
// earlier series of `stem` (a path: folder and base name) beyond the
// `keep` newest, by the newest modification time of each series' files. A
// series whose process still runs stays, and so does every name that is
// not a regular file of the effective user with no other link (in a shared
// folder such as /tmp a name of the pattern may be anyone's). The folder is
// opened once, without following a link another user can change, and the
// files are looked at and removed through it. A folder that cannot be
// opened or read leaves everything as it is.
void RemoveEarlierTraceSeries(const std::string& stem, int keep);
// The same for the base name `stem_name` in `folder`, which the sink of the
// new series then shares.
void RemoveEarlierTraceSeries(TraceFolder& folder, const std::string& stem_name, int keep);

class FileTraceSink : public TextTraceSink {
 public:
  // A wide name is converted through the locale (fabric::Error when it
  // cannot be). Nothing is opened yet.
  FileTraceSink(const std::string& file_name,
                std::shared_ptr<const ITextTraceFormatter> formatter, TraceLevel::Enum level);
  FileTraceSink(const std::wstring& file_name,
                std::shared_ptr<const ITextTraceFormatter> formatter, TraceLevel::Enum level);
  // The file `name` in `folder`, which other sinks may share.
  FileTraceSink(std::shared_ptr<TraceFolder> folder, const std::string& name,
                std::shared_ptr<const ITextTraceFormatter> formatter, TraceLevel::Enum level);
  // Writes the footer when anything was written (a failure there is
  // ignored) and closes the file.
  ~FileTraceSink() override;

  // The header first when the file has no line yet, then the line, flushed
  // to the file. Lines of different threads never interleave. Throws
  // std::ios_base::failure when the file cannot be opened (the line is lost;
  // the next line tries again and starts with the header) or a write fails
  // (the file is then failed for good: every later line throws too).
  void WriteLine(const std::string& line) override;

  // Bytes written into the file so far, header included; 0 while no file is
  // open, and the largest value once a write has failed (so a size-limited
  // sink moves on to a new file).
  std::uint64_t GetFileSize() const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

class LimitedFileTraceSink : public TextTraceSink {
 public:
  // `limit_kib` KiB per file, counted in 64 bits (the byte count saturates
  // rather than wraps). A limit of 0 starts a new file for every record.
  // The last `max_files` files are kept (at least 1).
  LimitedFileTraceSink(const std::string& base_name, std::uint64_t limit_kib,
                       std::shared_ptr<const ITextTraceFormatter> formatter,
                       TraceLevel::Enum level, int max_files = kMaxTraceSeriesFiles);
  LimitedFileTraceSink(const std::wstring& base_name, std::uint64_t limit_kib,
                       std::shared_ptr<const ITextTraceFormatter> formatter,
                       TraceLevel::Enum level, int max_files = kMaxTraceSeriesFiles);
  // The series of the base name `base_name` in `folder`, which other sinks
  // may share; every file of the series is made and removed there.
  LimitedFileTraceSink(std::shared_ptr<TraceFolder> folder, const std::string& base_name,
                       std::uint64_t limit_kib,
                       std::shared_ptr<const ITextTraceFormatter> formatter,
                       TraceLevel::Enum level, int max_files = kMaxTraceSeriesFiles);
  ~LimitedFileTraceSink() override;

  // Rolls when the current file has reached the limit, then writes the
  // record into the current file; writers are serialised. Throws what the
  // file sink throws.
  void Write(const TraceRecord& record) override;
  // Never reached: Write hands records to the current file sink.
  void WriteLine(const std::string& line) override;

  // The byte limit per file.
  std::uint64_t Limit() const;

  class Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace spoor
