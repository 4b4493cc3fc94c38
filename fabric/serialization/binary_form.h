// Declared structures straight to and from the binary byte form, without the
// tree in between: the same bytes as Serialize into a binary tree container
// followed by its GetBinary, and the same reading as CreateContainer over the
// bytes followed by Deserialize, at one buffer per encoding and no node per
// value. The container interface stays for code that needs a tree.
//
// Byte form (binary_container.h has the full table): a container body is
// count:u64 then, in ascending tag order, tag:u32 type:u32 value; an array
// body is count:u64 then type:u32 value per element; integers big-endian.
//
// A strategy used here writes and reads ordinary fields with the adapters as
// they are and keeps the version entry as the basic strategy does; its own
// accessor for wrapped enumerations must store exactly one simple value under
// the field's tag (by number or by name), or the encoding throws
// UnsupportedOperationError.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "fabric/serialization/adapters.h"
#include "fabric/serialization/container.h"
#include "fabric/serialization/errors.h"
#include "fabric/serialization/strategy.h"
#include "fabric/serialization/struct_decl.h"
#include "fabric/serialization/tag.h"

namespace fabric::Serialization::StlDTree {

namespace detail {

enum TypeIdEnum : std::uint32_t {
  CharType = 1,
  UCharType = 2,
  ShortType = 3,
  UShortType = 4,
  IntType = 5,
  UIntType = 6,
  LongLongType = 7,
  ULongLongType = 8,
  StringType = 9,
  WStringType = 10,
  BoolType = 11,
  BinaryType = 12,
  ArrayType = 13,
  ContainerType = 14,
};

// The type id of one of the twelve value kinds.
template <class K>
constexpr std::uint32_t KindTypeId() {
  if constexpr (std::is_same_v<K, char>) return CharType;
  else if constexpr (std::is_same_v<K, unsigned char>) return UCharType;
  else if constexpr (std::is_same_v<K, short>) return ShortType;
  else if constexpr (std::is_same_v<K, unsigned short>) return UShortType;
  else if constexpr (std::is_same_v<K, int>) return IntType;
  else if constexpr (std::is_same_v<K, unsigned int>) return UIntType;
  else if constexpr (std::is_same_v<K, long long>) return LongLongType;
  else if constexpr (std::is_same_v<K, unsigned long long>) return ULongLongType;
  else if constexpr (std::is_same_v<K, std::string>) return StringType;
  else if constexpr (std::is_same_v<K, std::wstring>) return WStringType;
  else if constexpr (std::is_same_v<K, bool>) return BoolType;
  else {
    static_assert(std::is_same_v<K, std::vector<unsigned char>>, "not a value kind");
    return BinaryType;
  }
}

// ---- Big-endian primitives over memory the caller has sized or checked ----

template <int N>
inline unsigned char* PutBE(unsigned char* p, std::uint64_t v) {
  for (int i = N - 1; i >= 0; --i) {
    p[i] = static_cast<unsigned char>(v & 0xFF);
    v >>= 8;
  }
  return p + N;
}

template <int N>
inline std::uint64_t GetBE(const unsigned char* p) {
  std::uint64_t v = 0;
  for (int i = 0; i < N; ++i) v = (v << 8) | p[i];
  return v;
}

// Size of a value kind's encoding, without its type id.
template <class K>
std::size_t KindSize(const K& v) {
  if constexpr (std::is_same_v<K, std::wstring>)
    return 8 + 4 * v.size();
  else if constexpr (std::is_same_v<K, std::string> ||
                     std::is_same_v<K, std::vector<unsigned char>>)
    return 8 + v.size();
  else if constexpr (std::is_same_v<K, bool>)
    return 1;
  else
    return sizeof(K);
}

template <class K>
unsigned char* PutKind(unsigned char* p, const K& v) {
  if constexpr (std::is_same_v<K, std::wstring>) {
    p = PutBE<8>(p, v.size());
    // Four-byte characters on both sides: only the byte order changes.
    for (wchar_t c : v) p = PutBE<4>(p, static_cast<std::uint32_t>(c));
    return p;
  } else if constexpr (std::is_same_v<K, std::string> ||
                       std::is_same_v<K, std::vector<unsigned char>>) {
    p = PutBE<8>(p, v.size());
    if (!v.empty()) std::memcpy(p, v.data(), v.size());
    return p + v.size();
  } else if constexpr (std::is_same_v<K, bool>) {
    *p = v ? 1 : 0;
    return p + 1;
  } else {
    return PutBE<sizeof(K)>(p, static_cast<std::make_unsigned_t<K>>(v));
  }
}

// Reads a value kind's encoding at `p` into `out`; the stream was validated,
// so the bytes are there.
template <class K>
void GetKind(const unsigned char* p, K& out) {
  if constexpr (std::is_same_v<K, std::wstring>) {
    const std::size_t n = GetBE<8>(p);
    p += 8;
    out.resize(n);
    for (std::size_t i = 0; i < n; ++i, p += 4) out[i] = static_cast<wchar_t>(GetBE<4>(p));
  } else if constexpr (std::is_same_v<K, std::string>) {
    out.assign(reinterpret_cast<const char*>(p + 8), GetBE<8>(p));
  } else if constexpr (std::is_same_v<K, std::vector<unsigned char>>) {
    out.assign(p + 8, p + 8 + GetBE<8>(p));
  } else if constexpr (std::is_same_v<K, bool>) {
    out = *p != 0;
  } else {
    out = static_cast<K>(static_cast<std::make_unsigned_t<K>>(GetBE<sizeof(K)>(p)));
  }
}

// True when `size` bytes at `data` hold a stream that CreateContainer(data,
// size) accepts: the same truncation, type id and nesting checks.
bool ValidStream(const unsigned char* data, std::size_t size);

// The end of the value of type `type` whose encoding starts at `p`, in a
// validated stream.
const unsigned char* SkipValue(std::uint32_t type, const unsigned char* p);

[[noreturn]] void ThrowEntry(const Tag& tag, ContainerElementAccessError::ReasonEnum reason);
[[noreturn]] void ThrowElement(unsigned index, ArrayElementAccessError::ReasonEnum reason);
[[noreturn]] void ThrowUnsupported();

// A container that stands for the one entry of a field that a strategy's own
// accessor writes or reads. Writing measures the entry (tag, type id and
// value) when `out` is null and writes it at `out`, before `limit`, otherwise
// (an accessor that writes more the second time throws); reading answers
// from the entry whose type id is at `entry`, "not found" when that is null.
// Anything else (another tag, a second entry, arrays, children) throws
// UnsupportedOperationError.
class OneEntry : public Container {
 public:
  OneEntry(std::uint32_t tag_id, unsigned char* out, unsigned char* limit,
           const unsigned char* entry)
      : tag_id_(tag_id), out_(out), limit_(limit), entry_(entry) {}

