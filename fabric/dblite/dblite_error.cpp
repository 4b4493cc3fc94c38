/*
 * Builds the error contexts of the wrapper's two error classes. Each constructor passes its code,
 * message, file and line to its own class's static make_error_context, which adds the class name
 * and subsystem from ErrorTraits, and hands the result to the Error base.
 */
#include "fabric/dblite/dblite_error.h"

namespace fabric {
namespace dblite {

ErrorContextPtr dblite_error::make_error_context(std::uint32_t code, const std::string& message,
                                                 const char* file, std::uint32_t line) {
  return ErrorContextPtr(new ErrorContext(ErrorTraits<dblite_error>::ClassName(),
                                          ErrorTraits<dblite_error>::Subsystem(), code, message,
                                          file, line));
}

// The context is made before the Error base exists. That works because make_error_context is
// static and touches no member of the object.
dblite_error::dblite_error(std::uint32_t code, const std::string& message, const char* file,
                           std::uint32_t line)
    : Error(make_error_context(code, message, file, line)) {}

ErrorContextPtr dblite_cast_error::make_error_context(std::uint32_t code,
                                                      const std::string& message,
                                                      const char* file, std::uint32_t line) {
  return ErrorContextPtr(new ErrorContext(ErrorTraits<dblite_cast_error>::ClassName(),
                                          ErrorTraits<dblite_cast_error>::Subsystem(), code,
                                          message, file, line));
}

dblite_cast_error::dblite_cast_error(std::uint32_t code, const std::string& message,
                                     const char* file, std::uint32_t line)
    : Error(make_error_context(code, message, file, line)) {}

}  // namespace dblite
}  // namespace fabric
