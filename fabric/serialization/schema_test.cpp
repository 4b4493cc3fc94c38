/*
 * Runs the schema walk over tree containers with a strategy that records the names it is handed
 * instead of comparing them. One test pins the order in which levels are visited, the other the
 * error when a nested structure has no container of its own. The record is static and outlives a
 * walk, so it is cleared before the walk whose result is compared.
 */
#include "fabric/serialization/schema.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fabric/serialization/binary_container.h"
#include "fabric/serialization/strategy.h"

namespace fabric::Serialization {
namespace {

// Records what the walk hands to the strategy: the allowed names of every
// level visited, in visiting order.
struct RecordingStrategy : BasicSerializationStrategy {
  static constexpr bool UseVersioning() { return false; }
  static inline std::vector<std::wstring> seen;

  static void CheckFieldNames(const Container&, const wchar_t* const* first,
                              const wchar_t* const* last) {
    std::wstring level;
    for (; first != last; ++first) level += std::wstring(*first) + L" ";
    seen.push_back(level);
  }
  // Passes control back to the walk, which fetches the child container or list by tag; without
  // this call only the top level would be recorded.
  template <class Validator>
  static void Validate(const Container& c, const Tag& tag, const Validator*) {
    Validator::Validate(c, tag);
  }
};

struct Leaf {
  int value = 0;
  FABRIC_STRUCT(Leaf, (1, 0), FABRIC_FIELD(value, 1))
};

struct Middle {
  std::wstring name;
  Leaf leaf;
  FABRIC_STRUCT(Middle, (1, 0), FABRIC_FIELD(name, 1), FABRIC_FIELD(leaf, 2))
};

struct Top {
  StructList<Leaf> leaves;
  Middle middle;
  int plain = 0;
  std::vector<int> numbers;
  FABRIC_STRUCT(Top, (1, 0), FABRIC_FIELD(leaves, 1), FABRIC_FIELD(middle, 2),
                FABRIC_FIELD(plain, 3), FABRIC_FIELD(numbers, 4))
};

TEST(SchemaTest, WalksOwnNamesThenNestedThenListElements) {
  Top top;
  top.leaves.push_back(std::make_shared<Leaf>());
  top.leaves.push_back(std::make_shared<Leaf>());
  auto c = StlDTree::CreateContainer();
  Serialize<RecordingStrategy>(top, *c);

  RecordingStrategy::seen.clear();
  ValidateSchema<RecordingStrategy>(top, *c);
  // Nested structures and lists are separate passes over the declaration, so middle comes before
  // leaves though declared after it; plain and numbers add no level.
  const std::vector<std::wstring> expected = {
      L"leaves middle plain numbers ",  // the structure itself
      L"name leaf ",                    // its nested structure, recursively
      L"value ",
      L"value ",                        // then each list element in order
      L"value ",
  };
  EXPECT_EQ(RecordingStrategy::seen, expected);
}

TEST(SchemaTest, NestedStructuresMustBePresent) {
  auto c = StlDTree::CreateContainer();
  c->Set(Tag(1, L"name"), std::wstring(L"x"));
  Middle m;
  try {
    ValidateSchema<RecordingStrategy>(m, *c);
    FAIL();
  } catch (const ContainerElementAccessError& e) {
    EXPECT_EQ(e.ElementName(), L"leaf");
    EXPECT_EQ(e.Reason(), ContainerElementAccessError::NotFound);
  }
  // The entry now exists but holds a number, so fetching it as a container must still throw.
  c->Set(Tag(2, L"leaf"), 3);
  EXPECT_THROW(ValidateSchema<RecordingStrategy>(m, *c), ContainerElementAccessError);
}

}  // namespace
}  // namespace fabric::Serialization
