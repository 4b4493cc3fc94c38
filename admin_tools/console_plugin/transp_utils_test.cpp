#include "admin_tools/console_plugin/transp_utils.h"

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <memory>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "admin_tools/console_plugin/app_error.h"
#include "bl_iface/bl_commands.h"
#include "common_files/testing/temp_folder.h"
#include "standins/bl_service.h"
#include "standins/product_model.h"
#include "standins/standin_server.h"
#include "standins/supervisor_standin.h"
#include "admin_tools/console_plugin/testing/seams.h"

namespace transp_utils_test {
namespace {

using Loom::Supervisor::Protocol::ErrorType;

TEST(SvErrorTypeToStrTest, EveryOutcomeAndUnknownValues) {
  // The values run one past each end of the named outcomes (-1 and 13) and include the smallest
  // int. That one is written as -2147483647 - 1 because 2147483648 does not fit an int before the
  // minus sign is applied.
  const std::pair<int, const char*> cases[] = {
      {0, "Unknown"},
      {1, "OK"},
      {2, "An execution error occurred"},
      {3, "The specified path wasn't found"},
      {4, "Access denied"},
      {5, "Too many processes"},
      {6, "The application already exists"},
      {7, "The application wasn't found"},
      {8, "The application already started"},
      {9, "The application isn't started"},
      {10, "A communication error occurred"},
      {11, "The operation is in progress"},
      {12, "Couldn't find the task's process"},
      {13, "Unknown code(13)"},
      {-1, "Unknown code(-1)"},
      {-2147483647 - 1, "Unknown code(-2147483648)"},
  };
  // Each text is compared before the next call, which matters for the unknown codes: they share
  // one buffer per thread, so collecting the pointers first would leave them all showing the last
  // number.
  for (const auto& [value, text] : cases)
    EXPECT_STREQ(sv_error_type_to_str(static_cast<ErrorType::Type>(value)), text) << value;
}

// Gives each test its own folder, so files left by one case cannot satisfy another. No service
// runs here; only the parsing is exercised.
class SupervisorAddressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, not a pointer to the literal, because mkdtemp replaces the X characters in
    // place.
    char pattern[] = "/tmp/transp_utils_test.XXXXXX";
    dir_ = ::mkdtemp(pattern);
    transp_utils_testing::SetAppInfoFile((dir_ / "1415").string());
  }
  void TearDown() override {
    transp_utils_testing::SetAppInfoFile("");
    std::filesystem::remove_all(dir_);
  }
  // The temporary stream truncates the old file and is closed at the end of the statement, so the
  // text is on disk before the next read.
  void Write(const char* name, const std::string& text) { std::ofstream(dir_ / name) << text; }
  std::string Conf() const { return (dir_ / "sv.conf").string(); }
  // The "ok:" prefix keeps success apart from an error text and makes an empty address visible, as
  // plain "ok:".
  static std::string Failure() {
    try {
      return "ok:" + get_supervisor_addr_from_config();
    } catch (const std::exception& e) {
      return e.what();
    }
  }
  std::filesystem::path dir_;
};

