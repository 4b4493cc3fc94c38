// Value adapters: one per kind of field. Each maps a field onto entries of a
// Container (Write, Read) and supplies the field's Copy and IsEqual. Which
// adapter a field gets follows from its C++ type (AdapterFor below), so a
// structure's declaration never names adapters.
#pragma once

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "fabric/serialization/container.h"
#include "fabric/serialization/errors.h"
#include "fabric/serialization/tag.h"

namespace fabric::Serialization {

template <class T>
struct Serializer;

// ---- Field kinds -----------------------------------------------------------

// Container kind a field type is stored as. `long` is 64-bit here and travels
// as the container's long long, with the same width.
template <class T>
struct StoredAs {
  using type = T;
};
template <>
struct StoredAs<long> {
  using type = long long;
};
template <>
struct StoredAs<unsigned long> {
  using type = unsigned long long;
};

template <class T>
concept SimpleKind =
    std::is_same_v<T, unsigned char> || std::is_same_v<T, char> || std::is_same_v<T, short> ||
    std::is_same_v<T, unsigned short> || std::is_same_v<T, int> ||
    std::is_same_v<T, unsigned int> || std::is_same_v<T, long> ||
    std::is_same_v<T, unsigned long> || std::is_same_v<T, long long> ||
    std::is_same_v<T, unsigned long long> || std::is_same_v<T, std::string> ||
    std::is_same_v<T, std::wstring> || std::is_same_v<T, bool> ||
    std::is_same_v<T, std::vector<unsigned char>>;

// A value with a checked assignment (a bounded number, a length-limited
// string): stored as its bare `value_type`, read back through `operator=`,
// which refuses what the receiving object's bounds do not allow.
template <class T>
concept CheckedValue = !SimpleKind<T> && requires(T& t, const T& c) {
  typename T::value_type;
  { c.GetValue() } -> std::convertible_to<const typename T::value_type&>;
  t = std::declval<const typename T::value_type&>();
};

// An enumeration held in a wrapper that only accepts listed values
// (`enum_type` is the enumeration struct with its nested `Type`). Strategies
// decide whether it travels by number or by name.
template <class T>
concept WrappedEnum = requires(const T& t) {
  typename T::enum_type;
  typename T::enum_type::Type;
  t.Get();
};

// A structure declared with FABRIC_STRUCT.
template <class T>
concept Described = requires(const T* p) { FabricStructDecl(p); };

// A list of structures. Elements are never null. Copies are deep: a copy owns
// new elements, so changing one never reaches the source. Equality compares
// the pointed-to structures.
template <class T>
class StructList : public std::vector<std::shared_ptr<T>> {
  using Base = std::vector<std::shared_ptr<T>>;

 public:
  using Base::Base;
  StructList() = default;
  StructList(const StructList& other) : Base() {
    this->reserve(other.size());
    for (const auto& e : other) this->push_back(std::make_shared<T>(*e));
  }
  StructList(StructList&&) noexcept = default;
  StructList& operator=(const StructList& other) {
    if (this != &other) {
      StructList copy(other);
      this->swap(copy);
    }
    return *this;
  }
  StructList& operator=(StructList&&) noexcept = default;

  friend bool operator==(const StructList& a, const StructList& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (!(*a[i] == *b[i])) return false;
    return true;
  }
};

template <class T>
struct IsStructList : std::false_type {};
template <class T>
struct IsStructList<StructList<T>> : std::true_type {};

template <class T>
struct IsSimpleVector : std::false_type {};
template <class T>
  requires(SimpleKind<T> && !std::is_same_v<T, unsigned char>)
struct IsSimpleVector<std::vector<T>> : std::true_type {};

// ---- Adapters ----------------------------------------------------------------

template <class T>
struct SimpleValueAdapter {
  using Stored = typename StoredAs<T>::type;

  static void Write(Container& c, const Tag& tag, const T& value) {
    c.Set(tag, static_cast<Stored>(value));
  }
  static void Read(const Container& c, const Tag& tag, T& value) {
    if constexpr (std::is_same_v<Stored, T>) {
      c.Get(tag, value);
    } else {
      Stored stored{};
      c.Get(tag, stored);
      value = static_cast<T>(stored);
    }
  }
  static void Copy(const T& from, T& to) { to = from; }
  static bool IsEqual(const T& a, const T& b) { return a == b; }
};

template <CheckedValue W>
struct SimpleValueAdapterWrapper {
  using Plain = SimpleValueAdapter<typename W::value_type>;

