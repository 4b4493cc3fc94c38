// The product's answers to its product operations, decoded through the
// business-logic command stub (bl_iface/bl_commands.h) as the control tool
// and the desktop client send them, and taken as each of them takes them:
// scan-file's counters or refusal, rollback-av-bases', set-schedule's,
// export-settings' and import-settings' refusals, get-schedule's rule
// written as INI and XML and its values selected by name, show-schedule's
// listing of the predicted starts of each query kind, the task manager's
// stop, suspend and resume, and the desktop client's next-start text, which
// reads a task's rule and the predicted starts (utils::getNextScheduleEvents).
//
// The first byte picks the operation; every request it sends is answered
// from the rest, in order (fuzz/scripted_peer.h). A reply either fails with
// the stub's documented errors (the transport's, the protocol's, an
// unreadable body, an enumeration number or a value outside its range) or is
// read whole, and then written and read back on the wire it must compare
// equal. A rule the tool printed must read back, as set-schedule takes a file
// get-schedule wrote, with the same rule type, interval, time limit and flag
// (the start time's one text keeps only what the rule type uses, and a time
// of day without a date reads as today's).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <QSettings>
#include <QtGlobal>
#include <QString>

#include "Loom/protocol/error.h"
#include "Loom/protocol/payload.h"
#include "admin_tools/console_plugin/app_error.h"
#include "admin_tools/console_plugin/commands/scan_handler.h"
#include "admin_tools/console_plugin/commands/sched_handler.h"
#include "admin_tools/console_plugin/commands/setman_handler.h"
#include "admin_tools/console_plugin/file_serialize_utils.h"
#include "admin_tools/qtgui/src/task_wrapper.h"
#include "admin_tools/qtgui/src/widgets/utils.h"
#include "bl_iface/bl_commands.h"
#include "bl_iface/bl_error.h"
#include "bl_iface/settings_manager_proxy.h"
#include "bl_iface/task_manager_proxy.h"
#include "common_files/exception.h"
#include "common_files/transport/error.h"
#include "fabric/error/error.h"
#include "fabric/serialization/errors.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/scripted_peer.h"

