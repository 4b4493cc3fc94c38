/*
 * Checks the tray icon's messages, picture, menu and signals without a real tray, back end or
 * waiting. A hand-moved clock, a task list and single-shot timers are handed to the tray as its
 * services, and a subclass records each balloon instead of showing it. Tests drive the tray by
 * sending it events or invoking its private slots by name, then compare the icon name, the menu
 * entries, the recorded balloons and the emitted actions. Task objects are shared between a test
 * and the fake back end, so a changed state is seen at the tray's next list read.
 */
#include "admin_tools/qtgui/src/widgets/tray_icon.h"

#include <map>
#include <memory>

#include <QSignalSpy>
#include <QTest>

#include "admin_tools/qtgui/src/settings.h"
#include "admin_tools/qtgui/src/widgets/testing/widget_helpers.h"

using VigilManager::MessagePopupEvent;
using VigilManager::TaskPWrapper;
using State = Loom::Settings::TaskState;
using Class = BLIface::Task::TaskClass;

namespace {

// A task with a fixed class and identifier and a state the test sets.
class FakeTask : public BLIface::Proxy::ITask {
 public:
  FakeTask(Class::Type cls, BLIface::Task::TaskID id, State::Type state)
      : cls_(cls), id_(id), state(state) {}
  Class::Type GetTaskClass() const override { return cls_; }
  const wchar_t* GetTaskName() const override { return L"task"; }
  State::Type GetCurrentTaskState() const override { return state; }
  State::Type GetPreviousTaskState() const override { return State::Unknown; }
  // Returns a reference, so the identifier has to be a member that lives as long as the task.
  const BLIface::Task::TaskID& GetPersistentTaskId() const override { return id_; }
  BLIface::Task::TaskID GetRuntimeTaskId() const override { return id_; }
  time_t GetTaskStartTime() const override { return 0; }
  int GetTaskProgressPercent() override { return 0; }

 private:
  Class::Type cls_;
  BLIface::Task::TaskID id_;

 public:
  // Declared after cls_ and id_, in the order of the constructor's initialisers. Public, so that a
  // test can move a task on after the tray has read it.
  State::Type state;
};

struct Balloon {
  QString title;
  QString message;
  QSystemTrayIcon::MessageIcon icon;
  int msec;
};

// The tray with its balloons recorded instead of shown.
class RecordingTray : public TrayIcon {
 public:
  using TrayIcon::TrayIcon;
  std::vector<Balloon> balloons;

 protected:
  // Reached only once the subclass is built: a balloon shown from TrayIcon's own constructor would
  // go to the base version and not be recorded.
  void showBalloon(const QString& title, const QString& message, QSystemTrayIcon::MessageIcon icon,
                   int msec) override {
    balloons.push_back({title, message, icon, msec});
  }
};

// The back end and time as the tray sees them: a task list, a clock moved by
// hand, single-shot timers that fire when the clock passes them.
struct World {
  std::vector<std::shared_ptr<FakeTask>> tasks;
  bool listFails = false;
  // Counts failed reads too, as it goes up before listFails is looked at.
  int listReads = 0;
  // Must not start at 0: the tray keeps the time of the last critical message and takes 0 to mean
  // that none is pending.
  std::time_t clock = 1000;
  // A multimap, so two timers due in the same second are both kept. Milliseconds are cut to whole
  // seconds: 15000 ms set at clock 1000 falls due at 1015, while 500 ms would be due at once.
  std::multimap<std::time_t, std::function<void()>> timers;  // by due second
  QObject* eventReceiver = nullptr;

  // The functions stand in the order of the members of Services, which are filled by position.
  // They capture this World, so it must outlive the tray and stay where it is; each test therefore
  // declares the world first.
  TrayIcon::Services services() {
    return {
        [this](std::vector<TaskPWrapper>& list) {
          ++listReads;
          if (listFails) return false;
          for (const auto& task : tasks) list.emplace_back(task);
          return true;
        },
        [this] { return clock; },
        [this](int msec, std::function<void()> call) { timers.emplace(clock + msec / 1000, std::move(call)); },
        [this](QObject* receiver) { eventReceiver = receiver; },
    };
  }
  std::shared_ptr<FakeTask> add(Class::Type cls, BLIface::Task::TaskID id, State::Type state) {
    tasks.push_back(std::make_shared<FakeTask>(cls, id, state));
    return tasks.back();
  }
  // Moves the clock on and fires the timers that fall due.
  void advance(int seconds) {
    // The clock jumps the whole way before a timer fires, so a callback sees the final time and
    // not its own due time.
    clock += seconds;
    // Looks at the earliest timer afresh each round, so one started by a callback also fires here
    // if it is already due. A timer due exactly now counts.
    while (!timers.empty() && timers.begin()->first <= clock) {
      // Taken out of the map before it runs, as the callback may itself add timers.
      auto call = std::move(timers.begin()->second);
      timers.erase(timers.begin());
      call();
    }
  }
};

// Stands in for one timeout of the pop-up timer. The slot is private, hence the call by name; on
// the same thread it has run when this returns. A failed QVERIFY here leaves only this helper, not
// the calling test.
void Tick(TrayIcon& tray) { QVERIFY(QMetaObject::invokeMethod(&tray, "showMessage")); }

void Post(TrayIcon& tray, MessagePopupEvent::MesageType type, const QString& text) {
  // May live on the stack because sendEvent delivers it before returning and takes no ownership.
  MessagePopupEvent event(type, text);
  QCoreApplication::sendEvent(&tray, &event);
}

}  // namespace

