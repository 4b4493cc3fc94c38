// The schedule commands, run from the command line in process against the
// stand-in product (its schedules included) on a local socket in a temporary
// folder.
#include "admin_tools/console_plugin/commands/sched_handler.h"

#include <unistd.h>

#include <clocale>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "admin_tools/console_plugin/file_serialize_utils.h"
#include "admin_tools/console_plugin/testing/standin_product.h"
#include "bl_iface/bl_commands.h"
#include "include/vigil/time_conv.h"
#include "schedule/src/settings/schedule_text.h"
#include "standins/bl_service.h"

namespace sched_handler_test {
namespace {

namespace VS = Vigil::Settings;
namespace VSS = Vigil::Settings::Schedule;
namespace C = BLIface::Commands;
using Loom::SerializeUtil::DataFormat;
using Rule = VSS::StartRuleType;

// Reads in binary mode so that the comparison is byte for byte. A file that cannot be opened gives
// an empty string, not an error.
std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Uses the same write_structure call as get-schedule, with the same last argument. Comparing
// against it checks which rule and format the command chose, not the details of the serialised
// text.
std::string FileText(const VSS::ScheduleSettings& rule, DataFormat::Type format) {
  std::ostringstream out;
  write_structure(rule, format, out, true);
  return out.str();
}

// tm_year counts from 1900, so 2098 is held as 198 and the sum restores the calendar year. The
// year is taken in local time.
unsigned ThisYear() {
  const time_t now = std::time(nullptr);
  tm parts{};
  localtime_r(&now, &parts);
  return static_cast<unsigned>(parts.tm_year + 1900);
}

// The rules of these tests start on 1 January of this year: a start time
// without a date would take the day it is read on.
VSS::ScheduleSettings MakeRule(Rule::Type type, int hour, Loom::Settings::DayOfWeek::Type day,
                               int period) {
  // Callers vary only the type, hour, day and period. Minutes and seconds stay zero, which is why
  // the expected texts read "10:00:00" or "08:00:00".
  return VSS::ScheduleSettings(
      type,
      VSS::ScheduleTime(ThisYear(), Loom::Settings::Month::Jan, 1, hour, 0, 0, 0, day, period), 0,
      0, false);
}

// That date in the text form of a start time.
const std::string kDate = std::to_string(ThisYear()) + "/Jan/01 ";

// Tasks of the stand-in: one per class, identifiers in class order.
constexpr unsigned long long kEventManager = 1, kUpdate = 2, kOds = 3, kOas = 4;

class ScheduleTest : public ::testing::Test {
 protected:
  using Outcome = console_testing::RunResult;

  ScheduleTest() {
    // This body runs after product_ has been constructed and before the first command. The locale
    // and the environment belong to the whole process, not to one test.
    std::setlocale(LC_ALL, "C.UTF-8");
    ::unsetenv("ORB_DEBUG");
  }

  Outcome Run(std::vector<std::string> args) { return product_.Run(std::move(args)); }

  std::string Write(const std::string& name, const std::string& text) {
    // The temporary stream is destroyed at the end of this statement, which closes the file, so
    // its content is complete before the path is handed to a command.
    std::ofstream(folder_ / name, std::ios::binary) << text;
    return folder_ / name;
  }

  // Stores `rule` for `task` through set-schedule with a file.
  void Store(unsigned long long task, const VSS::ScheduleSettings& rule) {
    // Because the rule travels through the real command, it must pass the validator of the task's
    // class: a Daily rule can be stored for kOds but not for kOas. Each call overwrites the same
    // rule.ini.
    const Outcome o = Run({"--set-schedule", std::to_string(task), "--file",
                           Write("rule.ini", FileText(rule, DataFormat::Ini))});
    // A failed ASSERT here leaves only this helper; the calling test carries on and is marked as
    // failed.
    ASSERT_EQ(o.status, 0) << o.err;
    ASSERT_EQ(Stored(task), rule);
  }

