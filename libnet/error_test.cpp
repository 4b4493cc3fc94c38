/*
 * Checks that an Error returns its message unchanged and reports errno 0 when constructed without
 * a number.
 */
#include "libnet/error.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace Net {
namespace {

TEST(NetErrorTest, MessageAndNumber) {
  Error plain("boom");
  EXPECT_STREQ(plain.what(), "boom");
  EXPECT_EQ(plain.ErrorNumber(), 0);
  Error numbered("refused", ECONNREFUSED);
  EXPECT_EQ(numbered.ErrorNumber(), ECONNREFUSED);
}

}  // namespace
}  // namespace Net
