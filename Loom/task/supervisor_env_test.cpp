/*
 * Runs GetBLControlAddress in forked children with exactly the environment each check names, and
 * compares the single string that comes back.
 */
#include "Loom/task/supervisor_env.h"

#include <gtest/gtest.h>

#include "Loom/task/testing/child_env.h"
#include "common_files/exception.h"

namespace Loom::Supervisor {
namespace {

using Task::testing::InChild;

TEST(SupervisorEnvTest, BLControlAddress) {
  const auto read = [] { return GetBLControlAddress(); };
  EXPECT_EQ(InChild({"BL_CONTROL_ADDRESS=/run/sv/bl_control1"}, read), "=/run/sv/bl_control1");
  EXPECT_EQ(InChild({"BL_CONTROL_ADDRESS="}, read), "=");
  // The business-logic address is another variable.
  EXPECT_EQ(InChild({"BL_ADDRESS=/run/sv/bl1"}, read), "!BL control address was not set");
}

TEST(SupervisorEnvTest, MissingAddressCarriesItsThrowSite) {
  // The exception is taken apart inside the child because only text crosses the pipe to the
  // parent; the leading "=" in the expected string shows that the lambda itself returned normally.
  EXPECT_EQ(InChild({}, [] {
              try {
                GetBLControlAddress();
              } catch (const CommonFiles::Exception& e) {
                const std::size_t frames = e.Backtrace().size();
                // The line number is reduced to a word, so that edits to the throwing source file
                // don't break the test.
                return std::string(e.File()) + "|" + (e.Line() > 0 ? "line" : "no line") + "|" +
                       (frames >= 1 && frames <= std::size_t(CommonFiles::bt::kBacktraceFrames)
                            ? "frames"
                            : std::to_string(frames) + " frames");
              }
              return std::string("no exception");
            }),
            "=Loom/task/supervisor_env.cpp|line|frames");
}

}  // namespace
}  // namespace Loom::Supervisor
