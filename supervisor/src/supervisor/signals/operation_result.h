// The outcome of an asynchronous start or stop of a product or task process.
#pragma once

#include <string>
#include <utility>

#include "Loom/supervisor_protocol/sv_enums.h"

namespace Loom {
namespace Supervisor {

// One reason code of `ErrorKind` (a struct with a nested enumeration
// `Type`); the outcome failed when the reason is not 1. A failure may carry
// the words that say what happened, for whoever asked (they do not take
// part in comparisons).
template <class ErrorKind>
class OperationResult {
 public:
  typedef typename ErrorKind::Type Type;

  explicit OperationResult(Type reason, std::wstring message = std::wstring())
      : reason_(reason), message_(std::move(message)) {}

  bool Failed() const { return reason_ != static_cast<Type>(1); }
  Type GetReason() const { return reason_; }
  const std::wstring& GetMessage() const { return message_; }

  bool operator==(const OperationResult& other) const { return reason_ == other.reason_; }

 private:
  Type reason_;
  std::wstring message_;
};

typedef OperationResult<Protocol::ErrorType> TaskProcessResult;

}  // namespace Supervisor
}  // namespace Loom
