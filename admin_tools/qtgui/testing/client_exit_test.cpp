// The desktop client ends cleanly on SIGTERM while events arrive: the event
// loop ends with 0, the event thread is stopped and joined before the
// windows, the application object and the process's statics go (its
// subscription is gone from the event manager by then), and nothing races
// on the way (the test also runs under ThreadSanitizer).
//
// The client runs as the program runs it (runClient over a QtguiApplication)
// against the stand-in product in this process, whose event manager streams
// threat events at the client's listener without end; the termination
// signal comes once the tray icon has received a few of them.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

#include <QEvent>
#include <QObject>
#include <QTemporaryDir>

#include "admin_tools/admin_facade/admin_facade.h"
#include "admin_tools/admin_facade/testing/standin_product.h"
#include "admin_tools/qtgui/src/gui_events.h"
#include "admin_tools/qtgui/src/widgets/client_run.h"
#include "admin_tools/qtgui/src/widgets/qtgui_application.h"
#include "admin_tools/qtgui/src/widgets/testing/widget_helpers.h"
#include "event_manager_iface/event_payloads.h"

namespace {

// Counts the balloons posted to any object of the GUI thread; at the fifth
// the process signals itself.
class TerminateAfterBalloons : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == VigilManager::MessagePopupEvent::kType && ++seen_ == 5)
      ::kill(::getpid(), SIGTERM);
    return QObject::eventFilter(watched, event);
  }
  int seen() const { return seen_; }

 private:
  int seen_ = 0;
};

int Fail(const char* what) {
  std::fprintf(stderr, "FAIL: %s\n", what);
  return 1;
}

}  // namespace

int main(int argc, char* argv[]) {
  QTemporaryDir preferences;
  if (!preferences.isValid()) return Fail("no temporary folder");
  qtgui_testing::StoreSettingsIn(preferences.path());
  // The listening socket goes to the temporary folder, ours.
  qputenv("TMPDIR", preferences.path().toLocal8Bit());
  admin_facade_testing::StandinProduct product(true);
  Standins::Delivery delivery;
  // Threat detected (3), a warning balloon at the default level.
  delivery.events = {Standins::ScriptedEvent::Of(3, Vigil::Events::ThreatDetectedEventData(), 5)};
  delivery.stream = 1u << 30;  // more than any run takes
  product.event_manager->SetDelivery(delivery);

  int result = -1;
  int balloons = 0;
  {
    QtguiApplication::setLockFolder(preferences.path());
    QtguiApplication application(argc, argv);
    TerminateAfterBalloons terminate;
    application.installEventFilter(&terminate);
    DashBoard::Options options;
    options.trayAvailable = [] { return true; };
    result = runClient(options);
    balloons = terminate.seen();
    if (!product.event_manager->Subscriptions().empty())
      return Fail("the event thread still holds its subscription after the run");
  }
  Vigil::AdminFacade::get()->resetClients();
  if (result != 0) return Fail("the run did not end with 0");
  if (balloons < 5) return Fail("the run ended before the events arrived");
  std::fprintf(stderr, "ended after %d balloons\n", balloons);
  return 0;
}
