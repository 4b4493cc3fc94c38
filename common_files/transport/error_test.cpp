/*
 * Checks, from a single table, that each way of building an Error gives the expected reason, text
 * and IsError answer.
 */
#include "common_files/transport/error.h"

#include <gtest/gtest.h>

namespace CommonFiles {
namespace Transport {
namespace {

TEST(TransportErrorTest, ReasonAndTextOfEachConstructor) {
  struct Case {
    const char* name;
    Error error;
    ErrorReason::Type reason;
    const char* text;
    // Listed apart from the text because text alone makes no error: the row with "fine" still
    // expects false.
    bool is_error;
  } cases[] = {
      {"default", Error(), ErrorReason::NoError, "", false},
      {"text alone", Error(std::string("x")), ErrorReason::Failure, "x", true},
      {"peer closed", Error(ErrorReason::PeerClosed), ErrorReason::PeerClosed, "", true},
      {"timeout with text", Error(ErrorReason::Timeout, "late"), ErrorReason::Timeout, "late",
       true},
      {"no error with text", Error(ErrorReason::NoError, "fine"), ErrorReason::NoError, "fine",
       false},
  };
  for (const auto& c : cases) {
    // Reading back through a copy shows that copying keeps both reason and text.
    Error copy(c.error);
    EXPECT_EQ(copy.GetErrorReason(), c.reason) << c.name;
    EXPECT_EQ(copy.Str(), c.text) << c.name;
    EXPECT_EQ(copy.IsError(), c.is_error) << c.name;
  }
}

}  // namespace
}  // namespace Transport
}  // namespace CommonFiles
