// The one exception type of the networking library. The system's text for
// an error number is CommonFiles::Util::GetErrnoMsg (common_files/exception.h).
#pragma once

#include <exception>
#include <string>

namespace Net {

class Error : public std::exception {
 public:
  explicit Error(const std::string& message, int error_number = 0)
      : message_(message), errno_(error_number) {}

  const char* what() const noexcept override { return message_.c_str(); }
  // The errno the failure came with, 0 when none was given.
  int ErrorNumber() const { return errno_; }

 private:
  std::string message_;
  int errno_;
};

}  // namespace Net
