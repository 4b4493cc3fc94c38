// The outcome of a transport operation: a value with no mutators, never
// thrown.
#pragma once

#include <string>

namespace CommonFiles {
namespace Transport {

struct ErrorReason {
  enum Type {
    Failure = 0,     // the text says why
    NoError = 1,
    Timeout = 2,     // a read or write did not complete within the time-out
    PeerClosed = 3,  // end of data on a read
  };
};

class Error {
 public:
  Error() = default;  // NoError, empty text
  explicit Error(ErrorReason::Type reason) : reason_(reason) {}
  Error(ErrorReason::Type reason, const std::string& text) : reason_(reason), text_(text) {}
  // A failure described by `text`.
  explicit Error(const std::string& text) : reason_(ErrorReason::Failure), text_(text) {}

  // True for every reason but NoError: a time-out and a closed peer count.
  bool IsError() const { return reason_ != ErrorReason::NoError; }
  ErrorReason::Type GetErrorReason() const { return reason_; }
  std::string Str() const { return text_; }

 private:
  ErrorReason::Type reason_ = ErrorReason::NoError;
  std::string text_;
};

}  // namespace Transport
}  // namespace CommonFiles
