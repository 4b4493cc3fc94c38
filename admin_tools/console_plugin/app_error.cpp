/*
 * Fills in the error and its origin. Both constructors hand their text to init_msg, which copies
 * it into the object's own fixed buffer, so what() does not depend on the caller's string.
 */
#include "admin_tools/console_plugin/app_error.h"

#include <cassert>
#include <cstring>

application_error::context::context(const char* file_name, unsigned int line_number,
                                    const std::type_info* type, std::string information)
    : file((assert(file_name != nullptr && "Null file name"), file_name)),
      line(line_number),
      exception_type(type),
      info(std::move(information)) {}

application_error::application_error(const std::string& message, const context& origin)
    : origin_(origin) {
  init_msg(message.c_str());
}

application_error::application_error(const char* message, const context& origin) : origin_(origin) {
  init_msg(message);
}

void application_error::init_msg(const char* message) {
  assert(message != nullptr && *message != '\0' && "Empty error message");
  // A message that does not fit keeps its start and ends in "...".
  const std::size_t length = strnlen(message, kMessageCapacity);
  // strnlen stops at 256, so a smaller length means the NUL was found; the + 1 copies it too.
  if (length < kMessageCapacity) {
    std::memcpy(message_, message, length + 1);
  } else {
    // Of 300 characters 252 stay; "..." and its NUL fill bytes 252 to 255.
    std::memcpy(message_, message, kMessageCapacity - 4);
    std::memcpy(message_ + kMessageCapacity - 4, "...", 4);
  }
}
