// The desktop client's live event handlers (admin_tools/qtgui/src/
// event_thread.h): the event protocol's dispatch called as the request
// server calls it, through the subscription's adapter, with the event
// thread's handlers behind it posting to a receiver, every preference on.
// The input: one byte for the request's kind and protocol, the event
// identifier (a row of the event table by one byte, or any 8-byte number), one
// byte for the task, then the payload's bytes, read as the request server
// reads a payload.
//
// What each handler posts is checked: an event the dispatch decoded pops up
// once with its lines (a task's state change: its line unless the state is
// passing, the on-access warning when that task stops or is suspended, and
// the task change for the windows); an event no row decodes pops up as the
// unknown event's warning; a payload that does not read reaches the error
// handler, which pops up the critical "not available" and throws, ending the
// subscription. A finding is a sanitizer report, a slow or failing handler,
// or other balloons than these.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QSettings>
#include <QtGlobal>
#include <QString>

#include "Loom/protocol/error.h"
#include "Loom/protocol/payload.h"
#include "admin_tools/qtgui/src/event_thread.h"
#include "admin_tools/qtgui/src/gui_events.h"
#include "admin_tools/qtgui/src/settings.h"
#include "event_manager_iface/event_handlers.h"
#include "event_manager_iface/event_protocol.h"
#include "event_manager_iface/event_table.h"
#include "fuzz/fuzz_target.h"

namespace fuzz::gui_events {
namespace {

namespace Events = EventManagerIface::Events;
using EventManagerIface::EventTypeEnum;
using Loom::protocol::id_t;
using VigilManager::EventThread;
using VigilManager::MessagePopupEvent;
using VigilManager::TaskChangedEvent;

#define HALVGARD_FUZZ_EVENT_ID_(id, name, suffix, payload) id,
constexpr id_t kEventIds[] = {HALVGARD_EVENT_TABLE(HALVGARD_FUZZ_EVENT_ID_)};
#undef HALVGARD_FUZZ_EVENT_ID_

constexpr unsigned long long kOasTaskId = 8;

// What reached the GUI thread.
class Receiver : public QObject {
 public:
  struct Posted {
    int kind;
    int type;  // a balloon's
    QString text;
  };
  std::vector<Posted> posted;

