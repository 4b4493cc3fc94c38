// Checks one enumeration against its expected table: every listed number
// names its row and back (in the table's spelling, lower case and upper
// case), CreateType accepts it, and every number given as unlisted is refused
// by GetTypeName and CreateType with the enumeration's bare name.
#pragma once

#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "common_files/exception.h"

namespace Loom::Settings::testing {

inline std::string Cased(std::string text, int (*change)(int)) {
  for (char& c : text) c = static_cast<char>(change(static_cast<unsigned char>(c)));
  return text;
}

template <class E>
void ExpectTable(const char* enum_name, const std::vector<std::pair<int, std::string>>& rows,
                 const std::vector<long long>& unlisted) {
  SCOPED_TRACE(enum_name);
  EXPECT_STREQ(E::kEnumName, enum_name);
  ASSERT_EQ(std::size(E::kNames), rows.size());
  for (const auto& [number, name] : rows) {
    SCOPED_TRACE(name);
    const auto type = E::CreateType(number);
    EXPECT_EQ(type, number);
    EXPECT_EQ(E::GetTypeName(type), name);
    EXPECT_EQ(E::GetTypeValue(name), number);
    EXPECT_EQ(E::GetTypeValue(Cased(name, ::tolower)), number);
    EXPECT_EQ(E::GetTypeValue(Cased(name, ::toupper)), number);
  }
  for (long long number : unlisted) {
    const std::string expected = "Cannot find description for " +
                                 std::to_string(static_cast<int>(number)) + " in enum " +
                                 enum_name;
    try {
      E::CreateType(number);
      ADD_FAILURE() << "CreateType accepted " << number;
    } catch (const CommonFiles::Util::ItemToStringEnumError& e) {
      EXPECT_EQ(e.what(), expected);
    }
    if (number == static_cast<int>(number)) {
      try {
        E::GetTypeName(static_cast<typename E::Type>(number));
        ADD_FAILURE() << "GetTypeName named " << number;
      } catch (const CommonFiles::Util::ItemToStringEnumError& e) {
        EXPECT_EQ(e.what(), expected);
      }
    }
  }
  // The default value has a name, so a default structure can always be written.
  EXPECT_NO_THROW(E().GetValueStr());
}

}  // namespace Loom::Settings::testing
