#include "admin_tools/qtgui/src/task_wrapper.h"

#include <memory>
#include <stdexcept>
#include <vector>

#include <QMetaType>
#include <QTest>
#include <QVariant>

#include "admin_tools/qtgui/src/testing/debug_lines.h"
#include "bl_iface/settings_manager_proxy.h"
#include "common_files/testing/temp_folder.h"
#include "libnet/sync_transport.h"
#include "standins/bl_service.h"
#include "standins/standin_server.h"

using VigilManager::TaskPWrapper;

namespace {

// A task whose every read throws `error` (or a non-standard exception when
// `foreign`), or answers fixed values when `error` is empty.
class FakeTask : public BLIface::Proxy::ITask {
 public:
  // Only the pointer is kept, so the text must outlive the task, as a string literal does.
  const char* error = nullptr;
  bool foreign = false;

  BLIface::Task::TaskClass::Type GetTaskClass() const override {
    Fail();
    return BLIface::Task::TaskClass::ODS;
  }
  const wchar_t* GetTaskName() const override {
    Fail();
    return L"Scan my computer";
  }
  Loom::Settings::TaskState::Type GetCurrentTaskState() const override {
    Fail();
    return Loom::Settings::TaskState::Started;
  }
  // The wrapper has no getter for the previous state or the runtime identifier, so these two do
  // not go through Fail.
  Loom::Settings::TaskState::Type GetPreviousTaskState() const override {
    return Loom::Settings::TaskState::Stopped;
  }
  // The reference points into the task, so it is valid only as long as the task lives; the wrapper
  // copies the number out during the call.
  const BLIface::Task::TaskID& GetPersistentTaskId() const override {
    Fail();
    return id_;
  }
  BLIface::Task::TaskID GetRuntimeTaskId() const override { return id_; }
  time_t GetTaskStartTime() const override {
    Fail();
    return 1700000000;
  }
  int GetTaskProgressPercent() override {
    Fail();
    return 42;
  }

 private:
  void Fail() const {
    // An int is no std::exception, so it reaches the wrapper's catch-all branch. It is tested
    // first and therefore wins when both fields are set.
    if (foreign) throw 7;
    if (error != nullptr) throw std::runtime_error(error);
  }
  // The value is 1099511627785, too wide for 32 bits: a getter that narrowed it to an int would
  // return 9.
  BLIface::Task::TaskID id_{(1LL << 40) + 9};
};

}  // namespace

class TaskWrapperTest : public QObject {
  Q_OBJECT

 private slots:
  void emptyWrapperGivesDefaultsSilently() {
    qtgui_testing::DebugLines debug;
    TaskPWrapper wrapper;
    QCOMPARE(int(wrapper.getCurrentTaskState().GetValue()), 0);
    QCOMPARE(int(wrapper.getTaskClass().GetValue()), 0);
    QCOMPARE(wrapper.getTaskProgressPercent(), 0);
    QCOMPARE(wrapper.getPersistentTaskId(), 0LL);
    QCOMPARE(wrapper.getTaskStartTime(), time_t(0));
    QCOMPARE(wrapper.getTaskName(), QString());
    QVERIFY(debug.lines().isEmpty());
    // A wrapper built from an empty pointer must be as silent as a default one.
    TaskPWrapper from_null{BLIface::Proxy::TaskP()};
    QCOMPARE(from_null.getTaskName(), QString());
    QVERIFY(debug.lines().isEmpty());
  }

  void readsTheTask() {
    auto task = std::make_shared<FakeTask>();
    TaskPWrapper wrapper(task);
    // The fake's answers differ from the getters' defaults, so a fallback cannot pass for a
    // successful read.
    QCOMPARE(wrapper.getCurrentTaskState().GetValue(), Loom::Settings::TaskState::Started);
    QCOMPARE(wrapper.getTaskClass().GetValue(), BLIface::Task::TaskClass::ODS);
    QCOMPARE(wrapper.getTaskProgressPercent(), 42);
    QCOMPARE(wrapper.getPersistentTaskId(), (1LL << 40) + 9);
    QCOMPARE(wrapper.getTaskStartTime(), time_t(1700000000));
    QCOMPARE(wrapper.getTaskName(), QStringLiteral("Scan my computer"));
  }

