// The one exception that the business-logic proxies throw. The proxies come
// with the business-logic client.
#pragma once

#include <string>
#include <vector>

#include "common_files/exception.h"

namespace BLIface {

struct ErrorReason {
  enum Type {
    Unknown = 0,       // a result without meaning to the client
    NetworkError = 1,  // the transport or the request protocol failed
    OperationFailed = 2,
    InvalidTaskId = 3,
    OperationNotAllowed = 4,
    TaskAlreadyStarted = 5,
    TaskNotStarted = 6,
    InvalidSettings = 8,
    TaskNameExists = 9,
    AVSNotReady = 10,  // the virus database must be updated first
    NotImplemented = 999,
  };
};

// A failed business-logic operation: why (Reason()), the text that the
// service sent with its refusal (the description, empty when the client
// decided the reason itself), the proxy that raised it and where.
class Error : public CommonFiles::Exception {
 public:
  Error(ErrorReason::Type reason, const char* subsystem, const char* function, const char* file,
        int line, const std::vector<void*>& backtrace)
      : CommonFiles::Exception(std::string(), function, file, line, backtrace),
        reason_(reason),
        subsystem_(subsystem) {}
  Error(ErrorReason::Type reason, const std::string& description, const char* subsystem,
        const char* function, const char* file, int line, const std::vector<void*>& backtrace)
      : CommonFiles::Exception(description, function, file, line, backtrace),
        reason_(reason),
        subsystem_(subsystem) {}

  ErrorReason::Type Reason() const { return reason_; }

 private:
  ErrorReason::Type reason_;
  std::string subsystem_;
};

}  // namespace BLIface
