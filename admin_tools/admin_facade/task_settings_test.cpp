/*
 * Checks that the two visitors send each settings type to its own manager operation, and that a
 * failed creation becomes an exception. A recording manager stands in for the real one: it logs
 * operation names and returns a preset task. The expected names are built from the same task-class
 * table as the visitors, so a new class is covered without a new test, though the expected class
 * count must be raised.
 */
#include "admin_tools/admin_facade/task_settings.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace Vigil {
namespace {

// A task whose persistent identifier is fixed.
class IdTask : public BLIface::Proxy::ITask {
 public:
  explicit IdTask(BLIface::Task::TaskID id) : id_(id) {}
  BLIface::Task::TaskClass::Type GetTaskClass() const override { return {}; }
  const wchar_t* GetTaskName() const override { return L""; }
  Loom::Settings::TaskState::Type GetCurrentTaskState() const override { return {}; }
  Loom::Settings::TaskState::Type GetPreviousTaskState() const override { return {}; }
  // Returns a reference into the task, valid only while the task lives; validateCreatedTask reads
  // this identifier.
  const BLIface::Task::TaskID& GetPersistentTaskId() const override { return id_; }
  BLIface::Task::TaskID GetRuntimeTaskId() const override { return id_; }
  time_t GetTaskStartTime() const override { return 0; }
  int GetTaskProgressPercent() override { return 0; }

 private:
  BLIface::Task::TaskID id_;
};

// Records every call as "<operation> <task or name>" and answers creations
// with `created`.
class RecordingManager : public BLIface::Proxy::ISettingsManagerSync {
 public:
  std::vector<std::string> calls;
  // The default answer has an identifier that is not null, so it passes validateCreatedTask; a
  // test of failure replaces it.
  BLIface::Proxy::TaskP created = std::make_shared<IdTask>(BLIface::Task::TaskID(7));
  // Set only by the per-class Get and Set operations; creations leave it null.
  BLIface::Proxy::TaskP last_task;

  BLIface::Proxy::TaskP GetTask(const BLIface::Task::TaskID&) override { return Record("GetTask"); }
  void GetTaskList(std::vector<BLIface::Proxy::TaskP>&) override { Record("GetTaskList"); }
  void DeleteTask(BLIface::Proxy::TaskP) override { Record("DeleteTask"); }
  void SetTaskName(BLIface::Proxy::TaskP, const wchar_t*) override { Record("SetTaskName"); }
  void GetTaskSettings(BLIface::Proxy::TaskP, BLIface::Proxy::ITaskSettingsResult&) override {
    Record("GetTaskSettings");
  }
  void GetProductSettings(ConfiguratorIface::Settings::ProductSettings&) override {
    Record("GetProductSettings");
  }
  void SetProductSettings(const ConfiguratorIface::Settings::ProductSettings&) override {
    Record("SetProductSettings");
  }
// The name is narrowed one character at a time, which keeps the text intact only for plain ASCII
// names such as those used here.
#define RECORD_CLASS_(Name, Number, S)                                                  \
  BLIface::Proxy::TaskP Create##Name##Task(const wchar_t* name, const S&) override {    \
    calls.push_back("Create" #Name "Task " + std::string(name, name + std::wcslen(name))); \
    return created;                                                                     \
  }                                                                                     \
  void Get##Name##TaskSettings(BLIface::Proxy::TaskP task, S&) override {               \
    last_task = task;                                                                   \
    Record("Get" #Name "TaskSettings");                                                 \
  }                                                                                     \
  void Set##Name##TaskSettings(BLIface::Proxy::TaskP task, const S&) override {         \
    last_task = task;                                                                   \
    Record("Set" #Name "TaskSettings");                                                 \
  }
  BLIFACE_TASK_CLASSES(RECORD_CLASS_)
#undef RECORD_CLASS_

 private:
  // Returns null so that GetTask can log and answer in one expression; the void operations drop
  // the result.
  BLIface::Proxy::TaskP Record(const char* call) {
    calls.push_back(call);
    return nullptr;
  }
};

// The variant holding the default settings of each class, with the names of
// the operations the visitors must call.
struct ClassCase {
  TaskSettings settings;
  std::string set, create;
};

std::vector<ClassCase> EveryClass() {
  std::vector<ClassCase> cases;
// The variant's converting constructor chooses the alternative from the type of S(), while the
// stringized table name gives the expected operations.
#define CLASS_CASE_(Name, Number, S) \
  cases.push_back({TaskSettings(S()), "Set" #Name "TaskSettings", "Create" #Name "Task"});
  BLIFACE_TASK_CLASSES(CLASS_CASE_)
#undef CLASS_CASE_
  return cases;
}

TEST(SetSettingsVisitorTest, EveryClassCallsItsOwnSetOnceWithTheVisitorsTask) {
  const auto cases = EveryClass();
  // Pins the size of the table and stops the test on a mismatch, so the loop cannot pass by
  // running over an empty list.
  ASSERT_EQ(cases.size(), 12u);
  for (const ClassCase& c : cases) {
    // A new manager for each class keeps the log to the calls of one visit.
    auto manager = std::make_shared<RecordingManager>();
    auto task = std::make_shared<IdTask>(BLIface::Task::TaskID(3));
    std::visit(SetSettingsVisitor(manager, task), c.settings);
    // Comparing the whole log also catches a repeated or additional call.
    EXPECT_EQ(manager->calls, std::vector<std::string>{c.set});
    // Compares pointers: the manager must receive this very object, not merely a task with
    // identifier 3.
    EXPECT_EQ(manager->last_task, task) << c.set;
  }
}

TEST(CreateTaskVisitorTest, EveryClassCreatesWithTheVisitorsNameAndReturnsTheTask) {
  // The visitor keeps only a reference to the name, so the string is declared where it outlives
  // each visit.
  const std::wstring name = L"Scan my home";
  for (const ClassCase& c : EveryClass()) {
    auto manager = std::make_shared<RecordingManager>();
    const auto task = std::visit(CreateTaskVisitor(manager, name), c.settings);
    EXPECT_EQ(manager->calls, std::vector<std::string>{c.create + " Scan my home"});
    EXPECT_EQ(task, manager->created);
  }
}

TEST(CreateTaskVisitorTest, NoTaskOrANullIdentifierIsNoTaskCreated) {
  const std::wstring name = L"x";
  // One answer for each half of the check: the first stops at the null pointer, the second is a
  // valid task that fails on its identifier.
  const BLIface::Proxy::TaskP answers[] = {
      nullptr, std::make_shared<IdTask>(BLIface::Task::TaskID())};  // null identifier
  for (const auto& answer : answers) {
    auto manager = std::make_shared<RecordingManager>();
    manager->created = answer;
    try {
      // One settings type is enough here, since every create operator returns through
      // validateCreatedTask.
      std::visit(CreateTaskVisitor(manager, name), TaskSettings(Vigil::Settings::QSSettings()));
      // Reached only if the visit returned normally; FAIL then leaves the test at once, without
      // trying the remaining answers.
      FAIL() << "no exception";
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), "Couldn't create task");
    }
  }
}

}  // namespace
}  // namespace Vigil