  VSS::ScheduleSettings Stored(unsigned long long task) {
    return product_.bl->Schedules().Schedule(task);
  }
  Standins::ScheduleService& Schedules() { return product_.bl->Schedules(); }

  // Queues a refusal for the next `times` requests of this command; later ones are answered
  // normally. An empty description is used to check that no "Description:" line is printed.
  void Refuse(Loom::protocol::id_t command, const wchar_t* description, unsigned times = 1) {
    product_.server.Script().Add(command,
                                 Standins::Failure{Standins::Failure::Refuse,
                                                   BLIface::Settings::CommandError(
                                                       BLIface::Protocol::ErrorType::OperationFailed,
                                                       description)},
                                 times);
  }

  // Must be declared before folder_, which is a reference to this object's folder.
  console_testing::StandinProduct product_;
  const CommonFiles::testing::TempFolder& folder_ = product_.folder;
};

// ---- get-schedule ----

TEST_F(ScheduleTest, GetScheduleWritesTheRuleOrTheNamedValues) {
  const VSS::ScheduleSettings daily = MakeRule(Rule::Daily, 10, Loom::Settings::DayOfWeek::Unknown, 1);
  Store(kOds, daily);
  // Task 1 has no rule stored by this test, so its case expects the text of a default rule. The
  // last case finds the task by name and lists two values instead of the whole rule.
  const struct {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"--get-schedule", "3"}, FileText(daily, DataFormat::Ini)},
      {{"--get-schedule", "3", "--file-format", "XML"}, FileText(daily, DataFormat::Xml)},
      {{"--get-schedule", "1"}, FileText(VSS::ScheduleSettings(), DataFormat::Ini)},
      {{"--get-schedule", "ODS", "--use-name", "RuleType", "StartTime"},
       "RuleType=\"Daily\"\nStartTime=\"" + kDate + "10:00:00;; 1\"\n"},
  };
  for (const auto& c : cases) {
    const Outcome o = Run(c.args);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, c.out) << c.args[1];
    EXPECT_EQ(o.err, "");
  }
  // Guards the comparisons above: if both rules serialised to the same text, a command that
  // ignored the stored rule would still pass.
  EXPECT_NE(FileText(daily, DataFormat::Ini), FileText(VSS::ScheduleSettings(), DataFormat::Ini));

  // No --file-format is given here, so the .xml ending of the name alone has to select the format.
  const std::string xml = folder_ / "rule.xml";
  EXPECT_EQ(Run({"--get-schedule", "3", "--file", xml}).status, 0);
  EXPECT_EQ(Read(xml), FileText(daily, DataFormat::Xml));
}

// No task, or the service refuses the read: status 2, the reason, and no
// output file.
TEST_F(ScheduleTest, GetScheduleFailuresLeaveNoFile) {
  const std::string out = folder_ / "out.ini";
  // The refusals are used up in order. The first two cases fail at the task lookup and send no
  // GetSchedule, so "busy" is left for the third case and the empty description for the fourth.
  Refuse(C::GetSchedule, L"busy");
  Refuse(C::GetSchedule, L"", 1);
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"--get-schedule", "Nope", "--use-name", "--file", out},
       "Error: the task name Nope is incorrect.\n"},
      {{"--get-schedule", "99", "--file", out}, "Error: the task ID 99 is incorrect.\n"},
      {{"--get-schedule", "3", "--file", out},
       "Error: couldn't get the schedule of the task with ID 3.\nDescription: busy\n"},
      {{"--get-schedule", "OAS", "--use-name", "--file", out},
       "Error: couldn't get the schedule of the task with name OAS.\n"},
  };
  for (const auto& c : cases) {
    const Outcome o = Run(c.args);
    EXPECT_EQ(o.status, 2) << c.args[1];
    EXPECT_EQ(o.err, c.err);
    EXPECT_EQ(o.out, "");
    // All the cases name the same path, so a file left by one of them would also fail those after
    // it.
    EXPECT_FALSE(std::filesystem::exists(out)) << c.args[1];
  }

  // An output that cannot be made fails before the schedule is asked for.
  const std::string unwritable = folder_ / "no/such/folder.ini";
  // Serves as a probe: it stays queued only if the next command sends no GetSchedule, and the run
  // after that must then receive it.
  Refuse(C::GetSchedule, L"must not be asked");
  const Outcome o = Run({"--get-schedule", "3", "--file", unwritable});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "Error: Couldn't open for write the file " + unwritable + ".\n");
  // The scripted refusal is still there for the next read.
  EXPECT_EQ(Run({"--get-schedule", "3"}).err,
            "Error: couldn't get the schedule of the task with ID 3.\nDescription: must not be "
            "asked\n");
}