  // Bytes of the entry written; throws UnsupportedOperationError when the
  // accessor wrote nothing.
  std::size_t Size() const;

  FABRIC_SERIALIZATION_CONTAINER_OVERRIDES

 private:
  template <class K>
  void Put(const Tag& tag, const K& value);
  template <class K>
  void Take(const Tag& tag, K& value) const;

  std::uint32_t tag_id_;
  unsigned char* out_;
  unsigned char* limit_;
  const unsigned char* entry_;
  std::size_t size_ = 0;
};

// ---- Field kinds ----------------------------------------------------------------

// The container kind a plain field travels as (what its adapter Sets), by
// reference where the field already holds that kind.
template <class F>
decltype(auto) StoredValue(const F& v) {
  if constexpr (CheckedValue<F>) {
    using K = typename StoredAs<typename F::value_type>::type;
    if constexpr (std::is_lvalue_reference_v<decltype(v.GetValue())> &&
                  std::is_same_v<K, typename F::value_type>)
      return v.GetValue();
    else
      return static_cast<K>(v.GetValue());
  } else if constexpr (std::is_enum_v<F>) {
    return static_cast<int>(v);
  } else if constexpr (std::is_same_v<typename StoredAs<F>::type, F>) {
    return (v);
  } else {
    return static_cast<typename StoredAs<F>::type>(v);
  }
}

template <class F>
using StoredType = std::remove_cvref_t<decltype(StoredValue(std::declval<const F&>()))>;

template <class F>
concept PlainField = SimpleKind<F> || CheckedValue<F> || std::is_enum_v<F>;

// Reads a plain field from the kind it travels as, through the field's own
// assignment (a checked value refuses what its bounds do not allow).
template <class F>
void AssignStored(const unsigned char* p, F& field) {
  using K = StoredType<F>;
  if constexpr (std::is_same_v<K, F>) {
    GetKind(p, field);
  } else {
    K plain{};
    GetKind(p, plain);
    if constexpr (CheckedValue<F>) {
      if constexpr (std::is_same_v<K, typename F::value_type>)
        field = plain;
      else
        field = static_cast<typename F::value_type>(plain);
    } else {
      field = static_cast<F>(plain);
    }
  }
}

template <class S, class T>
struct Form;

// The sizes of the entries that strategies' own accessors gave while a value
// was measured, in writing order; writing must give the same, byte for byte,
// since the buffer was sized from them. Stays empty (no allocation) for
// structures without such fields.
struct Ledger {
  std::vector<std::size_t> sizes;
  std::size_t next = 0;
};

// An element: its type id and its value; the same encoding follows a tag in
// a container entry.
template <class S, class F>
std::size_t ElementSize(const F& v, Ledger& ledger) {
  if constexpr (PlainField<F>) {
    return 4 + KindSize(StoredValue(v));
  } else if constexpr (IsStructList<F>::value) {
    using E = typename F::value_type::element_type;
    std::size_t size = 4 + 8;
    for (const auto& e : v) size += 4 + Form<S, E>::BodySize(*e, ledger);
    return size;
  } else if constexpr (IsSimpleVector<F>::value) {
    using K = StoredType<typename F::value_type>;
    if constexpr (std::is_arithmetic_v<K>) {
      return 4 + 8 + v.size() * (4 + sizeof(K));
    } else {
      std::size_t size = 4 + 8;
      for (const auto& e : v) size += 4 + KindSize(StoredValue(e));
      return size;
    }
  } else {
    static_assert(Described<F>, "field type has no serialized form");
    return 4 + Form<S, F>::BodySize(v, ledger);
  }
}

template <class S, class F>
unsigned char* PutElement(unsigned char* p, Ledger& ledger, const F& v) {
  if constexpr (PlainField<F>) {
    decltype(auto) stored = StoredValue(v);
    p = PutBE<4>(p, KindTypeId<StoredType<F>>());
    return PutKind(p, stored);
  } else if constexpr (IsStructList<F>::value) {
    p = PutBE<4>(p, ArrayType);
    p = PutBE<8>(p, v.size());
    for (const auto& e : v) {
      p = PutBE<4>(p, ContainerType);
      p = Form<S, typename F::value_type::element_type>::WriteBody(*e, p, ledger);
    }
    return p;
  } else if constexpr (IsSimpleVector<F>::value) {
    p = PutBE<4>(p, ArrayType);
    p = PutBE<8>(p, v.size());
    for (const auto& e : v) p = PutElement<S>(p, ledger, e);
    return p;
  } else {
    p = PutBE<4>(p, ContainerType);
    return Form<S, F>::WriteBody(v, p, ledger);
  }
}

// Reads the element at `p` (its type id) into `field`. False, with `field`
// untouched, when the element is of another type than the field travels as;
// errors further down throw. Lists are replaced only when read whole.
template <class S, class F>
bool GetElement(const unsigned char* p, F& field) {
  const std::uint32_t type = static_cast<std::uint32_t>(GetBE<4>(p));
  p += 4;
  if constexpr (PlainField<F>) {
    if (type != KindTypeId<StoredType<F>>()) return false;
    AssignStored(p, field);
  } else if constexpr (IsStructList<F>::value) {
    using E = typename F::value_type::element_type;
    if (type != ArrayType) return false;
    const std::size_t n = GetBE<8>(p);
    p += 8;
    F read;
    read.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
      if (GetBE<4>(p) != ContainerType)
        ThrowElement(static_cast<unsigned>(i), ArrayElementAccessError::InvalidType);
      auto element = std::make_shared<E>();
      p = Form<S, E>::ReadBody(p + 4, *element);
      read.push_back(std::move(element));
    }
    field.swap(read);
  } else if constexpr (IsSimpleVector<F>::value) {
    using V = typename F::value_type;
    if (type != ArrayType) return false;
    const std::size_t n = GetBE<8>(p);
    p += 8;
    F read;
    read.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint32_t element_type = static_cast<std::uint32_t>(GetBE<4>(p));
      if (element_type != KindTypeId<StoredType<V>>())
        ThrowElement(static_cast<unsigned>(i), ArrayElementAccessError::InvalidType);
      V element{};
      AssignStored(p + 4, element);
      read.push_back(std::move(element));
      p = SkipValue(element_type, p + 4);
    }
    field.swap(read);
  } else {
    if (type != ContainerType) return false;
    Form<S, F>::ReadBody(p, field);
  }
  return true;
}