  static void Write(Container& c, const Tag& tag, const W& value) {
    Plain::Write(c, tag, value.GetValue());
  }
  static void Read(const Container& c, const Tag& tag, W& value) {
    typename W::value_type plain{};
    Plain::Read(c, tag, plain);
    value = plain;
  }
  static void Copy(const W& from, W& to) { to = from; }
  static bool IsEqual(const W& a, const W& b) { return a == b; }
};

template <CheckedValue W>
struct SimpleValueAdapter<W> : SimpleValueAdapterWrapper<W> {};

// Over a bare enumeration type: its number as int, read back unchecked. Over
// an enumeration struct: only Copy and IsEqual.
template <class E>
struct EnumValueAdapter {
  static void Write(Container& c, const Tag& tag, const E& value)
    requires std::is_enum_v<E>
  {
    c.Set(tag, static_cast<int>(value));
  }
  static void Read(const Container& c, const Tag& tag, E& value)
    requires std::is_enum_v<E>
  {
    int number = 0;
    c.Get(tag, number);
    value = static_cast<E>(number);
  }
  static void Copy(const E& from, E& to) { to = from; }
  static bool IsEqual(const E& a, const E& b) { return a == b; }
};

// Binds a structure's serializer to a strategy so nested structures can be
// written through an adapter.
template <class StructSerializer, class Strategy>
struct SerializerDecorator {
  template <class T>
  static void Serialize(const T& value, Container& c) {
    StructSerializer::Serialize(value, c, static_cast<const Strategy*>(nullptr));
  }
  template <class T>
  static void Deserialize(T& value, const Container& c) {
    StructSerializer::Deserialize(value, c, static_cast<const Strategy*>(nullptr));
  }
};

// A nested structure: a child container under the field's tag.
template <class T, class Decorator>
struct StructValueAdapter {
  static void Write(Container& c, const Tag& tag, const T& value) {
    ContainerPtr child = c.CreateContainer(tag);
    Decorator::Serialize(value, *child);
  }
  static void Read(const Container& c, const Tag& tag, T& value) {
    ConstContainerPtr child = c.GetContainer(tag);
    Decorator::Deserialize(value, *child);
  }
  static void Copy(const T& from, T& to) { to = from; }
  static bool IsEqual(const T& a, const T& b) { return a == b; }
};

// A vector of simple values: an array, one element per item. The field is
// replaced only once every element was read.
template <class T>
struct SimpleArrayValueAdapter {
  using Stored = typename StoredAs<T>::type;

  static void Write(Container& c, const Tag& tag, const std::vector<T>& values) {
    ArrayPtr array = c.CreateArray(tag, static_cast<unsigned>(values.size()));
    for (unsigned i = 0; i < values.size(); ++i) array->Set(i, static_cast<Stored>(values[i]));
  }
  static void Read(const Container& c, const Tag& tag, std::vector<T>& values) {
    ConstArrayPtr array = c.GetArray(tag);
    const unsigned size = array->Size();
    std::vector<T> read;
    read.reserve(size);
    for (unsigned i = 0; i < size; ++i) {
      Stored stored{};
      try {
        array->Get(i, stored);
      } catch (const ArrayElementAccessError& e) {
        // A value refused for what it holds is the setting's: the list is
        // named, not only the element's place in it.
        if (e.Reason() != ArrayElementAccessError::InvalidData) throw;
        throw ContainerElementAccessError(tag, ContainerElementAccessError::InvalidData, __FILE__,
                                          __LINE__, &e);
      }
      read.push_back(static_cast<T>(stored));
    }
    values.swap(read);
  }
  static void Copy(const std::vector<T>& from, std::vector<T>& to) { to = from; }
  static bool IsEqual(const std::vector<T>& a, const std::vector<T>& b) { return a == b; }
};

// A list of structures: an array of child containers, in list order. The
// field is replaced only once every element was read.
template <class T, class Decorator>
struct StructPtrArrayValueAdapter {
  static void Write(Container& c, const Tag& tag, const StructList<T>& values) {
    ArrayPtr array = c.CreateArray(tag, static_cast<unsigned>(values.size()));
    for (unsigned i = 0; i < values.size(); ++i) {
      ContainerPtr child = array->CreateContainer(i);
      Decorator::Serialize(*values[i], *child);
    }
  }
  static void Read(const Container& c, const Tag& tag, StructList<T>& values) {
    ConstArrayPtr array = c.GetArray(tag);
    const unsigned size = array->Size();
    StructList<T> read;
    read.reserve(size);
    for (unsigned i = 0; i < size; ++i) {
      auto element = std::make_shared<T>();
      ConstContainerPtr child = array->GetContainer(i);
      Decorator::Deserialize(*element, *child);
      read.push_back(std::move(element));
    }
    values.swap(read);
  }
  static void Copy(const StructList<T>& from, StructList<T>& to) { to = from; }
  static bool IsEqual(const StructList<T>& a, const StructList<T>& b) { return a == b; }
};

// ---- Adapter selection ---------------------------------------------------------

namespace detail {

template <class T, class Strategy>
auto SelectAdapter() {
  if constexpr (WrappedEnum<T>) {
    return static_cast<EnumValueAdapter<typename T::enum_type::Type>*>(nullptr);
  } else if constexpr (SimpleKind<T> || CheckedValue<T>) {
    return static_cast<SimpleValueAdapter<T>*>(nullptr);
  } else if constexpr (std::is_enum_v<T>) {
    return static_cast<EnumValueAdapter<T>*>(nullptr);
  } else if constexpr (IsStructList<T>::value) {
    using E = typename T::value_type::element_type;
    return static_cast<
        StructPtrArrayValueAdapter<E, SerializerDecorator<Serializer<E>, Strategy>>*>(nullptr);
  } else if constexpr (IsSimpleVector<T>::value) {
    return static_cast<SimpleArrayValueAdapter<typename T::value_type>*>(nullptr);
  } else {
    static_assert(Described<T>, "field type has no serialized form");
    return static_cast<
        StructValueAdapter<T, SerializerDecorator<Serializer<T>, Strategy>>*>(nullptr);
  }
}

}  // namespace detail

// The adapter of a field of type T under strategy S.
template <class T, class Strategy>
using AdapterFor = std::remove_pointer_t<decltype(detail::SelectAdapter<T, Strategy>())>;

}  // namespace fabric::Serialization