// ---- set-schedule, del-schedule ----

TEST_F(ScheduleTest, SetScheduleTakesAFileOrChangesTheCurrentRule) {
  // A Weekly rule on Monday at 08:00 differs from the default in type, day and time, so a lost
  // field shows up in the comparisons.
  const VSS::ScheduleSettings weekly = MakeRule(Rule::Weekly, 8, Loom::Settings::DayOfWeek::Mon, 0);
  // A file in either format replaces the rule; nothing is printed.
  const Outcome xml = Run({"--set-schedule", "Update", "--use-name", "--file",
                           Write("w.xml", FileText(weekly, DataFormat::Xml))});
  EXPECT_EQ(xml.status, 0) << xml.err;
  EXPECT_EQ(xml.out + xml.err, "");
  EXPECT_EQ(Stored(kUpdate), weekly);
  // Gives the ODS task a known rule for the items below to change.
  Store(kOds, weekly);

  // Items change what the service holds: the day and time stay.
  const Outcome items = Run({"--set-schedule", "3", "RandomInterval=5", "RunMissedStartRules=yes"});
  EXPECT_EQ(items.status, 0) << items.err;
  // Starting from a copy of the stored rule and altering two fields makes the equality check cover
  // every other field as well: each must have survived the change.
  VSS::ScheduleSettings changed = weekly;
  // The field is a value with its limits, here 5 within 0 to 999, so it is assigned as a whole
  // range object.
  changed.RandomInterval = Loom::Settings::ValuesRange<int>(5, 0, 999);
  changed.RunMissedStartRules = true;
  EXPECT_EQ(Stored(kOds), changed);
  // StartTime is asked for first, yet RandomInterval is printed first: the output does not follow
  // the order of the names on the command line.
  EXPECT_EQ(Run({"--get-schedule", "3", "StartTime", "RandomInterval"}).out,
            "RandomInterval=5\nStartTime=\"" + kDate + "08:00:00; Mon\"\n");

  // The on-access scan task takes its product-start rule.
  EXPECT_EQ(Run({"--set-schedule", "4", "RuleType=PS"}).status, 0);
  // Only the type is compared, since the command set nothing else.
  EXPECT_EQ(Stored(kOas).RuleType, Rule::PS);
}

