#include "admin_tools/console_plugin/transp_utils.h"

#include <string>

#include <gtest/gtest.h>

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

}  // namespace