class TrayIconTest : public QObject {
  Q_OBJECT

 private slots:
  // Runs once before the tests; if the folder is not valid, Qt Test runs none of them.
  void initTestCase() {
    QVERIFY(folder_.isValid());
    qtgui_testing::StoreSettingsIn(folder_.path());
  }

  void theStartupMessageComesFirstAfterTwoSeconds() {
    World world;
    RecordingTray tray(world.services());
    QCOMPARE(world.eventReceiver, &tray);
    QVERIFY(tray.popupTimer().isActive());
    QCOMPARE(tray.popupTimer().interval(), 2000);
    QVERIFY(tray.balloons.empty());
    Tick(tray);
    QCOMPARE(tray.balloons.size(), 1u);
    QCOMPARE(tray.balloons[0].title, "Info");
    QCOMPARE(tray.balloons[0].message, "Click icon to open Brimvault Sentinel");
    QCOMPARE(tray.balloons[0].icon, QSystemTrayIcon::Information);
    // The long first interval applies to the start-up message only.
    QCOMPARE(tray.popupTimer().interval(), 500);
    Tick(tray);  // an empty queue shows nothing
    QCOMPARE(tray.balloons.size(), 1u);
  }

  void aBurstKeepsTheLastFiftyInOrder() {
    World world;
    RecordingTray tray(world.services());
    Tick(tray);  // the start-up message
    // Of the messages 0 to 59 the queue keeps 50, so 0 to 9 are dropped and 10 to 59 stay.
    for (int i = 0; i < 60; ++i) Post(tray, i % 2 ? MessagePopupEvent::Warning : MessagePopupEvent::Information, QString::number(i));
    QCOMPARE(tray.queuedMessages(), 50u);
    // Five ticks more than there are messages: 50 balloons join the start-up one, and the rest
    // find the queue empty.
    for (int i = 0; i < 55; ++i) Tick(tray);
    QCOMPARE(tray.balloons.size(), 51u);
    for (int i = 0; i < 50; ++i) {
      // Index 0 is the start-up message. For i = 3 this is balloon 4 with the text "13", an odd
      // number and so a warning.
      const Balloon& balloon = tray.balloons[1 + i];
      QCOMPARE(balloon.message, QString::number(10 + i));
      QCOMPARE(balloon.title, (10 + i) % 2 ? QString("Warning") : QString("Info"));
      QCOMPARE(balloon.msec, 5000);
    }
    QCOMPARE(tray.popupTimer().interval(), 500);
  }

  void aMessageOfAnUnknownLevelIsDropped() {
    World world;
    RecordingTray tray(world.services());
    Tick(tray);
    Post(tray, MessagePopupEvent::MesageType(7), "odd");
    Post(tray, MessagePopupEvent::Critical, "bad");
    // Two ticks for two posts, so the unknown message would show up as a third balloon if it had
    // kept a place in the queue.
    Tick(tray);
    Tick(tray);
    QCOMPARE(tray.balloons.size(), 2u);
    QCOMPARE(tray.balloons[1].title, "Critical");
    QCOMPARE(tray.balloons[1].icon, QSystemTrayIcon::Critical);
  }

  // The icon warns at once and returns to normal 15 s after the last critical
  // message, by the single-shot refresh or by a later one.
  void aCriticalMessageWarnsForFifteenSeconds() {
    World world;
    world.add(Class::OAS, 8, State::Started);
    RecordingTray tray(world.services());
    QCOMPARE(tray.iconName(), ":/images/ico_oas_on.png");
    Post(tray, MessagePopupEvent::Critical, "first");
    QCOMPARE(tray.iconName(), ":/images/ico_oas_on_warn.png");
    QCOMPARE(world.timers.size(), 1u);
    // The message came at 1000 and its timer is due at 1015. At 1014 the warning still stands; one
    // second later the timer's refresh finds the full 15 s gone.
    world.advance(14);
    QCOMPARE(tray.iconName(), ":/images/ico_oas_on_warn.png");
    world.advance(1);
    QCOMPARE(tray.iconName(), ":/images/ico_oas_on.png");
    QVERIFY(world.timers.empty());
  }

