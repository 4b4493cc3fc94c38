// The trace statement:
//
//   SPOOR_TRACE(spoor::Category<subscribe_logger>, spoor::TraceLevel::Info)
//       << "subscribed " << count << " events";
//
// With tracing off it costs one flag test: no sink is fetched and none of the
// values after it is evaluated or formatted. Otherwise the category's sink is
// fetched, and the line is formatted only when the sink's threshold is at
// most the level; it is written at the end of the statement. It is one
// statement: `if (x) SPOOR_TRACE(...) << y; else ...` binds as it reads.
#pragma once

#include <memory>
#include <optional>

#include "spoor/category.h"
#include "spoor/trace_level.h"
#include "spoor/trace_manager.h"
#include "spoor/trace_stream.h"

namespace spoor {
namespace detail {

// A stream for a line of `level` in the category, or none when the sink is
// missing or its threshold is above the level. Never throws: a failure to
// find the sink silences the line.
std::optional<TraceStream> OpenStream(std::shared_ptr<ITraceSink> (*get_sink)(),
                                      const char* category, TraceLevel::Enum level) noexcept;

// getpid(), without a system call after the first (fork clears it).
unsigned long CurrentProcessId();

template <class CategoryType>
std::optional<TraceStream> OpenStream(TraceLevel::Enum level) noexcept {
  return OpenStream(&CategoryType::GetTraceSink, CategoryType::Name(), level);
}

}  // namespace detail
}  // namespace spoor

#define SPOOR_TRACE(CategoryType, level)                                                       \
  if (!::spoor::TraceManager::Enabled()) {                                                     \
  } else if (auto spoor_trace_stream_ = ::spoor::detail::OpenStream<CategoryType>(level);      \
             !spoor_trace_stream_) {                                                           \
  } else                                                                                       \
    *spoor_trace_stream_
