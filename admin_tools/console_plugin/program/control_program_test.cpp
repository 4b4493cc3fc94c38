// halvgard-control end to end: the test build of the program (its
// application information file from HALVGARD_TESTING_APP_INFO) against the
// stand-in product (business-logic service and event manager) and a stand-in
// supervisor, over real sockets in a temporary folder.
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Loom/events/framework_events.h"
#include "Loom/supervisor_client/supervisor_commands_sync.h"
#include "bl_iface/bl_commands.h"
#include "common_files/conv.h"
#include "common_files/testing/bounded_wait.h"
#include "common_files/testing/full_disk.h"
#include "common_files/testing/processes.h"
#include "common_files/testing/temp_folder.h"
#include "configurator_iface/src/ods_settings.h"
#include "libnet/local_socket.h"
#include "libnet/sync_transport.h"
#include "event_manager_iface/testing/fake_event_sender.h"
#include "standins/bl_service.h"
#include "standins/product.h"
#include "standins/event_manager.h"
#include "standins/event_storage_service.h"
#include "standins/product_model.h"
#include "standins/product_operations.h"
#include "standins/quarantine_service.h"
#include "standins/scanner.h"
#include "standins/scripted_answers.h"
#include "standins/standin_server.h"
#include "standins/statistics_service.h"
#include "standins/supervisor_standin.h"
#include "standins/task_runner.h"