  void twoCriticalMessagesTenSecondsApart() {
    World world;
    world.add(Class::OAS, 8, State::Started);
    RecordingTray tray(world.services());
    Post(tray, MessagePopupEvent::Critical, "first");
    world.advance(10);
    Post(tray, MessagePopupEvent::Critical, "second");
    QCOMPARE(world.timers.size(), 1u);  // the second starts no timer of its own
    world.advance(5);                   // the first's timer: only 5 s since the second
    QVERIFY(world.timers.empty());
    QCOMPARE(tray.iconName(), ":/images/ico_oas_on_warn.png");
    // The messages came at 1000 and 1010. The only timer fired at 1015 and left none behind, so at
    // 1025 the warning is over but the icon changes only with the next refresh.
    world.advance(10);
    QVERIFY(QMetaObject::invokeMethod(&tray, "updateState"));  // a later refresh
    QCOMPARE(tray.iconName(), ":/images/ico_oas_on.png");
  }

  void theIconFollowsTheRunningTasks_data() {
    QTest::addColumn<QList<int>>("running");  // classes of running tasks
    QTest::addColumn<bool>("critical");
    QTest::addColumn<QString>("icon");
    const int oas = Class::OAS, ods = Class::ODS, upd = Class::Update;
    QTest::newRow("on") << QList<int>{oas} << false << "ico_oas_on";
    // The rows list the classes in differing orders, so the picture has to follow from precedence
    // and not from a task's place in the list.
    QTest::newRow("on, warning beats update") << QList<int>{oas, upd, ods} << true << "ico_oas_on_warn";
    QTest::newRow("on, update beats scan") << QList<int>{oas, ods, upd} << false << "ico_oas_on_update";
    QTest::newRow("on, scan") << QList<int>{ods, oas} << false << "ico_oas_on_ods";
    QTest::newRow("off") << QList<int>{} << false << "ico_oas_off";
    QTest::newRow("off, warning") << QList<int>{ods} << true << "ico_oas_off_warn";
    QTest::newRow("off, update") << QList<int>{upd, ods} << false << "ico_oas_off_update";
    QTest::newRow("off, scan") << QList<int>{ods} << false << "ico_oas_off_ods";
  }
  void theIconFollowsTheRunningTasks() {
    QFETCH(QList<int>, running);
    QFETCH(bool, critical);
    QFETCH(QString, icon);
    std::vector<TaskPWrapper> tasks;
    // Stopped and suspended tasks of every class count for nothing.
    for (int cls : {int(Class::OAS), int(Class::ODS), int(Class::Update)})
      tasks.emplace_back(std::make_shared<FakeTask>(Class::Type(cls), 1, State::Suspended));
    // Alternates Started and Resumed, since both count as running. In the row "on, scan" the OAS
    // task is second, hence Resumed, and still gives "on".
    for (int i = 0; i < running.size(); ++i)
      tasks.emplace_back(std::make_shared<FakeTask>(Class::Type(running[i]), 2 + i,
                                                    i % 2 ? State::Resumed : State::Started));
    QCOMPARE(TrayIcon::chooseIcon(tasks, critical), ":/images/" + icon + ".png");
  }

  void aFailedTaskListShowsOffAndKeepsTheMenu() {
    World world;
    world.add(Class::OAS, 8, State::Started);
    world.add(Class::ODS, TrayIcon::kFullScanTask, State::Started);
    RecordingTray tray(world.services());
    QAction* fullScan = tray.menuActions()[3];
    QVERIFY(!fullScan->isEnabled());
    // The OAS task is still Started in the world, so "off" below comes from the failed read alone.
    world.listFails = true;
    QVERIFY(QMetaObject::invokeMethod(&tray, "updateState"));
    QCOMPARE(tray.iconName(), ":/images/ico_oas_off.png");
    QVERIFY(!fullScan->isEnabled());
  }

