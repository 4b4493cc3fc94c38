// The object store's error family: opl_error<Kind>, one class per kind tag.
// Each context carries the kind's class name, subsystem 0, a code and a
// message. The object store raises every error with kMisuseCode, except
// "unknown type for field", which carries kUnexpectedFieldCode.
#pragma once

#include <cstdint>
#include <string>

#include "fabric/error/error.h"

namespace fabric {
namespace opl {

inline constexpr std::uint32_t kMisuseCode = 0xFFFFFFFFu;
inline constexpr std::uint32_t kUnexpectedFieldCode = 0x00FFFFFFu;

struct opl_runtime_error_type {};
struct opl_invalid_argument_error_type {};
struct opl_out_of_range_error_type {};
struct opl_unexpected_filed_type {};

template <class Kind>
class opl_error;

}  // namespace opl

template <>
struct ErrorTraits<opl::opl_error<opl::opl_runtime_error_type>> {
  static const char* ClassName() { return "opl_runtime_error"; }
  static std::uint16_t Subsystem() { return 0; }
};
template <>
struct ErrorTraits<opl::opl_error<opl::opl_invalid_argument_error_type>> {
  static const char* ClassName() { return "opl_invalid_argument_error"; }
  static std::uint16_t Subsystem() { return 0; }
};
template <>
struct ErrorTraits<opl::opl_error<opl::opl_out_of_range_error_type>> {
  static const char* ClassName() { return "opl_out_of_range_error"; }
  static std::uint16_t Subsystem() { return 0; }
};
template <>
struct ErrorTraits<opl::opl_error<opl::opl_unexpected_filed_type>> {
  static const char* ClassName() { return "opl_unexpected_filed_type"; }
  static std::uint16_t Subsystem() { return 0; }
};

namespace opl {

template <class Kind>
class opl_error : public Error {
 public:
  opl_error(std::uint32_t code, const std::string& message, const char* file,
            std::uint32_t line)
      : Error(make_error_context(code, message, file, line)) {}

  static ErrorContextPtr make_error_context(std::uint32_t code, const std::string& message,
                                            const char* file, std::uint32_t line) {
    using Traits = ErrorTraits<opl_error<Kind>>;
    return ErrorContextPtr(
        new ErrorContext(Traits::ClassName(), Traits::Subsystem(), code, message, file, line));
  }
};

using opl_runtime_error = opl_error<opl_runtime_error_type>;
using opl_invalid_argument_error = opl_error<opl_invalid_argument_error_type>;
using opl_out_of_range_error = opl_error<opl_out_of_range_error_type>;
using opl_unexpected_field_error = opl_error<opl_unexpected_filed_type>;

}  // namespace opl
}  // namespace fabric

// Raises opl_error<Kind> with kMisuseCode at the current source position.
#define OPL_THROW(Kind, message) \
  throw ::fabric::opl::opl_error<Kind>(::fabric::opl::kMisuseCode, (message), __FILE__, __LINE__)
