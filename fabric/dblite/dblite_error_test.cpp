#include "fabric/dblite/dblite_error.h"

#include <gtest/gtest.h>

#include "fabric/opl/opl_error.h"

namespace {

using fabric::dblite::dblite_cast_error;
using fabric::dblite::dblite_error;

TEST(DbliteErrorTest, DescriptionsNameTheClassCodeAndMessage) {
  EXPECT_STREQ(dblite_error(5, "database is locked", "a.cpp", 12).what(),
               "dblite_error occured at a.cpp(12). Subsystem: 0x0. Code: 0x5. "
               "Description: database is locked.");
  EXPECT_STREQ(dblite_cast_error(fabric::dblite::kMisuseCode, "wrong internal type", "b.cpp", 3)
                   .what(),
               "dblite_cast_error occured at b.cpp(3). Subsystem: 0x0. Code: 0xffffffff. "
               "Description: wrong internal type.");
  using fabric::opl::opl_error;
  EXPECT_STREQ(opl_error<fabric::opl::opl_unexpected_filed_type>(
                   fabric::opl::kUnexpectedFieldCode, "unknown type for field 'v'", "c.h", 7)
                   .what(),
               "opl_unexpected_filed_type occured at c.h(7). Subsystem: 0x0. Code: 0xffffff. "
               "Description: unknown type for field 'v'.");
  EXPECT_EQ(std::string(opl_error<fabric::opl::opl_runtime_error_type>(1, "", "d", 1).what()),
            "opl_runtime_error occured at d(1). Subsystem: 0x0. Code: 0x1.");
}

}  // namespace
