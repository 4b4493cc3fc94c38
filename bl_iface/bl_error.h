// The one error of the business-logic proxies, and the rule by which every
// proxy operation turns the outcome of a request into success or this error.
#pragma once

#include <string>
#include <type_traits>
#include <vector>

#include "bl_iface/bl_types.h"
#include "common_files/exception.h"

namespace BLIface {

struct ErrorReason {
  enum Type : int {
    Unknown = 0,       // the service answered with a result the client cannot read
    NetworkError = 1,  // the transport or the request protocol failed
    OperationFailed = 2,
    InvalidTaskId = 3,
    OperationNotAllowed = 4,
    TaskAlreadyStarted = 5,
    TaskNotStarted = 6,
    InvalidSettings = 8,
    TaskNameExists = 9,
    AVSNotReady = 10,
    NotImplemented = 999,
  };
};

// Description, function, file, line and backtrace go to the base; what() is
// the base's. The subsystem is the raising proxy's name.
class Error : public CommonFiles::Exception {
 public:
  Error(ErrorReason::Type reason, const char* subsystem, const char* function, const char* file,
        int line, const std::vector<void*>& backtrace);
  Error(ErrorReason::Type reason, const std::string& description, const char* subsystem,
        const char* function, const char* file, int line, const std::vector<void*>& backtrace);

  ErrorReason::Type Reason() const { return reason_; }

 private:
  ErrorReason::Type reason_;
  std::string subsystem_;
};

namespace Proxy {

inline constexpr const char* SettingsManagerSubsystem = "SettingsManagerProxy";
inline constexpr const char* TaskManagerSubsystem = "TaskManagerProxy";

// The reason a refusal of result type `type` becomes: 3 and 4 swap, every
// unlisted value is Unknown.
ErrorReason::Type ReasonOf(Protocol::ErrorType::Type type);

// Where an error is raised: the proxy's name and the raising operation.
struct RaiseSite {
  const char* subsystem;
  const char* function;
  const char* file;
  int line;

  [[noreturn]] void Raise(ErrorReason::Type reason) const;
  [[noreturn]] void Raise(ErrorReason::Type reason, const std::string& description) const;
};

#define BLIFACE_RAISE_SITE(subsystem) \
  (::BLIface::Proxy::RaiseSite{(subsystem), __PRETTY_FUNCTION__, __FILE__, __LINE__})

// Throws the mapped reason with the message (converted to the locale's
// encoding, "?" for what it cannot hold) unless `outcome` is a success.
void CheckOutcome(const Settings::CommandError& outcome, const RaiseSite& site);

// Runs `send`; a transport or request-protocol failure becomes NetworkError
// with an empty description, anything else passes unchanged.
void RunGuarded(const RaiseSite& site, void (*send)(void*), void* context);

template <class Send>
void Guarded(const RaiseSite& site, Send&& send) {
  using Fn = std::remove_reference_t<Send>;
  RunGuarded(site, [](void* f) { (*static_cast<Fn*>(f))(); }, &send);
}

}  // namespace Proxy
}  // namespace BLIface