TEST_F(SupervisorAddressTest, FollowsTheTwoFiles) {
  struct Case {
    std::string app_info;  // %CONF% stands for the supervisor configuration's path
    std::string sv_conf;
    std::string outcome;
  };
  const Case cases[] = {
      {"[BVFW]\nCONF=%CONF%\n", "ListenAddress=/run/sv.sock\n[x]\nListenAddress=no\n",
       "ok:/run/sv.sock"},
      {"[bvfw]\nconf=%CONF%\n", "ListenAddress=\"/run/a b\"\n", "ok:/run/a b"},
      // The supervisor's own reader: a lone quote is no value.
      {"[bvfw]\nconf=%CONF%\n", "listenaddress=\"\n",
       "Couldn't parse the supervisor configuration file %CONF%."},
      {"[bvfw]\nconf=%CONF%\n", "ListenAddress=\n", "ok:"},
      // The key as the supervisor reads it: in another case it is another key.
      {"[bvfw]\nconf=%CONF%\n", "listenaddress=/x\n",
       "Couldn't find the listenaddress setting in the  section."},
      {"[bvfw]\nconf=%CONF%\n", "listenaddress=/a\nListenAddress=/b\n", "ok:/b"},
      {"[bvfw]\nconf=%CONF%\n", "ListenAddress=/a\nListenAddress=/b\n",
       "Couldn't parse the supervisor configuration file %CONF%."},
      {"[other]\nconf=%CONF%\n", "", "Couldn't find the bvfw section."},
      {"[bvfw]\nconfx=%CONF%\n", "", "Couldn't find the conf setting in the bvfw section."},
      {"[bvfw]\nconf=%CONF%\n", "[s]\nListenAddress=/x\n",
       "Couldn't find the listenaddress setting in the  section."},
  };
  for (const Case& c : cases) {
    std::string app_info = c.app_info;
    // 6 is the length of "%CONF%". Each row's app_info must contain the placeholder: find would
    // otherwise give npos and replace would throw.
    app_info.replace(app_info.find("%CONF%"), 6, Conf());
    Write("1415", app_info);
    Write("sv.conf", c.sv_conf);
    std::string outcome = c.outcome;
    // Only some outcomes quote the path, so here the placeholder is optional, unlike in app_info.
    if (const auto at = outcome.find("%CONF%"); at != std::string::npos)
      outcome.replace(at, 6, Conf());
    EXPECT_EQ(Failure(), outcome) << c.app_info << c.sv_conf;
  }
  // An address with a NUL is refused in the words the supervisor uses.
  Write("1415", "[bvfw]\nconf=" + Conf() + "\n");
  // The length is given because construction from a plain literal would stop at the NUL: 14 bytes
  // of "ListenAddress=", then "/a", the NUL, "b" and the newline make 19.
  Write("sv.conf", std::string("ListenAddress=/a\0b\n", 19));
  EXPECT_EQ(Failure(), "The ListenAddress setting holds a NUL or another control character.");
}

// The files are looked up in order: with neither present the application information file is
// blamed, and once it exists the error moves on to the file it names.
TEST_F(SupervisorAddressTest, MissingFiles) {
  const std::string app_info = (dir_ / "1415").string();
  EXPECT_EQ(Failure(), "Couldn't access '" + app_info + "': No such file or directory.");
  Write("1415", "[bvfw]\nconf=" + Conf() + "\n");
  EXPECT_EQ(Failure(), "Couldn't access '" + Conf() + "': No such file or directory.");
}

// The whole road against a stand-in supervisor and the stand-in product.
class ServiceRoadTest : public ::testing::Test {
 protected:
  // The initialisers use folder_ and model_, which works because both are declared before
  // product_; members are built in declaration order, whatever the order written here.
  ServiceRoadTest()
      : model_(std::make_shared<Standins::ProductModel>()),
        product_(folder_ / "bl.sock", {std::make_shared<Standins::BLService>(model_)}) {
    std::ofstream(folder_ / "1415") << "[bvfw]\nconf=" << (folder_ / "sv.conf") << "\n";
    WriteAddress(folder_ / "sv.sock");
    supervisor_ = std::make_unique<Standins::SupervisorStandin>(folder_ / "sv.sock",
                                                                folder_ / "bl.sock");
    transp_utils_testing::SetAppInfoFile(folder_ / "1415");
  }
  ~ServiceRoadTest() override { transp_utils_testing::SetAppInfoFile(""); }

  void WriteAddress(const std::string& address) {
    std::ofstream(folder_ / "sv.conf") << "ListenAddress=" << address << "\n";
  }
  template <class F>
  static std::string Failure(F road) {
    // Only application_error is turned into text; another exception type escapes and fails the
    // test. The transport returned on success is dropped at once.
    try {
      road();
      return "ok";
    } catch (const application_error& e) {
      return e.what();
    }
  }
  // The same refused connection is worded differently for root and for others, so the expectation
  // follows the effective user running the tests.
  static std::string ConnectionFailure(const char* as_root) {
    return ::geteuid() == 0
               ? as_root
               : "Couldn't connect to halvgard-supervisor service. Reason: Insufficient "
                 "permissions.";
  }

