/*
 * Turns the ways a business-logic request can fail into the single exception Error. RunGuarded
 * covers the sending, CheckOutcome the outcome carried by a decoded reply. Both throw through
 * RaiseSite::Raise, which adds the caller's place and a backtrace captured at that moment.
 */
#include "bl_iface/bl_error.h"

#include "Loom/protocol/error.h"
#include "common_files/conv.h"
#include "common_files/transport/error.h"
#include "libnet/error.h"

namespace BLIface {

Error::Error(ErrorReason::Type reason, const char* subsystem, const char* function,
             const char* file, int line, const std::vector<void*>& backtrace)
    : Error(reason, std::string(), subsystem, function, file, line, backtrace) {}

Error::Error(ErrorReason::Type reason, const std::string& description, const char* subsystem,
             const char* function, const char* file, int line,
             const std::vector<void*>& backtrace)
    : CommonFiles::Exception(description, function, file, line, backtrace),
      reason_(reason),
      subsystem_(subsystem) {}

namespace Proxy {

// Mapped by name instead of by a cast because the two enumerations number some reasons
// differently: InvalidTaskId is 4 in the reply and 3 in ErrorReason.
ErrorReason::Type ReasonOf(Protocol::ErrorType::Type type) {
  using T = Protocol::ErrorType;
  switch (type) {
    case T::OperationFailed: return ErrorReason::OperationFailed;
    case T::OperationNotAllowed: return ErrorReason::OperationNotAllowed;
    case T::InvalidTaskId: return ErrorReason::InvalidTaskId;
    case T::TaskAlreadyStarted: return ErrorReason::TaskAlreadyStarted;
    case T::TaskNotStarted: return ErrorReason::TaskNotStarted;
    case T::InvalidSettings: return ErrorReason::InvalidSettings;
    case T::TaskNameExists: return ErrorReason::TaskNameExists;
    case T::AVSNotReady: return ErrorReason::AVSNotReady;
    // Success would land here too, so callers must sort it out first, as CheckOutcome does.
    default: return ErrorReason::Unknown;
  }
}

void RaiseSite::Raise(ErrorReason::Type reason) const {
  throw Error(reason, subsystem, function, file, line, CommonFiles::bt::Capture());
}

void RaiseSite::Raise(ErrorReason::Type reason, const std::string& description) const {
  throw Error(reason, description, subsystem, function, file, line, CommonFiles::bt::Capture());
}

void CheckOutcome(const Settings::CommandError& outcome, const RaiseSite& site) {
  if (outcome.Type == Protocol::ErrorType::Success) return;
  site.Raise(ReasonOf(outcome.Type), CommonFiles::conv::ConvertWString()(outcome.Message));
}

// `context` is used only during the call, so it may point to an object on the caller's stack, as
// Guarded's does.
void RunGuarded(const RaiseSite& site, void (*send)(void*), void* context) {
  // The socket transports fail with Net::Error, other transports with
  // CommonFiles::Transport::Error; neither text reaches the caller.
  bool failed = false;
  // The handlers only set a flag; Raise runs after them, when the caught exception is already
  // gone.
  try {
    send(context);
  } catch (const Loom::protocol::Error&) {
    failed = true;
  } catch (const CommonFiles::Transport::Error&) {
    failed = true;
  } catch (const Net::Error&) {
    failed = true;
  }
  if (failed) site.Raise(ErrorReason::NetworkError);
}

}  // namespace Proxy
}  // namespace BLIface