// Each task class has its validator; errors stop the command before anything
// is sent, and so do argument errors.
TEST_F(ScheduleTest, SetScheduleRefusalsSendNothing) {
  const std::string missing = folder_ / "missing.ini";
  // A Base Reload rule is refused for the update task only because of its class; another test
  // stores the same rule for the event manager.
  const std::string base_reload = Write("br.ini", FileText(VSS::ScheduleSettings(Rule::BR, 0, 0),
                                                           DataFormat::Ini));
  const std::string daily =
      Write("d.ini", FileText(MakeRule(Rule::Daily, 1, Loom::Settings::DayOfWeek::Unknown, 1),
                              DataFormat::Ini));
  // The cases cover the class validators, the choice between file and items, and unreadable or
  // malformed input. RuleType=Once fails by itself because it is applied to the default rule,
  // whose date is not valid for a single start. RandomInterval=10 with a Manual rule on the OAS
  // task gives two error lines, the property first.
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"--set-schedule", "2", "--file", base_reload},
       "Error: Incorrect schedule: Update start rule must not be of Base Reload type\n"},
      {{"--set-schedule", "4", "--file", daily},
       "Error: Incorrect schedule: OAS start rule could be of PS or Manual type only\n"},
      {{"--set-schedule", "4", "RuleType=Manual", "RandomInterval=10"},
       "Error: Incorrect schedule, property RandomInterval\n"
       "Error: Incorrect schedule: OAS start rule could be of PS or Manual type only\n"},
      {{"--set-schedule", "3", "RuleType=Once"},
       "Error: Incorrect schedule time. Reason: the date value is invalid.\n"},
      {{"--set-schedule", "3", "--file", daily, "RuleType=PS"},
       "Error: Ambiguous options: an attempt was made to set task settings using both a "
       "configuration file and the command line.\n"},
      {{"--set-schedule", "3"},
       "Error: Specify the settings via --file or command line variables definition, in the "
       "format <name>=<value>.\n"},
      {{"--set-schedule", "3", "--file", missing},
       "Error: Couldn't access '" + missing + "': No such file or directory.\n"},
      {{"--set-schedule", "3", "--file", Write("bad.ini", "RuleType=\"Daily\"\n[x\n")},
       "Error: Couldn't parse INI file " + (folder_ / "bad.ini") +
           ". An error occurred at line #2 ([x).\n"},
      {{"--set-schedule", "3", "RuleType=Sometimes"},
       "Error: The Sometimes value is not a correct value for the RuleType setting.\n"},
  };
  for (const auto& c : cases) {
    const Outcome o = Run(c.args);
    // Status 1 separates these errors, found before sending, from the status 2 of a request the
    // service refused.
    EXPECT_EQ(o.status, 1) << c.args[1] << " " << c.args[2];
    EXPECT_EQ(o.err, c.err);
    // No case stores anything, so the three tasks must still hold default rules after every run.
    // Checking inside the loop names the case that changed one.
    for (unsigned long long task : {kUpdate, kOds, kOas})
      EXPECT_EQ(Stored(task), VSS::ScheduleSettings()) << c.args[2];
  }
}

TEST_F(ScheduleTest, RefusedRequestsStopWithTheirReason) {
  const VSS::ScheduleSettings weekly = MakeRule(Rule::Weekly, 8, Loom::Settings::DayOfWeek::Mon, 0);
  // A rule other than the default is needed here: with a default one, an overwrite by an empty
  // rule could not be told from no change.
  Store(kOds, weekly);

  // The current rule cannot be read: the items are not applied to an empty
  // rule, and nothing is sent (the stored rule stays).
  Refuse(C::GetSchedule, L"storage offline");
  // The single queued refusal is used up by this command's own read, so the reads in the cases
  // below succeed again.
  Outcome o = Run({"--set-schedule", "ODS", "--use-name", "ExecuteTimeLimit=5"});
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.err,
            "Error: couldn't get the schedule of the task with name ODS.\n"
            "Description: storage offline\n");
  EXPECT_EQ(Stored(kOds), weekly);

  // The first case reads the current rule without trouble and is refused only when the changed
  // rule is sent. The second shows that del-schedule reports with the same "couldn't set" wording.
  const struct {
    std::vector<std::string> args;
    const wchar_t* description;
    std::string err;
  } refused[] = {
      {{"--set-schedule", "3", "RandomInterval=5"}, L"locked",
       "Error: couldn't set a schedule for the task with ID 3.\nDescription: locked\n"},
      {{"--del-schedule", "ODS", "--use-name"}, L"",
       "Error: couldn't set a schedule for the task with name ODS.\n"},
  };
  for (const auto& c : refused) {
    // Queued anew for each case, because one refusal answers one request.
    Refuse(C::AddSchedule, c.description);
    o = Run(c.args);
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.err, c.err);
    // The refused AddSchedule must leave the stored rule as it was, for a changed rule and for a
    // deletion alike.
    EXPECT_EQ(Stored(kOds), weekly);
  }

  for (const char* command : {"--set-schedule", "--del-schedule"}) {
    std::vector<std::string> args{command, "77"};
    // set-schedule needs an item or a file; without one it would stop with an argument error and
    // status 1 before looking for task 77.
    if (args[0] == "--set-schedule") args.push_back("RuleType=PS");
    o = Run(args);
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.err, "Error: the task ID 77 is incorrect.\n");
  }
}