// ---- One structure's layout under one strategy -----------------------------------

template <class S>
constexpr bool kPlainStrategy =
    std::is_same_v<typename S::OrdinaryValueAccessor,
                   BasicSerializationStrategy::OrdinaryValueAccessor> &&
    &S::WriteVersion == &BasicSerializationStrategy::WriteVersion &&
    &S::ReadVersion == &BasicSerializationStrategy::ReadVersion &&
    &S::GetBaseClassContainer == &BasicSerializationStrategy::GetBaseClassContainer;

template <class S, class T>
struct Form {
  static_assert(kPlainStrategy<S>,
                "the byte form is written straight only under strategies that keep the "
                "adapters' own accessor and the basic version entry");

  static constexpr auto decl = DeclOf<T>();
  static constexpr std::size_t kItems =
      std::tuple_size_v<std::remove_const_t<decltype(decl.items)>>;
  static constexpr bool kVersioned = S::UseVersioning();
  static constexpr std::size_t kEntries = kItems + (kVersioned ? 1 : 0);
  // Index kItems stands for the version entry.
  static constexpr std::size_t kVersionIndex = kItems;

  static constexpr std::array<std::uint32_t, kEntries> Ids() {
    std::array<std::uint32_t, kEntries> ids{};
    std::size_t i = 0;
    std::apply([&](const auto&... item) { ((ids[i++] = item.id), ...); }, decl.items);
    if constexpr (kVersioned) ids[kVersionIndex] = kVersionTagId;
    return ids;
  }
  static constexpr auto kIds = Ids();

