// How long a blocking request may take: the deadline every client of this
// system gives each send and each wait for an answer, so that a service that
// stops answering (stopped, hung, flooded) fails the request instead of
// holding its caller for ever. One process-wide value, 30 seconds
// (kRequestDeadlineSeconds); only the test build moves it
// (libnet/testing/request_deadline.h).
#pragma once

#include <chrono>

namespace Net {

// The deadline now in force. Any thread.
std::chrono::milliseconds RequestDeadline();

}  // namespace Net