TEST_F(ScheduleTest, DelScheduleRestoresTheDefaultRule) {
  // Stores something other than the default first, so that the deletion has a visible effect.
  Store(kUpdate, MakeRule(Rule::Weekly, 8, Loom::Settings::DayOfWeek::Sun, 0));
  const Outcome o = Run({"--del-schedule", "2"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out + o.err, "");
  EXPECT_EQ(Stored(kUpdate), VSS::ScheduleSettings());
  // The comparison above would hold whatever the default rule was; this line fixes it as Manual.
  EXPECT_EQ(Stored(kUpdate).RuleType, Rule::Manual);
}

// ---- show-schedule ----

// Argument errors: status 1, and no query is sent.
TEST_F(ScheduleTest, ShowScheduleRefusesBadArguments) {
  // Dates in 1999 are always past and those in 2098 are meant to lie ahead, so the results do not
  // hang on the day of the run. The startup case shows that dates are checked even for a kind that
  // does not use them. 2098 is not a leap year, hence the refusal of 29 February.
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"--show-schedule", "weekly"},
       "Error: Command --show-schedule has invalid type. Valid values: Time, Startup, "
       "BaseReload\n"},
      {{"--show-schedule", "time", "--from", "1999-01-01"},
       "Error: Option --from must have date value in the future\n"},
      {{"--show-schedule", "time", "--to", "1999-01-01 10:00"},
       "Error: Option --to must have date value in the future\n"},
      {{"--show-schedule", "time", "--from", "2098-01-02", "--to", "2098-01-01 23:59:59"},
       "Error: Option --to must have date value after --from option\n"},
      {{"--show-schedule", "startup", "--from", "1999-01-01"},
       "Error: Option --from must have date value in the future\n"},
      {{"--show-schedule", "time", "--from", "soon"}, "Error: Invalid date format: soon\n"},
      {{"--show-schedule", "time", "--to", "2098-02-29"},
       "Error: Invalid day value (nonleap year): 29\n"},
      {{"--show-schedule", "time", "--task-id", "x1"},
       "Error: The task ID x1 is not a correct task ID.\n"},
  };
  for (const auto& c : cases) {
    const Outcome o = Run(c.args);
    EXPECT_EQ(o.status, 1) << c.err;
    EXPECT_EQ(o.err, c.err);
    EXPECT_EQ(o.out, "");
  }
  // A time of day alone is today: midnight has passed (unless it is midnight now).
  const time_t now = std::time(nullptr);
  // The text has the form "2098-01-05 10:00:00": ten characters of date and one space, so the time
  // of day starts at index 11. At exactly midnight "00:00" would equal the current time and be
  // accepted.
  if (Vigil::TimeToStr(now, false).substr(11) != "00:00:00") {
    EXPECT_EQ(Run({"--show-schedule", "time", "--from", "00:00"}).err,
              "Error: Option --from must have date value in the future\n");
  }
  // Checked once after all the runs, as a query sent by any one of them would remain in this list.
  EXPECT_TRUE(Schedules().Queries().empty());
}

