#include "libnet/detail/interrupter.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "libnet/error.h"

namespace Net {
namespace {

bool Readable(const Interrupter& i) {
  pollfd p{i.read_end(), POLLIN, 0};
  return ::poll(&p, 1, 0) == 1;
}

TEST(InterrupterTest, BreakMakesReadableOnceAndClearDrains) {
  auto i = std::make_shared<Interrupter>();
  EXPECT_FALSE(Readable(*i));
  i->break_();
  i->break_();  // a byte is pending already: nothing more
  EXPECT_TRUE(Readable(*i));
  i->clear();
  EXPECT_FALSE(Readable(*i));
  i->clear();  // nothing pending: no read at all
  i->break_();
  EXPECT_TRUE(Readable(*i));
  EXPECT_THROW(i->WriteReady(i->read_end()), Error);
}

// Other threads break while the loop's thread breaks and drains after each
// wait. However they interleave, a later break must still wake the loop.
TEST(InterrupterTest, ConcurrentBreaksNeverLeaveItDeaf) {
  auto i = std::make_shared<Interrupter>();
  std::atomic<bool> done{false};
  std::thread breaker([&] {
    for (int n = 0; n < 200000; ++n) i->break_();
    done = true;
  });
  while (!done) {
    i->break_();
    i->clear();
  }
  breaker.join();
  i->clear();
  i->break_();
  EXPECT_TRUE(Readable(*i));
}

}  // namespace
}  // namespace Net
