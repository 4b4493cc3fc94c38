/*
 * Gathers the pieces of one trace line in a string stream and turns them into a single TraceRecord
 * when the line ends. A TraceStream forwards to its Impl, whose flush is the one path from text to
 * sink; destruction and assignment both go through it. Copies hold the same text and sink through
 * shared pointers but keep their own level, category and ids, so the record carries the values of
 * the copy that flushes first. Nothing here locks, so copies of one line must not be used from
 * several threads at once.
 */
#include "spoor/trace_stream.h"

#include "common_files/conv.h"
#include "spoor/trace_record.h"
#include "spoor/trace_sink.h"

namespace spoor {

void detail::StreamWriter<std::wstring>::Write(std::ostream& out, const std::wstring& value) {
  out << CommonFiles::conv::ConvertWString()(value);
}

class TraceStream::Impl {
 public:
  Impl(std::shared_ptr<std::ostringstream> text, std::shared_ptr<ITraceSink> sink,
       TraceLevel::Enum level, std::string category, unsigned long process_id,
       unsigned long thread_id)
      : text(std::move(text)),
        sink(std::move(sink)),
        level(level),
        category(std::move(category)),
        process_id(process_id),
        thread_id(thread_id) {}
  Impl(const Impl&) = default;
  ~Impl() { flush(); }

  // The destructor calls this, so no exception may leave it: the catch covers a failed allocation
  // as well as a failing sink.
  void flush() noexcept {
    try {
      if (!sink || text->view().empty()) return;
      // Emptied before the write: a copy must not write the line again, even
      // when this write fails.
      std::string line(text->view());
      // Replaces the characters alone; formatting such as std::hex stays set on the shared stream.
      text->str(std::string());
      sink->Write(TraceRecord(category, line, level, process_id, thread_id));
    } catch (...) {
      // Tracing never fails the traced code.
    }
  }

  std::shared_ptr<std::ostringstream> text;
  std::shared_ptr<ITraceSink> sink;
  TraceLevel::Enum level;
  std::string category;
  unsigned long process_id;
  unsigned long thread_id;
};

TraceStream::TraceStream(const std::string& category, std::shared_ptr<ITraceSink> sink,
                         TraceLevel::Enum level, unsigned long process_id,
                         unsigned long thread_id)
    : impl_(std::make_unique<Impl>(std::make_shared<std::ostringstream>(std::ios_base::out),
                                   std::move(sink), level, category, process_id, thread_id)) {}

TraceStream::TraceStream(const TraceStream& other)
    : impl_(std::make_unique<Impl>(*other.impl_)) {}

TraceStream& TraceStream::operator=(const TraceStream& other) {
  if (this != &other) {
    impl_->flush();
    impl_ = std::make_unique<Impl>(*other.impl_);
  }
  return *this;
}

// Defaulted here because deleting Impl through the unique_ptr needs the complete class, which the
// header only declares.
TraceStream::~TraceStream() = default;

TraceLevel::Enum TraceStream::Level() const { return impl_->level; }

std::ostringstream& TraceStream::Stream() { return *impl_->text; }

TraceStream& operator<<(TraceStream& stream, std::ios_base& (*manipulator)(std::ios_base&)) {
  manipulator(stream.Stream());
  return stream;
}

TraceStream& operator<<(TraceStream& stream, std::ios& (*manipulator)(std::ios&)) {
  manipulator(stream.Stream());
  return stream;
}

TraceStream& operator<<(TraceStream& stream, std::ostream& (*manipulator)(std::ostream&)) {
  // std::endl would otherwise add a newline, and a text of just that newline is not empty, so
  // flush would record it.
  if (stream.Level() != TraceLevel::Unknown) manipulator(stream.Stream());
  return stream;
}

TraceStream& operator<<(TraceStream& stream,
                        std::ostringstream& (*manipulator)(std::ostringstream&)) {
  if (stream.Level() != TraceLevel::Unknown) manipulator(stream.Stream());
  return stream;
}

}  // namespace spoor
