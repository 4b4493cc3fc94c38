#include "common_files/transport/callback.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

namespace CommonFiles {
namespace Transport {
namespace {

// A callable that answers its own number, tells where it lives when
// called, and holds `alive`: its use count is the number of copies alive.
// As large as the callback's room; `Pad` bytes more make it too large.
struct ProbeCore {
  ProbeCore(std::shared_ptr<int> a, int n, const void** where)
      : alive(std::move(a)), at(where), number(n) {}
  int operator()(int add) const {
    *at = this;
    return number + add;
  }
  std::shared_ptr<int> alive;
  const void** at;
  int number;
};
static_assert(sizeof(ProbeCore) == kCallbackRoom);
template <std::size_t Pad>
struct Probe : ProbeCore {
  using ProbeCore::ProbeCore;
  unsigned char pad[Pad] = {};
};
template <>
struct Probe<0> : ProbeCore {
  using ProbeCore::ProbeCore;
};
struct Small {
  static constexpr std::size_t kPad = 0;
};
struct Large {
  static constexpr std::size_t kPad = 2 * kCallbackRoom;
};

template <class Kind>
class CallbackKindTest : public ::testing::Test {};
using Kinds = ::testing::Types<Small, Large>;
TYPED_TEST_SUITE(CallbackKindTest, Kinds);

// Copies, moves, assignments and swaps keep each callable's state and
// release each copy exactly once, whether it lives inside the callback or
// on the heap; swaps also cross the two kinds.
TYPED_TEST(CallbackKindTest, CopiesAndMovesKeepStateAndReleaseOnce) {
  typedef Probe<TypeParam::kPad> P;
  const void* at = nullptr;
  auto alive = std::make_shared<int>(0);
  {
    Callback<int(int)> first(P(alive, 10, &at));
    EXPECT_EQ(alive.use_count(), 2);
    Callback<int(int)> copy(first);
    EXPECT_EQ(alive.use_count(), 3);
    EXPECT_EQ(copy(1), 11);
    EXPECT_EQ(first(2), 12);

    Callback<int(int)> moved(std::move(copy));
    EXPECT_FALSE(copy);  // NOLINT: the moved-from state is part of the contract
    EXPECT_EQ(alive.use_count(), 3);
    EXPECT_EQ(moved(3), 13);

    Callback<int(int)> assigned;
    assigned = moved;
    EXPECT_EQ(alive.use_count(), 4);
    Callback<int(int)>& self = assigned;
    assigned = self;  // self-assignment keeps it
    EXPECT_EQ(assigned(4), 14);
    assigned = std::move(moved);
    EXPECT_EQ(alive.use_count(), 3);

    // The other kind, swapped in both directions.
    typedef Probe<TypeParam::kPad == 0 ? 2 * kCallbackRoom : 0> Other;
    auto other_alive = std::make_shared<int>(0);
    Callback<int(int)> other(Other(other_alive, 20, &at));
    other.swap(assigned);
    EXPECT_EQ(other(0), 10);
    EXPECT_EQ(assigned(0), 20);
    assigned.swap(other);
    EXPECT_EQ(assigned(0), 10);
    EXPECT_EQ(other(0), 20);
    EXPECT_EQ(other_alive.use_count(), 2);

    other = nullptr;
    EXPECT_FALSE(other);
    EXPECT_EQ(other_alive.use_count(), 1);
    other = P(alive, 30, &at);
    EXPECT_EQ(other(0), 30);
    EXPECT_EQ(alive.use_count(), 4);
  }
  EXPECT_EQ(alive.use_count(), 1);
}

bool Inside(const void* at, const void* object, std::size_t size) {
  const auto* first = static_cast<const unsigned char*>(object);
  const auto* where = static_cast<const unsigned char*>(at);
  return where >= first && where < first + size;
}

// What a completion usually holds, a reference-counted pointer and a little
// more, lives inside the callback (no allocation); a larger callable, or
// one whose move may throw, does not.
TEST(CallbackTest, SmallCallablesLiveInside) {
  const void* at = nullptr;
  auto alive = std::make_shared<int>(0);

  Callback<int(int)> small(Probe<0>(alive, 1, &at));
  small(0);
  EXPECT_TRUE(Inside(at, &small, sizeof small));
  Callback<int(int)> moved(std::move(small));
  moved(0);
  EXPECT_TRUE(Inside(at, &moved, sizeof moved));

  Callback<int(int)> large(Probe<2 * kCallbackRoom>(alive, 2, &at));
  large(0);
  EXPECT_FALSE(Inside(at, &large, sizeof large));

  struct ThrowingMove {
    const void** at;
    ThrowingMove(const void** where) : at(where) {}
    ThrowingMove(const ThrowingMove& other) : at(other.at) {}
    int operator()(int) const {
      *at = this;
      return 0;
    }
  };
  Callback<int(int)> throwing{ThrowingMove(&at)};
  throwing(0);
  EXPECT_FALSE(Inside(at, &throwing, sizeof throwing));
}

TEST(CallbackTest, EmptyOnesAreFalseAndThrowWhenCalled) {
  int (*no_function)(int) = nullptr;
  struct Case {
    const char* name;
    Callback<int(int)> callback;
  } cases[] = {
      {"default", Callback<int(int)>()},
      {"nullptr", nullptr},
      {"null function pointer", no_function},
      {"empty std::function", std::function<int(int)>()},
  };
  for (auto& c : cases) {
    EXPECT_FALSE(c.callback) << c.name;
    EXPECT_THROW(c.callback(0), std::bad_function_call) << c.name;
    Callback<int(int)> copy(c.callback);
    EXPECT_FALSE(copy) << c.name;
  }
  // A full std::function is held as any callable is.
  Callback<int(int)> wrapped(std::function<int(int)>([](int x) { return x + 1; }));
  EXPECT_EQ(wrapped(1), 2);
}

}  // namespace
}  // namespace Transport
}  // namespace CommonFiles
