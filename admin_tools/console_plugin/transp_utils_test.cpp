#include "admin_tools/console_plugin/transp_utils.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "admin_tools/console_plugin/app_error.h"
#include "admin_tools/console_plugin/testing/seams.h"

namespace {

using Loom::Supervisor::Protocol::ErrorType;

TEST(SvErrorTypeToStrTest, EveryOutcomeAndUnknownValues) {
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
  for (const auto& [value, text] : cases)
    EXPECT_STREQ(sv_error_type_to_str(static_cast<ErrorType::Type>(value)), text) << value;
}

class SupervisorAddressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/transp_utils_test.XXXXXX";
    dir_ = ::mkdtemp(pattern);
    transp_utils_testing::SetAppInfoFile((dir_ / "1415").string());
  }
  void TearDown() override {
    transp_utils_testing::SetAppInfoFile("");
    std::filesystem::remove_all(dir_);
  }
  void Write(const char* name, const std::string& text) { std::ofstream(dir_ / name) << text; }
  std::string Conf() const { return (dir_ / "sv.conf").string(); }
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
      {"[BVFW]\nCONF=%CONF%\n", "listenaddress=/run/sv.sock\n[x]\nlistenaddress=no\n",
       "ok:/run/sv.sock"},
      {"[bvfw]\nconf=%CONF%\n", "ListenAddress=\"/run/a b\"\n", "ok:/run/a b"},
      {"[bvfw]\nconf=%CONF%\n", "listenaddress=\"\n", "ok:\""},
      {"[bvfw]\nconf=%CONF%\n", "listenaddress=\n", "ok:"},
      {"[other]\nconf=%CONF%\n", "", "Couldn't find the bvfw section."},
      {"[bvfw]\nconfx=%CONF%\n", "", "Couldn't find the conf setting in the bvfw section."},
      {"[bvfw]\nconf=%CONF%\n", "[s]\nlistenaddress=/x\n",
       "Couldn't find the listenaddress setting in the  section."},
  };
  for (const Case& c : cases) {
    std::string app_info = c.app_info;
    app_info.replace(app_info.find("%CONF%"), 6, Conf());
    Write("1415", app_info);
    Write("sv.conf", c.sv_conf);
    EXPECT_EQ(Failure(), c.outcome) << c.app_info << c.sv_conf;
  }
}

TEST_F(SupervisorAddressTest, MissingFiles) {
  const std::string app_info = (dir_ / "1415").string();
  EXPECT_EQ(Failure(), "Couldn't access '" + app_info + "': No such file or directory.");
  Write("1415", "[bvfw]\nconf=" + Conf() + "\n");
  EXPECT_EQ(Failure(), "Couldn't access '" + Conf() + "': No such file or directory.");
}

}  // namespace
