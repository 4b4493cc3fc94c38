// The event thread's handlers and body: which events pop up as what under
// which preferences, how balloon lines are shortened, what a task's state
// change posts, how the thread retries, and, end to end, the stand-in event
// manager delivering over real sockets to a listener the thread made.
#include "admin_tools/qtgui/src/event_thread.h"

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <stdexcept>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "admin_tools/admin_facade/testing/standin_product.h"
#include "admin_tools/qtgui/src/event_messages.h"
#include "admin_tools/qtgui/src/settings.h"
#include "event_manager_iface/event_payloads.h"

using namespace VigilManager;
using EventManagerIface::EventTypeEnum;

namespace {

// What reached the GUI thread, in order.
struct Posted {
  int kind = 0;   // the event's type: 1001, 1002, 1003
  // Stays -1 for events that are not balloons, so comparing it with a balloon kind, of which
  // Information is 0, cannot match them by accident.
  int type = -1;  // a balloon's kind
  QString text;
  bool taskEmpty = true;
};

// Stands in for the tray icon. Posted events are delivered on the thread this object belongs to,
// so the vector needs no lock even when an EventThread does the posting.
class Receiver : public QObject {
 public:
  std::vector<Posted> posted;

 protected:
  // Qt routes event types from 1000 upwards here, which takes in 1001 to 1003. The event is
  // deleted after delivery, so its contents are copied into a Posted.
  void customEvent(QEvent* event) override {
    // Delivered on this object's thread, the test's.
    Posted p;
    p.kind = event->type();
    if (event->type() == MessagePopupEvent::kType) {
      auto* popup = static_cast<MessagePopupEvent*>(event);
      p.type = popup->getType();
      p.text = popup->getMessage();
    } else if (event->type() == TaskChangedEvent::kType) {
      // Records whether the wrapper holds a task; an UpdateStateEvent matches neither branch and
      // is recorded by its type alone.
      p.taskEmpty = !static_cast<TaskChangedEvent*>(event)->getTask().get();
    }
    posted.push_back(p);
  }
};

// Calls the handler operation of event `id` with a default payload.
void Deliver(EventManagerIface::Events::IEventHandlers& handlers, int id, unsigned long long task) {
  // One case per table row, calling the matching operation with a default-built payload. The
  // return in each case means the failure after the switch is reached only by an id the table
  // lacks.
  switch (id) {
#define DELIVER_(event_id, name, suffix, payload) \
  case event_id:                                  \
    handlers.On##suffix(payload(), task, 0);      \
    return;
    HALVGARD_EVENT_TABLE(DELIVER_)
#undef DELIVER_
  }
  // Marks the running test as failed but leaves only this function; the caller goes on to its own
  // checks.
  QFAIL("no such event");
}

// Counting from 1 lets a test use level - 1 as "one step lower": for Errors that is 0, the
// threshold at which no balloon is shown.
enum Level { Errors = 1, Warnings = 2, Info = 3, Debug = 4 };  // the threshold that shows it
enum Category { FileScan, Update, Other };

// Writes the process-wide preferences directly. A severity of 2 shows the errors and warnings
// levels, 4 shows all four; the category switches must also be on for a balloon to appear.
void SetPreferences(int severity, bool fileScan = true, bool update = true, bool other = true) {
  Settings& s = Settings::get();
  s.severity = severity;
  s.fileScanEnabled = fileScan;
  s.updateEnabled = update;
  s.otherEnabled = other;
}

}  // namespace

class EventThreadTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir store_;
  Receiver receiver_;
  // Holds a plain pointer to receiver_, which is declared earlier and so is destroyed later.
  std::shared_ptr<EventThread::EventHandlers> handlers_;
  std::vector<TaskId> lookedUp_;
  bool taskFound_ = false;

  // Delivers what is queued for the receiver at once, on the calling thread, and hands over
  // everything recorded since the last call. The swap leaves the record empty, so consecutive
  // calls do not report the same event twice.
  std::vector<Posted> Drain() {
    QCoreApplication::sendPostedEvents(&receiver_);
    std::vector<Posted> out;
    out.swap(receiver_.posted);
    return out;
  }

 private slots:
  void initTestCase() {
    // Redirects user settings into the temporary directory. QSettings objects that already exist
    // are not affected by setPath, so this comes before the fixture's first use of the
    // preferences.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, store_.path());
    handlers_ = std::make_shared<EventThread::EventHandlers>(
        &receiver_, [this](TaskId id, TaskPWrapper&) {
          // Notes the id and leaves the wrapper alone. A "found" task therefore has an empty name
          // and holds no task, which the task-state test counts on.
          lookedUp_.push_back(id);
          return taskFound_;
        });
  }
  // QTest calls this before every test function and every data row. Threshold 2 with all
  // categories on is the starting point that tests without their own SetPreferences rely on.
  void init() {
    SetPreferences(2);
    lookedUp_.clear();
    taskFound_ = false;
    Drain();
  }

  void eventsKeepWhatTheyCarry() {
    MessagePopupEvent critical(MessagePopupEvent::Critical, QStringLiteral("a\nb"));
    // The copy must keep the kind and the text as well as the event type, since the numbers
    // checked here are what Receiver sorts events by.
    const MessagePopupEvent copy(critical);
    QCOMPARE(int(copy.type()), 1001);
    QCOMPARE(int(copy.getType()), 2);
    QCOMPARE(copy.getMessage(), QStringLiteral("a\nb"));
    QCOMPARE(int(TaskChangedEvent(TaskPWrapper()).type()), 1002);
    QCOMPARE(int(UpdateStateEvent().type()), 1003);
  }

  // Each event, at the threshold that just shows it, pops up once as its
  // kind; one step lower, or with its category off, not at all.
  void everyEventPopsUpByItsRule_data() {
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("category");
    QTest::addColumn<int>("type");
    struct Row {
      int id, level, category, type;
    };
    // The last column is not derived from the second. Event 5121 has the debug level yet shows as
    // a warning (1), and 7170 has the warnings level yet shows as information (0), so swapping the
    // two columns of the event table would fail here.
    const Row rows[] = {
        {2049, Info, Update, 0},     {2050, Warnings, Update, 1}, {2051, Errors, Update, 2},
        {2052, Info, Update, 0},     {2053, Warnings, Update, 1}, {2054, Info, Update, 0},
        {2055, Info, Update, 0},     {2056, Warnings, Update, 1}, {2057, Info, Update, 0},
        {2058, Errors, Update, 2},   {2059, Info, Update, 0},     {2060, Warnings, Update, 1},
        {2061, Errors, Update, 2},   {2062, Errors, Update, 2},   {2063, Info, Update, 0},
        {2064, Errors, Update, 2},   {2065, Info, Update, 0},
        {2, Debug, FileScan, 0},     {3, Warnings, FileScan, 1},  {4, Debug, FileScan, 0},
        {5, Debug, FileScan, 0},     {6, Warnings, FileScan, 1},  {7, Warnings, FileScan, 1},
        {8, Warnings, FileScan, 1},  {9, Warnings, FileScan, 1},  {10, Warnings, FileScan, 1},
        {11, Info, FileScan, 0},     {5121, Debug, FileScan, 1},  {5122, Debug, FileScan, 1},
        {5123, Debug, FileScan, 1},  {5124, Debug, FileScan, 1},  {5125, Debug, FileScan, 1},
        {5126, Debug, FileScan, 1},  {5129, Warnings, FileScan, 1}, {5130, Warnings, FileScan, 1},
        {5221, Warnings, FileScan, 1}, {5222, Warnings, FileScan, 1}, {5223, Debug, FileScan, 1},
        {5224, Warnings, FileScan, 1}, {5225, Warnings, FileScan, 1}, {5226, Warnings, FileScan, 1},
        {6147, Warnings, FileScan, 1}, {6148, Warnings, FileScan, 1},
        {5127, Errors, Other, 2},    {5128, Warnings, Other, 1},  {6145, Debug, Other, 0},
        {7169, Info, Other, 0},      {7170, Warnings, Other, 0},  {7171, Debug, Other, 0},
        {7269, Debug, Other, 0},     {7270, Debug, Other, 0},
    };
    // Rows are named by event id, so a failure report tells which event broke its rule.
    for (const Row& r : rows)
      QTest::addRow("%d", r.id) << r.id << r.level << r.category << r.type;
  }
  void everyEventPopsUpByItsRule() {
    QFETCH(int, id);
    QFETCH(int, level);
    QFETCH(int, category);
    QFETCH(int, type);
    // Takes event 2050 as an example: at threshold 2 it gives one balloon of kind 1, at threshold
    // 1 none, and at threshold 4 with updates off again none.
    SetPreferences(level);
    Deliver(*handlers_, id, 3);
    auto posted = Drain();
    QCOMPARE(posted.size(), std::size_t(1));
    QCOMPARE(posted[0].kind, 1001);
    QCOMPARE(posted[0].type, type);
    QVERIFY(!posted[0].text.isEmpty());

    SetPreferences(level - 1);
    Deliver(*handlers_, id, 3);
    QVERIFY(Drain().empty());

    // The threshold is at its highest, so only the category that is switched off can hide the
    // balloon.
    SetPreferences(4, category != FileScan, category != Update, category != Other);
    Deliver(*handlers_, id, 3);
    QVERIFY(Drain().empty());
  }

  void defaultPreferencesShowThreatsAndUpdateErrorsOnly() {
    Deliver(*handlers_, EventTypeEnum::etThreatDetectedEvent, 3);
    Deliver(*handlers_, EventTypeEnum::etUpdateErrorEvent, 6);
    // Hidden at threshold 2, which is why three deliveries leave two balloons.
    Deliver(*handlers_, EventTypeEnum::etAVBasesAppliedEvent, 6);
    const auto posted = Drain();
    QCOMPARE(posted.size(), std::size_t(2));
    QCOMPARE(posted[0].type, int(MessagePopupEvent::Warning));
    QCOMPARE(posted[1].type, int(MessagePopupEvent::Critical));
  }

  void linesAreShortened_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("shown");
    const QString word60(60, QLatin1Char('W'));
    // 76 characters without a comma follow the first slash, more than the 50 the path rule asks
    // for. The first component and the last two remain.
    QTest::newRow("long path")
        << "object: /home/user/Documents/Projects/archive/2026/reports/quarterly/final/report.pdf"
        << "object: /home/.../final/report.pdf";
    // Only 24 characters follow the first slash, so the path rule does not apply, and the path as
    // one word is under 50 as well.
    QTest::newRow("short path") << "object: /home/user/short/file.txt"
                                << "object: /home/user/short/file.txt";
    QTest::newRow("a comma and what follows stay")
        << "object: /home/user/Documents/Projects/archive/2026/reports/quarterly/final/r.pdf, x"
        << "object: /home/.../final/r.pdf, x";
    QTest::newRow("long word") << "threat: " + word60
                               << "threat: " + QString(50, QLatin1Char('W')) + "...";
    // The path rule leaves the first component of 60 characters whole, so the result is still one
    // long run. The word rule then keeps 50 of it: the slash and 49 letters.
    QTest::newRow("path still long after the path rule")
        << "object: /" + word60 + "/a/b/c/d/e/f/g/h/i/j/k/l/m/n/o/final/report.pdf"
        << "object: /" + QString(49, QLatin1Char('W')) + "...";  // the run begins at the slash
  }
  void linesAreShortened() {
    QFETCH(QString, line);
    QFETCH(QString, shown);
    QCOMPARE(shortenPopupLines({line}), QStringList{shown});
  }

  void aThreatsBalloonShortensOnlyItsObjectLine() {
    Vigil::Events::ThreatDetectedEventData threat;
    threat.Object.FileName =
        L"/home/user/Documents/Projects/archive/2026/reports/quarterly/final/report.pdf";
    // Sixty characters without a slash: the name falls under the word rule only, while the object
    // line falls under the path rule.
    threat.ThreatName = std::wstring(60, L'T');
    handlers_->OnThreatDetectedEvent(threat, 3, 0);
    const auto posted = Drain();
    QCOMPARE(posted.size(), std::size_t(1));
    QStringList expected = eventMessage(threat);
    // The expected text is built with literal replacements instead of shortenPopupLines, so the
    // test does not measure the function against itself.
    for (QString& line : expected) {
      if (line.contains(QLatin1String("/home/user/")))
        line.replace(QLatin1String("/home/user/Documents/Projects/archive/2026/reports/quarterly/"),
                     QLatin1String("/home/.../"));
      line.replace(QString(60, QLatin1Char('T')), QString(50, QLatin1Char('T')) + "...");
    }
    QCOMPARE(posted[0].text, expected.join('\n'));
    // Makes sure that a shortened path is really there; the comparison above would also hold if
    // the message never mentioned the file.
    QVERIFY(posted[0].text.contains(QLatin1String("object: /home/.../final/report.pdf")));
  }

  // (task, state, threshold, found) -> what is posted, in order.
  void taskStateChanges_data() {
    QTest::addColumn<int>("task");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("severity");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("expected");  // i: information, w: warning, t: task changed
    using S = Loom::Settings::TaskState;
    // Task 8 must match kOasTaskId in event_thread.cpp. Threshold 3 admits both the information
    // and the warning balloon, and the task change closes the sequence.
    QTest::newRow("on-access suspended at 3") << 8 << int(S::Suspended) << 3 << false << "iwt";
    // Below the information level, so the first balloon drops out and the on-access warning stays.
    QTest::newRow("on-access stopped at 2") << 8 << int(S::Stopped) << 2 << false << "wt";
    QTest::newRow("another task stopped at 3") << 9 << int(S::Stopped) << 3 << true << "it";
    QTest::newRow("on-access started at 3") << 8 << int(S::Started) << 3 << true << "it";
    // Even with every balloon suppressed, the task change is still posted.
    QTest::newRow("nothing shown at 0") << 8 << int(S::Stopped) << 0 << true << "t";
    // At the highest threshold an empty result can come only from the state itself, not from the
    // preferences.
    for (S::Type passing : {S::Starting, S::Stopping, S::Suspending, S::Resuming})
      QTest::addRow("passing state %d", int(passing)) << 8 << int(passing) << 4 << true << "";
  }
  void taskStateChanges() {
    QFETCH(int, task);
    QFETCH(int, state);
    QFETCH(int, severity);
    QFETCH(bool, found);
    QFETCH(QString, expected);
    SetPreferences(severity);
    taskFound_ = found;
    Loom::Events::Settings::TaskStateEventData data(Loom::Settings::TaskStateReason::User,
                                                    Loom::Settings::TaskState::Type(state));
    handlers_->OnTaskStateChangedEvent(data, task, 0);
    const auto posted = Drain();
    QString kinds;
    for (const Posted& p : posted) {
      // Tested before the balloon kinds, as a task change has no kind of its own.
      if (p.kind == 1002) kinds += 't';
      else if (p.type == MessagePopupEvent::Information) kinds += 'i';
      else if (p.type == MessagePopupEvent::Warning) kinds += 'w';
      else kinds += '?';
    }
    QCOMPARE(kinds, expected);
    if (expected.isEmpty()) {
      // Nothing posted is not enough for a passing state: the service must not have been asked for
      // the task either.
      QVERIFY(lookedUp_.empty());
      return;
    }
    // One look-up serves both the name in the balloon and the task in the change event.
    QCOMPARE(lookedUp_, std::vector<TaskId>{task});
    for (const Posted& p : posted) {
      if (p.type == MessagePopupEvent::Information) {
        const QString title = eventMessage(data).first();
        // With task 9 found but nameless the first line is ": " and the title; not found, it is
        // "Task 9: " and the title.
        QCOMPARE(p.text.section('\n', 0, 0),
                 (found ? QString() : QStringLiteral("Task %1").arg(task)) + ": " + title);
      }
      if (p.type == MessagePopupEvent::Warning)
        QCOMPARE(p.text, state == int(Loom::Settings::TaskState::Stopped)
                             ? QStringLiteral("OAS task is not started")
                             : QStringLiteral("OAS task is suspended"));
      // Holds on both paths: the look-up leaves a found task's wrapper untouched, and the handler
      // resets the wrapper when the look-up fails.
      if (p.kind == 1002) QVERIFY(p.taskEmpty);
    }
  }

  void anUnknownEventIsAWarningOfThreeLines() {
    handlers_->OnUnknownEventHandler(12, 7, 99);
    SetPreferences(2, true, true, false);
    handlers_->OnUnknownEventHandler(12, 7, 99);  // the other category off
    const auto posted = Drain();
    QCOMPARE(posted.size(), std::size_t(1));
    QCOMPARE(posted[0].type, int(MessagePopupEvent::Warning));
    // The third argument, 99, leaves no trace: the text equals the message made from the event id
    // and the task id alone.
    QCOMPARE(posted[0].text, eventMessage(12u, 7u).join('\n'));
    QCOMPARE(posted[0].text.count('\n'), 2);
  }

  void aProtocolErrorShowsOnceAndEndsTheSubscription() {
    // At 0 the balloon is suppressed, at 1 it appears, and the error must be thrown in both cases.
    // The severity thus doubles as the expected number of balloons.
    for (int severity : {0, 1}) {
      SetPreferences(severity);
      bool thrown = false;
      try {
        handlers_->OnErrorHandler(Loom::protocol::Error(Loom::protocol::Error::ProcessingError,
                                                         "Can`t deserialize:bad"));
      } catch (const Loom::protocol::Error& e) {
        thrown = std::string(e.Descr()) == "Can`t deserialize:bad";
      }
      QVERIFY(thrown);
      const auto posted = Drain();
      QCOMPARE(posted.size(), std::size_t(severity));
      if (severity == 1) {
        QCOMPARE(posted[0].type, int(MessagePopupEvent::Critical));
        QCOMPARE(posted[0].text, QStringLiteral(
                                     "Anti-Virus is not available. Please contact your system "
                                     "administrator."));
      }
    }
  }

  // Two subscriptions fail, the third is made and its poll fails, the fourth
  // fails with no standard exception; the thread then ends (pause false).
  void theThreadSubscribesAgainAfterEveryFailure() {
    // Failures are shown as balloons at the debug level only, so threshold 2 must leave nothing
    // but the state refresh of the third attempt.
    for (int severity : {2, 4}) {
      SetPreferences(severity);
      // Changed on the event thread and read on this one, hence atomic.
      std::atomic<int> attempts{0}, pauses{0};
      EventThreadServices services;
      services.subscribe = [&](const std::string& folder,
                               const std::shared_ptr<EventManagerIface::Events::IEventHandlers>&) {
        // A wrong folder throws before the attempt is counted, so the later check for four
        // attempts would fail.
        if (folder != QDir::tempPath().toStdString()) throw std::runtime_error("wrong folder");
        const int attempt = ++attempts;
        if (attempt <= 2) throw std::runtime_error("no event manager");
        // An int is not a std::exception and so lands in the thread's catch-all branch, which
        // shows "Unknown error".
        if (attempt == 4) throw 7;
        // This attempt returns a subscription, so the thread posts its state refresh; the first
        // poll then throws, which puts "U" before "poll failed" in the expected text.
        return Vigil::AdminFacade::EventPollFunction([] { throw std::runtime_error("poll failed"); });
      };
      services.getTask = [](TaskId, TaskPWrapper&) { return false; };
      std::promise<void> ended;
      services.pause = [&] {
        // Three answers of true allow attempts two to four. The fourth call answers false, which
        // ends the thread, so the promise is fulfilled just once.
        if (++pauses < 4) return true;
        ended.set_value();
        return false;
      };
      EventThread thread(&receiver_, services);
      // The thread ends by itself; stop only waits for it then.
      QVERIFY(ended.get_future().wait_for(std::chrono::seconds(30)) == std::future_status::ready);
      // Once the join is over, no further event can be posted, and the counters and the queue can
      // be checked as final.
      thread.stop();
      QCOMPARE(attempts.load(), 4);
      QCOMPARE(pauses.load(), 4);
      QString kinds;
      for (const Posted& p : Drain())
        kinds += p.kind == 1003 ? QStringLiteral("U ") : p.text + ' ';
      QCOMPARE(kinds, severity == 4 ? QStringLiteral("no event manager no event manager U poll failed "
                                                     "Unknown error ")
                                    : QStringLiteral("U "));
    }
  }

  // The thread's own pause (no pause service) ends at a stop: the thread,
  // failing to subscribe, is told to end during one of its pauses and does.
  void aStopEndsThePause() {
    SetPreferences(2);
    std::promise<void> failed;
    std::atomic<bool> once{false};
    EventThreadServices services;
    services.subscribe = [&](const std::string&,
                             const std::shared_ptr<EventManagerIface::Events::IEventHandlers>&)
        -> Vigil::AdminFacade::EventSubscription {
      // Several attempts may run before the stop, and a promise that is fulfilled twice throws, so
      // only the first attempt sets it.
      if (!once.exchange(true)) failed.set_value();
      throw std::runtime_error("no event manager");
    };
    services.getTask = [](TaskId, TaskPWrapper&) { return false; };
    EventThread thread(&receiver_, services);
    // Waits for the first failed attempt, so that the stop comes after the thread has left its
    // first subscription call and heads for the pause.
    QVERIFY(failed.get_future().wait_for(std::chrono::seconds(30)) == std::future_status::ready);
    thread.stop();
    thread.stop();  // a second stop only waits
    Drain();
  }

  // The client's own road: the stand-in product found as the installed one,
  // the subscription made by the process's facade, tasks looked up through
  // the service API. Its event manager connects to the thread's own listener
  // and pushes one event of every kind (and one nobody decodes); every
  // balloon, the task change (naming the on-access task) and the state
  // refresh reach this thread's event loop.
  void endToEndOverRealSockets() {
    SetPreferences(4);
    // Declared before the thread, so the services it talks to are still there when the thread's
    // destructor runs.
    admin_facade_testing::StandinProduct product;
    const std::shared_ptr<Standins::EventManagerService> service = product.event_manager;
    const unsigned long long oas = product.TaskOf(BLIface::Task::TaskClass::OAS);
    EventThread thread(&receiver_, defaultEventThreadServices());

    // Publishing starts only once the subscription exists. The wait also runs this thread's event
    // loop, so the state refresh may already be recorded before the first event goes out.
    QTRY_VERIFY_WITH_TIMEOUT(!service->Subscriptions().empty(), 30000);
    // A lower bound: one balloon for each table event, and for the task state a balloon and a task
    // change. At threshold 4 with all categories on, none of them is hidden.
    int expected = 0;
#define PUBLISH_(id, name, suffix, payload)                                  \
  service->Publish(Standins::ScriptedEvent::Of(                              \
      id, payload(), id == EventTypeEnum::etTaskStateChangedEvent ? oas : 5)); \
  expected += id == EventTypeEnum::etTaskStateChangedEvent ? 2 : 1;
    HALVGARD_EVENT_TABLE(PUBLISH_)
#undef PUBLISH_
    service->Publish(Standins::ScriptedEvent::Of(12, Loom::Events::Settings::AVBasesAttachedEventData(), 5));
    expected += 2;  // the unknown event's warning, the state refresh
    // Waits on the recorded events without draining them, because the later checks need the whole
    // sequence.
    QTRY_VERIFY_WITH_TIMEOUT(int(receiver_.posted.size()) >= expected, 30000);

    // The stand-in waits for the answer that the unknown event never gets:
    // the poll call under way is woken by the stop alone, and the
    // subscription is gone when it returns.
    thread.stop();
    QVERIFY(service->Subscriptions().empty());

    const auto posted = Drain();
    // The refresh is posted when the subscription is made, before the first poll call, so it
    // precedes every event that a handler posts.
    QCOMPARE(posted[0].kind, 1003);
    int popups = 0, changes = 0, unknown = 0, named = 0;
    for (const Posted& p : posted) {
      popups += p.kind == 1001;
      changes += p.kind == 1002;
      // Unlike the fixture's look-up, the real one fills the wrapper, so the change event must
      // carry a task.
      if (p.kind == 1002) QVERIFY2(!p.taskEmpty, "the service API found the task");
      unknown += p.text.startsWith(eventMessage(12u, 5u).first());
      // The on-access task's name leads its balloon, which shows that the look-up's result reached
      // the text too.
      named += p.text.startsWith(QStringLiteral("OAS: "));
    }
    QCOMPARE(changes, 1);
    QCOMPARE(unknown, 1);
    QCOMPARE(named, 1);
    // Taking off the task change and the state refresh leaves the balloons. More are allowed,
    // because a task state can post a second one, the on-access warning.
    QVERIFY(popups >= expected - 2);
  }
};

// Supplies a QCoreApplication without a graphical one, which is enough for posted events. The moc
// include below is needed because a class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(EventThreadTest)
#include "event_thread_test.moc"
