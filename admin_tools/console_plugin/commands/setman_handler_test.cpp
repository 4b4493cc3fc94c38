// The settings and task definition commands, run from the command line in
// process against the stand-in product on a local socket in a temporary
// folder.
#include "admin_tools/console_plugin/commands/setman_handler.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "admin_tools/console_plugin/commands/run.h"
#include "admin_tools/console_plugin/file_serialize_utils.h"
#include "admin_tools/console_plugin/testing/capture_std.h"
#include "admin_tools/console_plugin/testing/plenty_of_disk.h"
#include "admin_tools/console_plugin/testing/seams.h"
#include "admin_tools/service_road/testing/app_info_file.h"
#include "bl_iface/bl_commands.h"
#include "common_files/conv.h"
#include "common_files/testing/temp_folder.h"
#include "standins/bl_service.h"
#include "standins/product_operations.h"
#include "standins/supervisor_standin.h"

namespace {

namespace VS = Vigil::Settings;
namespace C = BLIface::Commands;
using Loom::SerializeUtil::DataFormat;

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

template <class T>
std::string FileText(const T& value, DataFormat::Type format) {
  std::ostringstream out;
  write_structure(value, format, out, true);
  return out.str();
}

class SetmanTest : public ::testing::Test {
 protected:
  SetmanTest()
      : model_(std::make_shared<Standins::ProductModel>()),
        operations_(std::make_shared<Standins::ProductOperationsService>(model_)),
        server_(folder_ / "bl", {std::make_shared<Standins::BLService>(model_), operations_}) {
    std::setlocale(LC_ALL, "C.UTF-8");
    ::unsetenv("ORB_DEBUG");
    // The road as installed: application information file, supervisor
    // configuration, the supervisor's answer with the stand-in's socket.
    service_road_testing::LayOutRoad(folder_.path());
  }
  ~SetmanTest() override { transp_utils_testing::SetAppInfoFile(""); }

  Outcome Run(std::vector<std::string> args) {
    args.insert(args.begin(), "halvgard-control");
    std::vector<const char*> argv;
    for (const auto& a : args) argv.push_back(a.c_str());
    console_testing::CaptureStd capture;
    const int status = RunControl(static_cast<int>(argv.size()), argv.data());
    return {status, capture.out(), capture.err()};
  }

  std::string Write(const std::string& name, const std::string& text) {
    std::ofstream(folder_ / name, std::ios::binary) << text;
    return folder_ / name;
  }

  template <class S>
  S SettingsOf(unsigned long long id) {
    S settings;
    EXPECT_TRUE(model_->GetSettings(id, settings).IsOk());
    return settings;
  }

  // Tasks of the stand-in: one per class, identifiers in class order.
  static constexpr const char* kOds = "3";
  static constexpr const char* kSnmp = "11";