namespace control_program_test {
namespace {

using namespace std::chrono_literals;
using Standins::EventManagerService;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> List(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
  }
  return names;
}

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t count = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

// One run of the program, its standard output and error in files.
class ProgramRun {
 public:
  // Runs in `directory` when it is not empty; standard output goes to
  // `out_file` when it is not empty.
  ProgramRun(const std::string& folder, const std::string& app_info, std::vector<std::string> args,
             const std::string& directory = "", const std::string& out_file = "")
      : out_(folder + "/out." + std::to_string(++serial_)), err_(out_ + ".err") {
    if (!out_file.empty()) out_ = out_file;
    pid_ = ::fork();
    if (pid_ == 0) {
      // The program gets the whole disk, whatever the test made of its own
      // (common_files/testing/full_disk.h).
      struct rlimit files {};
      if (::getrlimit(RLIMIT_FSIZE, &files) == 0) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_FSIZE, &files);
      }
      ::signal(SIGXFSZ, SIG_DFL);
      if (!directory.empty() && ::chdir(directory.c_str()) != 0) ::_exit(126);
      const int out = ::open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int err = ::open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(out, 1);
      ::dup2(err, 2);
      ::setenv("HALVGARD_TESTING_APP_INFO", app_info.c_str(), 1);
      ::unsetenv("ORB_DEBUG");
      std::vector<char*> argv{const_cast<char*>(HALVGARD_CONTROL)};
      for (auto& arg : args) argv.push_back(arg.data());
      argv.push_back(nullptr);
      ::execv(HALVGARD_CONTROL, argv.data());
      ::_exit(127);
    }
  }
  ~ProgramRun() {
    if (pid_ > 0 && !done_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  pid_t pid() const { return pid_; }
  void Signal(int number) { ::kill(pid_, number); }

  // The exit status; -1 when the program has not ended within 30 s (it is
  // killed then).
  int Wait() {
    int status = 0;
    if (!CommonFiles::testing::ReapWithin(pid_, status, 30s)) {
      ADD_FAILURE() << "the program did not end within 30 s";
      return -1;
    }
    done_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  std::string out() const { return ReadFile(out_); }
  std::string err() const { return ReadFile(err_); }

 private:
  static inline int serial_ = 0;
  std::string out_, err_;
  pid_t pid_ = -1;
  bool done_ = false;
};

class ControlProgramTest : public ::testing::Test {
 protected:
  ControlProgramTest() {
    ::mkdir(Var().c_str(), 0755);
    std::ofstream(folder_ / "1415") << "[bvfw]\nconf=" << (folder_ / "sv.conf")
                                    << "\n[paths]\nvar=" << Var() << "\n";
    std::ofstream(folder_ / "sv.conf") << "ListenAddress=\"" << (folder_ / "sv.sock") << "\"\n";
    model_ = std::make_shared<Standins::ProductModel>();
    events_ = Standins::StartEventManager(*model_);
    product_ = std::make_unique<Standins::StandinServer>(
        folder_ / "bl.sock", std::vector<std::shared_ptr<Standins::IService>>{
                                 std::make_shared<Standins::BLService>(model_), events_});
    supervisor_ = std::make_unique<Standins::SupervisorStandin>(folder_ / "sv.sock",
                                                                folder_ / "bl.sock");
  }

  std::string Var() const { return folder_ / "var"; }
  std::string ListenerFolder(pid_t pid) const {
    return Var() + "/halvgard_console/" + std::to_string(pid);
  }
  std::unique_ptr<ProgramRun> Start(std::vector<std::string> args) {
    return std::make_unique<ProgramRun>(folder_.path(), folder_ / "1415", std::move(args));
  }
  bool WaitFor(const std::function<bool(const EventManagerService&)>& done) {
    return events_->WaitFor(done, 30s);
  }
  void Deliver(int count, bool close) {
    Standins::Delivery delivery;
    for (int i = 0; i < count; ++i)
      delivery.events.push_back(Standins::ScriptedEvent::Of(
          2049, Loom::Events::Settings::AVBasesAttachedEventData(), 7));
    delivery.close = close;
    events_->SetDelivery(delivery);
  }

  CommonFiles::testing::TempFolder folder_;
  std::shared_ptr<Standins::ProductModel> model_;
  std::shared_ptr<EventManagerService> events_;
  std::unique_ptr<Standins::StandinServer> product_;
  std::unique_ptr<Standins::SupervisorStandin> supervisor_;
};

TEST_F(ControlProgramTest, WaitEventsPrintsUntilASignalAndUnsubscribes) {
  for (int signal_number : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal_number);
    Deliver(2, false);
    const std::uint64_t before = events_->Delivered();
    auto run = Start({"--wait-events"});
    ASSERT_TRUE(WaitFor([before](const EventManagerService& em) {
      return em.Delivered() == before + 2 && em.Subscriptions().size() == 1;
    })) << "the two events of the subscription";
    // While waiting: one socket, named after the process, in a private folder.
    const std::string folder = ListenerFolder(run->pid());
    const auto names = List(folder);
    ASSERT_EQ(names.size(), 1u);
    char prefix[64];
    std::snprintf(prefix, sizeof prefix, "elistener%x", static_cast<unsigned>(run->pid()));
    EXPECT_EQ(names[0].rfind(prefix, 0), 0u) << names[0];
    struct stat info;
    ASSERT_EQ(::lstat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    const auto subscription = events_->Subscriptions().at(0);
    EXPECT_EQ(subscription.info.address, folder + "/" + names[0]);
    EXPECT_TRUE(subscription.info.filter.task_ids.empty());
    EXPECT_TRUE(subscription.info.filter.event_types.empty());
    EXPECT_FALSE(subscription.info.persistent);
    EXPECT_EQ(subscription.header_runtime_id, 0u);

    run->Signal(signal_number);
    EXPECT_EQ(run->Wait(), 0);
    EXPECT_TRUE(events_->Subscriptions().empty());
    ASSERT_FALSE(events_->Deleted().empty());
    EXPECT_EQ(events_->Deleted().back(), subscription.id);
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_TRUE(std::filesystem::is_directory(Var() + "/halvgard_console"));
    const std::string err = run->err();
    EXPECT_EQ(err.rfind("Waiting for events from EventManager.\n", 0), 0u) << err;
    EXPECT_EQ(err.substr(err.size() - 37), "Waiting for events has been stopped.\n") << err;
    EXPECT_EQ(Count(run->out(), "EventType=AVBasesAttached"), 2u) << run->out();
  }
}

TEST_F(ControlProgramTest, ThePeerClosingEndsTheWaitAndTheFileHoldsXml) {
  Deliver(3, true);
  const std::string file = folder_ / "events.xml";
  std::ofstream(file) << "old content\n";
  auto run = Start({"--wait-events", "--file", file});
  EXPECT_EQ(run->Wait(), 0);
  EXPECT_EQ(events_->Delivered(), 3u);
  EXPECT_EQ(events_->Deleted().size(), 1u);
  const std::string xml = ReadFile(file);
  EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", 0), 0u) << xml;
  EXPECT_EQ(Count(xml, "AVBasesAttached"), 3u) << xml;
  EXPECT_EQ(run->out(), "");
  EXPECT_NE(run->err().find(file), std::string::npos) << run->err();
  EXPECT_FALSE(std::filesystem::exists(ListenerFolder(run->pid())));
}

// Malformed packets at the listener, each on a connection of its own while
// the event manager's delivery stays open: each closes its own connection
// only (whose end then ends nothing), the wait goes on and prints what the
// event manager sends next, and nothing of the noise.
TEST_F(ControlProgramTest, MalformedPacketsDoNotEndTheWait) {
  using EventManagerIface::testing::FakeEventSender;
  Deliver(1, false);
  auto run = Start({"--wait-events"});
  ASSERT_TRUE(WaitFor([](const EventManagerService& em) {
    return em.Delivered() == 1 && em.Subscriptions().size() == 1;
  })) << "the first event";
  const std::string address = events_->Subscriptions().at(0).info.address;

  // Bytes of no protocol, from a fixed seed, framed as one packet within the
  // size limit (as random bytes of a bigger length read, see the first case).
  std::vector<unsigned char> noise(64);
  unsigned state = 12345;
  for (auto& byte : noise) byte = static_cast<unsigned char>((state = state * 1103515245u + 12345u) >> 16);
  struct Case {
    const char* name;
    std::function<void(FakeEventSender&)> send;
  };
  const Case cases[] = {
      {"an unknown command", [](FakeEventSender& s) { s.SendCommand(1415, 77, 1); }},
      {"an unknown event", [](FakeEventSender& s) { s.SendEvent(1415, 99999, 0, 0, 1, {}); }},
      {"an IPC request", [](FakeEventSender& s) { s.SendIPC(2, 1, 1); }},
      {"a length above the limit", [](FakeEventSender& s) { s.SendRaw({0x7F, 0xFF, 0xFF, 0xFF}); }},
      {"random bytes in a packet", [&](FakeEventSender& s) { s.SendPacket(noise); }},
      {"an event's header cut short",
       [](FakeEventSender& s) { s.SendPacket({1, 0, 0, 0, 0x87, 0x05, 0, 0}); }},
      {"an event whose payload does not decode",
       [](FakeEventSender& s) {
         // A threat's event carrying the payload of another event.
         s.SendEvent(1415, 3, 0, 0, 1,
                     FakeEventSender::Payload(Loom::Events::Settings::AVBasesAttachedEventData()));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeEventSender sender(address);
    c.send(sender);
    while (sender.Receive()) {
      // An answer the connection sent before it closed (status 5) is no matter.
    }
    EXPECT_TRUE(sender.PeerClosed()) << "the connection stays open";
  }

  events_->Publish(Standins::ScriptedEvent::Of(2049, Loom::Events::Settings::AVBasesAttachedEventData(), 7));
  ASSERT_TRUE(WaitFor([](const EventManagerService& em) { return em.Delivered() == 2; }))
      << "the wait ended before the next event";
  run->Signal(SIGINT);
  EXPECT_EQ(run->Wait(), 0);
  EXPECT_EQ(Count(run->out(), "EventType=AVBasesAttached"), 2u) << run->out();
  EXPECT_EQ(Count(run->out(), "EventType="), 2u) << run->out();
}

// What goes wrong on the event manager's own delivery ends the wait, as its
// close does, with status 0: an event that does not decode, and the
// product's end (its delivery closed, or nothing delivered yet and its
// socket gone); the subscription it took with it is no failure to remove.
TEST_F(ControlProgramTest, TheEventManagersDeliveryEndsTheWait) {
  {
    SCOPED_TRACE("an event that does not decode");
    Standins::Delivery delivery;
    delivery.events.push_back(
        Standins::ScriptedEvent::Of(2049, Loom::Events::Settings::AVBasesAttachedEventData(), 7));
    // A threat's event carrying the payload of another event.
    delivery.events.push_back(
        Standins::ScriptedEvent::Of(3, Loom::Events::Settings::AVBasesAttachedEventData(), 7));
    events_->SetDelivery(delivery);
    auto run = Start({"--wait-events"});
    EXPECT_EQ(run->Wait(), 0);
    EXPECT_EQ(Count(run->out(), "EventType=AVBasesAttached"), 1u) << run->out();
    EXPECT_EQ(run->err(), "Waiting for events from EventManager.\n"
                          "Waiting for events has been stopped.\n");
    EXPECT_TRUE(events_->Subscriptions().empty());
  }
  {
    SCOPED_TRACE("the product ends");
    Deliver(0, false);
    auto run = Start({"--wait-events"});
    ASSERT_TRUE(WaitFor([](const EventManagerService& em) { return em.Subscriptions().size() == 1; }))
        << "the subscription";
    product_.reset();
    EXPECT_EQ(run->Wait(), 0);
    EXPECT_EQ(run->err(), "Waiting for events from EventManager.\n"
                          "Waiting for events has been stopped.\n");
    EXPECT_FALSE(std::filesystem::exists(ListenerFolder(run->pid())));
  }
}

TEST_F(ControlProgramTest, FailuresOnTheRoad) {
  using E = Standins::SupervisorStandin::ErrorType;
  const std::string waiting = "Waiting for events from EventManager.\n";
  const std::string stopped = "Waiting for events has been stopped.\n";
  const std::string not_root =
      "Error: Couldn't connect to halvgard-supervisor service. Reason: Insufficient "
      "permissions.\n";
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {"empty file name", [] {}, {"--wait-events", "--file", ""}, "Error: Filename is empty\n"},
      {"no event manager",
       [this] {
         for (const auto& run : model_->RuntimeList()) model_->Stop(run.RuntimeTaskId.Id);
       },
       {"--wait-events"},
       waiting + stopped + "Error: Couldn't access the EventManager task.\n"},
      {"the supervisor refuses",
       [this] { supervisor_->SetBLAddressOutcome(E::ProductNotFound); },
       {"--wait-events"},
       waiting + stopped +
           "Error: Couldn't connect to the application. Reason: The application wasn't found.\n"},
      {"no supervisor",
       [this] { supervisor_.reset(); },
       {"--wait-events"},
       waiting + stopped +
           (::geteuid() == 0 ? "Error: Network error: Couldn't connect to halvgard-supervisor "
                               "service\n"
                             : not_root)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    auto run = Start(c.args);
    EXPECT_EQ(run->Wait(), 1);
    EXPECT_EQ(run->err(), c.err);
    EXPECT_EQ(run->out(), "");
    EXPECT_FALSE(std::filesystem::exists(ListenerFolder(run->pid())));
    EXPECT_TRUE(events_->Subscriptions().empty());
  }
}

// Events that cannot be written (a full disk: /dev/full) fail the command.
TEST_F(ControlProgramTest, WaitEventsIntoAFullDiskFails) {
  Deliver(2, true);
  auto run = Start({"--wait-events", "--file", "/dev/full"});
  EXPECT_EQ(run->Wait(), 1);
  EXPECT_NE(run->err().find("Couldn't write to the file /dev/full."), std::string::npos)
      << run->err();
}

// Output that standard output does not take (a full disk: /dev/full) fails
// the command, said once on standard error, whether the command writes
// through its output stream (get-settings) or prints (get-task-list).
TEST_F(ControlProgramTest, AFullStandardOutputFailsTheCommandOnce) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--get-settings", "3"}, {"--get-task-list"}}) {
    SCOPED_TRACE(args.front());
    ProgramRun run(folder_.path(), folder_ / "1415", args, "", "/dev/full");
    EXPECT_EQ(run.Wait(), 1);
    EXPECT_EQ(run.err(), "Error: Couldn't write to the standard output.\n");
  }
}

// A supervisor or a business-logic service that stops answering (stopped,
// hung): the command fails once the request deadline has passed, saying
// why, instead of waiting for ever.
TEST_F(ControlProgramTest, AServiceThatDoesNotAnswerFailsTheCommand) {
  ::setenv("HALVGARD_TESTING_REQUEST_DEADLINE_MS", "300", 1);
  for (const char* silent : {"bl.sock", "sv.sock"}) {
    SCOPED_TRACE(silent);
    if (std::string(silent) == "bl.sock")
      product_.reset();
    else
      supervisor_.reset();
    ::unlink((folder_ / silent).c_str());
    Net::LocalSocket listener;
    ASSERT_EQ(listener.Listen(Net::Net_addr<1>(folder_ / silent), 16), 0);
    auto run = Start({"--get-task-list"});
    EXPECT_EQ(run->Wait(), 1);
    EXPECT_EQ(run->err(), std::string(silent) == "bl.sock"
                              ? "Error: Couldn't perform the operation because a network error "
                                "occured.\n"
                              : "Error: Network error: halvgard-supervisor service did not "
                                "answer\n");
  }
  ::unsetenv("HALVGARD_TESTING_REQUEST_DEADLINE_MS");
}

TEST_F(ControlProgramTest, ARefusedUnsubscriptionIsAFailure) {
  Deliver(1, false);
  auto run = Start({"--wait-events"});
  ASSERT_TRUE(WaitFor([](const EventManagerService& em) { return em.Delivered() == 1; }))
      << "the event";
  events_->RefuseNext(2, Standins::EMS::Error(4, "refused"));
  run->Signal(SIGINT);
  EXPECT_EQ(run->Wait(), 1);
  const std::string err = run->err();
  EXPECT_NE(err.find("Error: Event handling failure\n"), std::string::npos) << err;
  EXPECT_NE(err.find("Waiting for events has been stopped.\n"), std::string::npos) << err;
  // The second, best-effort attempt went through.
  EXPECT_TRUE(events_->Subscriptions().empty());
  EXPECT_FALSE(std::filesystem::exists(ListenerFolder(run->pid())));
  EXPECT_EQ(Count(run->out(), "EventType=AVBasesAttached"), 1u) << run->out();
}

TEST_F(ControlProgramTest, ARefusedSubscriptionEndsTheRun) {
  events_->RefuseNext(1, Standins::EMS::Error(3, "no more subscribers"));
  auto run = Start({"--wait-events"});
  EXPECT_EQ(run->Wait(), 1);
  EXPECT_EQ(run->err(), "Waiting for events from EventManager.\n"
                        "Waiting for events has been stopped.\n"
                        "An unknown error occurred.\n");
  EXPECT_TRUE(events_->Subscriptions().empty());
}

// The quarantine and statistics commands, against the stand-in's quarantine
// and statistics tasks (served beside the business-logic service on a socket
// of their own, which the supervisor gives).
class TaskCommandsProgramTest : public ControlProgramTest {
 protected:
  struct Result {
    int status;
    std::string out, err;
  };
  TaskCommandsProgramTest() {
    quarantine_ = Standins::StartQuarantine(*model_, folder_ / "store");
    statistics_ = Standins::StartStatistics(*model_);
    event_log_ = Standins::MakeEventStorageService(*model_, folder_ / "events.db");
    tasks_ = std::make_unique<Standins::StandinServer>(
        folder_ / "tasks.sock", std::vector<std::shared_ptr<Standins::IService>>{
                                    std::make_shared<Standins::BLService>(model_), quarantine_,
                                    statistics_, event_log_,
                                    std::make_shared<Standins::ProductOperationsService>(model_)});
    supervisor_->SetBLAddress(folder_ / "tasks.sock");
  }
  Result Run(std::vector<std::string> args) {
    auto run = Start(std::move(args));
    const int status = run->Wait();
    return Result{status, run->out(), run->err()};
  }

  std::shared_ptr<Standins::QuarantineService> quarantine_;
  std::shared_ptr<Standins::StatisticsService> statistics_;
  std::shared_ptr<Standins::EventStorageService> event_log_;
  std::unique_ptr<Standins::StandinServer> tasks_;
};

TEST_F(TaskCommandsProgramTest, StatisticsReports) {
  auto replies = statistics_->Get();
  replies.info.AVProductName = L"Halv";
  replies.info.AVProductVersion = L"8.0";
  statistics_->Set(replies);
  Result r = Run({"-S", "--app-info"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Name:         Halv\nVersion:      8.0\nInstall date: Unknown (0)\n\n");

  const std::string page = folder_ / "report.html";
  r = Run({"-S", "--app-info", "--export-report", page});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  const std::string html = ReadFile(page);
  EXPECT_EQ(html.rfind("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\"\n", 0), 0u);
  EXPECT_TRUE(html.ends_with("</table>\n</body>\n</html>\n")) << html;

  r = Run({"-S", "--get-stat", "nope"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Error: The statistics type nope is incorrect.\n");
}

TEST_F(TaskCommandsProgramTest, QuarantineRoundTrip) {
  const std::string file = folder_ / "eicar.com";
  std::ofstream(file) << "sample";
  Result r = Run({"-Q", "--add-object", file});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "File '" + file + "' has been added to quarantine; the file ID = 1.\n");
  r = Run({"-Q", "--query", "ObjectType == UserAdded", "--limit", "5"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("Objects returned: 1\nObject ID: 1\n\tFilename: " + file + "\n", 0), 0u)
      << r.out;
  EXPECT_EQ(quarantine_->Filters().back().Condition, L"(Type == i'4')");
  r = Run({"-Q", "--remove", "1"});
  EXPECT_EQ(r.status, 0) << r.err;
  r = Run({"-Q", "--remove", "1"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "Error: couldn't delete the file with ID 1.\nDescription: no such object\n");
}

// Every output option against every kind of node named as its target, as
// the user the tests run as (root in CI): a regular file or a new name gets
// the result; a device or a FIFO with a reader is written in place (a full
// device fails the command); a link, a folder or a socket is refused with
// one line. A node that is not a regular file keeps its kind, device
// numbers, owner and mode; nothing is left beside it.
TEST_F(TaskCommandsProgramTest, EveryOutputOptionByTheKindOfItsTarget) {
  const bool root = ::geteuid() == 0;
  // A record in the event log, so that its query has something to write.
  Vigil::EventStorage::ThreatDetectedEventBox box;
  box.Header.TaskName = L"kept";
  event_log_->Append(Vigil::EventStorage::ThreatDetectedEvent(box));
  struct Option {
    const char* what;
    std::function<std::vector<std::string>(const std::string&)> args;
    bool by_the_product;  // the stand-in writes the file, the tool relays its reason
  };
  const std::vector<Option> options = {
      {"--get-settings",
       [](const std::string& t) {
         return std::vector<std::string>{"--get-settings", "3", "--file", t};
       },
       false},
      {"--get-schedule",
       [](const std::string& t) {
         return std::vector<std::string>{"--get-schedule", "3", "--file", t};
       },
       false},
      {"--export-report",
       [](const std::string& t) {
         return std::vector<std::string>{"-S",  "--app-info",      "--report-type",
                                         "csv", "--export-report", t};
       },
       false},
      {"--export-settings",
       [](const std::string& t) {
         return std::vector<std::string>{"--export-settings", "--file", t};
       },
       true},
      {"-E --query --file",
       [](const std::string& t) {
         return std::vector<std::string>{"-E", "--query", "--file", t};
       },
       false},
  };
  enum class Expect { Written, InPlace, Refused, Fails };
  struct Kind {
    const char* name;
    bool needs_root;
    std::function<void(const std::string&)> make;
    Expect expect;
    std::string refusal;  // after the target's path
  };
  const std::string target_text = "keep";
  const std::vector<Kind> kinds = {
      {"absent", false, [](const std::string&) {}, Expect::Written, ""},
      {"regular", false,
       [&](const std::string& t) {
         std::ofstream(t) << target_text;
         ::chmod(t.c_str(), 0604);
       },
       Expect::Written, ""},
      {"regular of another owner", true,
       [&](const std::string& t) {
         std::ofstream(t) << target_text;
         ::chmod(t.c_str(), 0640);
         ASSERT_EQ(::chown(t.c_str(), 65534, 65534), 0);
       },
       Expect::Written, ""},
      {"regular of another owner in a shared folder", true,
       [&](const std::string& t) {
         ASSERT_EQ(::chmod(t.substr(0, t.rfind('/')).c_str(), 01777), 0);
         std::ofstream(t) << target_text;
         ::chmod(t.c_str(), 0666);
         ASSERT_EQ(::chown(t.c_str(), 65534, 65534), 0);
       },
       Expect::Refused,
       " belongs to " + std::string(::getpwuid(65534) ? ::getpwuid(65534)->pw_name : "65534") +
           " in a shared folder: name a file of your own"},
      {"link to a file", false,
       [&](const std::string& t) {
         std::ofstream(t + ".file") << target_text;
         ASSERT_EQ(::symlink((t + ".file").c_str(), t.c_str()), 0);
       },
       Expect::Refused, " is a symbolic link: name the file itself"},
      {"dangling link", false,
       [](const std::string& t) { ASSERT_EQ(::symlink((t + ".none").c_str(), t.c_str()), 0); },
       Expect::Refused, " is a symbolic link: name the file itself"},
      {"FIFO with a reader", false,
       [](const std::string& t) { ASSERT_EQ(::mkfifo(t.c_str(), 0620), 0); }, Expect::InPlace, ""},
      {"private null device", true,
       [](const std::string& t) {
         ASSERT_EQ(::mknod(t.c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0);
       },
       Expect::InPlace, ""},
      {"private full device", true,
       [](const std::string& t) {
         ASSERT_EQ(::mknod(t.c_str(), S_IFCHR | 0666, ::makedev(1, 7)), 0);
       },
       Expect::Fails, ""},
      {"folder", false, [](const std::string& t) { ASSERT_EQ(::mkdir(t.c_str(), 0750), 0); },
       Expect::Refused, " is a folder: name a file in it"},
      {"socket", false,
       [](const std::string& t) {
         // Bound, then closed: the node stays.
         const int sock = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         ASSERT_LT(t.size(), sizeof address.sun_path);
         t.copy(address.sun_path, t.size());
         ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
         ::close(sock);
       },
       Expect::Refused, " is a socket: name a file, a device or a FIFO"},
  };
  int serial = 0;
  for (const Option& option : options) {
    for (const Kind& kind : kinds) {
      if (kind.needs_root && !root) continue;
      const std::string where = folder_ / ("out" + std::to_string(++serial));
      ASSERT_EQ(::mkdir(where.c_str(), 0700), 0);
      const std::string target = where + "/target";
      kind.make(target);
      struct stat before {};
      const bool existed = ::lstat(target.c_str(), &before) == 0;
      int reader = -1;
      if (kind.expect == Expect::InPlace && S_ISFIFO(before.st_mode))
        reader = ::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      const Result r = Run(option.args(target));
      const std::string label = std::string(option.what) + " on " + kind.name;
      struct stat after {};
      const bool exists = ::lstat(target.c_str(), &after) == 0;
      switch (kind.expect) {
        case Expect::Written:
          EXPECT_EQ(r.status, 0) << label << ": " << r.err;
          ASSERT_TRUE(exists) << label;
          EXPECT_TRUE(S_ISREG(after.st_mode)) << label;
          EXPECT_NE(ReadFile(target), target_text) << label;
          if (existed) {
            EXPECT_EQ(after.st_mode, before.st_mode) << label;
            EXPECT_EQ(after.st_uid, before.st_uid) << label;
          }
          break;
        case Expect::InPlace:
        case Expect::Fails:
          if (kind.expect == Expect::InPlace) {
            EXPECT_EQ(r.status, 0) << label << ": " << r.err;
          } else {
            EXPECT_NE(r.status, 0) << label;
          }
          if (kind.expect == Expect::Fails) {
            EXPECT_NE(r.err, "") << label;
          }
          break;
        case Expect::Refused:
          EXPECT_NE(r.status, 0) << label;
          if (option.by_the_product) {
            EXPECT_NE(r.err.find(target + kind.refusal), std::string::npos)
                << label << ": " << r.err;
          } else {
            EXPECT_EQ(r.err, "Error: " + target + kind.refusal + "\n") << label;
          }
          break;
      }
      if (kind.expect == Expect::Refused && existed && S_ISREG(before.st_mode)) {
        ASSERT_TRUE(exists) << label;
        EXPECT_EQ(ReadFile(target), target_text) << label;
        EXPECT_EQ(after.st_ino, before.st_ino) << label;
        EXPECT_EQ(after.st_mode, before.st_mode) << label;
        EXPECT_EQ(after.st_uid, before.st_uid) << label;
      }
      if (existed && !S_ISREG(before.st_mode)) {
        ASSERT_TRUE(exists) << label;
        EXPECT_EQ(after.st_ino, before.st_ino) << label;
        EXPECT_EQ(after.st_mode, before.st_mode) << label;
        EXPECT_EQ(after.st_rdev, before.st_rdev) << label;
        EXPECT_EQ(after.st_uid, before.st_uid) << label;
      }
      if (reader >= 0) {
        char got[4096];
        EXPECT_GT(::read(reader, got, sizeof got), 0) << label << ": nothing reached the reader";
        ::close(reader);
      }
      if (S_ISLNK(before.st_mode) && ::access((target + ".file").c_str(), F_OK) == 0) {
        EXPECT_EQ(ReadFile(target + ".file"), target_text) << label;
      }
      // Nothing but the target (and what the case made beside it).
      for (const std::string& name : List(where))
        EXPECT_TRUE(name == "target" || name == "target.file") << label << ": " << name;
    }
  }
}

// A reader that goes is a failed write with its message and status 1, never
// a death by SIGPIPE; a FIFO whose reader keeps it open but reads nothing
// holds the run no longer than the request deadline.
TEST_F(TaskCommandsProgramTest, AReaderThatGoesOrStopsReadingFailsTheWrite) {
  // The program with standard output on `out`; its status and standard
  // error.
  const auto run = [&](const std::vector<std::string>& args, int out,
                       const char* deadline_ms) -> std::pair<int, std::string> {
    const std::string err = folder_ / "reader.err";
    const std::string app_info = folder_ / "1415";
    std::vector<std::string> words{HALVGARD_CONTROL};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
      const int err_fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (err_fd < 0 || ::dup2(out, 1) < 0 || ::dup2(err_fd, 2) < 0) ::_exit(126);
      ::setenv("HALVGARD_TESTING_APP_INFO", app_info.c_str(), 1);
      if (deadline_ms) ::setenv("HALVGARD_TESTING_REQUEST_DEADLINE_MS", deadline_ms, 1);
      ::signal(SIGPIPE, SIG_DFL);  // as a shell leaves it
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    int status = 0;
    if (pid < 0 || !CommonFiles::testing::ReapWithin(pid, status, 30s)) return {-1, "not ended"};
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), ReadFile(err)};
  };

  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  ::close(ends[0]);  // the reader has gone
  EXPECT_EQ(run({"--get-settings", "3"}, ends[1], nullptr),
            std::make_pair(1, std::string("Error: Couldn't write to the standard output.\n")));
  const auto named = run({"--get-settings", "3", "--file", "/dev/stdout"}, ends[1], nullptr);
  EXPECT_EQ(named.first, 1) << named.second;
  ::close(ends[1]);

  const std::string fifo = folder_ / "stalled";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  const int filler = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(filler, 0);
  const std::string block(4096, 'f');
  while (::write(filler, block.data(), block.size()) > 0) {
  }
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  EXPECT_EQ(run({"--get-settings", "3", "--file", fifo}, null, "300"),
            std::make_pair(1, "Error: Couldn't write the file " + fifo + ".\n"));
  ::close(null);
  ::close(filler);
  ::close(reader);
}

// The application commands against the real halvgard-supervisor, laid out in
// a temporary folder as an installation would be; the product it starts is
// the stand-in product, registered through the control tool.
class RealSupervisorProgramTest : public ::testing::Test {
 protected:
  struct Result {
    int status;
    std::string out, err;
  };

  RealSupervisorProgramTest() {
    const std::string user = ::getpwuid(::getuid())->pw_name;
    const std::string group = ::getgrgid(::getgid())->gr_name;
    std::ofstream(folder_ / "1415") << "[supervisor]\nconf=" << conf_ << "\n[bvfw]\nconf=" << conf_
                                    << "\n[paths]\nrun=" << (folder_ / "run")
                                    << "\nvar=" << (folder_ / "var")
                                    << "\n[credentials]\nuser=" << user << "\ngroup=" << group
                                    << "\n";
    ::mkdir((folder_ / "var").c_str(), 0755);
    std::ofstream(conf_) << "ListenAddress=" << (folder_ / "sv.sock")
                         << "\nPathToStorage=" << (folder_ / "registry.db")
                         << "\nTraceFileName=" << (folder_ / "trace") << "\nTraceLevel=Debug"
                         << "\nTempFolder=" << folder_.path()
                         << "\nPidFile=" << (folder_ / "supervisor.pid")
                         << "\nStartProcessTimeout=20\nStopProcessTimeout=5\n";
    // Registered by a path relative to the control tool's directory.
    std::filesystem::create_symlink(STANDIN_PRODUCT, folder_ / "product");
  }
  ~RealSupervisorProgramTest() override {
    if (!std::filesystem::exists(folder_ / "supervisor.pid")) return;
    try {
      Supervisor().Commands().Stop();
      CommonFiles::testing::PollUntil(
          [&] { return !std::filesystem::exists(folder_ / "supervisor.pid"); },
          "the supervisor's pid file to go");
    } catch (const std::exception& e) {
      ADD_FAILURE() << "stopping the supervisor: " << e.what();
      const std::string pid = ReadFile(folder_ / "supervisor.pid");
      if (!pid.empty()) ::kill(std::stoi(pid), SIGKILL);
    }
  }

  bool StartSupervisor() {
    const pid_t pid =
        CommonFiles::testing::StartProgram({HALVGARD_SUPERVISOR, "-a", folder_ / "1415"});
    int status = -1;
    CommonFiles::testing::PollUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; },
                                    "halvgard-supervisor to report its start");
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  Loom::Supervisor::Supervisor<Loom::protocol::SyncClient> Supervisor() {
    return Loom::Supervisor::Supervisor<Loom::protocol::SyncClient>(
        Net::CreateSyncClientTransport(Net::Net_addr<1>(folder_ / "sv.sock"), 30));
  }
  Result Run(std::vector<std::string> args) {
    ProgramRun run(folder_.path(), folder_ / "1415", std::move(args), folder_.path());
    const int status = run.Wait();
    return Result{status, run.out(), run.err()};
  }

  CommonFiles::testing::TempFolder folder_;
  const std::string conf_ = folder_ / "supervisor.conf";
};

TEST_F(RealSupervisorProgramTest, ApplicationCommands) {
  ASSERT_TRUE(StartSupervisor());
  const struct {
    std::vector<std::string> args;
    int status;
    std::string err;
  } steps[] = {
      {{"--unregister-app"}, 3, "The application was not found or was already unregistered.\n"},
      // Started as registered: the control tool leaves autostart set.
      {{"--register-app", "--use-path", "product"}, 0, ""},
      {{"--register-app", "--use-path", "product"}, 3, "The application was already registered.\n"},
      {{"--get-task-list"}, 0, ""},  // the business logic the supervisor started answers
      {{"--start-app"}, 1,
       "Error: Couldn't start the application. Reason: The application already started.\n"},
      {{"--stop-app"}, 0, ""},
      {{"--stop-app"}, 0, ""},  // the supervisor takes a stopped application as stopped
      {{"--get-task-list"}, 1,
       "Error: Couldn't connect to the application. Reason: The application isn't started.\n"},
      {{"--start-app"}, 0, ""},
      {{"--restart-app"}, 0, ""},
      {{"--get-task-list"}, 0, ""},
      {{"--unregister-app"}, 0, ""},
      {{"--unregister-app"}, 3, "The application was not found or was already unregistered.\n"},
      {{"--restart-app"}, 1,
       "Error: Couldn't close the application. Reason: The application wasn't found.\n"
       "Error: Couldn't start the application. Reason: The application wasn't found.\n"},
  };
  int n = 0;
  for (const auto& s : steps) {
    SCOPED_TRACE(std::to_string(n++) + " " + s.args.front());
    const Result r = Run(s.args);
    EXPECT_EQ(r.status, s.status) << r.err;
    EXPECT_EQ(r.err, s.err);
    if (n == 2) {
      // Stored as an absolute path, the link itself (not what it points to).
      Loom::Supervisor::Settings::ProductResultData product;
      Supervisor().Commands().GetProductSettings(Loom::Supervisor::Settings::ProductIdData(1415),
                                                 product);
      EXPECT_EQ(CommonFiles::conv::ConvertWString()(product.data.path), folder_ / "product");
    }
  }
}

// A registration whose program reports its start later than the request
// deadline is waited for while the supervisor answers on another connection,
// and so are a restart's stop and start.
TEST_F(RealSupervisorProgramTest, ARegistrationSlowerThanTheDeadlineSucceeds) {
  ASSERT_TRUE(StartSupervisor());
  ::setenv("HALVGARD_TESTING_REQUEST_DEADLINE_MS", "200", 1);
  Result r = Run({"--register-app", "--use-path", "product", "--use-params=--start-delay",
                  "--use-params=1000"});
  EXPECT_EQ(r.status, 0) << r.err;
  r = Run({"--restart-app"});
  EXPECT_EQ(r.status, 0) << r.err;
  ::unsetenv("HALVGARD_TESTING_REQUEST_DEADLINE_MS");
}

// The stand-in product keeps its word across a restart by the real
// supervisor: registered with its data folder, changed through the control
// tool (task settings, a task created, a scan run, a threat quarantined by
// a scan on request), restarted with restart-app, it answers every query as
// before; the run folder keeps nothing of it.
TEST_F(RealSupervisorProgramTest, TheProductKeepsItsStateAcrossARestart) {
  ASSERT_TRUE(StartSupervisor());
  const std::string data = folder_ / "data";
  Result r = Run({"--register-app", "--use-path", "product", "--use-params=--data=" + data});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string area = folder_ / "area";
  std::filesystem::create_directories(area);
  for (int i = 0; i < 3; ++i) std::ofstream(area + "/clean" + std::to_string(i)) << "clean";
  std::ofstream(area + "/threat.com") << Standins::kTestThreatMarker;
  std::ofstream(folder_ / "ods.ini")
      << "ScanPriority=\"System\"\n[ScanScope]\nUseScanArea=yes\nAreaMask=\"*\"\nAreaDesc=\"\"\n"
         "[ScanScope:AreaPath]\nPath=\"" << area << "\"\n"
         "[ScanScope:ScanSettings]\nScanArchived=no\nScanSfxArchived=no\nScanMailBases=no\n"
         "ScanPlainMail=no\nScanPacked=yes\nUseTimeLimit=yes\nTimeLimit=120\nUseSizeLimit=no\n"
         "SizeLimit=0\nInfectedFirstAction=\"Recommended\"\nInfectedSecondAction=\"Skip\"\n"
         "SuspiciousFirstAction=\"Recommended\"\nSuspiciousSecondAction=\"Skip\"\n"
         "UseAdvancedActions=no\nUseExcludeMasks=no\nUseExcludeThreats=no\n"
         "ReportCleanObjects=no\nReportPackedObjects=no\nUseAnalyzer=yes\n"
         "HeuristicLevel=\"Recommended\"\n";
  const std::vector<std::vector<std::string>> changes = {
      {"--set-settings", "3", "--file", folder_ / "ods.ini"},
      {"--create-task", "Mine", "--use-task-type", "ODS"},
      {"--start-task", "3", "--wait-events"},
      {"--action", "quarantine", "--scan-file", area},
  };
  for (const auto& change : changes) {
    r = Run(change);
    ASSERT_EQ(r.status, 0) << change.front() << ": " << r.err;
  }
  EXPECT_FALSE(std::filesystem::exists(area + "/threat.com"));

  const std::vector<std::vector<std::string>> queries = {
      {"--get-task-list"},      {"--get-settings", "3"},        {"-E", "--count"},
      {"-E", "--period"},       {"-Q", "--query", "all"},       {"-S", "--get-stat", "ODS"},
      {"-S", "--get-stat", "Quarantine"},                       {"-S", "--top-viruses", "5"},
  };
  // The runs of the tasks that run from the start are new runs after a
  // restart, with new runtime identifiers.
  const auto without_runs = [](const std::string& text) {
    std::istringstream lines(text);
    std::string kept;
    for (std::string line; std::getline(lines, line);)
      if (line.find("Runtime ID:") == std::string::npos) kept += line + "\n";
    return kept;
  };
  std::vector<std::string> before;
  for (const auto& query : queries) {
    r = Run(query);
    EXPECT_EQ(r.status, 0) << query.back() << ": " << r.err;
    before.push_back(without_runs(r.out));
  }
  EXPECT_NE(before[1].find("Path=\"" + area + "\""), std::string::npos) << before[1];
  EXPECT_EQ(before[2], "Records found: 5\n")
      << "the run's start, threat and stop; the scan on request's threat and its move to the "
         "quarantine";
  EXPECT_EQ(before[3].find("Unknown"), std::string::npos) << before[3];
  EXPECT_EQ(before[4].rfind("Objects returned: 1\n", 0), 0u) << before[4];
  EXPECT_EQ(before[7].rfind("Viruses found: 1\n", 0), 0u) << before[7];

  r = Run({"--restart-app"});
  ASSERT_EQ(r.status, 0) << r.err;
  for (std::size_t i = 0; i < queries.size(); ++i) {
    r = Run(queries[i]);
    EXPECT_EQ(r.status, 0) << queries[i].back() << ": " << r.err;
    EXPECT_EQ(without_runs(r.out), before[i]) << queries[i].back();
  }
  for (const std::string& name : List(folder_ / "run"))
    EXPECT_TRUE(name.find("standin") == std::string::npos && name.find(".db") == std::string::npos)
        << "left in the run folder: " << name;
}

// start-task with progress under the program's own signal handling: an
// interrupt ends the display quietly, the bar where it was, and the run
// with start-task's status 0. Into a file the bar is plain lines, the last
// one the percentage it ended at.
TEST_F(ControlProgramTest, AnInterruptEndsStartTasksProgressQuietly) {
  namespace C = BLIface::Commands;
  namespace BLS = BLIface::Settings;
  auto scripted = std::make_shared<Standins::ScriptedAnswers>();
  Standins::StandinServer tasks(folder_ / "tasks.sock",
                                {scripted, std::make_shared<Standins::BLService>(model_), events_});
  supervisor_->SetBLAddress(folder_ / "tasks.sock");
  const unsigned long long task = Standins::FirstTaskOfClass(*model_, BLIface::Task::TaskClass::ODS);
  BLS::Proto_StartTaskDescription started;
  started.TaskId = Loom::Settings::TaskID(88);
  scripted->Always(C::kInterface, C::Start_Task, started);
  BLS::Proto_TaskProgressDescription progress;  // 1 % for ever
  progress.Percent = 1;
  scripted->Always(C::kInterface, C::Get_Task_Progress_Info, progress);
  Standins::Delivery delivery;
  delivery.events.push_back(Standins::ScriptedEvent::Of(
      6146,
      Loom::Events::Settings::TaskStateEventData(Loom::Settings::TaskStateReason::Unknown,
                                                 Loom::Settings::TaskState::Started),
      task));
  events_->SetDelivery(delivery);

  auto run = Start({"--start-task", std::to_string(task), "--progress"});
  // The wake-up, then the first answer the bar moves to.
  CommonFiles::testing::PollUntil(
      [&] { return scripted->Count(C::kInterface, C::Get_Task_Progress_Info) >= 2; },
      "the bar's first poll");
  run->Signal(SIGINT);
  EXPECT_EQ(run->Wait(), 0);
  EXPECT_EQ(run->err(), "");
  EXPECT_EQ(run->out(),
            "The task has been started, runtime ID: 88.\nTask progress... 0%\n"
            "Task progress... 1%\n");
}

// A stop signal while a short request waits on a service that holds its
// answer ends the command at once with the interrupted message and status
// 1, leaving no temporary of an output file behind; a command that changes
// something says that the service may still carry it out.
TEST_F(ControlProgramTest, AStopSignalEndsAWaitOnTheService) {
  namespace C = BLIface::Commands;
  const std::string output = folder_ / "output";
  std::filesystem::create_directories(output);
  const std::string settings = output + "/product.ini";
  struct Case {
    std::vector<std::string> args;
    Loom::protocol::id_t held;
    int signal_number;
    const char* message;
  };
  const Case cases[] = {
      {{"--get-task-list"}, C::Get_Task_List, SIGINT, "Error: The command was interrupted\n"},
      {{"--get-app-settings", "--file", settings}, C::Get_Product_Settings, SIGTERM,
       "Error: The command was interrupted\n"},
      {{"--rollback-av-bases"}, C::BasesRollback, SIGHUP,
       "Error: The command was interrupted; the application may still carry it out\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    auto scripted = std::make_shared<Standins::ScriptedAnswers>();
    const std::string socket = folder_ / ("held" + std::to_string(c.held) + ".sock");
    Standins::StandinServer held(socket,
                                 {scripted, std::make_shared<Standins::BLService>(model_), events_});
    supervisor_->SetBLAddress(socket);
    scripted->Hold(C::kInterface, c.held);
    auto run = Start(c.args);
    CommonFiles::testing::PollUntil([&] { return scripted->Count(C::kInterface, c.held) == 1; },
                                    "the held request");
    run->Signal(c.signal_number);
    EXPECT_EQ(run->Wait(), 1);
    EXPECT_EQ(run->err(), c.message);
    EXPECT_EQ(run->out(), "");
    EXPECT_TRUE(List(output).empty()) << List(output).front();
    scripted->ReleaseHolds();
  }
}

// The progress display waits on the service between its polls too: Ctrl-C
// there ends it as an interrupted command, the bar's line ended.
TEST_F(ControlProgramTest, AnInterruptEndsTheProgressDisplay) {
  namespace C = BLIface::Commands;
  auto scripted = std::make_shared<Standins::ScriptedAnswers>();
  Standins::StandinServer tasks(folder_ / "progress.sock",
                                {scripted, std::make_shared<Standins::BLService>(model_), events_});
  supervisor_->SetBLAddress(folder_ / "progress.sock");
  const unsigned long long task = Standins::FirstTaskOfClass(*model_, BLIface::Task::TaskClass::ODS);
  unsigned long long run_id = 0;
  ASSERT_TRUE(model_->Start(task, run_id).IsOk());
  BLIface::Settings::Proto_TaskProgressDescription progress;  // 1 % for ever
  progress.Percent = 1;
  scripted->Always(C::kInterface, C::Get_Task_Progress_Info, progress);
  auto run = Start({"--progress", std::to_string(task)});
  CommonFiles::testing::PollUntil(
      [&] { return scripted->Count(C::kInterface, C::Get_Task_Progress_Info) >= 3; },
      "a few polls");
  run->Signal(SIGINT);
  EXPECT_EQ(run->Wait(), 1);
  EXPECT_EQ(run->err(), "Error: The command was interrupted\n");
  const std::string out = run->out();
  EXPECT_EQ(out.substr(out.size() - 1), "\n") << out;
}

// Local work keeps the signals' default action: a command whose requests
// are done and whose output a reader has stopped taking (a full pipe)
// still ends on Ctrl-C, and asks the service for nothing more.
TEST_F(ControlProgramTest, AnInterruptEndsLongLocalWork) {

  auto scripted = std::make_shared<Standins::ScriptedAnswers>();
  Standins::StandinServer served(folder_ / "recorded.sock",
                                 {scripted, std::make_shared<Standins::BLService>(model_), events_});
  supervisor_->SetBLAddress(folder_ / "recorded.sock");
  const std::string fifo = folder_ / "output.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  const int capacity = ::fcntl(reader, F_SETPIPE_SZ, 4096);
  ASSERT_GT(capacity, 0);
  // The smallest pipe, and settings that overflow it, printed once asked for.
  const unsigned long long ods = Standins::FirstTaskOfClass(*model_, BLIface::Task::TaskClass::ODS);
  Vigil::Settings::ODSSettings settings;
  for (int i = 0; i < 200; ++i)
    settings.ScanScope.push_back(std::make_shared<Vigil::Settings::ODSSettings::ScanArea>(
        Vigil::Settings::ODSSettings::AreaPath(L"/srv/area/" + std::wstring(40, L'a') +
                                               std::to_wstring(i))));
  model_->SetSettings(ods, settings);
  auto run = std::make_unique<ProgramRun>(
      folder_.path(), folder_ / "1415",
      std::vector<std::string>{"--get-settings", std::to_string(ods)}, "", fifo);
  CommonFiles::testing::PollUntil(
      [&] {
        int queued = 0;
        return ::ioctl(reader, FIONREAD, &queued) == 0 && queued == capacity;
      },
      "the program's output to fill the pipe");
  const std::size_t asked = scripted->Received().size();
  run->Signal(SIGINT);
  EXPECT_EQ(run->Wait(), 128 + SIGINT);
  ::close(reader);
  EXPECT_EQ(scripted->Received().size(), asked);
}

// scan-file against the whole stand-in product over its data folder, as a
// user runs it beside a wait-events.
class ScanFileProgramTest : public ControlProgramTest {
 protected:
  ScanFileProgramTest() {
    Standins::ProductOptions options;
    options.data = Standins::DataFolder::Open(folder_ / "data");
    product_ = std::make_unique<Standins::Product>(options);
    served_ = std::make_unique<Standins::StandinServer>(folder_ / "product.sock",
                                                        product_->Services());
    supervisor_->SetBLAddress(folder_ / "product.sock");
    std::filesystem::create_directories(area_);
    std::ofstream(area_ + "/clean") << "clean";
    std::ofstream(area_ + "/infected") << "..." << Standins::kTestThreatMarker << "...";
  }
  ~ScanFileProgramTest() override {
    product_->Close();
    served_.reset();  // stops serving before the services go
  }

  const std::string area_ = folder_ / "area";
  std::unique_ptr<Standins::Product> product_;
  std::unique_ptr<Standins::StandinServer> served_;
};

// The detection and the quarantine's event of a scan on request reach a
// running wait-events, and the event log holds them: its count grows by the
// threats the statistics count and the object they count as saved.
TEST_F(ScanFileProgramTest, AScanOnRequestIsHeardAndLogged) {
  auto waiting = Start({"--wait-events"});
  ASSERT_TRUE(product_->Events()->WaitFor(
      [](const EventManagerService& em) { return em.Subscriptions().size() == 1; }, 30s))
      << "the subscription";
  auto scan = Start({"--action", "quarantine", "--scan-file", area_});
  EXPECT_EQ(scan->Wait(), 0) << scan->err();
  EXPECT_NE(scan->out().find("Threats found:       1\n"), std::string::npos) << scan->out();
  EXPECT_NE(scan->out().find("Moved to quarantine: 1\n"), std::string::npos) << scan->out();
  ASSERT_TRUE(product_->Events()->WaitFor(
      [](const EventManagerService& em) { return em.Delivered() == 2; }, 30s))
      << "the detection and the move";
  waiting->Signal(SIGINT);
  EXPECT_EQ(waiting->Wait(), 0) << waiting->err();
  const std::string out = waiting->out();
  EXPECT_EQ(Count(out, "EventType=ThreatDetected\n"), 1u) << out;
  EXPECT_EQ(Count(out, "EventType=ObjectSavedToQuarantine\n"), 1u) << out;
  EXPECT_NE(out.find(area_ + "/infected"), std::string::npos) << out;

  auto count = Start({"-E", "--count", "EventType == ThreatDetected"});
  EXPECT_EQ(count->Wait(), 0) << count->err();
  EXPECT_EQ(count->out(), "Records found: 1\n");
  auto stat = Start({"-S", "--top-viruses", "5"});
  EXPECT_EQ(stat->Wait(), 0) << stat->err();
  EXPECT_NE(stat->out().find(std::string(Standins::kTestThreatMarker)), std::string::npos)
      << stat->out();
}

// The event log and the statistics on a full disk: the scan is done, but
// its event is not stored nor the scan counted; the log is marked incomplete
// and the command fails saying so, instead of printing its counters as a
// success.
TEST_F(ScanFileProgramTest, AScanWhoseEventsTheLogLosesSaysSo) {
  std::unique_ptr<ProgramRun> scan;
  {
    CommonFiles::testing::FullDisk full;  // the stand-in's, in this process
    scan = Start({"--scan-file", area_});
    EXPECT_EQ(scan->Wait(), 2);
  }
  EXPECT_EQ(scan->out(), "");
  const std::string err = scan->err();
  // The detection, and the task error event that says the scan was not
  // counted either.
  EXPECT_EQ(err.rfind("Couldn't scan file " + area_ + "\nDescription: The scan is done (objects "
                      "scanned: 2, threats found: 1, moved to quarantine: 0, removed: 0), but the "
                      "event log is incomplete: 2 of its events were not stored in it: " +
                          (folder_ / "data/events.db") + ": ",
                      0),
            0u)
      << err;
  EXPECT_NE(err.find("; and it was not counted in the statistics: " +
                     (folder_ / "data/statistics.db") + ": "),
            std::string::npos)
      << err;
  EXPECT_TRUE(product_->EventLog()->Incomplete());
  auto count = Start({"-E", "--count"});
  EXPECT_EQ(count->Wait(), 1);
  EXPECT_EQ(count->err(),
            "Error: The event log is incomplete: the product could not store some events in it.\n");
}

// A scan honestly longer than the request deadline is waited for while the
// product answers on another connection, and completes; an interrupt ends
// a scan's wait at once, saying so.
TEST_F(ScanFileProgramTest, AScanLongerThanTheDeadlineCompletesAndAnInterruptEndsIt) {
  ::setenv("HALVGARD_TESTING_REQUEST_DEADLINE_MS", "100", 1);
  // Two objects, each a few deadlines long.
  product_->Bl()->Scans().SetPace(300ms);
  auto scan = Start({"--scan-file", area_});
  EXPECT_EQ(scan->Wait(), 0) << scan->err();
  EXPECT_NE(scan->out().find("Objects scanned:     2\n"), std::string::npos) << scan->out();

  product_->Bl()->Scans().SetPace(std::chrono::minutes(1));
  scan = Start({"--scan-file", area_});
  CommonFiles::testing::PollUntil(
      [&] { return product_->Bl()->Scans().ScanRequests().size() == 2; }, "the second scan");
  scan->Signal(SIGINT);
  EXPECT_EQ(scan->Wait(), 1);
  EXPECT_EQ(scan->err(),
            "Error: The scan was interrupted; the application may finish it all the same\n");
  EXPECT_EQ(scan->out(), "");
  product_->Bl()->Scans().Close();  // the product's worker ends soon
  ::unsetenv("HALVGARD_TESTING_REQUEST_DEADLINE_MS");
}

// A product that stops (SIGSTOP) with a scan of named files under way: the
// scan's wait ends within about two request deadlines, saying why, however
// long scans may take.
TEST_F(ControlProgramTest, AStoppedProductEndsAScanOfNamedFiles) {
  const std::string socket = folder_ / "stopped.sock";
  const pid_t product = CommonFiles::testing::StartProgram(
      {STANDIN_PRODUCT, socket, "--data", folder_ / "stopped-data", "--scan-pace", "1"},
      {.out = folder_ / "product.out", .err = folder_ / "product.err"});
  ASSERT_GT(product, 0);
  CommonFiles::testing::PollUntil(
      [&] { return ReadFile(folder_ / "product.out").find("serving on") != std::string::npos; },
      "the product to serve");
  supervisor_->SetBLAddress(socket);
  std::ofstream(folder_ / "scanned") << "clean";
  ::setenv("HALVGARD_TESTING_REQUEST_DEADLINE_MS", "100", 1);
  ASSERT_EQ(::kill(product, SIGSTOP), 0);
  auto scan = Start({"--scan-file", folder_ / "scanned"});
  EXPECT_EQ(scan->Wait(), 1);
  EXPECT_EQ(scan->err(), "Error: Network error: the application stopped answering during the "
                         "scan\n");
  ::unsetenv("HALVGARD_TESTING_REQUEST_DEADLINE_MS");
  ::kill(product, SIGKILL);
  int status = 0;
  EXPECT_TRUE(CommonFiles::testing::ReapWithin(product, status, 30s));
}

// The stand-in product's runs in time, followed by the program: the
// product's own event manager, statistics and event-storage tasks beside the
// business-logic service, and its runner at a pace that lets the bar move.
class TaskRunProgramTest : public ControlProgramTest {
 protected:
  TaskRunProgramTest() {
    supervisor_->SetBLAddress(folder_ / "tasks.sock");
    std::filesystem::create_directories(area_);
    for (int i = 0; i < 8; ++i) std::ofstream(area_ + "/clean" + std::to_string(i)) << "clean";
    std::ofstream(area_ + "/infected") << "..." << Standins::kTestThreatMarker << "...";
    Vigil::Settings::ODSSettings settings;
    settings.ScanScope.push_back(std::make_shared<Vigil::Settings::ODSSettings::ScanArea>(
        Vigil::Settings::ODSSettings::AreaPath(std::wstring(area_.begin(), area_.end()))));
    model_->SetSettings(ods_, settings);
  }

  const std::string area_ = folder_ / "area";
  const unsigned long long ods_ =
      Standins::FirstTaskOfClass(*model_, BLIface::Task::TaskClass::ODS);
  std::shared_ptr<Standins::StatisticsService> statistics_ = Standins::StartStatistics(model_);
  std::shared_ptr<Standins::EventStorageService> storage_ =
      Standins::MakeEventStorageService(*model_, folder_ / "events.db");
  Standins::StandinServer tasks_{folder_ / "tasks.sock",
                                 {std::make_shared<Standins::BLService>(model_), events_,
                                  statistics_, storage_}};
  // Declared last: its workers end first.
  std::shared_ptr<Standins::TaskRunner> runner_ = Standins::TaskRunner::Attach(
      model_, {events_, storage_, nullptr}, Standins::Pace{std::chrono::milliseconds(60)});

 public:
  // A run's last change may still be on its way when the test has seen it.
  ~TaskRunProgramTest() override { runner_->Close(); }
};

TEST_F(TaskRunProgramTest, StartTaskFollowsAScanToItsEnd) {
  // Its events into a file: the start, the threat, the end by completion.
  const std::string file = folder_ / "events.xml";
  auto waiting = Start({"--start-task", std::to_string(ods_), "--wait-events", "--file", file});
  EXPECT_EQ(waiting->Wait(), 0) << waiting->err();
  const std::string xml = ReadFile(file);
  EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Event>", 0), 0u) << xml;
  EXPECT_EQ(Count(xml, "<Event>"), 3u) << xml;
  const auto started = xml.find("<TaskState>Started</TaskState>");
  const auto threat = xml.find("<EventType>ThreatDetected</EventType>");
  const auto ended = xml.find("<TaskStateReason>Completion</TaskStateReason>");
  EXPECT_LT(started, threat) << xml;
  EXPECT_LT(threat, ended) << xml;
  EXPECT_NE(ended, std::string::npos) << xml;
  EXPECT_EQ(Count(xml, "<EventType>TaskStateChanged</EventType>"), 2u) << xml;
  EXPECT_NE(xml.find(area_ + "/infected"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<TaskID>" + std::to_string(ods_) + "</TaskID>"), std::string::npos) << xml;
  EXPECT_EQ(storage_->Database().Count(L""), 3u) << "the log holds what the subscriber saw";

  // Again with the progress bar: it moves with the scan and ends at 100 %.
  auto progress = Start({"--start-task", std::to_string(ods_), "--progress"});
  EXPECT_EQ(progress->Wait(), 0) << progress->err();
  const std::string out = progress->out();
  EXPECT_EQ(out.rfind("The task has been started, runtime ID: ", 0), 0u) << out;
  EXPECT_NE(out.find("Task progress... 50%\n"), std::string::npos) << out;
  EXPECT_TRUE(out.ends_with("Task progress... 100%\n")) << out;
  EXPECT_EQ(out.find("\x1b"), std::string::npos) << "no escapes into a file";
  EXPECT_EQ(progress->err(), "");
}

// A fresh stand-in product over its own data folder, in the preset task
// layout or in the installed product's, its runs flat out.
class FreshProductTest : public ControlProgramTest {
 protected:
  struct Result {
    int status;
    std::string out, err;
  };
  explicit FreshProductTest(bool installed_layout) {
    Standins::ProductOptions options;
    options.data = Standins::DataFolder::Open(folder_ / "data");
    options.desktop_tasks = installed_layout;
    options.pace = Standins::Pace::PerSecond(0);
    product_ = std::make_unique<Standins::Product>(options);
    served_ = std::make_unique<Standins::StandinServer>(folder_ / "product.sock",
                                                        product_->Services());
    supervisor_->SetBLAddress(folder_ / "product.sock");
  }
  ~FreshProductTest() override {
    product_->Close();
    served_.reset();
  }
  Result Run(std::vector<std::string> args) {
    auto run = Start(std::move(args));
    const int status = run->Wait();
    return Result{status, run->out(), run->err()};
  }

  std::unique_ptr<Standins::Product> product_;
  std::unique_ptr<Standins::StandinServer> served_;
};

// GetParam(): the installed layout.
class FreshProductProgramTest : public FreshProductTest,
                                public ::testing::WithParamInterface<bool> {
 protected:
  FreshProductProgramTest() : FreshProductTest(GetParam()) {}
};
INSTANTIATE_TEST_SUITE_P(Layouts, FreshProductProgramTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Installed" : "Preset"; });

class InstalledProductProgramTest : public FreshProductTest {
 protected:
  InstalledProductProgramTest() : FreshProductTest(true) {}
};

// What the tool writes, it reads back: the settings of every task and of the
// application, as get-settings writes them, are taken whole by set-settings
// (XML on the installed layout, INI on the preset one: the two layouts have
// tasks of every class).
TEST_P(FreshProductProgramTest, WhatTheToolWritesItReadsBack) {
  const std::string form = GetParam() ? "xml" : "ini";
  for (const auto& task : product_->Model()->Tasks()) {
    const std::string id = std::to_string(task.TaskId.Id);
    const std::string file = folder_ / ("task" + id + "." + form);
    SCOPED_TRACE("task " + id + " as " + form);
    const Result got = Run({"--get-settings", id, "--file", file});
    ASSERT_EQ(got.status, 0) << got.err;
    const Result set = Run({"--set-settings", id, "--file", file});
    EXPECT_EQ(set.status, 0) << set.err;
    EXPECT_EQ(set.err, "");
  }
  {
    SCOPED_TRACE("the application's settings as " + form);
    const std::string file = folder_ / ("app." + form);
    const Result got = Run({"--get-app-settings", "--file", file});
    ASSERT_EQ(got.status, 0) << got.err;
    const Result set = Run({"--set-app-settings", "--file", file});
    EXPECT_EQ(set.status, 0) << set.err;
    EXPECT_EQ(set.err, "");
  }
  // A single value of a scan task, as the installed layout's full scan.
  for (const auto& task : product_->Model()->Tasks()) {
    if (task.Class != BLIface::Task::TaskClass::ODS) continue;
    const Result set =
        Run({"--set-settings", std::to_string(task.TaskId.Id), "ScanPriority=Low"});
    EXPECT_EQ(set.status, 0) << set.err;
  }
}

// The words of each example of the manual page's EXAMPLES section, "\-" and
// "\(dq" read as the page shows them, double quotes taken away as a shell
// would.
std::vector<std::vector<std::string>> ManualExamples(const std::string& page) {
  std::vector<std::vector<std::string>> examples;
  std::istringstream lines(ReadFile(page));
  bool in_section = false, in_example = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(".SH", 0) == 0) in_section = line == ".SH EXAMPLES";
    if (!in_section) continue;
    if (line == ".nf" || line == ".fi") {
      in_example = line == ".nf";
      continue;
    }
    if (!in_example) continue;
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"\\-", "-"}, {"\\(dq", "\""}})
      for (auto at = line.find(from); at != std::string::npos; at = line.find(from, at))
        line.replace(at, from.size(), to);
    std::vector<std::string> words;
    std::istringstream split(line);
    for (std::string word; split >> word;) {
      std::erase(word, '"');
      words.push_back(word);
    }
    examples.push_back(words);
  }
  return examples;
}

// Every example of the manual page runs as written, in order, on a fresh
// installed product: its absolute paths (alone or as a setting's value) are
// taken inside the test's folder, where /home/shared holds a test threat,
// and the event waiter ends with SIGINT.
TEST_F(InstalledProductProgramTest, TheManualPagesExamplesRun) {
  const auto examples = ManualExamples(CONTROL_MAN_PAGE);
  ASSERT_GE(examples.size(), 6u);
  const std::string root = folder_ / "root";
  std::filesystem::create_directories(root + "/home/shared");
  std::ofstream(root + "/home/shared/threat") << Standins::kTestThreatMarker;
  for (std::vector<std::string> words : examples) {
    ASSERT_FALSE(words.empty());
    ASSERT_EQ(words.front(), "halvgard-control");
    words.erase(words.begin());
    std::string line;
    for (std::string& word : words) {
      line += " " + word;
      std::size_t path = std::string::npos;
      if (word.front() == '/')
        path = 0;
      else if (const std::size_t value = word.find("=/"); value != std::string::npos)
        path = value + 1;
      if (path == std::string::npos) continue;
      word.insert(path, root);
      std::filesystem::create_directories(std::filesystem::path(word.substr(path)).parent_path());
    }
    SCOPED_TRACE("halvgard-control" + line);
    const bool waits = std::find(words.begin(), words.end(), "-W") != words.end();
    auto run = Start(words);
    if (waits) {
      ASSERT_TRUE(product_->Events()->WaitFor(
          [](const EventManagerService& em) { return !em.Subscriptions().empty(); }, 30s));
      run->Signal(SIGINT);
    }
    EXPECT_EQ(run->Wait(), 0) << run->err();
    // The waiter says on standard error where the events go, and when it
    // stopped.
    EXPECT_EQ(run->err().find("Error"), std::string::npos) << run->err();
    EXPECT_EQ(run->err().find("Warning"), std::string::npos) << run->err();
    if (!waits) {
      EXPECT_EQ(run->err(), "");
    }
  }
}

// A full disk under the product: a scan on request says what it could not
// keep, a settings change that cannot be kept says why, and from then on the
// statistics commands print that the statistics are incomplete and exit as
// a count of an incomplete event log does, until the statistics are
// dropped. What the ledger does not count (the on-access scans) still
// answers.
TEST_F(InstalledProductProgramTest, AFullDiskIsSaidByTheCommandsThatMeetIt) {
  const std::string area = folder_ / "area";
  std::filesystem::create_directories(area);
  std::ofstream(area + "/threat") << Standins::kTestThreatMarker;
  Result scan, set;
  {
    CommonFiles::testing::FullDisk full;  // the stand-in's, in this process
    scan = Run({"--scan-file", area});
    set = Run({"--set-settings", "3", "ScanPriority=Low"});
  }
  EXPECT_EQ(scan.status, 2);
  EXPECT_NE(scan.err.find("; and it was not counted in the statistics: " +
                          (folder_ / "data/statistics.db") + ": "),
            std::string::npos)
      << scan.err;
  EXPECT_EQ(set.status, 1);
  EXPECT_EQ(set.err.rfind("Error: Couldn't perform the operation: settings not saved: cannot write ",
                          0),
            0u)
      << set.err;

  const std::string incomplete =
      "Error: The statistics are incomplete: the product could not store some counts in them.\n";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-S", "--get-stat", "ODS"}, {"-S", "--get-stat", "Application"},
        {"-S", "--top-viruses", "5"}}) {
    const Result stat = Run(args);
    EXPECT_EQ(stat.status, 1) << args.back();
    EXPECT_EQ(stat.err, incomplete) << args.back();
    EXPECT_EQ(stat.out, "") << args.back();
  }
  EXPECT_EQ(Run({"-E", "--count"}).status, 1) << "the same status as an incomplete event log";
  EXPECT_EQ(Run({"-S", "--get-stat", "OAS"}).status, 0);
  EXPECT_EQ(Run({"-S", "--clean-stat"}).status, 0);
  const Result again = Run({"-S", "--get-stat", "ODS"});
  EXPECT_EQ(again.status, 0) << again.err;
}

}  // namespace
}  // namespace control_program_test
