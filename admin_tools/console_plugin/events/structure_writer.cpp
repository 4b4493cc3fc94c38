/*
 * Raises the errors of the header's templates out of line; the format error carries the caller's
 * file and line, not this function's own.
 */
#include "admin_tools/console_plugin/events/structure_writer.h"

#include "common_files/exception.h"

namespace console_events::detail {

void ThrowUnknownFormat(const char* file, unsigned line) {
  throw application_error("The data serialization format is unknown.",
                          application_error::context(file, line, nullptr, std::string()));
}

void ThrowUnfilledArray() {
  CF_THROW(CommonFiles::Exception, "Container has unfilled array elements");
}

}  // namespace console_events::detail
