/*
 * Runs the address reader through InChild under a chosen list of environment entries and compares
 * the one string that comes back, so returned values and errors share one table.
 */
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
  // In the third row the name ends at the first "=", which leaves "a=b c" as the value.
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
  // The lambda catches the exception itself and returns a string, a normal return, so the expected
  // text starts with "=" although an error was thrown.
  EXPECT_EQ(InChild({}, [] {
              try {
                GetBLControlAddress();
              } catch (const CommonFiles::Exception& e) {
                return Task::testing::ThrowSite(e, "GetBLControlAddress");
              }
              return std::string("no exception");
            }),
            "=BL control address was not set|Loom/supervisor/env.cpp|line|GetBLControlAddress|"
            "frames");
}

}  // namespace
}  // namespace Loom::Supervisor