 protected:
  void customEvent(QEvent* event) override {
    Posted p{event->type(), -1, QString()};
    if (event->type() == MessagePopupEvent::kType) {
      auto* popup = static_cast<MessagePopupEvent*>(event);
      p.type = popup->getType();
      p.text = popup->getMessage();
    }
    posted.push_back(p);
  }
};

// Which handler operation the dispatch called.
enum class Called { None, Event, TaskState, Unknown, Error };

class Recording : public EventThread::EventHandlers {
 public:
  explicit Recording(QObject* receiver)
      : EventThread::EventHandlers(receiver, [](VigilManager::TaskId, VigilManager::TaskPWrapper&) {
          return false;
        }) {}

#define HALVGARD_FUZZ_ON_(id, name, suffix, payload)                                      \
  void On##suffix(const payload& data, unsigned long long task, unsigned long long second) \
      override {                                                                          \
    Note(EventTypeEnum::et##suffix, data);                                                \
    EventThread::EventHandlers::On##suffix(data, task, second);                           \
  }
  HALVGARD_EVENT_TABLE(HALVGARD_FUZZ_ON_)
#undef HALVGARD_FUZZ_ON_

  void OnUnknownEventHandler(unsigned long long event, unsigned long long task,
                             unsigned long long second) override {
    called = Called::Unknown;
    EventThread::EventHandlers::OnUnknownEventHandler(event, task, second);
  }
  void OnErrorHandler(const Loom::protocol::Error& error) override {
    called = Called::Error;
    EventThread::EventHandlers::OnErrorHandler(error);
  }

  Called called = Called::None;
  Loom::Settings::TaskState::Type state{};

 private:
  template <class Payload>
  void Note(EventTypeEnum::Type id, const Payload& data) {
    if constexpr (std::is_same_v<Payload, Loom::Events::Settings::TaskStateEventData>) {
      if (id == EventTypeEnum::etTaskStateChangedEvent) {
        called = Called::TaskState;
        state = data.TaskState;
        return;
      }
    }
    called = Called::Event;
  }
};

bool Passing(Loom::Settings::TaskState::Type state) {
  using S = Loom::Settings::TaskState;
  return state == S::Stopping || state == S::Starting || state == S::Suspending ||
         state == S::Resuming;
}

void CheckPosted(const Recording& handlers, const Receiver& receiver, unsigned long long task) {
  const auto& posted = receiver.posted;
  const auto popups = [&](int type) {
    int n = 0;
    for (const auto& p : posted) {
      if (p.kind != MessagePopupEvent::kType || p.type != type) continue;
      Check(!p.text.isEmpty(), "an empty balloon");
      ++n;
    }
    return n;
  };
  switch (handlers.called) {
    case Called::None:
      Check(posted.empty(), "a balloon for an event no handler was called for");
      return;
    case Called::Event:
      Check(posted.size() == 1 && posted[0].kind == MessagePopupEvent::kType &&
                !posted[0].text.isEmpty(),
            "an event does not pop up once with its lines");
      return;
    case Called::TaskState: {
      using S = Loom::Settings::TaskState;
      if (Passing(handlers.state)) {
        Check(posted.empty(), "a passing task state pops up");
        return;
      }
      const bool oas_off =
          task == kOasTaskId && (handlers.state == S::Stopped || handlers.state == S::Suspended);
      Check(popups(MessagePopupEvent::Information) == 1, "a task state change without its line");
      Check(popups(MessagePopupEvent::Warning) == (oas_off ? 1 : 0),
            "the on-access warning is wrong for the task's state");
      Check(posted.back().kind == TaskChangedEvent::kType, "the windows hear of no task change");
      Check(posted.size() == (oas_off ? 3u : 2u), "a task state change posts more");
      return;
    }
    case Called::Unknown:
      Check(posted.size() == 1 && popups(MessagePopupEvent::Warning) == 1,
            "an unknown event does not pop up as one warning");
      return;
    case Called::Error:
      Check(posted.size() == 1 && popups(MessagePopupEvent::Critical) == 1,
            "a delivery's error does not pop up as one critical balloon");
      return;
  }
}

}  // namespace

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  static const bool settled = [] {
    // The preferences from nowhere, every level and category on.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QStringLiteral("/proc/self/nonexistent-halvgard-fuzz"));
    // The toolkit's warnings and the handlers' debug lines are no findings.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    if (!QCoreApplication::instance()) {
      static int argc = 1;
      static char name[] = "fuzz";
      static char* argv[] = {name, nullptr};
      new QCoreApplication(argc, argv);  // the process's one, kept to its end
    }
    UseUtf8Locale();
    ::Settings& s = ::Settings::get();
    s.severity = 4;
    s.fileScanEnabled = s.updateEnabled = s.otherEnabled = true;
    return true;
  }();
  (void)settled;

  Input in(data, size);
  const std::uint8_t kind = in.Byte();
  const id_t protocol = kind & 0x80 ? in.Number<std::uint32_t>() : Events::kEventProtocolId;
  const id_t id = kind & 0x40 ? in.Number<std::uint64_t>()
                              : kEventIds[in.Byte() % std::size(kEventIds)];
  const unsigned long long task = in.Byte() % 12;
  const std::string bytes = in.Rest();
  const auto* first = reinterpret_cast<const unsigned char*>(bytes.data());
  const fabric::Serialization::ConstContainerPtr payload =
      Loom::protocol::create_container(first, first + bytes.size());

  Receiver receiver;
  auto handlers = std::make_shared<Recording>(&receiver);
  auto adapter = std::make_shared<Events::ClientEventHandler<Events::IEventHandlers>>(handlers);
  // No transport: the answers go nowhere, as on a connection already closed.
  const auto server = Events::event_protocol<Loom::protocol::AsyncServer>::Start(
      CommonFiles::Transport::AsyncTransportWeakP(), adapter);
  try {
    server->OnEvent(protocol, id, task, 9, 10, payload);
  } catch (const Loom::protocol::Error&) {
    Check(handlers->called == Called::Error, "a handler throws for an event it took");
  }
  QCoreApplication::sendPostedEvents(&receiver);
  CheckPosted(*handlers, receiver, task);
  return 0;
}

}  // namespace fuzz::gui_events
