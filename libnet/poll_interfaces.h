// The vocabulary on which the poll loop and every descriptor class meet: what
// a descriptor registers with (IPoller), a watched descriptor (Fd), what the
// loop calls for it (IHandler), and the interest masks.
#pragma once

#include <memory>

namespace Net {

class Fd;
class IHandler;
class IPoller;
class ListenSocket;

// Interest masks of the poll loop and wait masks of Fd_IO::Poll.
struct PollMask {
  enum Type : long {
    None = 0,
    Read = 2,
    Write = 4,
    ReadWrite = 6,
    // Polled like Write, but its bit is cleared on its own when it fires.
    WriteSecond = 8,
  };
};

typedef std::shared_ptr<Fd> FdP;
typedef std::weak_ptr<Fd> FdWeakP;
typedef std::shared_ptr<IHandler> HandlerP;

// What descriptors register with. Pollers keep strong references to the
// descriptors registered with them and hand weak ones to the handler calls.
class IPoller {
 public:
  virtual ~IPoller() = default;
  // Watches a listening socket for connections until it is removed.
  virtual void SetPoll(std::weak_ptr<ListenSocket> listener) = 0;
  // Adds `mask` (a PollMask, not None) to the descriptor's interest.
  virtual void SetPoll(std::weak_ptr<Fd> fd, long mask) = 0;
  // SetPoll for a descriptor that its caller holds, as a descriptor asking
  // for its next read or write does: a poller may take it more cheaply.
  virtual void Arm(const FdP& fd, long mask) { SetPoll(std::weak_ptr<Fd>(fd), mask); }
  virtual void RemovePoll(std::weak_ptr<Fd> fd) = 0;
  // Wakes a loop that waits in poll: after a registered descriptor was
  // removed and closed, its number may still sit in the set being waited on,
  // keeping the connection open until the loop polls again without it.
  // Pollers without a waiting thread need do nothing.
  virtual void Wake() {}
};

// What the loop calls for a descriptor: when it became ready, when a time-out
// expired, whether it is busy, and when the loop shuts down.
class IHandler {
 public:
  virtual ~IHandler() = default;
  virtual bool busy(std::weak_ptr<Fd> fd) const = 0;
  virtual void shutdown(std::weak_ptr<Fd> fd) = 0;
  virtual void poll_in(std::weak_ptr<Fd> fd) = 0;
  virtual void poll_out(std::weak_ptr<Fd> fd) = 0;
  virtual void poll_in_timeout(std::weak_ptr<Fd> fd) = 0;
  virtual void poll_out_timeout(std::weak_ptr<Fd> fd) = 0;
};

// A watched descriptor, always owned by a shared_ptr. Time-outs are whole
// seconds of the loop clock; any value below 1 means none. A descriptor
// number below 0 means closed.
class Fd {
 public:
  virtual ~Fd() = default;
  virtual HandlerP get_handler() = 0;
  virtual void set_handler(HandlerP handler) = 0;
  virtual int get_read_timeout() = 0;
  virtual int get_write_timeout() = 0;
  virtual int get_fd() = 0;
};

}  // namespace Net
