// The request protocol's error: a status code as it travels in answers, and a
// description.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>

#include "common_files/transport/error.h"

namespace Loom {
namespace protocol {

class Error : public std::exception {
 public:
  // Wire values of an answer's status. Any other number a peer sends is kept
  // as it came.
  enum type_t : std::uint32_t {
    NoError = 0,
    TransportError = 1,
    PeerClosed = 2,
    Timeout = 3,
    // 4 is not used.
    ProcessingError = 5,
    IdMismatch = 6,
    BadMessage = 7,
  };

  Error(type_t code, const std::string& description);
  // Failure -> 1, PeerClosed -> 2, Timeout -> 3, NoError -> 0, with the
  // transport error's text.
  explicit Error(const CommonFiles::Transport::Error& transport_error);

  bool IsError() const { return code_ != NoError; }
  type_t Code() const { return code_; }
  std::string Descr() const { return description_; }
  // "Loom protocol error <code>: <description>"
  const char* what() const noexcept override;

 private:
  type_t code_;
  std::string description_;
  mutable std::string what_;
};

// Builds an Error from every transport outcome, success included, and hands
// it to `handler`; the receiver tests IsError.
void ErrorConvert(const CommonFiles::Transport::Error& transport_error,
                  const std::function<void(const Error&)>& handler);

// A header ended before one of its fields; converted to Error 7 before it
// leaves the protocol layer.
class DeserializeError {};

}  // namespace protocol
}  // namespace Loom
