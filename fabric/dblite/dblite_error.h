// Errors of the SQLite wrapper. Both carry, in their error context, the class
// name below, subsystem 0, a code and a message:
//   dblite_error       the SQLite result code of the failed call, or
//                      kMisuseCode when the wrapper itself was misused;
//   dblite_cast_error  always kMisuseCode: a value was read as a type its
//                      storage class does not hold.
// Neither derives from the other.
#pragma once

#include <cstdint>
#include <string>

#include "fabric/error/error.h"

namespace fabric {
namespace dblite {

// The code of errors that SQLite did not report (4294967295, that is -1).
inline constexpr std::uint32_t kMisuseCode = 0xFFFFFFFFu;

class dblite_error : public Error {
 public:
  dblite_error(std::uint32_t code, const std::string& message, const char* file,
               std::uint32_t line);
  static ErrorContextPtr make_error_context(std::uint32_t code, const std::string& message,
                                            const char* file, std::uint32_t line);
};

class dblite_cast_error : public Error {
 public:
  dblite_cast_error(std::uint32_t code, const std::string& message, const char* file,
                    std::uint32_t line);
  static ErrorContextPtr make_error_context(std::uint32_t code, const std::string& message,
                                            const char* file, std::uint32_t line);
};

}  // namespace dblite

template <>
struct ErrorTraits<dblite::dblite_error> {
  static const char* ClassName() { return "dblite_error"; }
  static std::uint16_t Subsystem() { return 0; }
};

template <>
struct ErrorTraits<dblite::dblite_cast_error> {
  static const char* ClassName() { return "dblite_cast_error"; }
  static std::uint16_t Subsystem() { return 0; }
};

}  // namespace fabric
