/*
 * Pins the exact text what() builds from an error's kind, position, code and message, for two of
 * the kinds.
 */
#include "fabric/opl/opl_error.h"

#include <gtest/gtest.h>

#include <string>

namespace opl_error_test {
namespace {

TEST(OplErrorTest, DescriptionsNameTheKindCodeAndMessage) {
  using fabric::opl::opl_error;
  // The code prints in lowercase hex without leading zeros, so 0x00FFFFFF reads 0xffffff.
  EXPECT_STREQ(opl_error<fabric::opl::opl_unexpected_filed_type>(
                   fabric::opl::kUnexpectedFieldCode, "unknown type for field 'v'", "c.h", 7)
                   .what(),
               "opl_unexpected_filed_type occured at c.h(7). Subsystem: 0x0. Code: 0xffffff. "
               "Description: unknown type for field 'v'.");
  // An empty message drops the whole "Description:" part, not just its text.
  EXPECT_EQ(std::string(opl_error<fabric::opl::opl_runtime_error_type>(1, "", "d", 1).what()),
            "opl_runtime_error occured at d(1). Subsystem: 0x0. Code: 0x1.");
}

}  // namespace
}  // namespace opl_error_test
