/*
 * Pins the whole text that what() gives for both error classes: class name, place, subsystem and
 * code in hexadecimal, then the message with a full stop added.
 */
#include "fabric/dblite/dblite_error.h"

#include <gtest/gtest.h>

namespace dblite_error_test {
namespace {

using fabric::dblite::dblite_cast_error;
using fabric::dblite::dblite_error;

TEST(DbliteErrorTest, DescriptionsNameTheClassCodeAndMessage) {
  EXPECT_STREQ(dblite_error(5, "database is locked", "a.cpp", 12).what(),
               "dblite_error occured at a.cpp(12). Subsystem: 0x0. Code: 0x5. "
               "Description: database is locked.");
  // The code is unsigned, so it prints as 0xffffffff and not as -1.
  EXPECT_STREQ(dblite_cast_error(fabric::dblite::kMisuseCode, "wrong internal type", "b.cpp", 3)
                   .what(),
               "dblite_cast_error occured at b.cpp(3). Subsystem: 0x0. Code: 0xffffffff. "
               "Description: wrong internal type.");
}

}  // namespace
}  // namespace dblite_error_test