  // Entry indexes in ascending tag order: the order of the byte form.
  static constexpr std::array<std::size_t, kEntries> Order() {
    std::array<std::size_t, kEntries> order{};
    for (std::size_t i = 0; i < kEntries; ++i) order[i] = i;
    for (std::size_t i = 1; i < kEntries; ++i)
      for (std::size_t j = i; j > 0 && kIds[order[j - 1]] > kIds[order[j]]; --j)
        std::swap(order[j - 1], order[j]);
    return order;
  }
  static constexpr auto kOrder = Order();

  static constexpr std::array<std::uint32_t, kEntries> SortedIds() {
    std::array<std::uint32_t, kEntries> sorted{};
    for (std::size_t i = 0; i < kEntries; ++i) sorted[i] = kIds[kOrder[i]];
    return sorted;
  }
  static constexpr auto kSortedIds = SortedIds();

  // ---- Writing --------------------------------------------------------------

  template <std::size_t I>
  static std::size_t EntrySize(const T& value, Ledger& ledger) {
    if constexpr (kVersioned && I == kVersionIndex) {
      return 8 + 8 + 2 * (4 + 2);
    } else {
      const auto& item = std::get<I>(decl.items);
      if constexpr (IsBase(item)) {
        using B = typename std::remove_cvref_t<decltype(item)>::Type;
        return 8 + Form<S, B>::BodySize(static_cast<const B&>(value), ledger);
      } else {
        using F = typename std::remove_cvref_t<decltype(item)>::Type;
        const F& v = value.*(std::remove_cvref_t<decltype(item)>::kMember);
        if constexpr (WrappedEnum<F>) {
          OneEntry sink(item.id, nullptr, nullptr, nullptr);
          S::WrappedValueAccessor::WriteValue(sink, item.GetTag(), v,
                                              static_cast<const AdapterFor<F, S>*>(nullptr));
          ledger.sizes.push_back(sink.Size());
          return sink.Size();
        } else {
          return 4 + ElementSize<S>(v, ledger);
        }
      }
    }
  }