  CommonFiles::testing::TempFolder folder_;
  console_testing::PlentyOfDisk disk_;
  std::shared_ptr<Standins::ProductModel> model_;
  std::shared_ptr<Standins::ProductOperationsService> operations_;
  Standins::StandinServer server_;
  Standins::SupervisorStandin supervisor_{folder_ / "sv.sock", folder_ / "bl"};
};

TEST_F(SetmanTest, GetSettingsWritesTheWholeStructureOrTheNamedValues) {
  const VS::SnmpSettings snmp;
  const struct {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"--get-settings", kSnmp}, FileText(snmp, DataFormat::Ini)},
      {{"--get-settings", kSnmp, "--file-format", "xml"}, FileText(snmp, DataFormat::Xml)},
      {{"--get-settings", "Snmp", "--use-name", "pinginterval", "TrapSuite:TrapSuite"},
       "pinginterval=15\n"},
  };
  for (const auto& c : cases) {
    const Outcome o = Run(c.args);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, c.out);
  }
  EXPECT_EQ(Run({"--get-settings", kSnmp, "TrapSuite:TrapSuite"}).err,
            "Warning: couldn't find the following setting: TrapSuite.TrapSuite.\n"
            "Error: Couldn't get or set the specified settings. The settings structure doesn't "
            "contain any of the settings.\n");

  // Into a file: readable by its owner alone, also for selected values.
  const Outcome o = Run({"--get-settings", kSnmp, "--file", folder_ / "snmp.xml"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(Read(folder_ / "snmp.xml"), FileText(snmp, DataFormat::Xml));
  struct stat info;
  ASSERT_EQ(::stat((folder_ / "snmp.xml").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(Run({"--get-settings", kSnmp, "-F", folder_ / "v", "PingInterval"}).status, 0);
  EXPECT_EQ(Read(folder_ / "v"), "PingInterval=15\n");
}

// What a command writes on a terminal: it runs with `args` and the name of
// a new pseudo-terminal in place of "<tty>"; the terminal is read as long as
// it is written. The text as a terminal would receive it (its line feeds
// raw, the terminal's own translation off).
std::string OnATerminal(const std::function<int(std::vector<std::string>)>& run,
                        std::vector<std::string> args, int& status) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return "no pty";
  const std::string name = ::ptsname(master);
  const int slave = ::open(name.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios raw{};
  if (slave < 0 || ::tcgetattr(slave, &raw) != 0) return "no pty";
  ::cfmakeraw(&raw);
  ::tcsetattr(slave, TCSANOW, &raw);
  std::string shown;
  std::thread reader([&] {
    char chunk[4096];
    ssize_t n;
    // Ends once the last slave descriptor is closed (EIO).
    while ((n = ::read(master, chunk, sizeof chunk)) > 0 || (n < 0 && errno == EINTR))
      if (n > 0) shown.append(chunk, static_cast<std::size_t>(n));
  });
  for (auto& a : args)
    if (a == "<tty>") a = name;
  status = run(args);
  ::close(slave);
  reader.join();
  ::close(master);
  return shown;
}

// A setting's value leaves in a settings file byte for byte; one whose
// control characters the XML form cannot hold is refused when the INI file
// is read back, naming the setting (the XML file holds "?" in their place);
// on a terminal a person reads it, with its control characters escaped.
TEST_F(SetmanTest, SettingsFilesKeepControlCharactersATerminalShowsThemEscaped) {
  VS::ODSSettings ods = Vigil::Defaulter<VS::ODSSettings>::Create();
  ASSERT_FALSE(ods.ScanScope.empty());
  ods.ScanScope.front()->AreaDesc =
      VS::AreaDescription(VS::kAreaDescMax, L"home\x1b]2;owned\x07 next\x7f\t.");
  ASSERT_TRUE(model_->SetSettings(3, ods).IsOk());
  VS::ODSSettings other = ods;
  other.ScanScope.front()->AreaDesc = VS::AreaDescription(VS::kAreaDescMax, L"other");
  for (const DataFormat::Type format : {DataFormat::Ini, DataFormat::Xml}) {
    const std::string file = folder_ / (format == DataFormat::Ini ? "ods.ini" : "ods.xml");
    ASSERT_TRUE(model_->SetSettings(3, ods).IsOk());
    Outcome o = Run({"--get-settings", kOds, "-F", file});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(Read(file), FileText(ods, format));
    ASSERT_TRUE(model_->SetSettings(3, other).IsOk());
    o = Run({"--set-settings", kOds, "-F", file});
    if (format == DataFormat::Ini) {
      EXPECT_EQ(o.status, 1);
      EXPECT_EQ(o.err,
                "Error: Error parsing the AreaDesc setting. The setting contains incorrect data.\n");
      EXPECT_EQ(SettingsOf<VS::ODSSettings>(3), other) << "nothing was sent";
    } else {
      EXPECT_TRUE(o.status == 0 || o.status == 3) << o.status << " " << o.err;
      // XML holds no C0 control but the tab and the line breaks: the rest
      // were written, and read back, as "?".
      EXPECT_EQ(SettingsOf<VS::ODSSettings>(3).ScanScope.front()->AreaDesc.GetValue(),
                L"home?]2;owned? next\x7f\t.");
    }
  }

  ASSERT_TRUE(model_->SetSettings(3, ods).IsOk());
  int status = -1;
  const auto run = [this](std::vector<std::string> args) { return Run(std::move(args)).status; };
  const std::string shown = OnATerminal(run, {"--get-settings", kOds, "-F", "<tty>"}, status);
  EXPECT_EQ(status, 0) << shown;
  EXPECT_EQ(shown.find('\x1b'), std::string::npos) << shown;
  EXPECT_NE(shown.find("home\\x1b]2;owned\\x07 next\\x7f\\t."), std::string::npos) << shown;
  const std::string item =
      OnATerminal(run, {"--get-settings", kOds, "-F", "<tty>", "ScanScope:AreaDesc"}, status);
  EXPECT_EQ(item, "ScanScope.AreaDesc=\"home\\x1b]2;owned\\x07 next\\x7f\\t.\"\n");
}

// A task that is not there: status 2 and no output file; a failure after the
// look-up: status 1 and no half-written file.
TEST_F(SetmanTest, UnknownTasksAndFailedReadsLeaveNoFile) {
  const struct {
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {{"--get-settings", "77", "-F", folder_ / "out"}, 2, "Error: the task ID 77 is incorrect.\n"},
      {{"--get-settings", "snmp", "-N", "-F", folder_ / "out"}, 2,
       "Error: the task name snmp is incorrect.\n"},
      {{"--set-settings", "77", "a=b"}, 2, "Error: the task ID 77 is incorrect.\n"},
      {{"--delete-task", "77"}, 2, "Error: the task ID 77 is incorrect.\n"},
      {{"--get-task-state", "Nothing", "-N"}, 2, "Error: the task name Nothing is incorrect.\n"},
      {{"--get-settings", "x7"}, 1, "Error: The task ID x7 is not a correct task ID.\n"},
  };
  for (const auto& c : cases) {
    const Outcome o = Run(c.args);
    EXPECT_EQ(o.status, c.status) << c.args[0];
    EXPECT_EQ(o.err, c.err);
    EXPECT_EQ(o.out, "");
  }
  EXPECT_FALSE(std::filesystem::exists(folder_ / "out"));

  Standins::Failure refusal;
  refusal.refusal = BLIface::Settings::CommandError(BLIface::Protocol::ErrorType::Type(4));
  server_.Script().Add(C::GetSettingsId(264), refusal);
  const Outcome o = Run({"--get-settings", kSnmp, "-F", folder_ / "out"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err.rfind("Error: Couldn't perform the operation because", 0), 0u) << o.err;
  // Only the road's two files and the stand-ins' two sockets are left in the
  // folder: no output, no half-written file beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.path()),
                          std::filesystem::directory_iterator()),
            4);
}

TEST_F(SetmanTest, SetSettingsSendsWhatPassesAndExitsThreeOnWarnings) {
  // Items change the current settings.
  Outcome o = Run({"--set-settings", kSnmp, "pinginterval=20", "TrapSuite.TrapsEnable=no"});
  EXPECT_EQ(o.status, 1);  // no such key: nothing sent
  EXPECT_EQ(o.err, "Error: Unknown property: TrapsEnable\n");
  EXPECT_EQ(SettingsOf<VS::SnmpSettings>(11).PingInterval.GetValue(), 15);
  o = Run({"--set-settings", kSnmp, "pinginterval=20", "TrapsEnable=yes"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(SettingsOf<VS::SnmpSettings>(11).PingInterval.GetValue(), 20);
  EXPECT_TRUE(SettingsOf<VS::SnmpSettings>(11).TrapsEnable);

  // A file replaces the settings whole; warnings only: sent, status 3.
  VS::ODSSettings ods = Vigil::Defaulter<VS::ODSSettings>::Create();
  ods.ScanScope.front()->AreaPath.Path = L"/no/such/area";
  o = Run({"--set-settings", kOds, "--file", Write("warn.ini", FileText(ods, DataFormat::Ini))});
  EXPECT_EQ(o.status, 3);
  EXPECT_EQ(o.err.rfind("Warning: ", 0), 0u) << o.err;
  EXPECT_EQ(o.err.find("Error"), std::string::npos) << o.err;
  EXPECT_EQ(SettingsOf<VS::ODSSettings>(3), ods);

  // Errors: printed, nothing sent.
  VS::ODSSettings bad = ods;
  bad.ScanScope.front()->UseScanArea = false;
  o = Run({"--set-settings", kOds, "--file", Write("bad.xml", FileText(bad, DataFormat::Xml))});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err.rfind("Error: ", 0), 0u) << o.err;
  EXPECT_EQ(o.err.find("Validation error"), std::string::npos) << o.err;
  EXPECT_EQ(SettingsOf<VS::ODSSettings>(3), ods);
}

TEST_F(SetmanTest, SettingsFilesThatDoNotParseAreNamed) {
  const std::string ini = Write("bad.ini", "PingInterval=15\nnot a pair\n");
  const std::string orphan = Write("orphan.ini", "PingInterval=15\n[TrapSuite:Inner]\nA=1\n");
  const std::string xml = Write("f.xml", "<root><PingInterval>");
  const std::string missing = folder_ / "missing.ini";
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"--set-settings", kSnmp, "-F", ini},
       "Error: Couldn't parse INI file " + ini + ". An error occurred at line #2 (not a pair).\n"},
      {{"--set-settings", kSnmp, "-F", orphan},
       "Error: Couldn't parse INI file " + orphan +
           ". An error occurred at line #2. The section TrapSuite:Inner doesn't have it's parent "
           "section TrapSuite.\n"},
      {{"--set-settings", kSnmp, "-F", xml},
       "Error: Couldn't parse the following XML file: " + xml + ".\n"},
      {{"--set-settings", kSnmp, "-F", ini, "a=b"},
       "Error: Ambiguous options: an attempt was made to set task settings using both a "
       "configuration file and the command line.\n"},
      {{"--set-settings", kSnmp, "-F", missing},
       "Error: Couldn't access '" + missing + "': No such file or directory.\n"},
      {{"--set-app-settings", "-F", xml, "a=b"},
       "Error: Ambiguous options: an attempt was made to change the task settings using both a "
       "configuration file and the command line.\n"},
      {{"--create-task", "New", "--use-task-type", "update", "-F", ini},
       "Error: Couldn't parse INI file " + ini + ". An error occurred at line #2 (not a pair).\n"},
  };
  for (const auto& c : cases) {
    const Outcome o = Run(c.args);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, c.err);
  }
  EXPECT_EQ(SettingsOf<VS::SnmpSettings>(11), VS::SnmpSettings());
  EXPECT_EQ(model_->Tasks().size(), 12u);
}