// What each kind of query sends: a time query -1 for a date not given,
// startup and base-reload queries 0 for both (after the warning about dates
// they do not use); the task as named.
TEST_F(ScheduleTest, ShowScheduleSendsTheQuery) {
  // Both texts carry a full date, so the reference time of 0 does not affect the result, and it
  // equals what the command computes with the current time as its reference.
  const long long from = Vigil::StrToTime("2098-01-01", 0);
  const long long to = Vigil::StrToTime("2098-01-02 12:00", 0);
  const struct {
    std::vector<std::string> args;
    // Written as a plain number so that the test also fixes the values sent: 1 for time, 2 for
    // base reload and 3 for startup.
    int kind;
    // Equal values are a valid case: the same date for --from and --to sends `from` in both
    // fields.
    long long begin, end;
    unsigned long long task;
    std::string err;
  } cases[] = {
      {{"--show-schedule", "TIME"}, 1, -1, -1, 0, ""},
      {{"--show-schedule", "Time", "--from", "2098-01-01", "--to", "2098-01-02 12:00"}, 1, from,
       to, 0, ""},
      {{"--show-schedule", "time", "--to", "2098-01-02 12:00"}, 1, -1, to, 0, ""},
      {{"--show-schedule", "time", "--from", "2098-01-01", "--to", "2098-01-01"}, 1, from, from, 0,
       ""},
      {{"--show-schedule", "startup", "--task-id", "4"}, 3, 0, 0, kOas, ""},
      {{"--show-schedule", "StartUp", "--to", "2098-01-01"}, 3, 0, 0, 0,
       "Warning: query of Startup type doesn't use --from or --to options\n"},
      {{"--show-schedule", "basereload", "--from", "", "--task-id", "Update", "--use-name"}, 2, 0,
       0, kUpdate, "Warning: query of BaseReload type doesn't use --from or --to options\n"},
  };
  for (const auto& c : cases) {
    const Outcome o = Run(c.args);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, c.err);
    // The list grows with every run, so the last entry belongs to the command just executed.
    const auto queries = Schedules().Queries();
    // Must stop the test if the list is empty, because back() on an empty container is undefined
    // behaviour.
    ASSERT_FALSE(queries.empty());
    const VSS::ScheduleQuery& q = queries.back();
    EXPECT_EQ(static_cast<int>(q.QueryType), c.kind) << c.args[1];
    EXPECT_EQ(q.BeginDate, c.begin) << c.args[1];
    EXPECT_EQ(q.EndDate, c.end) << c.args[1];
    EXPECT_EQ(q.TaskId, c.task) << c.args[1];
  }
  // One entry for each case shows that no run sent its query twice.
  EXPECT_EQ(Schedules().Queries().size(), std::size(cases));

  const Outcome unknown = Run({"--show-schedule", "time", "--task-id", "99"});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_EQ(unknown.err, "Error: the task ID 99 is incorrect.\n");
  // The count has not moved, so the unknown identifier was caught by the task lookup and no query
  // followed.
  EXPECT_EQ(Schedules().Queries().size(), std::size(cases));
}

