#include "supervisor/src/supervisor/service/control_connections.h"

#include <algorithm>
#include <atomic>
#include <utility>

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
  void Abort() override {
    if (Transport::AsyncTransportP inner = inner_.lock()) inner->Abort();
  }

  bool IdleSince(long since) const { return waiting_.load() <= 0 && last_.load() <= since; }
  long LastActive() const { return last_.load(); }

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

bool ControlConnections::FitsLocked(uid_t uid, std::size_t left_out) const {
  std::size_t mine = 0, service = 0, others = 0;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const Entry& e = entries_[i];
    if (i == left_out || e.closing || e.uid == 0) continue;
    if (e.uid == uid) ++mine;
    if (e.uid == service_user_)
      ++service;
    else
      ++others;
  }
  if (mine >= limits_.per_user) return false;
  const std::size_t reserved = limits_.root_reserve + limits_.service_reserve;
  const std::size_t shared = limits_.max > reserved ? limits_.max - reserved : 0;
  // The service's user fills its reserve first, then takes from what is
  // shared like everyone else.
  const std::size_t used =
      others + (service > limits_.service_reserve ? service - limits_.service_reserve : 0);
  if (uid == service_user_ && service < limits_.service_reserve) return true;
  return used < shared;
}

ControlConnections::Admission ControlConnections::Admit(uid_t uid,
                                                        Transport::AsyncTransportP transport,
                                                        long now) {
  Admission admission;
  std::shared_ptr<Counted> victim;
  {
    CommonFiles::MutexLock lock(mutex_);
    PruneLocked();
    if (uid != 0 && !FitsLocked(uid, entries_.size())) {
      // Short of a slot: the connection silent the longest whose slot would
      // do, if any has been silent long enough.
      std::vector<std::pair<long, std::size_t>> idle;
      for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].closing) continue;
        if (auto connection = entries_[i].connection.lock())
          if (connection->IdleSince(now - limits_.idle_seconds))
            idle.emplace_back(connection->LastActive(), i);
      }
      std::sort(idle.begin(), idle.end());
      for (const auto& [since, i] : idle) {
        if (!FitsLocked(uid, i)) continue;
        victim = entries_[i].connection.lock();
        entries_[i].closing = true;
        break;
      }
      if (!victim) return admission;
    }
    auto counted = std::make_shared<Counted>(transport, now);
    entries_.push_back(Entry{uid, counted});
    admission.transport = counted;
  }
  // Outside the lock: the close fails what the connection waited for, and
  // those callbacks may come back here. Closed now, not once its answers are
  // written: a peer that leaves them unread would keep the descriptor, which
  // the acceptor counts against everyone's slots, root's included.
  if (victim) {
    victim->Abort();
    admission.closed_idle = 1;
  }
  return admission;
}

std::size_t ControlConnections::Open(uid_t uid) const {
  CommonFiles::MutexLock lock(mutex_);
  return static_cast<std::size_t>(std::count_if(entries_.begin(), entries_.end(), [&](const Entry& e) {
    return e.uid == uid && !e.closing && !e.connection.expired();
  }));
}

std::size_t ControlConnections::Open() const {
  CommonFiles::MutexLock lock(mutex_);
  return static_cast<std::size_t>(std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) {
    return !e.closing && !e.connection.expired();
  }));
}

}  // namespace Supervisor
}  // namespace Loom
