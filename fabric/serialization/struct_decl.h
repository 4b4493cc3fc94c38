// One declaration per structure: its version and its fields (member, tag id,
// tag name, optional absent-value, minor version that introduced it) and its
// base structures, in declaration order. Serialize, Deserialize, the schema
// check and equality all derive from it, under every strategy.
//
//   struct ProductData {
//     int productId = 0;
//     std::wstring path;
//     StructList<TaskDescription> tasks;
//
//     FABRIC_STRUCT(ProductData, (1, 1),
//                   FABRIC_FIELD_N(productId, 1).SinceMinor(1),
//                   FABRIC_FIELD_N(path, 2).SinceMinor(1),
//                   FABRIC_FIELD_N(tasks, 3).SinceMinor(1))
//   };
//
// FABRIC_FIELD names the tag after the member, FABRIC_FIELD_N after its
// decimal id ("1", "2", ...), FABRIC_FIELD_AS gives the name explicitly.
// `.Default(v)` makes the field optional: read only when its tag exists,
// otherwise set to `v` (a value, or a callable taking the field).
// `.SinceMinor(k)`: under a versioning strategy, read only when the stored
// minor version is at least k; otherwise the field keeps its value.
// FABRIC_BASE(Base, id) keeps a base structure's part in a child container.
//
// The field's C++ type picks its adapter (adapters.h). Copying is the type's
// own; lists of structures (StructList) copy deeply.
#pragma once

#include <cstdint>
#include <tuple>
#include <type_traits>
#include <utility>

#include "fabric/serialization/adapters.h"
#include "fabric/serialization/container.h"
#include "fabric/serialization/errors.h"
#include "fabric/serialization/strategy.h"
#include "fabric/serialization/tag.h"

namespace fabric::Serialization {

namespace declare {

template <class>
struct MemberTraits;
template <class C, class M>
struct MemberTraits<M C::*> {
  using Owner = C;
  using Type = M;
};

struct NoDefault {};

template <auto Member, class Absent = NoDefault>
struct FieldDecl {
  using Owner = typename MemberTraits<decltype(Member)>::Owner;
  using Type = typename MemberTraits<decltype(Member)>::Type;
  static constexpr bool kOptional = !std::is_same_v<Absent, NoDefault>;
  static constexpr auto kMember = Member;

  std::uint32_t id;
  const wchar_t* name;
  unsigned short since_minor = 0;
  Absent absent{};

  constexpr Tag GetTag() const { return Tag(id, name); }

  constexpr FieldDecl SinceMinor(unsigned short minor_number) const {
    FieldDecl copy = *this;
    copy.since_minor = minor_number;
    return copy;
  }

  template <class V>
  constexpr FieldDecl<Member, V> Default(V value) const {
    return {id, name, since_minor, value};
  }

  void AssignAbsent(Type& field) const {
    if constexpr (std::is_invocable_v<const Absent&, Type&>)
      absent(field);
    else
      field = absent;
  }
};

template <class B>
struct BaseDecl {
  using Type = B;
  std::uint32_t id;
  const wchar_t* name;
  unsigned short since_minor = 0;

  constexpr Tag GetTag() const { return Tag(id, name); }
  constexpr BaseDecl SinceMinor(unsigned short minor_number) const {
    BaseDecl copy = *this;
    copy.since_minor = minor_number;
    return copy;
  }
};

template <class T, class... Items>
struct StructDecl {
  using Type = T;
  version_t version;
  std::tuple<Items...> items;
};

template <auto Member>
constexpr FieldDecl<Member> Field(std::uint32_t id, const wchar_t* name) {
  return {id, name};
}

template <class B>
constexpr BaseDecl<B> Base(std::uint32_t id, const wchar_t* name) {
  return {id, name};
}

template <class T, class... Items>
constexpr StructDecl<T, Items...> Struct(version_t version, Items... items) {
  const std::uint32_t ids[] = {items.id..., kVersionTagId};
  for (std::size_t i = 0; i < sizeof...(Items); ++i)
    for (std::size_t j = i + 1; j <= sizeof...(Items); ++j)
      if (ids[i] == ids[j]) throw "two entries of one structure share a tag id";
  return {version, {items...}};
}

}  // namespace declare

// The declaration of T, as a compile-time value.
template <Described T>
constexpr auto DeclOf() {
  return FabricStructDecl(static_cast<const T*>(nullptr));
}

namespace detail {

template <class S, class T, auto Member, class A>
void WriteItem(const declare::FieldDecl<Member, A>& field, const T& value, Container& c) {
  using F = typename declare::FieldDecl<Member, A>::Type;
  const F& v = value.*Member;
  if constexpr (WrappedEnum<F>)
    S::WrappedValueAccessor::WriteValue(c, field.GetTag(), v,
                                        static_cast<const AdapterFor<F, S>*>(nullptr));
  else
    S::OrdinaryValueAccessor::WriteValue(c, field.GetTag(), v,
                                         static_cast<const AdapterFor<F, S>*>(nullptr));
}

template <class S, class T, class B>
void WriteItem(const declare::BaseDecl<B>& base, const T& value, Container& c) {
  ContainerPtr child = c.CreateContainer(base.GetTag());
  Serializer<B>::Serialize(static_cast<const B&>(value), *child, static_cast<const S*>(nullptr));
}

template <class S>
bool SkippedByVersion(unsigned short since_minor, const version_t& stored) {
  return S::UseVersioning() && stored.second < since_minor;
}

// Where a structure is read from: a container, through the strategy's
// accessors. The byte form has a source of its own (binary_form.h) that
// follows the same reading rules below.
struct ContainerSource {
  const Container& c;

