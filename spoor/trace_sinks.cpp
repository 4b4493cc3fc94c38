#include "spoor/trace_sinks.h"

#include <syslog.h>

#include <algorithm>
#include <atomic>
#include <list>
#include <utility>
#include <vector>

#include "common_files/mutex.h"
#include "fabric/text/string_conv.h"
#include "fabric/threading/swmr_mutex.h"
#include "spoor/platform.h"

namespace spoor {

using fabric::threading::SWMRMutex;

// ---- TraceSinkBase

// The filters are a list that is never changed once published: a change
// publishes a new one, and a record asks the list it took under the lock
// after letting go of it, so a filter may trace or change the filters
// itself.
class TraceSinkBase::Impl {
 public:
  using Filters = std::vector<std::shared_ptr<ITraceRecordFilter>>;

  std::shared_ptr<const Filters> Current() const {
    SWMRMutex::ScopedReadLock hold(lock);
    return filters;
  }

  mutable SWMRMutex lock;
  std::shared_ptr<const Filters> filters GUARDED_BY(lock);
};

TraceSinkBase::TraceSinkBase() : impl_(std::make_unique<Impl>()) {}
TraceSinkBase::~TraceSinkBase() = default;

void TraceSinkBase::AddFilter(const std::shared_ptr<ITraceRecordFilter>& filter) {
  std::shared_ptr<const Impl::Filters> old;
  SWMRMutex::ScopedWriteLock hold(impl_->lock);
  auto next = std::make_shared<Impl::Filters>(impl_->filters ? *impl_->filters : Impl::Filters());
  next->push_back(filter);
  old = std::exchange(impl_->filters, std::move(next));
}

void TraceSinkBase::RemoveAllFilters() {
  std::shared_ptr<const Impl::Filters> old;
  SWMRMutex::ScopedWriteLock hold(impl_->lock);
  old = std::move(impl_->filters);
}

bool TraceSinkBase::IsAllowed(const TraceRecord& record) const {
  const std::shared_ptr<const Impl::Filters> filters = impl_->Current();
  if (!filters) return true;
  for (const auto& filter : *filters) {
    if (!filter->Accept(record)) return false;
  }
  return true;
}

// ---- TextTraceSink

struct TextTraceSink::Data {
  std::shared_ptr<const ITextTraceFormatter> formatter;  // never empty
  TraceLevel::Enum level;
};

TextTraceSink::TextTraceSink(std::shared_ptr<const ITextTraceFormatter> formatter,
                             TraceLevel::Enum level)
    : data_(std::make_unique<Data>(Data{
          formatter ? std::move(formatter) : std::make_shared<TabSeparatedTextTraceFormatter>(),
          level})) {}
TextTraceSink::~TextTraceSink() = default;

void TextTraceSink::Write(const TraceRecord& record) {
  if (!IsAllowed(record)) return;
  WriteLine(data_->formatter->FormatRecord(record));
}

TraceLevel::Enum TextTraceSink::GetTraceLevel() const { return data_->level; }
std::string TextTraceSink::GetHeader() const { return data_->formatter->GetHeader(); }
std::string TextTraceSink::GetFooter() const { return data_->formatter->GetFooter(); }

// ---- SyslogTraceSink

namespace detail {

namespace {
void CallOpenlog(const char* identity, int options, int facility) {
  ::openlog(identity, options, facility);
}
void CallSyslog(int priority, const char* format, const char* text) {
  ::syslog(priority, format, text);
}
void CallCloselog() { ::closelog(); }
}  // namespace

SyslogCalls g_syslog_calls{&CallOpenlog, &CallSyslog, &CallCloselog};

}  // namespace detail

namespace {

// The system log keeps the identity pointer that openlog was given, and
// closelog affects the whole process. Every syslog sink registers its
// identity here; the log is opened with the newest one, reopened with the
// next newest when that sink goes, and closed with the last.
class SyslogOpener {
 public:
  static SyslogOpener& Instance() {
    static SyslogOpener* opener = new SyslogOpener;  // outlives sinks destroyed at exit
    return *opener;
  }

  const std::string* Open(const std::string& identity) {
    CommonFiles::MutexLock lock(mutex_);
    identities_.push_back(identity);
    detail::g_syslog_calls.open(identities_.back().c_str(), 0, LOG_DAEMON);
    return &identities_.back();
  }