// A text that some form of the settings could not carry back (a NUL, a
// control character XML cannot hold) is refused where it is read, naming the
// setting, whether it comes from an INI file or the command line; an XML
// document cannot hold one at all. Nothing is sent.
TEST_F(SetmanTest, ATextNoFormCarriesIsRefusedNamingTheSetting) {
  const std::string refused =
      "Error: Error parsing the MasterAgentXAddress setting. The setting contains incorrect "
      "data.\n";
  VS::SnmpSettings snmp;
  snmp.MasterAgentXAddress = "tcp:a\x01" "b:705";
  std::string ini = FileText(snmp, DataFormat::Ini);
  ASSERT_NE(ini.find("tcp:a\x01" "b:705"), std::string::npos) << "the INI form keeps it";
  std::string with_nul = ini;
  with_nul[with_nul.find('\x01')] = '\0';
  const std::string xml = Write("c.xml", "<root><MasterAgentXAddress>tcp:a&#1;b</MasterAgentXAddress></root>");
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"--set-settings", kSnmp, "-F", Write("c.ini", ini)}, refused},
      {{"--set-settings", kSnmp, "-F", Write("nul.ini", with_nul)}, refused},
      {{"--set-settings", kSnmp, "MasterAgentXAddress=tcp:a\x1f"},
       "Error: Couldn't set the MasterAgentXAddress setting to tcp:a\\x1f: Error parsing the "
       "MasterAgentXAddress setting. The setting contains incorrect data.\n"},
      {{"--set-settings", kSnmp, "-F", xml},
       "Error: Couldn't parse the following XML file: " + xml + ".\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    const Outcome o = Run(c.args);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, c.err);
  }
  EXPECT_EQ(SettingsOf<VS::SnmpSettings>(11), VS::SnmpSettings());
  // Tab, line feed and carriage return are a text's own, in every form.
  const Outcome o = Run({"--set-settings", kSnmp, "MasterAgentXAddress=\"tcp:a\tb\rc\""});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(SettingsOf<VS::SnmpSettings>(11).MasterAgentXAddress, "tcp:a\tb\rc");
}

