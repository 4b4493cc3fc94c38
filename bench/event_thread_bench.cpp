// Live events in the desktop client: a burst of kBurst threat detections from
// the stand-in event manager, each acknowledged before the next (as the event
// protocol asks), through the client's listener, the event thread's handlers
// (preferences, message lines, shortening) and the balloon events posted to
// a receiver on this (the GUI) thread. The event thread is the client's own,
// subscribed through the process's facade over the stand-in product found as
// the installed one. The time runs from the subscription's state refresh to
// the last balloon received; the subscription itself is a counter.
//
// Beside it, in the same run: the same burst through the facade's
// subscription alone, into handlers that only count (the listener, decoding
// and acknowledgements, on this thread; no preferences, texts or posting);
// and the floor, as many round trips over a bare local socket pair, each a
// request of the event's size and a 24-byte answer.
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QEventLoop>
#include <QSettings>
#include <QTimer>
#include <benchmark/benchmark.h>

#include "admin_tools/admin_facade/testing/standin_product.h"
#include "admin_tools/qtgui/src/event_thread.h"
#include "admin_tools/qtgui/src/settings.h"
#include "event_manager_iface/event_payloads.h"
#include "event_manager_iface/testing/fake_event_sender.h"

namespace {

using namespace VigilManager;
using Clock = std::chrono::steady_clock;

constexpr int kBurst = 1000;

// A detection whose object line the balloon shortens.
Vigil::Events::ThreatDetectedEventData Threat() {
  const Vigil::Events::ObjectProcessingData object(
      L"/home/user/Documents/Projects/archive/2026/reports/quarterly/final/report.pdf",
      Vigil::Events::ObjectProcessedSource::LocalFile);
  return Vigil::Events::ThreatDetectedEventData(object, L"report.pdf", L"EICAR-Test-File",
                                                Loom::Settings::VerdictType::Malware,
                                                Loom::Settings::DangerLevel::High,
                                                Vigil::Events::DetectCertainty::Sure);
}

// Counts what the event thread posts; ends `loop` at the last balloon.
class Receiver : public QObject {
 public:
  explicit Receiver(QEventLoop& loop) : loop_(loop) {}
  Clock::time_point refreshed, last;
  int balloons = 0;

 protected:
  void customEvent(QEvent* event) override {
    if (event->type() == UpdateStateEvent::kType) refreshed = Clock::now();
    if (event->type() != MessagePopupEvent::kType) return;
    if (++balloons == kBurst) {
      last = Clock::now();
      loop_.quit();
    }
  }

 private:
  QEventLoop& loop_;
};

void BM_EventThread_Burst(benchmark::State& state) {
  admin_facade_testing::StandinProduct product;
  Standins::Delivery delivery;
  delivery.events.push_back(Standins::ScriptedEvent::Of(3, Threat(), 9));
  delivery.stream = kBurst - 1;
  product.event_manager->SetDelivery(delivery);
  double subscribe_ms = 0;

  for (auto _ : state) {
    QEventLoop loop;
    Receiver receiver(loop);
    EventThreadServices services = defaultEventThreadServices();
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    deadline.start(60000);

    const Clock::time_point started = Clock::now();
    EventThread thread(&receiver, services);
    loop.exec();
    const bool complete = receiver.balloons == kBurst;

    // The thread waits in a poll call: the stop wakes it.
    thread.stop();
    if (!complete) {
      state.SkipWithError("not every balloon arrived within a minute");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(receiver.last - receiver.refreshed).count());
    subscribe_ms += std::chrono::duration<double, std::milli>(receiver.refreshed - started).count();
  }
  state.SetItemsProcessed(state.iterations() * kBurst);
  if (state.iterations() > 0) state.counters["subscribe_ms"] = subscribe_ms / state.iterations();
}
BENCHMARK(BM_EventThread_Burst)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

// Counts threat detections; every other operation does nothing.
class CountingHandlers : public EventManagerIface::Events::IEventHandlers {
 public:
#define BENCH_ON_(id, name, suffix, payload)                                        \
  void On##suffix(const payload&, unsigned long long, unsigned long long) override { \
    count += id == 3;                                                             \
  }
  HALVGARD_EVENT_TABLE(BENCH_ON_)
#undef BENCH_ON_
  void OnUnknownEventHandler(unsigned long long, unsigned long long, unsigned long long) override {}
  void OnErrorHandler(const Loom::protocol::Error& error) override { throw error; }
  int count = 0;
};

void BM_Subscription_Burst(benchmark::State& state) {
  admin_facade_testing::StandinProduct product;
  Standins::Delivery delivery;
  delivery.events.push_back(Standins::ScriptedEvent::Of(3, Threat(), 9));
  delivery.stream = kBurst - 1;
  product.event_manager->SetDelivery(delivery);
  CommonFiles::testing::TempFolder sockets;
  Vigil::AdminFacade facade;
  for (auto _ : state) {
    state.PauseTiming();
    auto handlers = std::make_shared<CountingHandlers>();
    Vigil::AdminFacade::EventPollFunction poll =
        facade.eventManagerSubscribe(sockets.path(), handlers, {}, {});
    state.ResumeTiming();
    // Each event is answered before the next is sent: the last poll call
    // returns with the last event handled.
    while (handlers->count < kBurst) poll();
    state.PauseTiming();
    poll = nullptr;
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kBurst);
}
BENCHMARK(BM_Subscription_Burst)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// The floor: kBurst round trips over a bare socket pair, the peer sending a
// request of the event's framed size and waiting for a 24-byte answer.
void BM_Baseline_BareSocketRoundTrips(benchmark::State& state) {
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) {
    state.SkipWithError("socketpair failed");
    return;
  }
  // Length, message type, protocol, event, task, runtime task, unique id.
  constexpr std::size_t kEnvelope = 4 + 4 + 5 * 8;
  const std::size_t request_size =
      kEnvelope + EventManagerIface::testing::FakeEventSender::Payload(Threat()).size();
  constexpr std::size_t kAnswer = 24;
  std::thread peer([fd = fds[1], request_size] {
    std::vector<char> request(request_size);
    char answer[kAnswer] = {};
    for (;;) {
      std::size_t got = 0;
      while (got < request_size) {
        const ssize_t n = ::read(fd, request.data() + got, request_size - got);
        if (n <= 0) return;
        got += static_cast<std::size_t>(n);
      }
      if (::write(fd, answer, kAnswer) != static_cast<ssize_t>(kAnswer)) return;
    }
  });
  std::vector<char> request(request_size);
  char answer[kAnswer];
  for (auto _ : state) {
    for (int i = 0; i < kBurst; ++i) {
      if (::write(fds[0], request.data(), request_size) != static_cast<ssize_t>(request_size)) break;
      std::size_t got = 0;
      while (got < kAnswer) {
        const ssize_t n = ::read(fds[0], answer + got, kAnswer - got);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * kBurst);
  state.counters["request_bytes"] = static_cast<double>(request_size);
  ::close(fds[0]);
  peer.join();
  ::close(fds[1]);
}
BENCHMARK(BM_Baseline_BareSocketRoundTrips)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // The handlers' texts need the application (translators); the preferences
  // live in a store of the benchmark's own, at their defaults (threshold 2:
  // every detection pops up as a warning).
  QCoreApplication application(argc, argv);
  CommonFiles::testing::TempFolder store;
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, store.path().c_str());
  Settings::get().langIndex = 0;
  Settings::get().setupLanguage();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
