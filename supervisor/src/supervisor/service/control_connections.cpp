#include "supervisor/src/supervisor/service/control_connections.h"

#include <algorithm>
#include <atomic>

#include "libnet/loop_clock.h"

namespace Loom {
namespace Supervisor {

namespace Transport = CommonFiles::Transport;

// One served connection: every packet in is a request that waits for its
// answer until a packet goes out; either is activity.
class ControlConnections::Counted : public Transport::IAsyncTransport,
                                    public std::enable_shared_from_this<Counted> {
 public:
  Counted(const Transport::AsyncTransportP& inner, long now) : inner_(inner), last_(now) {}

  void AsyncSend(Transport::ByteRange payload, SendCallback done) override {
    Transport::AsyncTransportP inner = Answering();
    if (!inner) return Gone(done);
    inner->AsyncSend(payload, Completion(std::move(done)));
  }
  void AsyncSendKept(Transport::ByteRange head, const Transport::ByteRange* body, int count,
                     std::shared_ptr<const void> keep, SendCallback done) override {
    Transport::AsyncTransportP inner = Answering();
    if (!inner) return Gone(done);
    inner->AsyncSendKept(head, body, count, std::move(keep), Completion(std::move(done)));
  }
  void AsyncRecv(RecvCallback on_packet) override {
    Transport::AsyncTransportP inner = inner_.lock();
    if (!inner) {
      if (on_packet) on_packet(Transport::Error(Transport::ErrorReason::Failure), {nullptr, nullptr});
      return;
    }
    // The loop keeps the inner transport while it reads, and with it this
    // object through the callback.
    std::shared_ptr<Counted> self = shared_from_this();
    inner->AsyncRecv([self, on_packet](const Transport::Error& outcome,
                                       Transport::ByteRange packet) {
      if (!outcome.IsError()) {
        ++self->waiting_;
        self->last_ = Net::LoopClock::Now();
      }
      if (on_packet) on_packet(outcome, packet);
    });
  }
  void Shutdown() override {
    if (Transport::AsyncTransportP inner = inner_.lock()) inner->Shutdown();
  }

  bool IdleSince(long since) const { return waiting_.load() <= 0 && last_.load() <= since; }

 private:
  // An answer leaves: its request no longer waits.
  Transport::AsyncTransportP Answering() {
    --waiting_;
    last_ = Net::LoopClock::Now();
    return inner_.lock();
  }
  SendCallback Completion(SendCallback done) {
    std::shared_ptr<Counted> self = shared_from_this();
    return [self, done](const Transport::Error& outcome) {
      self->last_ = Net::LoopClock::Now();
      if (done) done(outcome);
    };
  }
  static void Gone(const SendCallback& done) {
    if (done) done(Transport::Error(Transport::ErrorReason::Failure));
  }

  std::weak_ptr<Transport::IAsyncTransport> inner_;
  std::atomic<int> waiting_{0};
  std::atomic<long> last_;
};

void ControlConnections::PruneLocked() {
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                [](const Entry& e) { return e.connection.expired(); }),
                 entries_.end());
}

bool ControlConnections::Admit(uid_t uid) {
  if (uid == 0) return true;
  CommonFiles::MutexLock lock(mutex_);
  PruneLocked();
  std::size_t others = 0, mine = 0;
  for (const Entry& e : entries_) {
    if (e.uid == 0) continue;
    ++others;
    if (e.uid == uid) ++mine;
  }
  const std::size_t shared = limits_.max > limits_.root_reserve ? limits_.max - limits_.root_reserve : 0;
  return mine < limits_.per_user && others < shared;
}

Transport::AsyncTransportP ControlConnections::Track(uid_t uid, Transport::AsyncTransportP transport,
                                                     long now) {
  auto counted = std::make_shared<Counted>(transport, now);
  CommonFiles::MutexLock lock(mutex_);
  PruneLocked();
  entries_.push_back(Entry{uid, counted});
  return counted;
}

std::size_t ControlConnections::CloseIdle(long now) {
  std::vector<std::shared_ptr<Counted>> idle;
  {
    CommonFiles::MutexLock lock(mutex_);
    PruneLocked();
    for (const Entry& e : entries_)
      if (auto connection = e.connection.lock())
        if (connection->IdleSince(now - limits_.idle_seconds)) idle.push_back(connection);
  }
  // Outside the lock: a shutdown may complete at once and end the
  // connection.
  for (const auto& connection : idle) connection->Shutdown();
  return idle.size();
}

std::size_t ControlConnections::Open(uid_t uid) const {
  CommonFiles::MutexLock lock(mutex_);
  return static_cast<std::size_t>(std::count_if(entries_.begin(), entries_.end(), [&](const Entry& e) {
    return e.uid == uid && !e.connection.expired();
  }));
}

std::size_t ControlConnections::Open() const {
  CommonFiles::MutexLock lock(mutex_);
  return static_cast<std::size_t>(std::count_if(
      entries_.begin(), entries_.end(), [](const Entry& e) { return !e.connection.expired(); }));
}

}  // namespace Supervisor
}  // namespace Loom
