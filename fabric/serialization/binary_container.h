// The binary tree container: the in-memory back end whose byte form is the
// exchange format of every request, answer, event and stored record.
//
// Byte form (all integers big-endian, no padding, no header):
//   container body = count:u64, then count entries in ascending tag order
//   entry          = tag:u32, type:u32, value
//   array body     = count:u64, then count elements (type:u32, value)
//   type ids and values:
//     1 char (1 byte)          2 unsigned char (1)     3 short (2)
//     4 unsigned short (2)     5 int (4)               6 unsigned int (4)
//     7 long long (8)          8 unsigned long long (8)
//     9 string: n:u64 then n bytes          10 wide string: n:u64 then n x u32
//    11 bool: 1 byte (written 0/1, any non-zero reads as true)
//    12 binary: n:u64 then n bytes          13 array body    14 container body
// A version pair is an array of two unsigned shorts (major, minor). Tag names
// are never written. Entries are typed strictly: a value reads back only as
// the exact kind it was stored as.
#pragma once

#include <cstddef>
#include <memory>

#include "fabric/serialization/container.h"

namespace fabric::Serialization::StlDTree {

namespace detail {
struct ArrayValue;
struct ContainerValue;
}  // namespace detail

// A new, empty, writable container.
ContainerPtr CreateContainer();

// Parses `size` bytes at `data` as one container body. Returns an empty
// pointer when the bytes are not a valid stream (truncated, bad type id,
// nesting deeper than kMaxNestingDepth); bytes after the body are ignored.
ConstContainerPtr CreateContainer(const void* data, unsigned size);

class ContainerImpl : public Container {
 public:
  ContainerImpl();
  explicit ContainerImpl(std::shared_ptr<detail::ContainerValue> node);

  using Container::Set;
  FABRIC_SERIALIZATION_CONTAINER_OVERRIDES

  // Exactly the number of bytes GetBinary produces for this subtree.
  std::size_t GetBinarySize() const;

 private:
  template <class T>
  void GetTyped(const Tag& tag, T& out) const;
  template <class T>
  std::shared_ptr<T> GetNode(const Tag& tag) const;

  std::shared_ptr<detail::ContainerValue> node_;
};

class ArrayImpl : public Array {
 public:
  explicit ArrayImpl(std::shared_ptr<detail::ArrayValue> node);

  unsigned Size() const override;
  using Array::Set;

  FABRIC_SERIALIZATION_ARRAY_KIND_OVERRIDES

  ArrayPtr CreateArray(unsigned index, unsigned count) override;
  ConstArrayPtr GetArray(unsigned index) const override;
  ArrayPtr GetArray(unsigned index) override;
  ContainerPtr CreateContainer(unsigned index) override;
  ConstContainerPtr GetContainer(unsigned index) const override;
  ContainerPtr GetContainer(unsigned index) override;

 private:
  template <class T>
  void GetTyped(unsigned index, T& out) const;
  template <class T>
  std::shared_ptr<T> GetNode(unsigned index) const;
  void CheckIndex(unsigned index) const;

  std::shared_ptr<detail::ArrayValue> node_;
};

}  // namespace fabric::Serialization::StlDTree
