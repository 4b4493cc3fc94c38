// The schema check of settings files: before a file's container is read into
// a structure, the names at each level are checked against the names the
// structure declares. The comparison and its messages belong to the checking
// strategy (`CheckFieldNames`); this header walks the declaration: the
// structure's own names, then every nested structure, then every element of
// every list of structures. Values, kinds and missing simple properties are
// left to deserialization. A back end that cannot list names is not checked.
#pragma once

#include <array>
#include <tuple>

#include "fabric/serialization/struct_decl.h"

namespace fabric::Serialization {

// Marks the two hooks that only strategies with schema checks provide.
struct SchemaValidationStrategyTag {};

struct SchemaValidatorBase {
  template <class S>
  static void CheckSchema(const Container& c, const wchar_t* const* first,
                          const wchar_t* const* last, const SchemaValidationStrategyTag*) {
    S::CheckFieldNames(c, first, last);
  }

  template <class Validator, class S>
  static void Validate(const Container& c, const Tag& tag, const SchemaValidationStrategyTag*) {
    S::template Validate<Validator>(c, tag, static_cast<const Validator*>(nullptr));
  }
};

// Carries the check into the child container of a nested structure.
template <class StructValidator, class S>
struct StructValueValidator {
  static void Validate(const Container& c, const Tag& tag) {
    ConstContainerPtr child = c.GetContainer(tag);
    StructValidator::Validate(*child, static_cast<const S*>(nullptr));
  }
};

// Carries the check into every element of a list of structures, in order.
template <class StructValidator, class S>
struct StructPtrArrayValueValidator {
  static void Validate(const Container& c, const Tag& tag) {
    ConstArrayPtr array = c.GetArray(tag);
    for (unsigned i = 0; i < array->Size(); ++i) {
      ConstContainerPtr child = array->GetContainer(i);
      StructValidator::Validate(*child, static_cast<const S*>(nullptr));
    }
  }
};

template <class T>
struct SchemaValidator {
  // The declared entry names, in declaration order.
  static constexpr auto Names() {
    constexpr auto decl = DeclOf<T>();
    return std::apply(
        [](const auto&... item) {
          return std::array<const wchar_t*, sizeof...(item)>{item.name...};
        },
        decl.items);
  }

  template <class S>
  static void Validate(const Container& c, const S* = nullptr) {
    static constexpr auto names = Names();
    static constexpr auto decl = DeclOf<T>();
    constexpr SchemaValidationStrategyTag* marker = nullptr;
    [[maybe_unused]] const auto scope = EnterCall<S>();
    SchemaValidatorBase::CheckSchema<S>(c, names.data(), names.data() + names.size(), marker);
    std::apply([&](const auto&... item) { (ValidateNested<S>(item, c), ...); }, decl.items);
    std::apply([&](const auto&... item) { (ValidateList<S>(item, c), ...); }, decl.items);
  }

 private:
  template <class S, class Item>
  static void ValidateNested(const Item& item, const Container& c) {
    if constexpr (requires { typename Item::Type; }) {
      using F = typename Item::Type;
      if constexpr (Described<F>)
        SchemaValidatorBase::Validate<StructValueValidator<SchemaValidator<F>, S>, S>(
            c, item.GetTag(), nullptr);
    }
  }

  template <class S, class Item>
  static void ValidateList(const Item& item, const Container& c) {
    if constexpr (requires { typename Item::Type; }) {
      using F = typename Item::Type;
      if constexpr (IsStructList<F>::value)
        SchemaValidatorBase::Validate<
            StructPtrArrayValueValidator<SchemaValidator<typename F::value_type::element_type>, S>,
            S>(c, item.GetTag(), nullptr);
    }
  }
};

// Checks `c` against T's schema; `value` is not read or changed.
template <class S, Described T>
void ValidateSchema(const T& value, const Container& c, const S* strategy = nullptr) {
  SchemaValidator<T>::Validate(c, strategy);
}

}  // namespace fabric::Serialization
