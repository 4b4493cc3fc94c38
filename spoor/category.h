// A named trace channel. A tag type per component gives the name:
//
//   struct subscribe_logger { static const char* name() { return "subscribe"; } };
//   SPOOR_TRACE(spoor::Category<subscribe_logger>, spoor::TraceLevel::Info) << ...;
#pragma once

#include <memory>

#include "common_files/mutex.h"
#include "spoor/trace_sink.h"

namespace spoor {

namespace detail {

// The sink of one category, shared by every thread that traces it. It is
// fetched from the trace manager on first use and again whenever the manager
// has been given a new configurator since (its generation moved on), so a
// sink shared by several categories is replaced in all of them.
class CategorySinkHolder {
 public:
  constexpr CategorySinkHolder() = default;
  CategorySinkHolder(const CategorySinkHolder&) = delete;
  CategorySinkHolder& operator=(const CategorySinkHolder&) = delete;

  // May be empty when the configurator gives no sink for the name.
  std::shared_ptr<ITraceSink> Get(const char* name);

 private:
  CommonFiles::Mutex mutex_;
  std::shared_ptr<ITraceSink> sink_ GUARDED_BY(mutex_);
  unsigned long generation_ GUARDED_BY(mutex_) = 0;
};

}  // namespace detail

// Tag: a type with a static name() returning the category name as a C string.
template <class Tag>
class Category {
 public:
  static const char* Name() { return Tag::name(); }
  // A copy of the category's sink; empty when the configuration gives none.
  // Safe to call from several threads at once.
  static std::shared_ptr<ITraceSink> GetTraceSink() { return holder_.Get(Name()); }

 private:
  constinit static inline detail::CategorySinkHolder holder_;
};

}  // namespace spoor
