// The stand-in product as a whole over its data folder, reached through the
// real clients over a local socket: what it keeps from one start to the
// next, statistics that agree with the scans it made, the quarantine that
// scans fill, and its settings exported and imported.
#include "standins/product.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bl_iface/bl_commands.h"
#include "bl_iface/settings_manager_proxy.h"
#include "common_files/conv.h"
#include "common_files/testing/bounded_wait.h"
#include "common_files/testing/full_disk.h"
#include "common_files/testing/temp_folder.h"
#include "configurator_iface/src/ods_settings.h"
#include "event_storage/src/client/sync_client.h"
#include "event_storage/src/stored_events.h"
#include "libnet/sync_transport.h"
#include "quarantine_iface/src/quarantine_protocol.h"
#include "standins/scan_service.h"
#include "standins/scanner.h"
#include "statistics_iface/src/statistics_protocol.h"

namespace Standins {
namespace {

using Loom::Settings::TaskState;
using TaskClass = BLIface::Task::TaskClass;
namespace BLS = BLIface::Settings;
namespace ES = Vigil::EventStorage;
namespace Q = Vigil::Quarantine;
namespace St = Vigil::Statistics;
namespace VS = Vigil::Settings;
namespace fsys = std::filesystem;
using Loom::protocol::SyncClient;

const std::string kMarker(kTestThreatMarker);
const std::wstring kThreatName(kMarker.begin(), kMarker.end());

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The product over `data`, served on `socket` while it lives.
struct Running {
  Running(const std::string& data, const std::string& socket, Pace pace = Pace())
      : product([&] {
          ProductOptions options;
          options.data = DataFolder::Open(data);
          options.pace = pace;
          return std::make_unique<Product>(options);
        }()),
        server(std::make_unique<StandinServer>(socket, product->Services())),
        socket(socket) {}
  ~Running() {
    product->Close();
    server.reset();  // stops serving before the services go
    ::unlink(socket.c_str());
  }

  CommonFiles::Transport::SyncTransportP Connect() const {
    return Net::CreateSyncClientTransport(Net::Net_addr<1>(socket), -1);
  }
  BLIface::BLTaskCommandsSync Commands() const {
    return BLIface::BLTaskCommandsSync(0, 0, std::make_shared<SyncClient>(Connect()));
  }
  unsigned long long TaskOf(TaskClass::Type task_class) const {
    return FirstTaskOfClass(*product->Model(), task_class);
  }
  St::StatisticsProtocol<SyncClient> Statistics() const {
    return St::StatisticsProtocol<SyncClient>(TaskOf(TaskClass::Statistics), 0, Connect());
  }
  Q::QuarantineProtocol<SyncClient> Quarantine() const {
    return Q::QuarantineProtocol<SyncClient>(TaskOf(TaskClass::Quarantine), 0, Connect());
  }
  ES::Client::SyncClient EventLog() const {
    return ES::Client::SyncClient(TaskOf(TaskClass::EventStorage), 0, Connect());
  }

  // Starts the scan or update task `id` and waits until its run has ended
  // and been counted; the run's identifier.
  unsigned long long RunToItsEnd(unsigned long long id) const {
    BLS::Proto_StartTaskDescription started;
    Commands().Start_Task(Loom::Settings::TaskID(id), started);
    EXPECT_TRUE(started.Error.IsOk());
    const unsigned long long run = started.TaskId.Id;
    CommonFiles::testing::PollUntil(
        [&] { return product->Ledger()->LastRuntimeId() >= run; },
        "the end of task " + std::to_string(id) + "'s run");
    return run;
  }
  VS::ScanResult ScanFile(const std::vector<std::string>& paths, VS::ODS::Action::Type action) const {
    VS::ScanResult result;
    Commands().ScanFile(VS::ScanRequest(paths, action), result);
    return result;
  }

