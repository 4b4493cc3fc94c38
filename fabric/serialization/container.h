// The abstract tree that every structure is written into and read from: a
// Container is a set of entries addressed by Tag, an Array a sequence of
// entries addressed by index. Three back ends implement it (binary, INI, XML);
// serializers see only this interface.
//
// Entries hold one of twelve value kinds, a nested Array or a nested
// Container; a Container entry can also hold a version pair. Children obtained
// from a parent are handles onto the parent's tree: writing through them
// writes into the parent. Reads throw ContainerElementAccessError or
// ArrayElementAccessError (reason 1 not found, 2 has invalid type, 3 contains
// invalid data).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "fabric/serialization/tag.h"

// X-macro over the twelve value kinds, in interface order.
#define FABRIC_SERIALIZATION_FOR_EACH_KIND(X) \
  X(unsigned char)                            \
  X(char)                                     \
  X(short)                                    \
  X(unsigned short)                           \
  X(int)                                      \
  X(unsigned int)                             \
  X(long long)                                \
  X(unsigned long long)                       \
  X(std::string)                              \
  X(std::wstring)                             \
  X(bool)                                     \
  X(std::vector<unsigned char>)

// The twelve Set/Get overrides of a back end's container and array handles.
#define FABRIC_SERIALIZATION_CONTAINER_KIND_OVERRIDE(T)      \
  void Set(const Tag& tag, const T& value) override; \
  void Get(const Tag& tag, T& value) const override;
#define FABRIC_SERIALIZATION_CONTAINER_KIND_OVERRIDES \
  FABRIC_SERIALIZATION_FOR_EACH_KIND(FABRIC_SERIALIZATION_CONTAINER_KIND_OVERRIDE)
// Every override of a back end's container handle.
#define FABRIC_SERIALIZATION_CONTAINER_OVERRIDES                                        \
  bool Exists(const Tag& tag) const override;                                           \
  void Set(const Tag& tag, const version_t& version) override;                          \
  void Get(const Tag& tag, version_t& version) const override;                          \
  FABRIC_SERIALIZATION_CONTAINER_KIND_OVERRIDES                                         \
  ArrayPtr CreateArray(const Tag& tag, unsigned count) override;                        \
  ConstArrayPtr GetArray(const Tag& tag) const override;                                \
  ArrayPtr GetArray(const Tag& tag) override;                                           \
  ContainerPtr CreateContainer(const Tag& tag) override;                                \
  ConstContainerPtr GetContainer(const Tag& tag) const override;                        \
  ContainerPtr GetContainer(const Tag& tag) override;                                   \
  bool GetBinary(std::vector<unsigned char>& out, bool append) const override;
#define FABRIC_SERIALIZATION_ARRAY_KIND_OVERRIDE(T)          \
  void Set(unsigned index, const T& value) override; \
  void Get(unsigned index, T& value) const override;
#define FABRIC_SERIALIZATION_ARRAY_KIND_OVERRIDES \
  FABRIC_SERIALIZATION_FOR_EACH_KIND(FABRIC_SERIALIZATION_ARRAY_KIND_OVERRIDE)

namespace fabric::Serialization {

class Array;
class Container;

using ContainerPtr = std::shared_ptr<Container>;
using ConstContainerPtr = std::shared_ptr<const Container>;
using ArrayPtr = std::shared_ptr<Array>;
using ConstArrayPtr = std::shared_ptr<const Array>;

class Container {
 public:
  Container() = default;
  Container(const Container&) = delete;
  Container& operator=(const Container&) = delete;
  virtual ~Container() = default;

  // True when any entry exists under the tag.
  virtual bool Exists(const Tag& tag) const = 0;
  // Fills `names` with the names of this level's entries and returns true;
  // back ends that keep no names return false and leave `names` untouched.
  virtual bool GetFieldNames(std::vector<std::wstring>& names) const { return false; }

  virtual void Set(const Tag& tag, const version_t& version) = 0;
  virtual void Get(const Tag& tag, version_t& version) const = 0;

#define FABRIC_SERIALIZATION_DECLARE(T)                   \
  virtual void Set(const Tag& tag, const T& value) = 0; \
  virtual void Get(const Tag& tag, T& value) const = 0;
  FABRIC_SERIALIZATION_FOR_EACH_KIND(FABRIC_SERIALIZATION_DECLARE)
#undef FABRIC_SERIALIZATION_DECLARE

  // A literal must not decay to bool.
  void Set(const Tag& tag, const char* value) { Set(tag, std::string(value)); }
  void Set(const Tag& tag, const wchar_t* value) { Set(tag, std::wstring(value)); }

  // Creates an array of `count` empty slots under the tag.
  virtual ArrayPtr CreateArray(const Tag& tag, unsigned count) = 0;
  virtual ConstArrayPtr GetArray(const Tag& tag) const = 0;
  virtual ArrayPtr GetArray(const Tag& tag) = 0;
  virtual ContainerPtr CreateContainer(const Tag& tag) = 0;
  virtual ConstContainerPtr GetContainer(const Tag& tag) const = 0;
  virtual ContainerPtr GetContainer(const Tag& tag) = 0;

  // Renders the whole container in the back end's external form; with
  // `append` the bytes go after what `out` holds, else they replace it.
  virtual bool GetBinary(std::vector<unsigned char>& out, bool append) const = 0;
};

class Array {
 public:
  Array() = default;
  Array(const Array&) = delete;
  Array& operator=(const Array&) = delete;
  virtual ~Array() = default;

  virtual unsigned Size() const = 0;

#define FABRIC_SERIALIZATION_DECLARE(T)                       \
  virtual void Set(unsigned index, const T& value) = 0; \
  virtual void Get(unsigned index, T& value) const = 0;
  FABRIC_SERIALIZATION_FOR_EACH_KIND(FABRIC_SERIALIZATION_DECLARE)
#undef FABRIC_SERIALIZATION_DECLARE

  void Set(unsigned index, const char* value) { Set(index, std::string(value)); }
  void Set(unsigned index, const wchar_t* value) { Set(index, std::wstring(value)); }

  virtual ArrayPtr CreateArray(unsigned index, unsigned count) = 0;
  virtual ConstArrayPtr GetArray(unsigned index) const = 0;
  virtual ArrayPtr GetArray(unsigned index) = 0;
  virtual ContainerPtr CreateContainer(unsigned index) = 0;
  virtual ConstContainerPtr GetContainer(unsigned index) const = 0;
  virtual ContainerPtr GetContainer(unsigned index) = 0;
};

}  // namespace fabric::Serialization