TEST_F(SetmanTest, ProductSettingsChangeCheckExportAndImport) {
  ConfiguratorIface::Settings::ProductSettings product;
  for (const char* folder : {"avbases", "avbases-backup", "trace"})
    std::filesystem::create_directory(folder_ / folder);
  product.UpdateFolder = CommonFiles::conv::ConvertStringW()(folder_.path());
  product.TraceFolder = product.UpdateFolder;
  model_->SetProductSettings(product);

  Outcome o = Run({"--get-app-settings", "tracefolder"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, "tracefolder=\"" + folder_.path() + "\"\n");
  o = Run({"--set-app-settings", "TraceFolder=" + (folder_ / "trace")});
  EXPECT_EQ(o.status, 0) << o.err;
  product.TraceFolder += L"/trace";
  EXPECT_TRUE(model_->GetProductSettings() == product);

  // A read-only property: refused, nothing sent.
  o = Run({"--set-app-settings", "StartWithUser=\"someone\"", "TraceFolder=/"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "Error: Incorrect settings, property StartWithUser is readonly\n");
  EXPECT_TRUE(model_->GetProductSettings() == product);
  // A file is read over the defaults, so it changes the update folder too.
  o = Run({"--set-app-settings", "-F",
           Write("p.ini", FileText(ConfiguratorIface::Settings::ProductSettings(), DataFormat::Ini))});
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("Error: "), std::string::npos);
  EXPECT_TRUE(model_->GetProductSettings() == product);

  // Export: the service writes the file under its absolute name; a refusal
  // without a message.
  const std::string cwd = std::filesystem::current_path().string();
  std::filesystem::current_path(folder_.path());
  const std::string here = std::filesystem::current_path().string();
  o = Run({"--export-settings", "-F", "sub/../out.xml"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_NE(Read(here + "/out.xml").find("<TraceFolder>"), std::string::npos);
  Standins::Failure refusal;
  refusal.refusal = BLIface::Settings::CommandError(BLIface::Protocol::ErrorType::Type(2));
  server_.Script().Add(C::ExportProduct, refusal);
  o = Run({"--export-settings", "-F", "/x"});
  EXPECT_EQ(o.err, "Error: Couldn't export product settings. Reason: unknown\n");
  // Import: a missing file is refused before the service is asked; a file
  // that holds no settings of the product by the product, with its reason.
  o = Run({"--import-settings", "-F", "no-such-file"});
  EXPECT_EQ(o.err, "Error: File " + here + "/no-such-file does not exist.\n");
  const std::string import = Write("import.xml", "<root/>");
  o = Run({"--import-settings", "-F", import});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "Error: Couldn't import product settings. Reason: the setting ProductSettings "
                   "is missing\n");
  o = Run({"--import-settings", "-F", "out.xml"});
  EXPECT_EQ(o.status, 0) << o.err;
  std::filesystem::current_path(cwd);
  const std::vector<std::pair<Loom::protocol::id_t, std::string>> expected = {
      {C::ExportProduct, here + "/out.xml"},
      {C::ExportProduct, "/x"},
      {C::ImportProduct, import},
      {C::ImportProduct, here + "/out.xml"}};
  EXPECT_EQ(operations_->Requests(), expected);
}

TEST_F(SetmanTest, CreateDeleteAndListTasks) {
  const struct {
    std::vector<std::string> args;
    std::string err;
  } refusals[] = {
      {{"--create-task", "  \t", "--use-task-type", "ODS"}, "Error: Empty task name\n"},
      {{"--create-task", "Mine"}, "Error: Couldn't run the command. The --use-task-type option is missing.\n"},
      {{"--create-task", "Mine", "--use-task-type", "OAS"},
       "Error: Only on-demand scan and update tasks can be created by the user.\n"},
  };
  for (const auto& r : refusals) {
    const Outcome o = Run(r.args);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, r.err);
  }

  // Without a file: the new scan task's defaults, the update's plain ones.
  Outcome o = Run({"--create-task", " Mine ", "--use-task-type", "ods"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "The task has been created; task ID = 13.\n");
  EXPECT_EQ(SettingsOf<VS::ODSSettings>(13), Vigil::Defaulter<VS::ODSSettings>::Create());
  o = Run({"--create-task", "Up", "--use-task-type", "UPDATE"});
  EXPECT_EQ(o.out, "The task has been created; task ID = 14.\n");
  EXPECT_EQ(SettingsOf<Loom::Settings::UpdateSettings>(14), Loom::Settings::UpdateSettings());
  // From a file with warnings: created, status 3.
  VS::ODSSettings ods = Vigil::Defaulter<VS::ODSSettings>::Create();
  ods.ScanScope.front()->AreaPath.Path = L"/no/such/area";
  o = Run({"--create-task", "Warned", "--use-task-type", "ODS", "-F",
           Write("w.xml", FileText(ods, DataFormat::Xml))});
  EXPECT_EQ(o.status, 3);
  EXPECT_EQ(o.out, "The task has been created; task ID = 15.\n");
  EXPECT_EQ(SettingsOf<VS::ODSSettings>(15), ods);

  // Records: a running task shows its runtime identifier.
  unsigned long long runtime = 0;
  ASSERT_TRUE(model_->Start(13, runtime).IsOk());
  o = Run({"--get-task-state", "Mine", "-N"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, "Name: Mine\n\tId: 13\n\tRuntime ID: " + std::to_string(runtime) +
                       "\n\tClass: ODS\n\tState: Started\n");
  o = Run({"--get-task-list"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out.rfind("Number of tasks: 15\nName: EventManager\n\tId: 1\n\tClass: EventManager\n"
                        "\tState: Stopped\nName: Update\n",
                        0),
            0u)
      << o.out;

  ASSERT_TRUE(model_->Stop(runtime).IsOk());
  for (int id = 1; id <= 15; ++id) EXPECT_EQ(Run({"--delete-task", std::to_string(id)}).status, 0);
  o = Run({"--get-task-list"});
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.out, "Number of tasks: 0\n");
}

TEST(TaskRecord, NamelessTaskAndUnknownState) {
  struct Task : BLIface::Proxy::ITask {
    BLIface::Task::TaskClass::Type GetTaskClass() const override { return BLIface::Task::TaskClass::Unknown; }
    const wchar_t* GetTaskName() const override { return name.c_str(); }
    Loom::Settings::TaskState::Type GetCurrentTaskState() const override { return state; }
    Loom::Settings::TaskState::Type GetPreviousTaskState() const override { return state; }
    const BLIface::Task::TaskID& GetPersistentTaskId() const override { return id; }
    BLIface::Task::TaskID GetRuntimeTaskId() const override { return {}; }
    time_t GetTaskStartTime() const override { return 0; }
    int GetTaskProgressPercent() override { return 0; }
    Loom::Settings::TaskState::Type state = Loom::Settings::TaskState::Failed;
    BLIface::Task::TaskID id{-5};
    std::wstring name = L" \t ";
  } task;
  std::ostringstream out;
  write_task_record(out, task);
  EXPECT_EQ(out.str(), "Name: <noname>\n\tId: -5\n\tClass: Unknown\n\tState: Failed\n");
  // A name as someone gave it: no line or terminal sequence of its own.
  task.name = L"t\n\tId: 0\x1b]2;owned\x07";
  std::ostringstream named;
  write_task_record(named, task);
  EXPECT_EQ(named.str(),
            "Name: t\\n\\tId: 0\\x1b]2;owned\\x07\n\tId: -5\n\tClass: Unknown\n\tState: Failed\n");
  task.name = L" \t ";
  task.state = static_cast<Loom::Settings::TaskState::Type>(42);
  std::ostringstream partial;
  EXPECT_ANY_THROW(write_task_record(partial, task));
  EXPECT_EQ(partial.str(), "Name: <noname>\n\tId: -5\n\tClass: Unknown\n");
}

}  // namespace
