#include "Loom/supervisor/env.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Loom/task/testing/child_env.h"
#include "common_files/exception.h"

namespace Loom::Supervisor {
namespace {

using Task::testing::InChild;

TEST(SupervisorEnvTest, BLControlAddress) {
  struct Case {
    std::vector<std::string> environment;
    const char* read;  // "=" and the value, or "!" and the error
  };
  const Case cases[] = {
      {{"BL_CONTROL_ADDRESS=/run/sv/bl_control1"}, "=/run/sv/bl_control1"},
      {{"BL_CONTROL_ADDRESS="}, "="},  // empty is a value
      {{"BL_CONTROL_ADDRESS=a=b c"}, "=a=b c"},
      {{}, "!BL control address was not set"},
      // Neither the business-logic address nor another case of the name.
      {{"BL_ADDRESS=/run/sv/bl1", "bl_control_address=/x"}, "!BL control address was not set"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.read);
    EXPECT_EQ(InChild(c.environment, [] { return GetBLControlAddress(); }), c.read);
  }
}

TEST(SupervisorEnvTest, MissingAddressCarriesItsThrowSite) {
  EXPECT_EQ(InChild({}, [] {
              try {
                GetBLControlAddress();
              } catch (const CommonFiles::Exception& e) {
                const std::size_t frames = e.Backtrace().size();
                return std::string(e.File()) + "|" + (e.Line() > 0 ? "line" : "no line") + "|" +
                       (frames >= 1 && frames <= std::size_t(CommonFiles::bt::kBacktraceFrames)
                            ? "frames"
                            : std::to_string(frames) + " frames");
              }
              return std::string("no exception");
            }),
            "=Loom/supervisor/env.cpp|line|frames");
}

}  // namespace
}  // namespace Loom::Supervisor
