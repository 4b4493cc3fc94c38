// The admin facade's trace category, "admin", and its statements. Debug
// records start with the position of the statement that writes them,
// "[<file's base name>:<line>] "; Info and Fatal records carry no position.
#pragma once

#include "spoor/trace.h"

namespace iconsole {
struct Logger {
  static const char* name() { return "admin"; }
};
}  // namespace iconsole

namespace Vigil {

using AdminTrace = spoor::Category<iconsole::Logger>;

namespace detail {
// The base name of a source path, for the position prefix of Debug records.
constexpr const char* BaseName(const char* path) {
  const char* base = path;
  for (const char* p = path; *p != '\0'; ++p)
    if (*p == '/') base = p + 1;
  return base;
}
}  // namespace detail

}  // namespace Vigil

#define ADMIN_TRACE_DEBUG                                                        \
  SPOOR_TRACE(::Vigil::AdminTrace, ::spoor::TraceLevel::Debug)                   \
      << "[" << ::Vigil::detail::BaseName(__FILE__) << ":" << __LINE__ << "] "
#define ADMIN_TRACE_INFO SPOOR_TRACE(::Vigil::AdminTrace, ::spoor::TraceLevel::Info)
#define ADMIN_TRACE_FATAL SPOOR_TRACE(::Vigil::AdminTrace, ::spoor::TraceLevel::Fatal)
