// The enumeration pattern of the framework and its checked holder.
//
// An enumeration is a struct named after its concept with a nested plain
// `enum Type : int` (fixed numbers, possibly sparse) and, right after it, one
// macro that lists the values once and supplies every member:
//
//   struct TaskState {
//     enum Type : int { Unknown = 0, Stopped = 1, Started = 3 };
//     LOOM_ENUMERATION(TaskState,
//                      {Unknown, "Unknown"}, {Stopped, "Stopped"}, {Started, "Started"})
//   };
//
// The table's names are what files carry and what GetTypeName returns; any
// case is accepted when reading a name. An enumeration without names lists
// its valid numbers with LOOM_ENUMERATION_VALUES(Name, A, B, ...) and gets
// only the number members.
//
// Members, for an enumeration E with table T:
//   E()                   the table's first value
//   E(Type)               stores the value unchecked (so does operator=(Type))
//   explicit E(string)    GetTypeValue of the text
//   GetValue()            the held Type
//   GetValueStr()         GetTypeName of the held value
//   GetTypeName(Type)     its name; an unlisted number throws
//                         CommonFiles::Util::ItemToStringEnumError
//   GetTypeValue(string)  the number whose name matches, ignoring case under
//                         the global locale; no match throws
//                         CommonFiles::Util::StringToItemEnumError
//   CreateType(integer)   the Type of that number if listed; otherwise
//                         ItemToStringEnumError (the number cut to 32 bits)
//   ==                    equal numbers
// Errors name the enumeration by the struct's bare name.
//
// Values from outside (wire messages, events, stored records, files, command
// lines) follow one rule, kept here so that no reader decides it again:
// - A structure holds an enumeration field either in enum_value_wrap or as a
//   bare `Type`; no serializer takes an enumeration object itself.
// - Decoding a wrapped field refuses a value outside the table with the
//   enumeration's own error: CommonFiles::Util::ItemToStringEnumError (the
//   enumeration's name and the number) for a number, StringToItemEnumError
//   (the name and the text) for a name. Every reader that reads such fields
//   lists these among its errors, and nothing converts them on the way out.
// - A bare `Type` is a number in every form, read and written unchecked.
// - Hence whatever decoding accepted prints without throwing: a wrapper only
//   ever holds a listed value, so its name exists (GetValueStr, the file
//   strategies' writers), and a bare `Type` is written as its number. Only an
//   explicit GetTypeName of a bare number can still throw, and a caller that
//   does so documents it.
#pragma once

#include <cstddef>
#include <string>
#include <type_traits>
#include <utility>

namespace Loom::Settings {

// One row of a name table.
struct EnumName {
  int value;
  const char* name;
};

namespace detail {

[[noreturn]] void ThrowUnknownNumber(int number, const char* enum_name);
[[noreturn]] void ThrowUnknownName(const std::string& text, const char* enum_name);

// Index of the first row whose name equals `text` ignoring case, or -1.
int FindName(const EnumName* table, std::size_t count, const std::string& text);

constexpr int NumberOf(const EnumName& row) { return row.value; }
constexpr int NumberOf(int number) { return number; }

template <class Row, std::size_t N>
constexpr bool IsListed(const Row (&table)[N], int number) {
  for (const Row& row : table)
    if (NumberOf(row) == number) return true;
  return false;
}

template <class Row, std::size_t N>
constexpr bool NumbersUnique(const Row (&table)[N]) {
  for (std::size_t i = 0; i < N; ++i)
    for (std::size_t j = i + 1; j < N; ++j)
      if (NumberOf(table[i]) == NumberOf(table[j])) return false;
  return true;
}

constexpr char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

constexpr bool SameIgnoringAsciiCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (AsciiLower(*a) != AsciiLower(*b)) return false;
  return *a == *b;
}

// Names are read back ignoring case, so no two may differ only in case.
template <std::size_t N>
constexpr bool NamesUnique(const EnumName (&table)[N]) {
  for (std::size_t i = 0; i < N; ++i)
    for (std::size_t j = i + 1; j < N; ++j)
      if (SameIgnoringAsciiCase(table[i].name, table[j].name)) return false;
  return true;
}

// `number` (any integer or enumeration) if it is listed; compared at its full
// width, so a 64-bit number never matches a listed one by truncation.
template <class Row, std::size_t N, class Integer>
int CheckListed(const Row (&table)[N], const char* enum_name, Integer number) {
  if constexpr (std::is_enum_v<Integer>) {
    return CheckListed(table, enum_name, static_cast<std::underlying_type_t<Integer>>(number));
  } else {
    static_assert(std::is_integral_v<Integer> && !std::is_same_v<Integer, bool>,
                  "CreateType takes an integer");
    if (!std::in_range<int>(number) || !IsListed(table, static_cast<int>(number)))
      ThrowUnknownNumber(static_cast<int>(number), enum_name);
    return static_cast<int>(number);
  }
}

template <std::size_t N>
const char* NameOf(const EnumName (&table)[N], const char* enum_name, int number) {
  for (const EnumName& row : table)
    if (row.value == number) return row.name;
  ThrowUnknownNumber(number, enum_name);
}

template <std::size_t N>
int NumberOfName(const EnumName (&table)[N], const char* enum_name, const std::string& text) {
  const int index = FindName(table, N, text);
  if (index < 0) ThrowUnknownName(text, enum_name);
  return table[index].value;
}

}  // namespace detail

