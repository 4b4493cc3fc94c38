/*
 * Checks how both address kinds store and expose what they are given. Local paths run from short
 * to exactly full to refused; the IPv4 object goes from empty to assigned to copied.
 */
#include "libnet/address.h"

#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "libnet/error.h"

namespace Net {
namespace {

TEST(LocalAddressTest, PathIsStoredNulPadded) {
  Net_addr<1> addr("/tmp/sock");
  const sockaddr_un& raw = addr;
  // 2 family bytes plus 108 path bytes, although this path has only 9.
  EXPECT_EQ(addr.size(), 110u);
  EXPECT_EQ(raw.sun_family, AF_UNIX);
  EXPECT_STREQ(raw.sun_path, "/tmp/sock");
  EXPECT_EQ(raw.sun_path[107], '\0');
  EXPECT_EQ(addr.path(), "/tmp/sock");
  EXPECT_EQ(static_cast<const sockaddr*>(addr), reinterpret_cast<const sockaddr*>(&raw));
}

TEST(LocalAddressTest, PathOfExactly108BytesFillsTheField) {
  const std::string path = "/" + std::string(107, 'p');
  Net_addr<1> addr(path);
  const sockaddr_un& raw = addr;
  // Compared by length, since a string comparison would run past the field looking for a NUL.
  EXPECT_EQ(std::memcmp(raw.sun_path, path.data(), 108), 0);  // no NUL
  EXPECT_EQ(addr.path(), path);
}

TEST(LocalAddressTest, LongerPathIsRefusedNotCut) {
  const std::string path = "/" + std::string(108, 'p');
  try {
    Net_addr<1> addr(path.c_str());
    FAIL() << "no exception";
  } catch (const Error& e) {
    EXPECT_EQ(e.ErrorNumber(), ENAMETOOLONG);
    EXPECT_EQ(std::string(e.what()),
              "Local socket path too long (109 bytes, at most 108): " + path);
  }
  EXPECT_THROW(Net_addr<1>(static_cast<const char*>(nullptr)), Error);
  // The explicit length 3 keeps the NUL; without it the string would end after "a".
  EXPECT_THROW(Net_addr<1>(std::string("a\0b", 3)), Error);
}

TEST(InetAddressTest, EmptyUntilAssigned) {
  Net_addr<2> addr;
  EXPECT_TRUE(addr.empty());
  EXPECT_EQ(addr.size(), 0u);
  EXPECT_EQ(static_cast<const sockaddr*>(addr), nullptr);
  EXPECT_EQ(static_cast<short>(addr), 0);

  sockaddr_in raw{};
  raw.sin_family = AF_INET;
  raw.sin_port = htons(8080);
  inet_pton(AF_INET, "127.0.0.1", &raw.sin_addr);
  addr = raw;
  EXPECT_FALSE(addr.empty());
  EXPECT_EQ(addr.size(), 16u);
  EXPECT_NE(static_cast<const sockaddr*>(addr), nullptr);
  // On a little-endian host htons(8080) is 36895, which turns negative as a short, so both sides
  // need the cast.
  EXPECT_EQ(static_cast<short>(addr), static_cast<short>(htons(8080)));  // network order
  EXPECT_EQ(static_cast<const in_addr&>(addr).s_addr, htonl(INADDR_LOOPBACK));

  // Copying carries the empty flag along with the address.
  Net_addr<2> copy = addr;
  EXPECT_EQ(copy.size(), 16u);
  EXPECT_EQ(static_cast<const sockaddr_in&>(copy).sin_port, htons(8080));
}

}  // namespace
}  // namespace Net
