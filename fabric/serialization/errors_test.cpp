#include "fabric/serialization/errors.h"

#include <gtest/gtest.h>

#include "common_files/testing/locale.h"

namespace fabric::Serialization {
namespace {

// A tag name the locale cannot write must not turn the access error into a
// conversion failure: callers catch the access error by its type.
TEST(AccessErrorTest, TagNameTheLocaleCannotWriteIsConvertedLeniently) {
  CommonFiles::testing::ScopedLocale ascii("C");
  ASSERT_TRUE(ascii.ok());
  const Tag tag(7, L"caf\u00e9");
  try {
    throw ContainerElementAccessError(tag, ContainerElementAccessError::NotFound, __FILE__,
                                      __LINE__);
  } catch (const ContainerElementAccessError& e) {
    EXPECT_EQ(e.ElementName(), L"caf\u00e9");
    EXPECT_EQ(e.Context()->Description(), "container element not found, tag-id=7, tag-name=caf?");
  }
}

}  // namespace
}  // namespace fabric::Serialization