// Holds one enumeration object, and only a listed value once it has been given
// one: every setter passes the number through E::CreateType and keeps the old
// value when that throws. This is how structures hold enumeration fields.
template <class E>
class enum_value_wrap {
 public:
  using enum_type = E;
  using Type = typename E::Type;

  enum_value_wrap() = default;
  enum_value_wrap(const E& value) : held_(E::CreateType(value.GetValue())) {}
  explicit enum_value_wrap(Type value) : held_(E::CreateType(value)) {}

  const E& Get() const { return held_; }
  operator Type() const { return held_.GetValue(); }

  void Set(Type value) { held_ = E::CreateType(value); }
  void Set(const E& value) { Set(value.GetValue()); }
  enum_value_wrap& operator=(Type value) {
    Set(value);
    return *this;
  }

  // Plain copy and comparison of the held values through the adapter.
  template <class Adapter>
  void CopyTo(enum_value_wrap& target, const Adapter*) const {
    Adapter::Copy(held_, target.held_);
  }
  template <class Adapter>
  bool IsEqual(const enum_value_wrap& other, const Adapter*) const {
    return Adapter::IsEqual(held_, other.held_);
  }

  friend bool operator==(const enum_value_wrap& a, const enum_value_wrap& b) {
    return a.held_ == b.held_;
  }

 private:
  E held_;
};

}  // namespace Loom::Settings

// Members shared by both forms; `table` is the static array of rows.
#define LOOM_ENUMERATION_COMMON_(Name, table)                                                \
  static_assert(std::is_same_v<std::underlying_type_t<Type>, int>,                          \
                "an enumeration's Type is declared `enum Type : int`");                     \
  static_assert(::Loom::Settings::detail::NumbersUnique(table),                             \
                "a number is listed twice");                                                \
  static constexpr const char* kEnumName = #Name;                                           \
                                                                                             \
 private:                                                                                    \
  Type value_ = static_cast<Type>(::Loom::Settings::detail::NumberOf(table[0]));            \
                                                                                             \
 public:                                                                                     \
  Name() = default;                                                                          \
  Name(Type value) : value_(value) {}                                                        \
  /* A bare number is not a value: use CreateType. */                                        \
  Name(long long) = delete;                                                                  \
  Name& operator=(Type value) {                                                              \
    value_ = value;                                                                          \
    return *this;                                                                            \
  }                                                                                          \
  Type GetValue() const { return value_; }                                                   \
  template <class Integer>                                                                   \
  static Type CreateType(Integer number) {                                                   \
    return static_cast<Type>(                                                                \
        ::Loom::Settings::detail::CheckListed(table, kEnumName, number));                    \
  }                                                                                          \
  friend bool operator==(const Name& a, const Name& b) { return a.value_ == b.value_; }

// An enumeration with a name table: rows {Enumerator, "Name"}, first row the
// default value.
#define LOOM_ENUMERATION(Name, ...)                                                          \
  static constexpr ::Loom::Settings::EnumName kNames[] = {__VA_ARGS__};                      \
  LOOM_ENUMERATION_COMMON_(Name, kNames)                                                     \
  static_assert(::Loom::Settings::detail::NamesUnique(kNames),                              \
                "two names differ only in case");                                            \
  explicit Name(const std::string& name) : value_(GetTypeValue(name)) {}                     \
  static const char* GetTypeName(Type value) {                                               \
    return ::Loom::Settings::detail::NameOf(kNames, kEnumName, value);                       \
  }                                                                                          \
  static Type GetTypeValue(const std::string& name) {                                        \
    return static_cast<Type>(::Loom::Settings::detail::NumberOfName(kNames, kEnumName, name)); \
  }                                                                                          \
  const char* GetValueStr() const { return GetTypeName(value_); }

// An enumeration without names: its valid numbers, the first the default.
#define LOOM_ENUMERATION_VALUES(Name, ...)                   \
  static constexpr int kNumbers[] = {__VA_ARGS__};           \
  LOOM_ENUMERATION_COMMON_(Name, kNumbers)
