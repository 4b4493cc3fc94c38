/*
 * Maps transport outcomes to the protocol's status codes and builds the exception text.
 */
#include "Loom/protocol/error.h"

namespace Loom {
namespace protocol {
namespace {

// There is no default label: Failure, like a value outside the list, leaves the switch and becomes
// TransportError.
Error::type_t CodeOf(CommonFiles::Transport::ErrorReason::Type reason) {
  using CommonFiles::Transport::ErrorReason;
  switch (reason) {
    case ErrorReason::NoError: return Error::NoError;
    case ErrorReason::Timeout: return Error::Timeout;
    case ErrorReason::PeerClosed: return Error::PeerClosed;
    case ErrorReason::Failure: break;
  }
  return Error::TransportError;
}

}  // namespace

Error::Error(type_t code, const std::string& description)
    : code_(code), description_(description) {}

Error::Error(const CommonFiles::Transport::Error& transport_error)
    : code_(CodeOf(transport_error.GetErrorReason())), description_(transport_error.Str()) {}

// The text is rebuilt in what_ on each call, so the pointer holds until the next call. Being
// noexcept, it swallows a failed allocation and returns what what_ then contains.
const char* Error::what() const noexcept {
  try {
    what_ = "Loom protocol error " + std::to_string(static_cast<std::uint32_t>(code_)) + ": " +
            description_;
  } catch (...) {
  }
  return what_.c_str();
}

void ErrorConvert(const CommonFiles::Transport::Error& transport_error,
                  const std::function<void(const Error&)>& handler) {
  handler(Error(transport_error));
}

}  // namespace protocol
}  // namespace Loom
