// What the supervisor's servers (the control-command server,
// supervisor_server.h, and the two watchdog links, watchdog_server.h) answer
// a request they refuse with, and what they share in answering: the texts
// of their refusals, the text of the exception being handled, the gate that
// lets one answer through and the reading of a request's body.
#pragma once

#include <atomic>
#include <exception>
#include <optional>
#include <string>

#include "Loom/protocol/payload.h"

namespace Loom {
namespace Supervisor {
namespace detail {

inline constexpr char kUnknownCommand[] = "Unknown command received";
inline constexpr char kCommandsNotAllowed[] = "Commands are not allowed by interface";
inline constexpr char kEventsNotAllowed[] = "Events are not allowed by interface";
inline constexpr char kUnknownIpcCommand[] = "Unknow IPC comannd received";
inline constexpr char kUnknownIpcEvent[] = "Unknow IPC event received";
inline constexpr char kCantDeserialize[] = "Can`t deserialize:";
inline constexpr char kNoBody[] = "the request has no body or its body is not a valid container";
inline constexpr char kClosedByClient[] = "Connection has been already closed by client";
inline constexpr char kAlreadyAnswered[] = "Can`t find unique_id in queue";
inline constexpr char kUnknownException[] = "unknown exception";

// The text of the exception being handled: its what(), or "unknown
// exception" for one that is no std::exception. Only inside a catch block.
std::string CurrentExceptionText();

// Lets exactly one answer through: the handler's reply or the dispatcher's
// failure answer, whichever comes first, from whichever thread.
class AnswerOnce {
 public:
  bool Take() { return !taken_.exchange(true); }

 private:
  std::atomic<bool> taken_{false};
};

// Reads `body` into `request`. Nothing when it read; else the refusal's
// text: "Can`t deserialize:" followed by the reader's text, or by kNoBody
// where there is no body.
template <class Body>
std::optional<std::string> ReadBody(const fabric::Serialization::ConstContainerPtr& body,
                                    Body& request) {
  std::string reason = kNoBody;
  if (body) {
    try {
      protocol::def_deserialize(request, body);
      return std::nullopt;
    } catch (const std::exception& e) {
      reason = e.what();
    }
  }
  return kCantDeserialize + reason;
}

}  // namespace detail
}  // namespace Supervisor
}  // namespace Loom