  void failedReadsLogTheSignatureAndGiveTheDefault_data() {
    QTest::addColumn<bool>("foreign");
    QTest::addColumn<QString>("message");
    QTest::newRow("std::exception") << false << QStringLiteral("connection dropped \u00e9");
    // Nothing can be read from such an exception, so the line carries a fixed text and the fake's
    // error message does not appear.
    QTest::newRow("anything else") << true << QStringLiteral("unknown exception");
  }
  void failedReadsLogTheSignatureAndGiveTheDefault() {
    QFETCH(bool, foreign);
    QFETCH(QString, message);
    auto task = std::make_shared<FakeTask>();
    // The last two bytes are one letter in UTF-8. Decoded as Latin-1 they would become two
    // characters and the comparison would fail.
    task->error = "connection dropped \xc3\xa9";  // UTF-8
    task->foreign = foreign;
    TaskPWrapper wrapper(task);
    qtgui_testing::DebugLines debug;
    QCOMPARE(int(wrapper.getCurrentTaskState().GetValue()), 0);
    QCOMPARE(int(wrapper.getTaskClass().GetValue()), 0);
    QCOMPARE(wrapper.getTaskProgressPercent(), 0);
    QCOMPARE(wrapper.getPersistentTaskId(), 0LL);
    QCOMPARE(wrapper.getTaskStartTime(), time_t(0));
    QCOMPARE(wrapper.getTaskName(), QString());
    // The lines stand in the order of the calls above. The signatures are fixed texts in the
    // implementation, not generated from the declarations, so both places must change together.
    const QStringList expected{
        "VigilManager::TaskState VigilManager::TaskPWrapper::getCurrentTaskState() const: " + message,
        "VigilManager::TaskClass VigilManager::TaskPWrapper::getTaskClass() const: " + message,
        "int VigilManager::TaskPWrapper::getTaskProgressPercent(): " + message,
        "const VigilManager::TaskId VigilManager::TaskPWrapper::getPersistentTaskId() const: " +
            message,
        "time_t VigilManager::TaskPWrapper::getTaskStartTime() const: " + message,
        "QString VigilManager::TaskPWrapper::getTaskName() const: " + message,
    };
    // Comparing whole lists also catches an extra, missing or misplaced line.
    QCOMPARE(debug.lines(), expected);
  }

  void copiesShareTheTask() {
    auto task = std::make_shared<FakeTask>();
    auto copy = std::make_unique<TaskPWrapper>(task);
    TaskPWrapper other = *copy;
    QCOMPARE(other.get().get(), task.get());
    // Destroying the first wrapper must leave the copy usable, since each holds its own share of
    // the task.
    copy.reset();
    QCOMPARE(other.getTaskProgressPercent(), 42);
    TaskPWrapper assigned;
    assigned = other;
    QCOMPARE(assigned.get().get(), task.get());
  }

  void travelsInAQVariantUnderItsName() {
    // The lookup by name works only if the type has been registered, which task_wrapper.cpp does
    // in a static initialiser; nothing in this test has used the type yet.
    QVERIFY(QMetaType::fromName("VigilManager::TaskPWrapper").isValid());
    auto task = std::make_shared<FakeTask>();
    const QVariant value = QVariant::fromValue(TaskPWrapper(task));
    QCOMPARE(value.value<TaskPWrapper>().get().get(), task.get());
  }

  // A task of the stand-in product whose service has gone: the state read
  // fails on the dropped connection and costs one line.
  void droppedServiceCostsOneLine() {
    // Declared before the server, the folder is destroyed after it, so the server's address stays
    // in place while it runs.
    CommonFiles::testing::TempFolder folder;
    auto server = std::make_unique<Standins::StandinServer>(
        folder / "bl", std::vector<std::shared_ptr<Standins::IService>>{
                           std::make_shared<Standins::BLService>(
                               std::make_shared<Standins::ProductModel>())});
    // The client connects to the same "bl" path at which the server was started.
    BLIface::Proxy::SettingsManagerSync manager(BLIface::Proxy::CreateBLSyncClient(
        Net::CreateSyncClientTransport(Net::Net_addr<1>(folder / "bl"), -1)));
    std::vector<BLIface::Proxy::TaskP> tasks;
    manager.GetTaskList(tasks);
    QVERIFY(!tasks.empty());
    TaskPWrapper wrapper(tasks.front());
    QVERIFY(!wrapper.getTaskName().isEmpty());  // kept by the task object
    // The proxy task is still held by the wrapper, but its next request finds no service.
    server.reset();
    // Capturing starts only here, so lines from the setup do not count.
    qtgui_testing::DebugLines debug;
    QCOMPARE(int(wrapper.getCurrentTaskState().GetValue()), 0);
    QCOMPARE(debug.lines().size(), 1);
    // Only the beginning is compared, because the rest is the connection error's own wording.
    QVERIFY2(debug.lines()[0].startsWith(
                 "VigilManager::TaskState VigilManager::TaskPWrapper::getCurrentTaskState() "
                 "const: "),
             qPrintable(debug.lines()[0]));
  }
};

// This main creates a QCoreApplication without a GUI, so the tests need no display.
QTEST_GUILESS_MAIN(TaskWrapperTest)
#include "task_wrapper_test.moc"
