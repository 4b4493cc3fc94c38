/*
 * Checks the exact texts built from a context chain, how errors share and relink contexts, and
 * when contexts are freed. MakeContext supplies contexts with a fixed source position, and
 * CountedContext tracks the live ones through its constructor and destructor.
 */
#include "fabric/error/error.h"

#include <gtest/gtest.h>

namespace fabric {
namespace {

// File and line are fixed, so the expected texts can spell out a.cpp(17).
ErrorContextPtr MakeContext(const char* cls, std::uint16_t subsystem, std::uint32_t code,
                            const std::string& description = "") {
  return ErrorContextPtr(new ErrorContext(cls, subsystem, code, description, "a.cpp", 17));
}

TEST(ErrorTest, DescriptionFormat) {
  Error e(MakeContext(nullptr, 0x12, 5, "d"));
  EXPECT_STREQ(e.what(), "Error occured at a.cpp(17). Subsystem: 0x12. Code: 0x5. Description: d.");

  // An empty description drops the whole Description part; 255 prints as 0xff.
  Error named(MakeContext("ContainerElementAccessError", 255, 0xabc));
  EXPECT_STREQ(named.what(),
               "ContainerElementAccessError occured at a.cpp(17). Subsystem: 0xff. Code: 0xabc.");
}

TEST(ErrorTest, WithoutContext) {
  Error e(nullptr);
  EXPECT_STREQ(e.what(), "Unspecified error without context.");
  EXPECT_EQ(e.MakeEnhancedDescription(), "Unspecified error without context.");
  EXPECT_EQ(e.MakeKnowledgeBaseId(), "B");
}

TEST(ErrorTest, ChainsInnerContextAndDescribesWholeChain) {
  Error inner(MakeContext(nullptr, 0, 0, "inner"));
  Error outer(MakeContext("Outer", 18, 5, "outer"), &inner);
  EXPECT_EQ(outer.MakeKnowledgeBaseId(), "B18X5X0X0X");
  EXPECT_EQ(outer.MakeEnhancedDescription(),
            "Outer occured at a.cpp(17). Subsystem: 0x12. Code: 0x5. Description: outer.\n\t"
            "Error occured at a.cpp(17). Subsystem: 0x0. Code: 0x0. Description: inner.");
  // what() names the outermost context only.
  EXPECT_STREQ(outer.what(),
               "Outer occured at a.cpp(17). Subsystem: 0x12. Code: 0x5. Description: outer.");
}

TEST(ErrorTest, SecondChainingOnSharedContextWins) {
  ErrorContextPtr shared = MakeContext("S", 1, 1);
  Error first_inner(MakeContext(nullptr, 2, 2));
  Error second_inner(MakeContext(nullptr, 3, 3));
  Error a(shared, &first_inner);
  Error b(shared, &second_inner);
  // The link lives in the shared context, so building b replaced 2X2X with 3X3X for a as well.
  EXPECT_EQ(a.MakeKnowledgeBaseId(), "B1X1X3X3X");
  EXPECT_EQ(b.MakeKnowledgeBaseId(), "B1X1X3X3X");
}

TEST(ErrorTest, ThrowErrorUsesClassNameError) {
  try {
    ThrowError(7, 9, "text", "f.cpp", 3);
  } catch (const Error& e) {
    EXPECT_STREQ(e.Context()->ErrorClassName(), "Error");
    EXPECT_STREQ(e.what(), "Error occured at f.cpp(3). Subsystem: 0x7. Code: 0x9. Description: text.");
  }
  try {
    FABRIC_THROW_ERROR(0, "short form");
  } catch (const Error& e) {
    EXPECT_EQ(e.Context()->ErrorSubsystem(), 0);
    // __FILE__ follows the path given to the compiler, so this holds only when the build passes it
    // relative to the source root.
    EXPECT_STREQ(e.Context()->File(), "fabric/error/error_test.cpp");
  }
}

// Counts live contexts so the test sees the whole chain go when the last error goes.
struct CountedContext : ErrorContext {
  static inline int alive = 0;
  CountedContext() : ErrorContext(0, "c.cpp", 1) { ++alive; }
  // Reached through the base's virtual destructor when release_ref deletes the context.
  ~CountedContext() override { --alive; }
};

TEST(ErrorTest, ReleasingLastErrorDestroysWholeChain) {
  {
    Error inner(ErrorContextPtr(new CountedContext));
    Error outer(ErrorContextPtr(new CountedContext), &inner);
    EXPECT_EQ(CountedContext::alive, 2);
    // The copy shares outer's context, so no third one is made. At the block's end copy and outer
    // go first, freeing their context and its hold on the inner one, which inner then releases
    // last.
    Error copy = outer;
  }
  EXPECT_EQ(CountedContext::alive, 0);
}

}  // namespace
}  // namespace fabric