  std::unique_ptr<Product> product;
  std::unique_ptr<StandinServer> server;
  std::string socket;
};

class ProductTest : public ::testing::Test {
 protected:
  // A folder of `clean` plain files and `threats` files holding the marker.
  std::string Area(const std::string& name, int clean, int threats) {
    const std::string area = folder / name;
    fsys::create_directories(area);
    for (int i = 0; i < clean; ++i) std::ofstream(area + "/clean" + std::to_string(i)) << "clean";
    for (int i = 0; i < threats; ++i)
      std::ofstream(area + "/threat" + std::to_string(i)) << "..." << kMarker << "...";
    return area;
  }
  // The on-demand scan settings that scan `area`.
  static VS::ODSSettings ScanOf(const std::string& area) {
    VS::ODSSettings settings;
    settings.ScanScope.push_back(std::make_shared<VS::ODSSettings::ScanArea>(
        VS::ODSSettings::AreaPath(std::wstring(area.begin(), area.end()))));
    return settings;
  }

  CommonFiles::testing::TempFolder folder;
  const std::string data = folder / "data";
  const std::string socket = folder / "bl";
};

// Everything the product keeps is there again after a restart: its tasks
// with their settings and rules, its product settings, the event log and its
// period, the quarantine and the statistics. Nothing but the folder's files.
TEST_F(ProductTest, KeepsItsStateInTheDataFolder) {
  const std::string area = Area("area", 3, 1);
  SettingsFile settings;
  std::vector<Q::QuarantineObject> quarantined;
  St::AVODSTasksStatistics counted;
  unsigned long long events = 0, begin = 0, end = 0;
  {
    Running running(data, socket);
    ProductModel& model = *running.product->Model();
    BLS::TaskDescription created;
    ASSERT_TRUE(model.Create(L"Mine", ScanOf(area), created).IsOk());
    VS::Schedule::ScheduleSettings daily;
    daily.RuleType = VS::Schedule::StartRuleType::Daily;
    ASSERT_TRUE(model.SetSchedule(created.TaskId.Id, daily).IsOk());
    auto product_settings = model.GetProductSettings();
    product_settings.TraceFolder = L"/var/trace";
    ASSERT_TRUE(model.SetProductSettings(product_settings).IsOk());
    ASSERT_TRUE(model.Delete(running.TaskOf(TaskClass::Snmp)).IsOk());
    running.RunToItsEnd(created.TaskId.Id);
    ASSERT_EQ(running.ScanFile({area}, VS::ODS::Action::Quarantine).Statistics.MovedToQuarantine, 1u);

    settings = model.Settings();
    quarantined = running.product->Quarantine()->Objects();
    running.Statistics()->GetODSTasksStatistics(St::DateInterval(0, 0), counted);
    auto log = running.EventLog();
    events = log.Count(L"");
    begin = log.GetBeginDate();
    end = log.GetEndDate();
  }
  EXPECT_EQ(quarantined.size(), 1u);
  EXPECT_EQ(counted.ScannedObjects, 8u);
  EXPECT_EQ(events, 5u) << "the run's start, threat and stop; the scan on request's threat and "
                          "its move to the quarantine";
  EXPECT_NE(begin, 0u);
  EXPECT_GE(end, begin);

  std::set<std::string> files;
  for (const auto& entry : fsys::directory_iterator(data)) files.insert(entry.path().filename());
  EXPECT_EQ(files, (std::set<std::string>{"settings.xml", "events.db", "quarantine.db",
                                          "quarantine", "statistics.db", "installed",
                                          "scan-area", "subscriptions", "updates", "traces"}));

  Running again(data, socket);
  EXPECT_TRUE(again.product->Model()->Settings() == settings);
  EXPECT_EQ(again.product->Quarantine()->Objects(), quarantined);
  St::AVODSTasksStatistics recounted;
  again.Statistics()->GetODSTasksStatistics(St::DateInterval(0, 0), recounted);
  EXPECT_EQ(recounted, counted);
  auto log = again.EventLog();
  EXPECT_EQ(log.Count(L""), events);
  EXPECT_EQ(log.GetBeginDate(), begin);
  EXPECT_EQ(log.GetEndDate(), end);
  // Runs of this start are numbered after those counted before.
  const unsigned long long counted_before = again.product->Ledger()->LastRuntimeId();
  EXPECT_NE(counted_before, 0u);
  EXPECT_GT(again.RunToItsEnd(again.TaskOf(TaskClass::Update)), counted_before);
  St::AVUpdateStatistics updates;
  again.Statistics()->GetUpdateStatistics(St::DateInterval(0, 0), updates);
  EXPECT_EQ(updates.SuccessfulUpdates, 1u);
}

// A data folder whose settings are not the product's keeps the product from
// starting, and nothing of it is overwritten.
TEST_F(ProductTest, RefusesSettingsThatAreNotItsOwn) {
  fsys::create_directories(data);
  std::ofstream(data + "/settings.xml") << "<root><ProductSettings/><Nonsense/></root>";
  ProductOptions options;
  options.data = DataFolder::Open(data);
  try {
    Product product(options);
    ADD_FAILURE() << "started";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("settings.xml"), std::string::npos) << e.what();
  }
  EXPECT_EQ(ReadFile(data + "/settings.xml"), "<root><ProductSettings/><Nonsense/></root>");
}

// Every report agrees with the scans made: the totals are the sums of the
// runs and the scans on request, a task's its runs', a run's its own, the
// top list the threats found; the quarantine's counters match its contents.
TEST_F(ProductTest, StatisticsAgreeWithTheScans) {
  Running running(data, socket);
  ProductModel& model = *running.product->Model();
  const unsigned long long ods = running.TaskOf(TaskClass::ODS);
  ASSERT_TRUE(model.SetSettings(ods, ScanOf(Area("area", 5, 2))).IsOk());
  const unsigned long long first = running.RunToItsEnd(ods);
  const unsigned long long second = running.RunToItsEnd(ods);
  const VS::ScanResult scanned =
      running.ScanFile({Area("more", 1, 1)}, VS::ODS::Action::Quarantine);
  ASSERT_EQ(scanned.Statistics.ScannedObjects, 2u);
  ASSERT_EQ(scanned.Statistics.MovedToQuarantine, 1u);

  auto statistics = running.Statistics();
  const St::DateInterval always(0, std::time(nullptr) + 10);
  St::AVODSTasksStatistics ods_total;
  statistics->GetODSTasksStatistics(always, ods_total);
  EXPECT_EQ(ods_total.ScannedObjects, 7u + 7u + 2u);
  EXPECT_EQ(ods_total.ThreatsFound, 2u + 2u + 1u);
  EXPECT_EQ(ods_total.InfectedObjects, 5u);
  EXPECT_EQ(ods_total.MovedToQuarantine, 1u);
  St::AVProductStatistics product_total;
  statistics->GetProductStatistics(always, product_total);
#define STANDINS_SAME_COUNTER_(name) EXPECT_EQ(product_total.name, ods_total.name) << #name;
  STANDINS_SCAN_COUNTERS(STANDINS_SAME_COUNTER_)
#undef STANDINS_SAME_COUNTER_

  St::AVODSTasksStatisticsByTaskId by_task, by_run;
  statistics->GetODSTasksStatisticsByTaskId(St::TaskId(ods), by_task);
  EXPECT_EQ(by_task.ScannedObjects, 14u);
  EXPECT_EQ(by_task.ThreatsFound, 4u);
  for (const unsigned long long run : {first, second}) {
    statistics->GetODSTasksStatisticsByRuntimeTaskId(St::RuntimeTaskId(run), by_run);
    EXPECT_EQ(by_run.ScannedObjects, 7u) << run;
    EXPECT_EQ(by_run.ThreatsFound, 2u) << run;
  }

  St::AVVirusesStatisticsArray top;
  statistics->GetTopViruses(St::DateIntervalSegments(always, 5), top);
  ASSERT_EQ(top.StatisticsArray.size(), 1u);
  EXPECT_EQ(top.StatisticsArray[0]->VirusName, kThreatName);
  EXPECT_EQ(top.StatisticsArray[0]->InfectedObjects, 5u);
  // A period before the scans counts none of them.
  statistics->GetODSTasksStatistics(St::DateInterval(1, 2), ods_total);
  EXPECT_EQ(ods_total.ScannedObjects, 0u);

  St::AVQuarantineStatistics quarantine;
  statistics->GetQuarantineStatistics(always, quarantine);
  Q::StatResult store;
  running.Quarantine()->GetStat(Q::StatFilter(L""), store);
  EXPECT_EQ(quarantine.ObjectsInQuarantine, store.ObjectCount);
  EXPECT_EQ(quarantine.ObjectsInQuarantine, 1u);
  EXPECT_EQ(quarantine.AutoSavedObjects, 1u);
  EXPECT_EQ(quarantine.InfectedObjects, 1u);

  // Dropped: nothing counted any more, while the quarantine still holds
  // its object.
  statistics->DropStatistics();
  statistics->GetODSTasksStatistics(always, ods_total);
  EXPECT_EQ(ods_total.ScannedObjects, 0u);
  statistics->GetTopViruses(St::DateIntervalSegments(always, 5), top);
  EXPECT_TRUE(top.StatisticsArray.empty());
  statistics->GetQuarantineStatistics(always, quarantine);
  EXPECT_EQ(quarantine.ObjectsInQuarantine, 1u);
  EXPECT_EQ(quarantine.AutoSavedObjects, 0u);
}

// After a mix of task runs and scans on request the event log holds one
// ThreatDetected per threat the statistics count, and one
// ObjectSavedToQuarantine per object they count as saved; every one of them
// a warning, so the event log's default view (Warnings) shows them all.
TEST_F(ProductTest, TheEventLogAndTheStatisticsCountTheSameThreats) {
  Running running(data, socket);
  ProductModel& model = *running.product->Model();
  const unsigned long long ods = running.TaskOf(TaskClass::ODS);
  ASSERT_TRUE(model.SetSettings(ods, ScanOf(Area("area", 3, 2))).IsOk());
  auto log = running.EventLog();
  auto statistics = running.Statistics();
  const St::DateInterval always(0, std::time(nullptr) + 10);
  const auto counted = [&] {
    St::AVODSTasksStatistics total;
    statistics->GetODSTasksStatistics(always, total);
    St::AVQuarantineStatistics quarantine;
    statistics->GetQuarantineStatistics(always, quarantine);
    return std::make_pair(total.ThreatsFound, quarantine.AutoSavedObjects);
  };
  const auto logged = [&] {
    return std::make_pair(static_cast<unsigned long long>(log.Count(L"(ObjectID == i'3')")),
                          static_cast<unsigned long long>(log.Count(L"(ObjectID == i'5121')")));
  };
  EXPECT_EQ(logged(), counted());

  running.RunToItsEnd(ods);
  EXPECT_TRUE(running.ScanFile({Area("skipped", 1, 1)}, VS::ODS::Action::Skip).Error.IsOk());
  const VS::ScanResult moved = running.ScanFile({Area("moved", 2, 2)}, VS::ODS::Action::Quarantine);
  EXPECT_TRUE(moved.Error.IsOk());
  EXPECT_EQ(moved.Statistics.MovedToQuarantine, 2u);
  running.RunToItsEnd(ods);

  EXPECT_EQ(counted(), std::make_pair(2ull + 1 + 2 + 2, 2ull));
  EXPECT_EQ(logged(), counted());
  EXPECT_EQ(log.Count(L"((ObjectID == i'3') and (TaskId == i'0'))"), 3u) << "the scans on request's";
  EXPECT_EQ(log.Count(L"(Severity == i'2')"), 7u + 2u);
  EXPECT_EQ(log.Count(L"(Severity == i'3')"), 0u);
}

// A scan on request with the quarantine action moves the threat into the
// quarantine with its detection; conditions select by what they name; a
// restore puts the file back as it was.
TEST_F(ProductTest, ScanFileMovesThreatsIntoTheQuarantine) {
  Running running(data, socket);
  const std::string area = Area("area", 2, 1);
  const std::string threat = area + "/threat0";
  ::chmod(threat.c_str(), 0640);
  const std::string contents = ReadFile(threat);
  const VS::ScanResult result = running.ScanFile({area}, VS::ODS::Action::Quarantine);
  EXPECT_EQ(result.Statistics.ThreatsFound, 1u);
  EXPECT_EQ(result.Statistics.MovedToQuarantine, 1u);
  EXPECT_FALSE(fsys::exists(threat));
  EXPECT_TRUE(fsys::exists(area + "/clean0"));

  auto quarantine = running.Quarantine();
  struct Case {
    const wchar_t* condition;
    std::size_t found;
  };
  for (const Case& c : {Case{L"", 1}, Case{L"(Filename like s'%threat0')", 1},
                        Case{L"(Verdict == i'6')", 1}, Case{L"(Verdict == i'4')", 0},
                        Case{L"((Type == i'3') and (Size > i'10'))", 1},
                        Case{L"(Filename like s'%clean%')", 0}}) {
    Q::QuarantineObjectsArrayResult listed;
    quarantine->Get(Q::SQLFilter(c.condition, 0xFFFFFFFFu, 0), listed);
    EXPECT_EQ(listed.Error, Q::CommandError());
    EXPECT_EQ(listed.Objects.size(), c.found) << CommonFiles::conv::ConvertWString()(c.condition);
  }
  Q::QuarantineObjectsArrayResult listed;
  quarantine->Get(Q::SQLFilter(L"(NoSuchColumn == i'1')", 0xFFFFFFFFu, 0), listed);
  EXPECT_EQ(listed.Error.Type, 5) << "a condition that names no column is refused";

  quarantine->Get(Q::SQLFilter(L""), listed);
  ASSERT_EQ(listed.Objects.size(), 1u);
  const Q::QuarantineObject& object = *listed.Objects[0];
  EXPECT_EQ(object.Filename, std::wstring(threat.begin(), threat.end()));
  EXPECT_EQ(object.Type, Vigil::Events::Quarantine::ObjectType::Infected);
  EXPECT_EQ(object.VerdictType, Loom::Settings::VerdictType::Virware);
  EXPECT_EQ(object.ThreatNames, kMarker);
  EXPECT_EQ(object.Size, contents.size());
  EXPECT_EQ(object.Mode, 0640u);
  EXPECT_NE(object.AddTimestamp, 0u);

  Q::CommandError restored;
  quarantine->Restore(Q::RestoreInfo(object.ID, L""), restored);
  EXPECT_EQ(restored, Q::CommandError());
  EXPECT_EQ(ReadFile(threat), contents);
  struct stat st {};
  ASSERT_EQ(::stat(threat.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_TRUE(running.product->Quarantine()->Objects().empty());
}

// Export writes every setting into the file named; import puts them back,
// creating what is missing; a file that is not the product's is refused
// with its reason and changes nothing.
TEST_F(ProductTest, ExportsAndImportsItsSettings) {
  Running running(data, socket);
  ProductModel& model = *running.product->Model();
  const unsigned long long ods = running.TaskOf(TaskClass::ODS);
  ASSERT_TRUE(model.SetSettings(ods, ScanOf("/exported/area")).IsOk());
  const SettingsFile exported = model.Settings();
  const std::string file = folder / "all.xml";
  VS::CommandError done;
  running.Commands().ExportProduct(VS::Filename(file), done);
  ASSERT_TRUE(done.IsOk()) << std::string(done.Description.begin(), done.Description.end());
  const std::string text = ReadFile(file);
  EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>", 0), 0u) << text;
  EXPECT_NE(text.find("<Path>/exported/area</Path>"), std::string::npos) << text;
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "settings may hold a password";

  ASSERT_TRUE(model.SetSettings(ods, ScanOf("/changed")).IsOk());
  ASSERT_TRUE(model.Delete(running.TaskOf(TaskClass::Rollback)).IsOk());
  running.Commands().ImportProduct(VS::Filename(file), done);
  ASSERT_TRUE(done.IsOk()) << std::string(done.Description.begin(), done.Description.end());
  EXPECT_TRUE(model.Settings() == exported);
  EXPECT_EQ(ReadFile(data + "/settings.xml"), text) << "kept as it was exported";

  const struct {
    const char* name;
    std::string text;
    const wchar_t* reason;
  } refused[] = {
      {"not XML", "settings", L"not an XML document"},
      {"unknown name", "<root><Colour>red</Colour></root>", L"Unknown property: Colour"},
      {"no product settings", "<root/>", L"the setting ProductSettings is missing"},
      {"a task of another class",
       text.substr(0, text.find("<Update.element>")) + "<Update.element><Name>U</Name><Id>" +
           std::to_string(ods) + "</Id>" +
           text.substr(text.find("</Id>", text.find("<Update.element>")) + 5),
       L"is of another class"},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.name);
    std::ofstream(folder / "bad.xml", std::ios::trunc) << r.text;
    running.Commands().ImportProduct(VS::Filename(folder / "bad.xml"), done);
    EXPECT_FALSE(done.IsOk());
    EXPECT_NE(done.Description.find(r.reason), std::wstring::npos)
        << std::string(done.Description.begin(), done.Description.end());
    EXPECT_TRUE(model.Settings() == exported);
  }
  running.Commands().ImportProduct(VS::Filename(folder / "no-such.xml"), done);
  EXPECT_FALSE(done.IsOk());
}

// The event log answers newest first, as a database file is read, and its
// period runs from the first event stored to the latest.
TEST_F(ProductTest, TheEventLogIsNewestFirstAndDated) {
  Running running(data, socket);
  for (unsigned long long date : {1300000000ull, 1300000100ull, 1300000050ull}) {
    ES::ThreatDetectedEventBox box;
    box.Header.Date = date;
    box.Header.TaskName = std::to_wstring(date);
    running.product->EventLog()->Append(ES::ThreatDetectedEvent(box));
  }
  struct Names : ES::IObjectNotifier {
    void Receive(ES::ID_t, ES::ID_t, const ES::BinaryBuffer_t& record) override {
      names.push_back(ES::GetObject<ES::ThreatDetectedEventBox>(record).Header.TaskName);
    }
    std::vector<std::wstring> names;
  };
  auto log = running.EventLog();
  Names newest;
  EXPECT_EQ(log.Extract(L"", 0, 2, newest), 2u);
  EXPECT_EQ(newest.names, (std::vector<std::wstring>{L"1300000050", L"1300000100"}));
  Names oldest;
  EXPECT_EQ(log.Extract(L"{rowid,a}", 0, 1, oldest), 1u) << "an order asked for is kept";
  EXPECT_EQ(oldest.names, (std::vector<std::wstring>{L"1300000000"}));
  EXPECT_EQ(log.GetBeginDate(), 1300000000u);
  EXPECT_EQ(log.GetEndDate(), 1300000100u);
}

// The task error events of on-demand scans in the log, by their text.
std::vector<std::string> ScanErrorsIn(ES::Client::SyncClient log) {
  struct Texts : ES::IObjectNotifier {
    void Receive(ES::ID_t, ES::ID_t, const ES::BinaryBuffer_t& record) override {
      texts.push_back(CommonFiles::conv::ConvertWString()(
          ES::GetObject<ES::ODSTaskErrorEventBox>(record).EventData.Info));
    }
    std::vector<std::string> texts;
  } found;
  log.Extract(L"(ObjectID == i'6148')", 0, 100, found);
  return found.texts;
}

// Whether `text` shows internals a person has no use for.
bool ShowsInternals(const std::string& text) {
  for (const char* inner : {".cpp", ".h(", "occured at", "Backtrace", "Exception()", "0x"})
    if (text.find(inner) != std::string::npos) return true;
  return false;
}

// The status the statistics answer `ask` with (0 when it answers).
template <class Ask>
unsigned StatusOf(Ask&& ask) {
  try {
    ask();
    return 0;
  } catch (const Loom::protocol::Error& e) {
    return e.Code();
  }
}

// A full disk under the data folder loses nothing in silence. A scan on
// request still answers its counters, but as a failure that says the log
// missed its events and the statistics could not count it, in words for a
// person (the file and what the database said). From then on the
// statistics answer that they are incomplete instead of short sums, after a
// restart too, until they are dropped; a run's own counters still answer.
// The trace, whose room was kept, has the whole story.
TEST_F(ProductTest, AFullDiskLosesNoCountInSilence) {
  CommonFiles::testing::SmallFileSystem disk(folder / "disk");
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small tmpfs here";
  const std::string on_disk = disk.path() + "/data";
  const std::string area = Area("area", 1, 1);
  const St::DateInterval always(0, 0);
  const unsigned incomplete = St::kStatisticsIncomplete;
  {
    Running running(on_disk, socket);
    St::AVODSTasksStatistics before;
    running.Statistics()->GetODSTasksStatistics(always, before);
    disk.Fill();
    const VS::ScanResult result = running.ScanFile({area}, VS::ODS::Action::Skip);
    EXPECT_EQ(result.Statistics.ThreatsFound, 1u);
    EXPECT_EQ(static_cast<int>(result.Error.Type), kEventsNotStored);
    const std::string said = CommonFiles::conv::ConvertWString()(result.Error.Description);
    EXPECT_NE(said.find("; and it was not counted in the statistics: " + on_disk +
                        "/statistics.db: "),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("the event log is incomplete: "), std::string::npos) << said;
    EXPECT_FALSE(ShowsInternals(said)) << said;

    St::AVODSTasksStatistics sums;
    EXPECT_EQ(StatusOf([&] { running.Statistics()->GetODSTasksStatistics(always, sums); }),
              incomplete);
    St::AVProductInfo info;
    EXPECT_EQ(StatusOf([&] { running.Statistics()->GetProductInfo(info); }), 0u);

    const std::string trace = ReadFile(on_disk + "/traces/" + kTraceFile);
    EXPECT_NE(trace.find("not counted in the statistics: "), std::string::npos) << trace;
    EXPECT_NE(trace.find("not stored in the event log: "), std::string::npos) << trace;
  }
  disk.Free();
  Running again(on_disk, socket);
  St::AVVirusesStatisticsArray top;
  EXPECT_EQ(StatusOf([&] {
              again.Statistics()->GetTopViruses(St::DateIntervalSegments(always, 5), top);
            }),
            incomplete)
      << "kept over a restart";
  again.Statistics()->DropStatistics();
  St::AVODSTasksStatistics sums;
  EXPECT_EQ(StatusOf([&] { again.Statistics()->GetODSTasksStatistics(always, sums); }), 0u);
  EXPECT_FALSE(fsys::exists(on_disk + "/statistics.db.incomplete"));
}

// A product that stops during a scan on request has the scan's events in the
// log but not its count: the next start says so in the log, once.
TEST_F(ProductTest, AScanCutOffByAStopIsToldAtTheNextStart) {
  {
    Running running(data, socket);
    running.product->Ledger()->Begin(1300000000);  // as a scan does before its events
  }
  {
    Running again(data, socket);
    const std::vector<std::string> errors = ScanErrorsIn(again.EventLog());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0],
              "A scan on request begun at 2011-03-13 07:06:40 UTC was not counted in the "
              "statistics: the product stopped during it, and what it found is in the event log "
              "only.");
    // A scan that ends is counted, and leaves nothing to tell.
    EXPECT_EQ(again.ScanFile({Area("area", 1, 0)}, VS::ODS::Action::Skip).Error.Type, 1);
  }
  Running third(data, socket);
  EXPECT_EQ(ScanErrorsIn(third.EventLog()).size(), 1u);
}

}  // namespace
}  // namespace Standins