  template <std::size_t I>
  static unsigned char* WriteEntry(const T& value, unsigned char* p, Ledger& ledger) {
    if constexpr (kVersioned && I == kVersionIndex) {
      p = PutBE<4>(p, kVersionTagId);
      p = PutBE<4>(p, ArrayType);
      p = PutBE<8>(p, 2);
      p = PutBE<4>(p, UShortType);
      p = PutBE<2>(p, decl.version.first);
      p = PutBE<4>(p, UShortType);
      return PutBE<2>(p, decl.version.second);
    } else {
      const auto& item = std::get<I>(decl.items);
      if constexpr (IsBase(item)) {
        using B = typename std::remove_cvref_t<decltype(item)>::Type;
        p = PutBE<4>(p, item.id);
        p = PutBE<4>(p, ContainerType);
        return Form<S, B>::WriteBody(static_cast<const B&>(value), p, ledger);
      } else {
        using F = typename std::remove_cvref_t<decltype(item)>::Type;
        const F& v = value.*(std::remove_cvref_t<decltype(item)>::kMember);
        if constexpr (WrappedEnum<F>) {
          // Exactly the room measured for it, or the bytes after it would
          // not fit.
          if (ledger.next >= ledger.sizes.size()) ThrowUnsupported();
          const std::size_t room = ledger.sizes[ledger.next++];
          OneEntry sink(item.id, p, p + room, nullptr);
          S::WrappedValueAccessor::WriteValue(sink, item.GetTag(), v,
                                              static_cast<const AdapterFor<F, S>*>(nullptr));
          if (sink.Size() != room) ThrowUnsupported();
          return p + room;
        } else {
          p = PutBE<4>(p, item.id);
          return PutElement<S>(p, ledger, v);
        }
      }
    }
  }

  // Measures in the order WriteBody writes, so the ledger lines up.
  static std::size_t BodySize(const T& value, Ledger& ledger) {
    std::size_t size = 8;
    [&]<std::size_t... K>(std::index_sequence<K...>) {
      ((size += EntrySize<kOrder[K]>(value, ledger)), ...);
    }(std::make_index_sequence<kEntries>{});
    return size;
  }

  static unsigned char* WriteBody(const T& value, unsigned char* p, Ledger& ledger) {
    p = PutBE<8>(p, kEntries);
    [&]<std::size_t... K>(std::index_sequence<K...>) {
      ((p = WriteEntry<kOrder[K]>(value, p, ledger)), ...);
    }(std::make_index_sequence<kEntries>{});
    return p;
  }

  // ---- Reading ----------------------------------------------------------------

  // The entries of one container body that the declaration knows, by position
  // in kSortedIds; of several entries under one tag the last one counts.
  struct Source {
    std::array<const unsigned char*, kEntries> entries{};

    const unsigned char* Find(std::uint32_t id) const {
      const auto it = std::lower_bound(kSortedIds.begin(), kSortedIds.end(), id);
      return it != kSortedIds.end() && *it == id ? entries[it - kSortedIds.begin()] : nullptr;
    }

