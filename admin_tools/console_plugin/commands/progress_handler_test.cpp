// The progress display, through the "progress" command run in process
// against the stand-in product: the business-logic service's progress
// answers and the statistics task's account of the run's end are scripted
// answer by answer, so every frame of the bar is known.
#include "admin_tools/console_plugin/commands/progress_handler.h"

#include <chrono>
#include <clocale>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Loom/protocol/task_protocol.h"
#include "admin_tools/console_plugin/testing/task_product.h"
#include "bl_iface/bl_commands.h"
#include "statistics_iface/src/statistics_protocol.h"

namespace progress_handler_test {
namespace {

namespace C = BLIface::Commands;
namespace BLS = BLIface::Settings;
using BLIface::Task::TaskClass;
using TS = Loom::Settings::TaskState;
using TSR = Loom::Settings::TaskStateReason;
using Vigil::Statistics::StatisticsCommand;

// This is written once, before the first frame: the label, a jump to column 29, an erase to the
// end of the line and a save of the cursor position. Each frame starts by returning to that saved
// position, so the save has to come last here.
const std::string kBarStart = "Task progress...\x1b[29G\x1b[K\x1b[s";

// One frame of the bar as the terminal gets it.
std::string Frame(int filled, const char* percent) {
  // `filled` must lie within 0 to 43, because dashes make up the rest of the 43 cells. A
  // percentage fills percent * 43 / 100 cells, rounded down: 25 gives 10 and 26 gives 11.
  // `percent` is passed already padded to three characters, as in " 25".
  return "\x1b[u" + std::string(filled, '#') + std::string(43 - filled, '-') + " [" + percent + "%]";
}

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t count = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

// The percentage of the last frame drawn, or nothing when no frame was.
std::optional<int> LastShown(const std::string& out) {
  // The bracket of a frame's percentage follows a space, while the brackets of the cursor escapes
  // follow an escape character and are not matched. Three characters are read and stoi skips the
  // padding, so "  0" gives 0.
  const auto at = out.rfind(" [");
  if (at == std::string::npos) return std::nullopt;
  return std::stoi(out.substr(at + 2, 3));
}

// One scripted answer to a progress request. The percentage is sent even when the answer carries
// an error, so a case can supply a last percentage that no successful report delivered.
struct Progress {
  int percent;
  bool reported;  // the answer's error type is success
};

// One scripted statistics answer. The reason decides what Stopped means to the display: Completion
// takes the bar to 100 with status 0, User ends it with an error and status 1.
struct Ended {
  TS::Type state;
  TSR::Type reason;
};

// The stand-in product with the on-demand scan task running as run 77 and
// the answers of the display's two services scripted.
struct ScriptedProduct : console_testing::TaskProduct {
  // Standard output counts as a terminal from the start, so a test gets the bar unless it turns
  // that off before calling Follow.
  ScriptedProduct() {
    std::setlocale(LC_ALL, "C.UTF-8");
    ::unsetenv("ORB_DEBUG");
    StdoutIsTerminal(true);
    RunsAs(TaskClass::ODS, TS::Started);
  }

