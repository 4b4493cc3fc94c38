/*
 * Checks how an application_error keeps its text, origin and special flag. The first test tries
 * message lengths on both sides of the buffer's limit; the second follows the details through
 * construction, copying and a throw caught as std::exception.
 */
#include "admin_tools/console_plugin/app_error.h"

#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

namespace app_error_test {
namespace {

TEST(ApplicationErrorTest, MessageIsCutAt255Characters) {
  const application_error::context origin("f.cpp", 1, nullptr, "");
  struct Case {
    std::size_t length;
    std::string stored;
  };
  // 252 is kMessageCapacity - 4: with "..." a cut message has 255 characters, as many as the
  // longest one kept whole.
  const std::string a252(252, 'a');
  for (const Case& c :
       {Case{1, "a"}, Case{254, std::string(254, 'a')}, Case{255, std::string(255, 'a')},
        Case{256, a252 + "..."}, Case{1000, a252 + "..."}}) {
    const application_error error(std::string(c.length, 'a'), origin);
    EXPECT_EQ(error.what(), c.stored) << c.length;
    // The same text through the standard base.
    const std::exception& base = error;
    EXPECT_STREQ(base.what(), error.what());
  }
}

TEST(ApplicationErrorTest, ContextSpecialFlagAndCopies) {
  const application_error raised("Raised here", APP_ERROR_CONTEXT());
  // Must stay directly below the raising line, because APP_ERROR_CONTEXT() records the line on
  // which it is expanded.
  const unsigned raise_line = __LINE__ - 1;
  EXPECT_EQ(raised.details().file, "admin_tools/console_plugin/app_error_test.cpp");
  EXPECT_EQ(raised.details().line, raise_line);
  EXPECT_EQ(raised.details().exception_type, nullptr);
  EXPECT_EQ(raised.details().info, "");
  EXPECT_FALSE(raised.special());

  const std::runtime_error cause("cause");
  application_error error(std::string(300, 'x'),
                          application_error::context("Unknown", 0, &typeid(cause), "cause"));
  application_error& marked = error.special(true);
  EXPECT_EQ(&marked, &error);
  EXPECT_TRUE(error.special());

  const application_error copy = error;
  EXPECT_TRUE(copy.special());
  EXPECT_STREQ(copy.what(), error.what());
  EXPECT_EQ(copy.details().exception_type, &typeid(std::runtime_error));
  EXPECT_EQ(copy.details().info, "cause");
  EXPECT_EQ(copy.details().file, "Unknown");

  // Raised by value and caught by reference, also as a std::exception.
  try {
    // special() returns an lvalue reference, so the throw copies the temporary and the flag has to
    // survive that copy.
    throw application_error("By value", APP_ERROR_CONTEXT()).special(true);
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "By value");
    // static_cast cannot go down from a virtual base, hence dynamic_cast.
    EXPECT_TRUE(dynamic_cast<const application_error&>(e).special());
  }
}

}  // namespace
}  // namespace app_error_test