TEST_F(ScheduleTest, ShowScheduleListsThePredictedStarts) {
  // Gives each of the four tasks a rule of a different type, so every query kind has something to
  // find and something to leave out.
  Store(kUpdate, MakeRule(Rule::Weekly, 8, Loom::Settings::DayOfWeek::Mon, 0));
  Store(kOds, MakeRule(Rule::Daily, 10, Loom::Settings::DayOfWeek::Unknown, 1));
  Store(kOas, VSS::ScheduleSettings(Rule::PS, 0, 0));
  Store(kEventManager, VSS::ScheduleSettings(Rule::BR, 0, 0));

  // 2098-01-06 is a Monday; the dates are local time, as typed.
  const struct {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"--show-schedule", "time", "--from", "2098-01-05", "--to", "2098-01-06 12:00"},
       "Events number: 3\n"
       "TaskId #3, Event: Start, Date: 2098-01-05 10:00:00, Start Rule: [Daily, " + kDate + "10:00:00;; 1]\n"
       "TaskId #2, Event: Start, Date: 2098-01-06 08:00:00, Start Rule: [Weekly, " + kDate + "08:00:00; Mon]\n"
       "TaskId #3, Event: Start, Date: 2098-01-06 10:00:00, Start Rule: [Daily, " + kDate + "10:00:00;; 1]\n"},
      {{"--show-schedule", "time", "--from", "2098-01-06 09:00", "--to", "2098-01-06 09:30",
        "--task-id", "3"},
       "Events number: 0\n"},
      {{"--show-schedule", "startup"},
       "Events number: 1\nTaskId #4, Event: Start on Startup, Start Rule: [PS]\n"},
      {{"--show-schedule", "basereload", "--task-id", "EventManager", "--use-name"},
       "Events number: 1\nTaskId #1, Event: Start on Base reload, Start Rule: [BR]\n"},
  };
  for (const auto& c : cases) {
    const Outcome o = Run(c.args);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, c.out);
    EXPECT_EQ(o.err, "");
  }

  // Without an end: the next start of each rule.
  const Outcome next = Run({"--show-schedule", "time"});
  EXPECT_EQ(next.status, 0);
  // Only the count is compared, because the dates depend on when the test runs. The two events
  // come from the Weekly and Daily rules; the PS and BR rules have no place in a time query.
  EXPECT_EQ(next.out.substr(0, next.out.find('\n')), "Events number: 2");
}

// A reply is shown as it comes: an index outside the rules is "Unknown"; a
// refused query ends with status 2.
TEST_F(ScheduleTest, ShowScheduleShowsTheReplyAsItComes) {
  // One rule and two events with indexes 0 and 1: the first finds its rule, while 1 is not below
  // the size of 1 and must be shown as "Unknown".
  VSS::QueryResult reply;
  reply.ScheduleRules.push_back(std::make_shared<VSS::ScheduleSettings>(Rule::PS, 0, 0));
  for (unsigned index : {0u, 1u}) {
    auto event = std::make_shared<VSS::ScheduleEvent>();
    // The largest unsigned 64-bit value; it would print as -1 if the identifier passed through a
    // signed type on the way.
    event->TaskId = 18446744073709551615ull;
    event->RuleIndex = index;
    reply.Event.push_back(event);
  }
  Schedules().ScriptPrediction(reply);
  Outcome o = Run({"--show-schedule", "startup"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out,
            "Events number: 2\n"
            "TaskId #18446744073709551615, Event: Start on Startup, Start Rule: [PS]\n"
            "TaskId #18446744073709551615, Event: Start on Startup, Start Rule: [Unknown]\n");

  // Includes minutes and seconds, so a date cut to the hour or the day would show in the output.
  const time_t date = Vigil::StrToTime("2098-03-04 05:06:07", 0);
  reply.Event.front()->Date = date;
  // Drops the event with the index outside the rules, leaving one event with a known rule.
  reply.Event.resize(1);
  Schedules().ScriptPrediction(reply);
  EXPECT_EQ(Run({"--show-schedule", "time"}).out,
            "Events number: 1\nTaskId #18446744073709551615, Event: Start, Date: " +
                Vigil::TimeToStr(date, false) + ", Start Rule: [PS]\n");

  // An empty reply is a success with a count of zero, not an error.
  Schedules().ScriptPrediction(VSS::QueryResult());
  o = Run({"--show-schedule", "time"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, "Events number: 0\n");

  // Runs once with a description and once without. The expected text tests the first character of
  // the description, so the empty one adds no second line.
  for (const wchar_t* description : {L"no planner", L""}) {
    Refuse(C::PredictSchedule, description);
    o = Run({"--show-schedule", "time"});
    EXPECT_EQ(o.status, 2);
    // The "Events number" heading must not appear either: nothing reaches standard output unless
    // the query succeeded.
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, std::string("Error: couldn't execute schedule query.\n") +
                         (*description ? "Description: no planner\n" : ""));
  }
}

}  // namespace
}  // namespace sched_handler_test