  template <class S>
  void ReadVersion(version_t& stored) const {
    S::ReadVersion(c, kVersionTag, stored.first, stored.second);
  }
  bool Exists(const Tag& tag) const { return c.Exists(tag); }

  template <class S, class F>
  void ReadField(const Tag& tag, F& v) const {
    if constexpr (WrappedEnum<F>)
      S::WrappedValueAccessor::ReadValue(c, tag, v,
                                         static_cast<const AdapterFor<F, S>*>(nullptr));
    else
      S::OrdinaryValueAccessor::ReadValue(c, tag, v,
                                          static_cast<const AdapterFor<F, S>*>(nullptr));
  }

  template <class S, class B>
  void ReadBase(const Tag& tag, B& base) const {
    ConstContainerPtr child = S::GetBaseClassContainer(c, tag);
    Serializer<B>::Deserialize(base, *child, static_cast<const S*>(nullptr));
  }
};

template <class S, class T, auto Member, class A, class Source>
void ReadItem(const declare::FieldDecl<Member, A>& field, T& value, const Source& source,
              const version_t& stored) {
  using D = declare::FieldDecl<Member, A>;
  if (SkippedByVersion<S>(field.since_minor, stored)) return;
  typename D::Type& v = value.*Member;
  if constexpr (D::kOptional) {
    if (!source.Exists(field.GetTag())) {
      field.AssignAbsent(v);
      return;
    }
  }
  source.template ReadField<S>(field.GetTag(), v);
}

template <class S, class T, class B, class Source>
void ReadItem(const declare::BaseDecl<B>& base, T& value, const Source& source,
              const version_t& stored) {
  if (SkippedByVersion<S>(base.since_minor, stored)) return;
  source.template ReadBase<S>(base.GetTag(), static_cast<B&>(value));
}

// The reading rules of every declared structure, whatever the source: the
// version check, then the fields in declaration order (optional fields take
// their absent value, fields of a later minor version than the one stored
// keep theirs).
template <class S, class T, class Source>
void ReadStruct(T& value, const Source& source) {
  static constexpr auto decl = DeclOf<T>();
  version_t stored(0, 0);
  if constexpr (S::UseVersioning()) {
    source.template ReadVersion<S>(stored);
    if (stored.first > decl.version.first) throw IncompatibleVersionError(__FILE__, __LINE__);
    if (stored.first < decl.version.first) throw IncompatibleVersionError(__FILE__, __LINE__);
  }
  std::apply([&](const auto&... item) { (ReadItem<S>(item, value, source, stored), ...); },
             decl.items);
}

template <class T, auto Member, class A>
bool ItemEqual(const declare::FieldDecl<Member, A>&, const T& a, const T& b) {
  return a.*Member == b.*Member;
}

template <class T, class B>
bool ItemEqual(const declare::BaseDecl<B>&, const T& a, const T& b) {
  return static_cast<const B&>(a) == static_cast<const B&>(b);
}

}  // namespace detail

// The serializer of every declared structure.
template <class T>
struct Serializer {
  template <class S>
  static void Serialize(const T& value, Container& c, const S* = nullptr) {
    static constexpr auto decl = DeclOf<T>();
    [[maybe_unused]] const auto scope = EnterCall<S>();
    if constexpr (S::UseVersioning())
      S::WriteVersion(c, kVersionTag, decl.version.first, decl.version.second);
    std::apply([&](const auto&... item) { (detail::WriteItem<S>(item, value, c), ...); },
               decl.items);
  }

  // Reads in place: fields not read keep their values, so callers read into a
  // freshly constructed structure. Throws what the container, the strategy or
  // a checked field throws; lists are replaced only when read whole.
  template <class S>
  static void Deserialize(T& value, const Container& c, const S* = nullptr) {
    [[maybe_unused]] const auto scope = EnterCall<S>();
    detail::ReadStruct<S>(value, detail::ContainerSource{c});
  }
};

template <class S, Described T>
void Serialize(const T& value, Container& c, const S* strategy = nullptr) {
  Serializer<T>::Serialize(value, c, strategy);
}

template <class S, Described T>
void Deserialize(T& value, const Container& c, const S* strategy = nullptr) {
  Serializer<T>::Deserialize(value, c, strategy);
}

// Field-by-field equality in declaration order, false at the first difference.
template <Described T>
bool FieldsEqual(const T& a, const T& b) {
  static constexpr auto decl = DeclOf<T>();
  return std::apply([&](const auto&... item) { return (detail::ItemEqual(item, a, b) && ...); },
                    decl.items);
}

}  // namespace fabric::Serialization

#define FABRIC_STRUCT(Type, Version, ...)                                            \
  friend constexpr auto FabricStructDecl(const Type*) {                               \
    using Self [[maybe_unused]] = Type;                                               \
    return ::fabric::Serialization::declare::Struct<Type>(                            \
        ::fabric::Serialization::version_t Version __VA_OPT__(, ) __VA_ARGS__);       \
  }                                                                                   \
  [[maybe_unused]] friend bool operator==(const Type& a, const Type& b) {             \
    return ::fabric::Serialization::FieldsEqual(a, b);                                \
  }

#define FABRIC_FIELD(member, id) \
  ::fabric::Serialization::declare::Field<&Self::member>(id, L"" #member)
#define FABRIC_FIELD_N(member, id) \
  ::fabric::Serialization::declare::Field<&Self::member>(id, L"" #id)
#define FABRIC_FIELD_AS(member, id, name) \
  ::fabric::Serialization::declare::Field<&Self::member>(id, name)
#define FABRIC_BASE(BaseType, id) \
  ::fabric::Serialization::declare::Base<BaseType>(id, L"" #id)