    template <class>
    void ReadVersion(version_t& stored) const {
      const unsigned char* p = Find(kVersionTagId);
      if (!p) ThrowEntry(kVersionTag, ContainerElementAccessError::NotFound);
      if (GetBE<4>(p) != ArrayType)
        ThrowEntry(kVersionTag, ContainerElementAccessError::InvalidType);
      const std::size_t n = GetBE<8>(p + 4);
      p += 12;
      unsigned short numbers[2] = {0, 0};
      for (unsigned i = 0; i < 2; ++i) {
        if (i >= n) ThrowElement(i, ArrayElementAccessError::NotFound);
        const std::uint32_t type = static_cast<std::uint32_t>(GetBE<4>(p));
        if (type != UShortType) ThrowElement(i, ArrayElementAccessError::InvalidType);
        GetKind(p + 4, numbers[i]);
        p = SkipValue(type, p + 4);
      }
      stored = version_t(numbers[0], numbers[1]);
    }

    bool Exists(const Tag& tag) const { return Find(tag.Id()) != nullptr; }

    template <class S2, class F>
    void ReadField(const Tag& tag, F& v) const {
      const unsigned char* p = Find(tag.Id());
      if constexpr (WrappedEnum<F>) {
        OneEntry view(tag.Id(), nullptr, nullptr, p);
        S::WrappedValueAccessor::ReadValue(view, tag, v,
                                           static_cast<const AdapterFor<F, S>*>(nullptr));
      } else {
        if (!p) ThrowEntry(tag, ContainerElementAccessError::NotFound);
        if (!GetElement<S>(p, v)) ThrowEntry(tag, ContainerElementAccessError::InvalidType);
      }
    }

    template <class S2, class B>
    void ReadBase(const Tag& tag, B& base) const {
      const unsigned char* p = Find(tag.Id());
      if (!p) ThrowEntry(tag, ContainerElementAccessError::NotFound);
      if (GetBE<4>(p) != ContainerType) ThrowEntry(tag, ContainerElementAccessError::InvalidType);
      Form<S, B>::ReadBody(p + 4, base);
    }
  };

  // Reads the container body at `p` of a validated stream into `value`;
  // returns the end of the body.
  static const unsigned char* ReadBody(const unsigned char* p, T& value) {
    Source source;
    const std::size_t count = GetBE<8>(p);
    p += 8;
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint32_t id = static_cast<std::uint32_t>(GetBE<4>(p));
      const std::uint32_t type = static_cast<std::uint32_t>(GetBE<4>(p + 4));
      const auto it = std::lower_bound(kSortedIds.begin(), kSortedIds.end(), id);
      if (it != kSortedIds.end() && *it == id) source.entries[it - kSortedIds.begin()] = p + 4;
      p = SkipValue(type, p + 8);
    }
    ::fabric::Serialization::detail::ReadStruct<S>(value, source);
    return p;
  }

 private:
  template <class Item>
  static constexpr bool IsBase(const Item&) {
    return !requires { Item::kMember; };
  }
};

}  // namespace detail

// Writes `value` under strategy S in the byte form: the bytes that
// Serialize<S> into CreateContainer() and GetBinary would give. With `append`
// the bytes go after what `out` holds, else they replace it. Throws what the
// strategy's accessors throw, leaving `out` as it was.
template <class S, Described T>
void Encode(const T& value, std::vector<unsigned char>& out, bool append) {
  using Form = detail::Form<S, T>;
  detail::Ledger ledger;
  const std::size_t size = Form::BodySize(value, ledger);
  if (append) {
    const std::size_t old = out.size();
    out.resize(old + size);
    try {
      Form::WriteBody(value, out.data() + old, ledger);
    } catch (...) {
      out.resize(old);
      throw;
    }
  } else {
    std::vector<unsigned char> stream(size);
    Form::WriteBody(value, stream.data(), ledger);
    out.swap(stream);
  }
}

// Reads `value` under strategy S from `size` bytes at `data`. Returns false,
// with `value` untouched, when the bytes are no valid stream (where
// CreateContainer(data, size) gives an empty pointer); otherwise reads as
// Deserialize<S> over that container does, in place, and throws what it
// throws (access errors, IncompatibleVersionError, a checked field's error).
template <class S, Described T>
bool Decode(const void* data, std::size_t size, T& value) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  if (!detail::ValidStream(bytes, size)) return false;
  detail::Form<S, T>::ReadBody(bytes, value);
  return true;
}

}  // namespace fabric::Serialization::StlDTree
