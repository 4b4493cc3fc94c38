// Tests only: a peer that pipelines requests and never reads their answers,
// and what the process holds meanwhile, for the tests that show a server
// built on this library keeping to its memory bound.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace Net {
namespace testing {

// Bytes the process's allocator has handed out and not taken back. Under the
// sanitizers it is their allocator's count (freed blocks waiting in the
// address sanitizer's quarantine are not in it); otherwise the C library's.
// A process's resident size would count those, and the sanitizers' shadow
// memory, and tell little about what a server holds.
std::size_t HeapInUse();

// Sends `request` (one framed packet) on a new connection to `path` and
// returns the first framed packet that comes back, length field included.
// Throws std::runtime_error when none comes within the tests' wait limit.
std::string RoundTrip(const std::string& path, const std::string& request);

struct FloodOutcome {
  std::size_t sent = 0;        // requests the server's socket took
  std::size_t most_held = 0;   // the most HeapInUse() rose above its start
  bool stalled = false;        // the server stopped reading before the end
};

// Connects to the local socket at `path` and sends `request` (one framed
// packet) `count` times without reading anything. Whenever the socket takes
// no more, `serve_other` runs (a whole request and answer on another
// connection, which must succeed: the server serves others meanwhile); when
// the server has then read nothing more of this connection, it has stopped
// reading it, and the flood ends there. A server that reads on gets every
// request. The connection stays open until the flood ends; HeapInUse() is
// read after every round of `serve_other`, and at the end, against its value
// before the first request. Throws std::runtime_error when the connection or
// `serve_other` fails.
FloodOutcome FloodUnread(const std::string& path, const std::string& request, std::size_t count,
                         const std::function<void()>& serve_other);

}  // namespace testing
}  // namespace Net
