// Reading a request and writing an answer body, for the stand-in services.
#pragma once

#include <stdexcept>

#include "Loom/protocol/payload.h"
#include "standins/standin_server.h"

namespace Standins {

// The command's request; throws (answered with status 5) when it has none
// or it does not read.
template <class Request>
Request Read(const Command& command) {
  if (!command.payload) throw std::runtime_error("request without a body");
  Request request;
  Loom::protocol::def_deserialize(request, command.payload);
  return request;
}

template <class Answer>
fabric::Serialization::ContainerPtr Write(const Answer& answer) {
  fabric::Serialization::ContainerPtr body = Loom::protocol::create_container();
  Loom::protocol::def_serialize(answer, body);
  return body;
}

}  // namespace Standins