namespace fuzz::product_answers {
namespace {

namespace VS = Vigil::Settings;
using Loom::SerializeUtil::DataFormat;
using VS::Schedule::QueryType;
using VS::Schedule::ScheduleSettings;

using Operation = std::function<void(const BLIface::BLSyncClientP&, Input&)>;

// A reply read whole is a value the reader can pass on: on the wire again it
// reads back equal.
template <class Reply>
void CheckRoundTrip(const Reply& reply, const char* what) {
  auto written = Loom::protocol::create_container();
  Loom::protocol::def_serialize(reply, written);
  std::vector<unsigned char> bytes;
  written->GetBinary(bytes, false);
  Reply back;
  Loom::protocol::def_deserialize(back,
                                  Loom::protocol::create_container(bytes.data(), bytes.data() + bytes.size()));
  Check(back == reply, std::string(what) + " reads back otherwise from the wire");
}

std::vector<std::string> SomeFiles(Input& in) {
  std::vector<std::string> files;
  for (unsigned n = 1 + in.Byte() % 3; n > 0; --n) files.push_back("/srv/f" + std::to_string(n));
  return files;
}

// What get-schedule prints, and set-schedule reading it back: the same rule,
// or the reader's documented refusal (a text no file form carries).
void ShowRule(const ScheduleSettings& rule) {
  for (const DataFormat::Type format : {DataFormat::Ini, DataFormat::Xml}) {
    std::ostringstream out;
    write_structure(rule, format, out, true);
    ScheduleSettings back;
    try {
      Details::read_structure_text(out.str(), back, format);
    } catch (const fabric::Serialization::ContainerElementAccessError& e) {
      // A text of the rule that no file form carries is refused, as it is
      // meant to be; anything else the tool wrote it must read.
      if (e.Reason() == e.InvalidData) continue;
      throw Finding(std::string("set-schedule refuses a rule get-schedule printed: ") + e.what() +
                    "\n" + out.str());
    } catch (const std::exception& e) {
      throw Finding(std::string("set-schedule refuses a rule get-schedule printed: ") + e.what() +
                    "\n" + out.str());
    }
    // The start time's one text keeps only what a rule type uses, and a
    // time of day without a date reads as today's: the rest of the rule
    // reads back as it was printed.
    ScheduleSettings expected = rule;
    expected.StartTime = back.StartTime;
    Check(back == expected, "a rule get-schedule printed reads back otherwise:\n" + out.str());
  }
  std::ostringstream selected;
  try {
    select_from_structure(rule, {"RuleType", "StartTime", "SuspendRules"}, selected);
  } catch (const application_error&) {
    // None of the names is there.
  }
}

// The desktop client's next-start text over these two answers.
void NextStart(const VS::TaskRulesAndError& rule, const VS::QueryResultAndError& starts) {
  utils::setScheduleCalls(
      {[&](VigilManager::TaskPWrapper&, ScheduleSettings& schedule) {
         if (!rule.Error.IsOk()) return false;
         schedule = rule.Schedule;
         return true;
       },
       [&](VS::Schedule::QueryResult& result, std::uint64_t) {
         if (!starts.Error.IsOk()) return false;
         result = starts.Result;
         return true;
       }});
  VigilManager::TaskPWrapper task;
  (void)utils::getNextScheduleEvents(task);
  utils::setScheduleCalls({});
}

const std::vector<Operation>& Operations() {
  static const std::vector<Operation> all = {
      [](const BLIface::BLSyncClientP& client, Input& in) {
        const std::vector<std::string> files = SomeFiles(in);
        VS::ScanResult answer;
        client->commands.ScanFile(VS::ScanRequest(files, VS::ODS::Action::Recommended), answer);
        CheckRoundTrip(answer, "a scan's answer");
        std::ostringstream out, err;
        const int status = ReportScanResult(answer, files, out, err);
        Check(status == (answer.Error.IsOk() ? 0 : 2), "scan-file's status is not its answer's");
      },
      [](const BLIface::BLSyncClientP& client, Input&) {
        VS::CommandError answer;
        client->commands.BasesRollback(answer);
        CheckRoundTrip(answer, "a rollback's answer");
        std::ostringstream err;
        Check(ReportRollback(answer, err) == (answer.IsOk() ? 0 : 2),
              "rollback-av-bases' status is not its answer's");
      },
      [](const BLIface::BLSyncClientP& client, Input& in) {
        VS::TaskRules rules;
        rules.TaskId = Loom::Settings::TaskID(in.Byte());
        VS::CommandError answer;
        client->commands.AddSchedule(rules, answer);
        CheckRoundTrip(answer, "a schedule change's answer");
        std::ostringstream err;
        if (!answer.IsOk())
          (void)ReportScheduleRefusal("Error: couldn't set a schedule.", answer, err);
      },
      [](const BLIface::BLSyncClientP& client, Input& in) {
        const bool import = in.Byte() & 1;
        VS::CommandError answer;
        if (import)
          client->commands.ImportProduct(VS::Filename("/srv/settings.xml"), answer);
        else
          client->commands.ExportProduct(VS::Filename("/srv/settings.xml"), answer);
        CheckRoundTrip(answer, "a product operation's answer");
        try {
          CheckProductOperation(answer, "Couldn't export product settings. Reason: ");
          Check(answer.IsOk(), "a refused product operation passes");
        } catch (const application_error&) {
          Check(!answer.IsOk(), "a product operation done is refused");
        }
      },
      [](const BLIface::BLSyncClientP& client, Input& in) {
        VS::TaskRulesAndError answer;
        client->commands.GetSchedule(Loom::Settings::TaskID(in.Byte()), answer);
        CheckRoundTrip(answer, "a task's rule");
        if (answer.Error.IsOk())
          ShowRule(answer.Schedule);
        else {
          std::ostringstream err;
          (void)ReportScheduleRefusal("Error: couldn't get the schedule.", answer.Error, err);
        }
      },
      [](const BLIface::BLSyncClientP& client, Input& in) {
        VS::Schedule::ScheduleQuery query;
        const auto kind = static_cast<QueryType::Type>(in.Byte() % 3);
        query.QueryType = kind;
        VS::QueryResultAndError answer;
        client->commands.PredictSchedule(query, answer);
        CheckRoundTrip(answer, "a schedule query's answer");
        if (!answer.Error.IsOk()) {
          std::ostringstream err;
          (void)ReportScheduleRefusal("Error: couldn't execute schedule query.", answer.Error, err);
          return;
        }
        for (const QueryType::Type shown : {QueryType::Time, QueryType::Startup,
                                            QueryType::BaseReload})
          (void)ScheduleEventLines(answer.Result, shown);
      },
      [](const BLIface::BLSyncClientP& client, Input& in) {
        // The desktop client asks for the rule, then for the starts.
        VS::TaskRulesAndError rule;
        client->commands.GetSchedule(Loom::Settings::TaskID(in.Byte()), rule);
        VS::QueryResultAndError starts;
        client->commands.PredictSchedule(VS::Schedule::ScheduleQuery(), starts);
        NextStart(rule, starts);
      },
      [](const BLIface::BLSyncClientP& client, Input& in) {
        BLIface::Proxy::TaskManagerSync manager(client);
        const BLIface::Proxy::TaskP task = std::make_shared<BLIface::Proxy::TaskImpl>(
            in.Number<std::int32_t>(), in.Number<std::int8_t>(), L"task",
            BLIface::Task::TaskClass::ODS, client);
        switch (in.Byte() % 3) {
          case 0: manager.StopTask(task); break;
          case 1: manager.SuspendTask(task); break;
          default: manager.ResumeTask(task); break;
        }
      },
  };
  return all;
}

}  // namespace

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  static const bool settled = [] {
    // The desktop client's preferences (its locale) from nowhere, so that a
    // run does not depend on the user's own.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QStringLiteral("/proc/self/nonexistent-halvgard-fuzz"));
    UseUtf8Locale();
    // The toolkit's warnings and the handlers' debug lines are no findings.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    return true;
  }();
  (void)settled;
  Input in(data, size);
  const Operation& operation = Operations()[in.Byte() % Operations().size()];
  auto client = BLIface::Proxy::CreateBLSyncClient(std::make_shared<ScriptedPeer>(in));
  // What the tool warns of on standard error (a name get-schedule does not
  // find) goes nowhere here.
  std::ostringstream warnings;
  struct Restore {
    std::streambuf* kept;
    ~Restore() { std::cerr.rdbuf(kept); }
  } restore{std::cerr.rdbuf(warnings.rdbuf())};
  try {
    operation(client, in);
  } catch (const BLIface::Error&) {
    // Every failed request, the transport's included.
  } catch (const Loom::protocol::Error&) {
  } catch (const CommonFiles::Transport::Error&) {
  } catch (const fabric::Error&) {
    // An answer that cannot be read.
  } catch (const CommonFiles::Util::EnumException&) {
    // An unlisted enumeration number, refused when read or when printed.
  } catch (const CommonFiles::Exception&) {
    // A value outside its range, refused by its wrapper when read.
  }
  return 0;
}

}  // namespace fuzz::product_answers
