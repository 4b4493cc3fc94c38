#include "libnet/mem_buff.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace Net {
namespace {

std::string Unread(const MemBuff& b) { return b.Length() ? std::string(b.Get(), b.Length()) : ""; }

TEST(MemBuffTest, EmptyBufferHasNoBytesButDataAfterStorageExists) {
  MemBuff b;
  EXPECT_EQ(b.Length(), 0);
  EXPECT_EQ(b.Get(), nullptr);
  EXPECT_EQ(b.Impl().Data(), nullptr);  // no storage yet
  b.Append("xy", 2);
  b.Erase(2);
  EXPECT_EQ(b.Get(), nullptr);
  EXPECT_NE(b.Impl().Data(), nullptr);  // storage stays
}

TEST(MemBuffTest, GrowthDoublesTheNeedWithA1024ByteMinimum) {
  struct Case {
    int first, second;     // two appends to a new buffer
    std::size_t storage;   // storage size after them
  } cases[] = {
      {10, 0, 1024},     {1024, 0, 1024},   {1025, 0, 2050},
      {2000, 0, 4000},   {1000, 100, 2200},  // second append needs 1100
      {600, 400, 1024},
  };
  for (const auto& c : cases) {
    MemBuff b;
    b.Append(std::string(c.first, 'a'));
    b.Append(std::string(c.second, 'b'));
    EXPECT_EQ(b.Impl().StorageSize(), c.storage) << c.first << "+" << c.second;
    EXPECT_EQ(b.Capacity(), c.storage) << c.first << "+" << c.second;
    EXPECT_EQ(b.Length(), c.first + c.second);
  }
}

TEST(MemBuffTest, EraseConsumesFromTheFront) {
  MemBuff b("0123456789", 10);
  const char* storage = b.Impl().Data();
  b.Erase(0);
  EXPECT_EQ(Unread(b), "0123456789");
  b.Erase(3);
  EXPECT_EQ(Unread(b), "3456789");
  EXPECT_EQ(b.Get(), storage + 3);  // no bytes moved
  b.Erase(100);                    // more than there is: empty, positions back to 0
  EXPECT_EQ(b.Length(), 0);
  EXPECT_EQ(b.Impl().Data(), storage);
  // The consumed bytes are still in place until the next append.
  EXPECT_EQ(std::memcmp(storage, "0123456789", 10), 0);
  b.Append("ab", 2);
  EXPECT_EQ(b.Get(), storage);
  EXPECT_EQ(b.Impl().StorageSize(), 1024u);  // reused, not grown

  b.Clear();
  EXPECT_EQ(b.Length(), 0);
}

TEST(MemBuffTest, CopiesShareStorageAndPointerCopiesDoNot) {
  MemBuff a("abcdef", 6);
  MemBuff shared = a;
  shared.Append("gh", 2);
  EXPECT_EQ(Unread(a), "abcdefgh");

  a.Erase(2);
  MemBuff independent(&a);  // only the unread bytes, in a storage of their own
  EXPECT_EQ(Unread(independent), "cdefgh");
  EXPECT_EQ(independent.Impl().StorageSize(), 6u);
  independent.Append("!", 1);
  a.Replace("X", 1, 0);
  EXPECT_EQ(Unread(a), "Xdefgh");
  EXPECT_EQ(Unread(independent), "cdefgh!");

  MemBuff text(std::string("abc"));
  EXPECT_EQ(Unread(text), "abc");
  EXPECT_EQ(text.Impl().StorageSize(), 3u);
}

TEST(MemBuffTest, ReplaceOverwritesOnlyTheGivenUnreadBytes) {
  MemBuff b("0123456789", 10);
  b.Erase(1);
  b.Replace("ab", 2, 0);
  EXPECT_EQ(Unread(b), "ab345678" "9");
  b.Replace(std::string("XY"), 7);
  EXPECT_EQ(Unread(b), "ab34567XY");
  EXPECT_EQ(b.Length(), 9);
}

TEST(MemBuffTest, ReadingInPlace) {
  MemBuff b("ab", 2);
  MemBuffImpl& impl = b.Impl();
  impl.PreAlloc(3000);
  EXPECT_GE(impl.StorageSize(), 3002u);
  std::memcpy(impl.Data() + impl.Length(), "cde", 3);
  impl.LengthPost(3);
  EXPECT_EQ(Unread(b), "abcde");
}

TEST(MemBuffTest, LargeMostlyConsumedStorageIsCompacted) {
  const int kMiB = 1024 * 1024;
  MemBuff b;
  b.Impl().Resize(2 * kMiB);  // storage 4 MiB
  ASSERT_EQ(b.Impl().StorageSize(), 4u * kMiB);
  b.Append(std::string(3 * kMiB, 'x'));
  b.Append(std::string(kMiB, 'y'));
  b.Erase(3 * kMiB);  // 1 MiB unread at the end of 4 MiB
  ASSERT_EQ(b.Get(), b.Impl().Data());
  const char* storage_start = b.Get() - 3 * kMiB;

  b.Append("z", 1);
  EXPECT_EQ(b.Get(), storage_start);  // moved to the front
  EXPECT_EQ(b.Length(), kMiB + 1);
  EXPECT_EQ(b.Get()[0], 'y');
  EXPECT_EQ(b.Get()[kMiB], 'z');
  EXPECT_EQ(b.Impl().StorageSize(), 4u * kMiB);

  // Small buffers never pay for moves.
  MemBuff small;
  small.Append(std::string(1000, 'x'));
  small.Erase(999);
  const char* before = small.Get();
  small.Append("y", 1);
  EXPECT_EQ(small.Get(), before);
}

}  // namespace
}  // namespace Net