  // Full scan and update are greyed out while their task runs; a passing
  // state reads nothing, the next settled one does.
  void menuEntriesFollowTheirTasks() {
    World world;
    auto scan = world.add(Class::ODS, TrayIcon::kFullScanTask, State::Started);
    auto update = world.add(Class::Update, TrayIcon::kUpdateTask, State::Resumed);
    RecordingTray tray(world.services());
    QAction* fullScan = tray.menuActions()[3];
    QAction* updateBases = tray.menuActions()[4];
    QVERIFY(!fullScan->isEnabled());
    QVERIFY(!updateBases->isEnabled());

    // Made after the tray, so the refresh done during construction is not counted.
    QSignalSpy actions(&tray, &TrayIcon::iconAction);
    for (State::Type passing : {State::Stopping, State::Starting, State::Suspending, State::Resuming}) {
      scan->state = passing;
      VigilManager::TaskChangedEvent event{TaskPWrapper(scan)};
      const int reads = world.listReads;
      QCoreApplication::sendEvent(&tray, &event);
      QCOMPARE(world.listReads, reads);
    }
    QVERIFY(!fullScan->isEnabled());
    QVERIFY(actions.isEmpty());
    // A settled state leads to exactly one refresh, seen as a single StateUpdated signal.
    scan->state = State::Stopped;
    VigilManager::TaskChangedEvent stopped{TaskPWrapper(scan)};
    QCoreApplication::sendEvent(&tray, &stopped);
    QVERIFY(fullScan->isEnabled());
    QCOMPARE(actions.size(), 1);
    QCOMPARE(actions[0][0].value<TrayIcon::IconAction>(), TrayIcon::StateUpdated);

    // No task event tells of this change; the general refresh event has to read the list again. A
    // failed task counts as not running.
    update->state = State::Failed;
    VigilManager::UpdateStateEvent refresh;
    QCoreApplication::sendEvent(&tray, &refresh);
    QVERIFY(updateBases->isEnabled());
  }

  void eachUserActionIsOneSignal() {
    World world;
    RecordingTray tray(world.services());
    QSignalSpy actions(&tray, &TrayIcon::iconAction);
    const QList<QAction*> menu = tray.menuActions();
    // Follows the order of menuActions(), not the numbering of the enum.
    const QList<TrayIcon::IconAction> expected{TrayIcon::OpenWindow, TrayIcon::ShowSettings,
                                               TrayIcon::ShowAbout, TrayIcon::FullScan,
                                               TrayIcon::UpdateBases};
    for (int i = 0; i < menu.size(); ++i) {
      // Triggering a disabled action does nothing, so this relies on the empty task list leaving
      // the entries enabled.
      menu[i]->trigger();
      QCOMPARE(actions.size(), i + 1);
      QCOMPARE(actions.last()[0].value<TrayIcon::IconAction>(), expected[i]);
    }
    actions.clear();
    for (auto reason : {QSystemTrayIcon::Trigger, QSystemTrayIcon::Context, QSystemTrayIcon::MiddleClick})
      QVERIFY(QMetaObject::invokeMethod(&tray, "iconActivated", Q_ARG(QSystemTrayIcon::ActivationReason, reason)));
    QVERIFY(actions.isEmpty());
    QVERIFY(QMetaObject::invokeMethod(&tray, "iconActivated",
                                      Q_ARG(QSystemTrayIcon::ActivationReason, QSystemTrayIcon::DoubleClick)));
    QCOMPARE(actions.size(), 1);
    QCOMPARE(actions[0][0].value<TrayIcon::IconAction>(), TrayIcon::ToggleWindow);
    // Emits Qt's own signal in place of a click on a real balloon, which also checks that the tray
    // is connected to it.
    emit tray.trayIcon().messageClicked();
    QCOMPARE(actions.last()[0].value<TrayIcon::IconAction>(), TrayIcon::MessageClicked);
  }

  void theMenuReadsAsDesigned() {
    World world;
    RecordingTray tray(world.services());
    QStringList texts;
    for (QAction* action : tray.menuActions()) texts << action->text();
    QCOMPARE(texts, (QStringList{"Brimvault Sentinel", "Settings", "About", "Full scan", "Update databases"}));
    QCOMPARE(tray.trayIcon().toolTip(), "Brimvault Sentinel");
    QList<QAction*> shown = tray.trayIcon().contextMenu()->actions();
    // Five entries and a separator between "About" and "Full scan", so the last two sit one place
    // further on than in menuActions().
    QCOMPARE(shown.size(), 6);
    QVERIFY(shown[3]->isSeparator());
  }

  // Choosing another language retranslates the menu once the posted event
  // has been handled, without a new tray.
  void aLanguageChangeRetranslatesTheMenu() {
    World world;
    RecordingTray tray(world.services());
    Settings& settings = Settings::get();
    settings.langIndex = 1;
    settings.setupLanguage();
    // Runs the event loop until the text changes, for at most 5 s; the exact wording is compared
    // afterwards, so a wrong translation fails with both texts shown.
    QTRY_VERIFY2_WITH_TIMEOUT(tray.menuActions()[3]->text() != "Full scan", "the Russian menu", 5000);
    QCOMPARE(tray.menuActions()[3]->text(), QString::fromUtf8("Полная проверка"));
    // Back to English, as the settings object is shared and other tests compare English texts.
    settings.langIndex = 0;
    settings.setupLanguage();
    QTRY_COMPARE_WITH_TIMEOUT(tray.menuActions()[3]->text(), QString("Full scan"), 5000);
  }

 private:
  // A member, so the folder lasts through all tests and is removed with the test object.
  QTemporaryDir folder_;
};

QTEST_MAIN(TrayIconTest)
#include "tray_icon_test.moc"