  // The task of `task_class` is in `state`, in run 77.
  unsigned long long RunsAs(TaskClass::Type task_class, TS::Type state) {
    // The result is the task's own identifier, which goes on the command line; 77 identifies only
    // its run. A test calls this again after the constructor to set up another class or state.
    const unsigned long long task = TaskOf(task_class);
    BLS::Proto_RuntimeTaskDescription run;
    run.Description = BLS::RuntimeTaskDescription(Loom::Settings::TaskID(task),
                                                  Loom::Settings::TaskID(77), state, TS::Unknown,
                                                  L"", task_class);
    scripted->Always(C::kInterface, C::Get_Runtime_Task, run);
    return task;
  }
  void AnswerProgress(const std::vector<Progress>& answers) {
    for (const Progress& p : answers) {
      BLS::Proto_TaskProgressDescription answer;
      answer.Percent = p.percent;
      // TaskNotStarted is how a script says that the reports have stopped; the percentage set
      // above still goes out with it.
      if (!p.reported) answer.Error = BLS::CommandError(BLIface::Protocol::ErrorType::TaskNotStarted);
      scripted->Queue(C::kInterface, C::Get_Task_Progress_Info, answer);
    }
  }
  void AnswerEnd(const std::vector<Ended>& answers) {
    for (const Ended& e : answers) {
      Vigil::Statistics::AVTasksStatisticsByTaskId answer;
      answer.TaskState = e.state;
      answer.TaskStateReason = e.reason;
      scripted->Queue(Loom::protocol::kProductProtocolId,
                      StatisticsCommand::GetTasksStatisticsByRuntimeTaskId, answer);
    }
  }
  // Shows whether, and how often, the display had to ask how the run ended.
  std::size_t StatisticsRequests() const {
    return scripted->Count(Loom::protocol::kProductProtocolId,
                           StatisticsCommand::GetTasksStatisticsByRuntimeTaskId);
  }
  console_testing::RunResult Follow(const std::string& task) { return Run({"--progress", task}); }
  std::string Ods() const { return std::to_string(TaskOf(TaskClass::ODS)); }
};

TEST(ProgressTest, TheBarsFramesAtHalfWay) {
  ScriptedProduct product;
  // The first answer is only a wake-up; the service then stops at 50 with
  // its last percentage not 100, and the run completes.
  product.AnswerProgress({{0, true}, {50, true}, {50, false}});
  product.AnswerEnd({{TS::Stopped, TSR::Completion}});
  const auto r = product.Follow(product.Ods());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  ASSERT_EQ(r.out.rfind(kBarStart + Frame(0, "  0"), 0), 0u) << r.out;
  // One frame per percent, up to 50 and on to 100, then the line ends.
  EXPECT_EQ(Count(r.out, "\x1b[u"), 101u);
  EXPECT_NE(r.out.find(Frame(10, " 25") + Frame(11, " 26")), std::string::npos);
  // 49, 50 and 51 per cent come to 21.07, 21.5 and 21.93 cells, all cut to 21; 52 comes to 22.36
  // and gains a cell.
  EXPECT_NE(r.out.find(Frame(21, " 49") + Frame(21, " 50") + Frame(21, " 51") + Frame(22, " 52")), std::string::npos);
  // The one character beyond the frame's size is the newline, so nothing may follow the last frame
  // but that.
  EXPECT_EQ(r.out.substr(r.out.size() - Frame(43, "100").size() - 1), Frame(43, "100") + "\n");
}

// Into a file or a pipe the same display is plain lines: every ten per
// cent, then the end, without a cursor escape.
TEST(ProgressTest, PlainLinesWithoutATerminal) {
  ScriptedProduct product;
  product.StdoutIsTerminal(false);
  // 25 brings the lines for 0, 10 and 20; the completion then adds 30 to 100, which makes eleven
  // lines.
  product.AnswerProgress({{0, true}, {25, true}, {25, false}});
  product.AnswerEnd({{TS::Stopped, TSR::Completion}});
  auto r = product.Follow(product.Ods());
  EXPECT_EQ(r.status, 0);
  std::string lines;
  for (int percent = 0; percent <= 100; percent += 10)
    lines += "Task progress... " + std::to_string(percent) + "%\n";
  EXPECT_EQ(r.out, lines);

  // Stopped short of a ten: the line of the last percentage, then the error.
  ScriptedProduct stopped;
  stopped.StdoutIsTerminal(false);
  stopped.AnswerProgress({{0, true}, {13, true}, {13, false}});
  stopped.AnswerEnd({{TS::Stopped, TSR::User}});
  r = stopped.Follow(stopped.Ods());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Task progress... 0%\nTask progress... 10%\nTask progress... 13%\n");
}

TEST(ProgressTest, HowTheDisplayEnds) {
  struct Case {
    const char* name;
    std::vector<Progress> progress;
    std::vector<Ended> ended;
    int status;
    const char* err;  // after "Error: "; %1% stands for the task's identifier
    // The percentage of the last frame on the bar. After an invalid value it stays at the previous
    // valid one, such as 4 when -1 follows 4.
    int last_shown;
    std::size_t statistics_requests;
  };
  // Eight answers that show no end are the limit: after the eighth the display gives up with an
  // error.
  const std::vector<Ended> kEightRunning(8, Ended{TS::Started, TSR::Unknown});
  // A Stopping answer is not counted towards the limit of eight: the case with eleven answers
  // holds three of them, and the other eight, Failed and Suspended included, use up the attempts.
  // The lowest int is written as a subtraction because 2147483648 itself does not fit an int.
  const Case cases[] = {
      {"at 100 when the reports stop", {{0, true}, {3, true}, {100, true}, {100, false}}, {},
       0, "", 100, 0},
      {"reports stop at 100 unseen: the bar stays", {{0, true}, {100, false}}, {}, 0, "", 0, 0},
      {"stopping, then completed",
       {{0, true}, {2, true}, {2, false}},
       {{TS::Stopping, TSR::Unknown}, {TS::Stopping, TSR::Unknown}, {TS::Stopping, TSR::Unknown},
        {TS::Stopped, TSR::Completion}},
       0, "", 100, 4},
      {"stopped by the user", {{0, true}, {2, true}, {2, false}},
       {{TS::Stopping, TSR::Unknown}, {TS::Stopped, TSR::User}}, 1,
       "Task %1% was finished prematurely", 2, 2},
      {"eight answers without an end", {{0, true}, {1, false}}, kEightRunning, 1,
       "Couldn't get progress for task %1%", 0, 8},
      {"stopping answers use up no attempt",
       {{0, true}, {1, false}},
       {{TS::Started, TSR::Unknown}, {TS::Stopping, TSR::Unknown}, {TS::Stopping, TSR::Unknown},
        {TS::Failed, TSR::InternalError}, {TS::Suspended, TSR::Unknown},
        {TS::Started, TSR::Unknown}, {TS::Stopping, TSR::Unknown}, {TS::Started, TSR::Unknown},
        {TS::Starting, TSR::Unknown}, {TS::Unknown, TSR::Unknown}, {TS::Started, TSR::Unknown}},
       1, "Couldn't get progress for task %1%", 0, 11},
      {"a negative percentage", {{0, true}, {4, true}, {-1, true}}, {}, 1,
       "Invalid progress value", 4, 0},
      {"the lowest percentage", {{0, true}, {-2147483647 - 1, true}}, {}, 1,
       "Invalid progress value", 0, 0},
      {"above 100", {{0, true}, {101, true}}, {}, 1, "Invalid progress value", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedProduct product;
    product.AnswerProgress(c.progress);
    product.AnswerEnd(c.ended);
    const auto r = product.Follow(product.Ods());
    EXPECT_EQ(r.status, c.status);
    std::string err = c.err;
    // The identifier is known only once the product exists, so the table holds a placeholder that
    // is filled in here.
    if (const auto at = err.find("%1%"); at != std::string::npos) err.replace(at, 3, product.Ods());
    EXPECT_EQ(r.err, err.empty() ? "" : "Error: " + err + "\n");
    // Every way out ends the bar's line.
    ASSERT_EQ(r.out.rfind(kBarStart, 0), 0u) << r.out;
    EXPECT_EQ(r.out.back(), '\n');
    // A single newline proves that the frames were redrawn in place on one line.
    EXPECT_EQ(Count(r.out, "\n"), 1u);
    EXPECT_EQ(LastShown(r.out), c.last_shown);
    EXPECT_EQ(product.StatisticsRequests(), c.statistics_requests);
  }
}

// The first two tasks are running, so it is their class that is refused; the other three have an
// accepted class but are not in a running state.
TEST(ProgressTest, WhatCannotBeFollowed) {
  struct Case {
    const char* name;
    TaskClass::Type task_class;
    TS::Type state;
    const char* err;
  };
  const Case cases[] = {
      {"on-access task, running", TaskClass::OAS, TS::Started,
       "Progress applicable only for on-demand scan and update task types"},
      {"statistics task, running", TaskClass::Statistics, TS::Resumed,
       "Progress applicable only for on-demand scan and update task types"},
      {"suspended scan", TaskClass::ODS, TS::Suspended, "Task %1% isn't started"},
      {"starting update", TaskClass::Update, TS::Starting, "Task %1% isn't started"},
      {"stopped scan", TaskClass::ODS, TS::Stopped, "Task %1% isn't started"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedProduct product;
    const std::string task = std::to_string(product.RunsAs(c.task_class, c.state));
    const auto r = product.Follow(task);
    EXPECT_EQ(r.status, 1);
    std::string err = c.err;
    if (const auto at = err.find("%1%"); at != std::string::npos) err.replace(at, 3, task);
    EXPECT_EQ(r.err, "Error: " + err + "\n");
    EXPECT_EQ(r.out, "");
    // The refusal must come before the display starts: nothing is drawn and no progress is
    // requested.
    EXPECT_EQ(product.scripted->Count(C::kInterface, C::Get_Task_Progress_Info), 0u);
  }
}

TEST(ProgressTest, AnUpdateTaskIsFollowedByName) {
  ScriptedProduct product;
  product.RunsAs(TaskClass::Update, TS::Resumed);
  // The 100 arrives with an error, so it ends the command with success but is not drawn, and the
  // last frame stays at 1. No end needs to be scripted.
  product.AnswerProgress({{0, true}, {1, true}, {100, false}});
  const auto r = product.Run({"--progress", "Update", "--use-name"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(LastShown(r.out), 1);
}

TEST(ProgressTest, WithoutAStatisticsTask) {
  ScriptedProduct product;
  BLS::RuntimeTaskDescription statistics;
  // Asserted, not just expected, because the run identifier filled in here is the one stopped
  // next.
  ASSERT_TRUE(product.model->Runtime(product.TaskOf(TaskClass::Statistics), statistics).IsOk());
  product.model->Stop(statistics.RuntimeTaskId.Id);
  // The reports stop at 1, short of 100, so the display turns to the Statistics task and finds it
  // gone. By then the bar has begun, which is why its line must still be ended.
  product.AnswerProgress({{0, true}, {1, false}});
  const auto r = product.Follow(product.Ods());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Error: Couldn't access the Statistics task.\n");
  EXPECT_EQ(r.out.back(), '\n');
}

}  // namespace
}  // namespace progress_handler_test