  void Close(const std::string* identity) {
    CommonFiles::MutexLock lock(mutex_);
    auto found = std::find_if(identities_.begin(), identities_.end(),
                              [identity](const std::string& s) { return &s == identity; });
    if (found == identities_.end()) return;
    if (identities_.size() == 1) {
      detail::g_syslog_calls.close();
    } else if (std::next(found) == identities_.end()) {
      // The log holds this identity: move it to the next newest before the
      // text goes.
      detail::g_syslog_calls.open(std::prev(found)->c_str(), 0, LOG_DAEMON);
    }
    identities_.erase(found);
  }

  // Under the same lock as reopening, so no line is logged through an
  // identity being replaced.
  void Log(const std::string& line) {
    CommonFiles::MutexLock lock(mutex_);
    detail::g_syslog_calls.log(LOG_DAEMON | LOG_INFO, "%s", line.c_str());
  }

 private:
  CommonFiles::Mutex mutex_;
  std::list<std::string> identities_ GUARDED_BY(mutex_);  // newest last; nodes never move
};

}  // namespace

class SyslogTraceSink::Impl {
 public:
  explicit Impl(const std::string& identity) : identity(SyslogOpener::Instance().Open(identity)) {}
  ~Impl() { SyslogOpener::Instance().Close(identity); }

  const std::string* identity;
};

SyslogTraceSink::SyslogTraceSink(const std::string& identity,
                                 std::shared_ptr<const ITextTraceFormatter> formatter,
                                 TraceLevel::Enum level)
    : TextTraceSink(std::move(formatter), level), impl_(std::make_unique<Impl>(identity)) {}

SyslogTraceSink::SyslogTraceSink(const std::wstring& identity,
                                 std::shared_ptr<const ITextTraceFormatter> formatter,
                                 TraceLevel::Enum level)
    : SyslogTraceSink(fabric::text::string_conv<char>(identity), std::move(formatter), level) {}

SyslogTraceSink::~SyslogTraceSink() = default;

void SyslogTraceSink::WriteLine(const std::string& line) { SyslogOpener::Instance().Log(line); }

// ---- PipeTraceSink, DebugTraceSink

PipeTraceSink::PipeTraceSink(const std::string&,
                             std::shared_ptr<const ITextTraceFormatter> formatter,
                             TraceLevel::Enum level)
    : TextTraceSink(std::move(formatter), level) {}

PipeTraceSink::PipeTraceSink(const std::wstring& name,
                             std::shared_ptr<const ITextTraceFormatter> formatter,
                             TraceLevel::Enum level)
    : PipeTraceSink(fabric::text::string_conv<char>(name), std::move(formatter), level) {}

void PipeTraceSink::WriteLine(const std::string&) {}

DebugTraceSink::DebugTraceSink(std::shared_ptr<const ITextTraceFormatter> formatter,
                               TraceLevel::Enum level)
    : TextTraceSink(std::move(formatter), level) {}

void DebugTraceSink::WriteLine(const std::string& line) { OutputDebugString(line); }

// ---- CompositeTraceSink

class CompositeTraceSink::Impl {
 public:
  SWMRMutex lock;
  std::vector<std::shared_ptr<ITraceSink>> sinks GUARDED_BY(lock);
  std::atomic<int> level{0};                       // written under `lock`
};

CompositeTraceSink::CompositeTraceSink() : impl_(std::make_unique<Impl>()) {}
CompositeTraceSink::~CompositeTraceSink() = default;

void CompositeTraceSink::AddSink(const std::shared_ptr<ITraceSink>& sink) {
  SWMRMutex::ScopedWriteLock lock(impl_->lock);
  impl_->sinks.push_back(sink);
  const int level = sink->GetTraceLevel();
  if (level > impl_->level.load(std::memory_order_relaxed))
    impl_->level.store(level, std::memory_order_relaxed);
}

void CompositeTraceSink::RemoveAllSinks() {
  std::vector<std::shared_ptr<ITraceSink>> old;  // destroyed after the lock
  SWMRMutex::ScopedWriteLock lock(impl_->lock);
  old.swap(impl_->sinks);
  impl_->level.store(0, std::memory_order_relaxed);
}

void CompositeTraceSink::Write(const TraceRecord& record) {
  SWMRMutex::ScopedReadLock lock(impl_->lock);
  for (const auto& sink : impl_->sinks) sink->Write(record);
}

TraceLevel::Enum CompositeTraceSink::GetTraceLevel() const {
  return static_cast<TraceLevel::Enum>(impl_->level.load(std::memory_order_relaxed));
}

}  // namespace spoor