namespace Standins {
namespace {

// The installed product's layout: the tasks the desktop client knows by
// number, on-access protection running from every start, and an
// installation date that is the first start's, kept across starts.
TEST(ProductDesktopTasksTest, LaysOutTheInstalledProductsTasks) {
  CommonFiles::testing::TempFolder folder;
  ProductOptions options;
  options.data = DataFolder::Open(folder / "data");
  options.desktop_tasks = true;
  long long installed = 0;
  {
    Product product(options);
    std::map<unsigned long long, TaskClass::Type> classes;
    for (const auto& task : product.Model()->Tasks()) classes[task.TaskId.Id] = task.Class;
    const std::map<unsigned long long, TaskClass::Type> known = {
        {1, TaskClass::EventManager}, {3, TaskClass::ODS}, {6, TaskClass::Update},
        {7, TaskClass::Notifier},     {8, TaskClass::OAS}, {9, TaskClass::ODS},
        {10, TaskClass::QS},          {15, TaskClass::ODS}};
    for (const auto& [id, task_class] : known) EXPECT_EQ(classes[id], task_class) << "task " << id;
    BLS::RuntimeTaskDescription oas;
    ASSERT_TRUE(product.Model()->Runtime(8, oas).IsOk());
    EXPECT_EQ(oas.CurrentState, TaskState::Started);
    installed = product.Statistics()->Get().info.AVProductInstallationDate;
    EXPECT_GT(installed, 0);
    product.Close();
  }
  // The next start keeps the date and the tasks, whatever its options.
  options.desktop_tasks = false;
  Product again(options);
  EXPECT_EQ(again.Statistics()->Get().info.AVProductInstallationDate, installed);
  EXPECT_EQ(FirstTaskOfClass(*again.Model(), TaskClass::Update), 6u);
  again.Close();
}

}  // namespace
}  // namespace Standins
