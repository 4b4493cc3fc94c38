// Tests only: the bytes a structure takes on the wire, written through the
// protocol's own container and strategy.
#pragma once

#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "Loom/protocol/payload.h"

namespace Loom {
namespace protocol {
namespace testing {

// A container that does not render is a test failure; the bytes are then
// whatever it gave.
template <class T>
std::vector<unsigned char> WireBytes(const T& value) {
  auto c = create_container();
  def_serialize(value, c);
  std::vector<unsigned char> bytes;
  EXPECT_TRUE(c->GetBinary(bytes, false));
  return bytes;
}

// The tag names of a declared structure, in declaration order.
template <class T>
std::vector<std::wstring> TagNames() {
  std::vector<std::wstring> names;
  std::apply([&](const auto&... field) { (names.push_back(field.name), ...); },
             fabric::Serialization::DeclOf<T>().items);
  return names;
}

}  // namespace testing
}  // namespace protocol
}  // namespace Loom
