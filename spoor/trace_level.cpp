/*
 * Maps levels to names and back through one table, so both directions share the same spellings and
 * range.
 */
#include "spoor/trace_level.h"

#include <locale>
#include <stdexcept>

#include <boost/algorithm/string/predicate.hpp>

namespace spoor {

namespace {

// The index is the level's number, so the order must follow TraceLevel::Enum.
const char* const kLevelNames[] = {"Unknown", "Debug", "Info", "Warning", "Error", "Fatal"};
constexpr unsigned kLevelCount = sizeof kLevelNames / sizeof kLevelNames[0];

}  // namespace

const char* name_of(unsigned level) { return level < kLevelCount ? kLevelNames[level] : nullptr; }

std::string GetTraceLevelName(TraceLevel::Enum level) {
  // A negative level becomes a huge unsigned number, misses the table and reads as "Unknown".
  const char* name = name_of(static_cast<unsigned>(level));
  return name ? name : kLevelNames[0];
}

TraceLevel::Enum GetTraceLevel(const std::string& name) {
  for (unsigned level = 0; level < kLevelCount; ++level) {
    if (boost::algorithm::iequals(name, kLevelNames[level], std::locale()))
      return static_cast<TraceLevel::Enum>(level);
  }
  throw std::invalid_argument("unexpected level name: '" + name + "'");
}

}  // namespace spoor