  CommonFiles::testing::TempFolder folder_;
  std::shared_ptr<Standins::ProductModel> model_;
  Standins::StandinServer product_;
  std::unique_ptr<Standins::SupervisorStandin> supervisor_;
};

TEST_F(ServiceRoadTest, ReachesTheTasksOfTheProduct) {
  auto transport = get_bl_transport();
  ASSERT_TRUE(transport);
  EXPECT_EQ(supervisor_->BLAddressRequests(), 1);

  BLIface::Proxy::SettingsManagerSync settings(BLIface::Proxy::CreateBLSyncClient(transport));
  const BLIface::Proxy::TaskP update = get_task_by_name(settings, "Update");
  ASSERT_TRUE(update);
  EXPECT_EQ(update->GetTaskClass(), BLIface::Task::TaskClass::Update);
  EXPECT_FALSE(get_task_by_name(settings, "update"));  // case matters
  EXPECT_FALSE(get_task_by_name(settings, "Update "));

  // Arbitrary starting values, which show that a failed lookup leaves both identifiers untouched.
  Loom::Task::IdType id = -7, runtime_id = -8;
  EXPECT_FALSE(get_task_id_by_class(transport, BLIface::Task::TaskClass::Update, id, runtime_id));
  EXPECT_EQ(id, -7);
  EXPECT_EQ(runtime_id, -8);
  unsigned long long started = 0;
  // The task is started directly in the shared model, not through the transport, so the next
  // lookup must see the change by asking the service.
  ASSERT_TRUE(model_->Start(update->GetPersistentTaskId().Id(), started).IsOk());
  EXPECT_TRUE(get_task_id_by_class(transport, BLIface::Task::TaskClass::Update, id, runtime_id));
  EXPECT_EQ(id, update->GetPersistentTaskId().Id());
  EXPECT_EQ(runtime_id, static_cast<Loom::Task::IdType>(started));
}

TEST_F(ServiceRoadTest, EveryFailureHasItsMessage) {
  using E = Standins::SupervisorStandin::ErrorType;
  supervisor_->SetBLAddressOutcome(E::ProductNotFound);
  EXPECT_EQ(Failure(get_bl_transport),
            "Couldn't connect to the application. Reason: The application wasn't found.");
  // 40 lies outside the known outcomes, so the fallback text must travel through the whole
  // message.
  supervisor_->SetBLAddressOutcome(static_cast<E>(40));
  EXPECT_EQ(Failure(get_bl_transport),
            "Couldn't connect to the application. Reason: Unknown code(40).");

  // The supervisor answered: nobody listening at the application's address
  // is the application's failure, whoever asks.
  supervisor_->SetBLAddressOutcome(E::Ok);
  supervisor_->SetBLAddress(folder_ / "nobody.sock");
  EXPECT_EQ(Failure(get_bl_transport), "Network error: Couldn't connect to the application");

  // A quoted empty value parses successfully to an empty address, so the refusal comes from
  // get_sv_transport and not from the reader.
  WriteAddress("\"\"");
  EXPECT_EQ(Failure(get_sv_transport),
            "Couldn't read the configuration file, or Supervisor address is not set.");
  WriteAddress(folder_ / "nobody.sock");
  EXPECT_EQ(Failure(get_sv_transport),
            ConnectionFailure("Network error: Couldn't connect to halvgard-supervisor service"));
  // Too long for a socket address: refused, not cut to the name of another
  // socket. One whose first 108 bytes name the supervisor's own socket,
  // NULs after it, is refused already by the file's reader, as the
  // supervisor refuses it.
  std::string too_long = folder_ / "sv.sock";
  // resize pads the shorter path with NULs up to 108 bytes, the size of sun_path on Linux; the
  // suffix then makes 113.
  too_long.resize(108, '\0');
  too_long += "-more";
  WriteAddress(too_long);
  EXPECT_EQ(Failure(get_sv_transport), "The ListenAddress setting holds a NUL or another control character.");
  // Here there is no NUL, so the reader accepts the value and it is the connection step that must
  // refuse the length.
  WriteAddress(folder_ / std::string(120, 'x'));
  EXPECT_EQ(Failure(get_sv_transport),
            ConnectionFailure("Network error: Couldn't connect to halvgard-supervisor service"));
}

