#include "fabric/utils/holder.h"

#include <list>
#include <stdexcept>
#include <vector>

#include <boost/intrusive_ptr.hpp>
#include <gtest/gtest.h>

namespace fabric {
namespace utils {
namespace {

struct Handle {
  int id;
};

// Records every handle it is given; optionally throws after recording.
struct RecordingDeleter {
  static inline std::vector<Handle*> destroyed;
  static inline bool fail = false;
  static void destroy(Handle* h) {
    destroyed.push_back(h);
    if (fail) throw std::runtime_error("close failed");
  }
};

using HandleHolder = ptr_holder<Handle, RecordingDeleter>;

class HolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RecordingDeleter::destroyed.clear();
    RecordingDeleter::fail = false;
  }
};

TEST_F(HolderTest, LastIntrusivePointerDestroysHandleOnce) {
  Handle h{1};
  auto* holder = new HandleHolder(&h);
  EXPECT_EQ(holder->self(), &h);
  EXPECT_EQ(holder->add_ref(), 1);
  EXPECT_EQ(holder->release(), 0);  // counting alone destroys nothing

  boost::intrusive_ptr<HandleHolder> first(holder);
  {
    boost::intrusive_ptr<HandleHolder> second = first;
    EXPECT_EQ(second->self()->id, 1);
  }
  EXPECT_TRUE(RecordingDeleter::destroyed.empty());
  first.reset();
  EXPECT_EQ(RecordingDeleter::destroyed, std::vector<Handle*>{&h});
}

TEST_F(HolderTest, NullHandleStillReachesTheDeleter) {
  boost::intrusive_ptr<HandleHolder> p(new HandleHolder(nullptr));
  p.reset();
  EXPECT_EQ(RecordingDeleter::destroyed, std::vector<Handle*>{nullptr});
}

// A deleter that fails (a close refused, say) cannot throw out of a
// destructor; the holder is freed all the same.
TEST_F(HolderTest, ThrowingDeleterIsSwallowed) {
  RecordingDeleter::fail = true;
  Handle h{2};
  boost::intrusive_ptr<HandleHolder> p(new HandleHolder(&h));
  EXPECT_NO_THROW(p.reset());
  EXPECT_EQ(RecordingDeleter::destroyed.size(), 1u);
}

// Frees the pointees; the list itself is left to the holder.
struct DeletePointees {
  static inline int calls = 0;
  static void destroy(std::list<int*>& items) {
    ++calls;
    for (int* item : items) delete item;
  }
};

TEST_F(HolderTest, RefHolderAppliesDeleterToTheHeldValue) {
  using ListHolder = ref_holder<std::list<int*>, DeletePointees>;
  const int before = DeletePointees::calls;
  boost::intrusive_ptr<ListHolder> p(new ListHolder);
  EXPECT_TRUE(p->self().empty());
  p->self().push_back(new int(1));
  p->self().push_back(new int(2));
  boost::intrusive_ptr<ListHolder> other = p;
  p.reset();
  EXPECT_EQ(DeletePointees::calls, before);
  other.reset();
  // The pointees were freed (LeakSanitizer would see them otherwise).
  EXPECT_EQ(DeletePointees::calls, before + 1);
}

}  // namespace
}  // namespace utils
}  // namespace fabric