TEST_F(ServiceRoadTest, OnlyRootOrThisUserMayListenThere) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to listen as another user";
  // A listener of user nobody at the configured address.
  const std::string path = folder_ / "other.sock";
  ::chmod(folder_.path().c_str(), 0777);
  // The child writes a byte only after listen succeeds, so the parent cannot try to connect before
  // the socket is ready.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    // The group goes first: once the user is no longer root, setgid would be refused.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path.c_str());
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, 5) != 0)
      ::_exit(3);
    (void)!::write(ready[1], "r", 1);
    ::pause();
    ::_exit(0);
  }
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1) << "the other user's listener";
  WriteAddress(path);
  std::string info;
  try {
    get_sv_transport();
    ADD_FAILURE() << "a listener of another user was trusted";
  } catch (const application_error& e) {
    // The root wording is certain here, since the test is skipped for other users.
    EXPECT_STREQ(e.what(), "Network error: Couldn't connect to halvgard-supervisor service");
    info = e.details().info;
  }
  // The user's message does not tell this refusal from an absent listener; only the details prove
  // that the peer check was the cause.
  EXPECT_NE(info.find("neither root nor this tool's user"), std::string::npos) << info;
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  ::close(ready[0]);
  ::close(ready[1]);
}

// As another user than root, each socket that shuts the user out is named
// for what it is: the supervisor's (the supervisor not reachable), or, the
// supervisor having answered, the application's with its path.
TEST_F(ServiceRoadTest, AnotherUserIsToldWhoseSocketRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the road as another user";
  ::chmod(folder_.path().c_str(), 0755);
  ::chmod((folder_ / "1415").c_str(), 0644);
  ::chmod((folder_ / "sv.conf").c_str(), 0644);
  // Runs `road` in a forked child, so the test process stays root and can go on changing modes.
  // The text comes back through a pipe, and the child leaves by _exit so that it never runs the
  // fixture's destructor on the shared folder.
  const auto as_nobody = [](auto road) {
    int result[2];
    if (::pipe(result) != 0) return std::string("no pipe");
    const pid_t child = ::fork();
    if (child == 0) {
      // Changing the effective user is enough: it decides both the access to the socket and the
      // wording of the error.
      if (::seteuid(65534) != 0) ::_exit(2);
      const std::string message = Failure(road);
      (void)!::write(result[1], message.data(), message.size());
      ::_exit(0);
    }
    ::close(result[1]);
    std::string message;
    char buffer[256];
    // Reads until end of file, which arrives only because the parent has closed its own copy of
    // the write end.
    for (ssize_t n; (n = ::read(result[0], buffer, sizeof buffer)) > 0;) message.append(buffer, n);
    ::close(result[0]);
    ::waitpid(child, nullptr, 0);
    return message;
  };
  // The supervisor's socket takes root alone (the service's umask).
  ::chmod((folder_ / "sv.sock").c_str(), 0755);
  // Connecting to a Unix socket on Linux needs write permission, which 0755 denies to others and
  // 0666 grants.
  EXPECT_EQ(as_nobody(get_sv_transport),
            "Couldn't connect to halvgard-supervisor service. Reason: Insufficient permissions.");
  // The business-logic road fails at its first step, so it must blame the supervisor and not the
  // application.
  EXPECT_EQ(as_nobody(get_bl_transport),
            "Couldn't connect to halvgard-supervisor service. Reason: Insufficient permissions.");
  // The supervisor admits the user, the application's socket does not.
  ::chmod((folder_ / "sv.sock").c_str(), 0666);
  ::chmod((folder_ / "bl.sock").c_str(), 0755);
  EXPECT_EQ(as_nobody(get_bl_transport), "Couldn't connect to the application at " +
                                             (folder_ / "bl.sock") +
                                             ". Reason: Insufficient permissions.");
  ::chmod((folder_ / "bl.sock").c_str(), 0666);
  EXPECT_EQ(as_nobody(get_bl_transport), "ok");
}

}  // namespace
}  // namespace transp_utils_test
