// The strategy of the on-access, on-demand and schedule settings files (INI
// and XML containers).
//
// It is the checked file strategy (no "__VersionInfo" entry, enumerations by
// name read back in any case, the names of every level checked before a file
// is read) with every field routed through the tag filters, which fold a scan
// area's path ("Path") and a schedule's start time ("StartTime") into single
// text values. The filters rely on the generated serializers writing and
// reading fields strictly in tag order, hence the name. Enumeration errors
// name the field rather than the enumeration (InfectedFirstAction, not
// Action).
#pragma once

#include <string>

#include "Loom/settings/enum_value.h"
#include "Loom/settings/schema_validation.h"
#include "common_files/conv.h"
#include "common_files/exception.h"
#include "fabric/serialization/adapters.h"
#include "fabric/serialization/container.h"
#include "fabric/serialization/schema.h"
#include "fabric/serialization/strategy.h"
#include "fabric/serialization/tag.h"
#include "settings/pondix/tag_filter.h"

namespace Vigil::Settings {

struct OrderedFileSerializationStrategy : fabric::Serialization::BasicSerializationStrategy,
                                          Loom::Settings::SchemaValidationStrategyMixin {
  static constexpr bool UseVersioning() { return false; }

  // A new list: the area path filter, then the schedule start-rules filter.
  static TagFilterListPtr GetFilters();
  // The calling thread's filter container over the one shared filter list.
  static TagFilterContainer& GetFilterContainer();

  // Checks the names of this level of `container` against the allowed names
  // [first, last), as translated by a filter when one folds a run of them
  // (throws CommonFiles::Exception for a duplicated or unknown name). A
  // container that keeps no names is not checked.
  static void CheckFieldNames(const fabric::Serialization::Container& container,
                              const wchar_t* const* first, const wchar_t* const* last);

  template <class Validator>
  static void Validate(const fabric::Serialization::Container& container,
                       const fabric::Serialization::Tag& tag, const Validator*) {
    GetFilterContainer().Validate<Validator>(container, tag);
  }

  // Spans one structure's call; the outermost one on a thread starts and
  // ends with both runs of the thread's filter container closed.
  class CallScope {
   public:
    CallScope();
    ~CallScope();
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;
  };

  struct OrdinaryValueAccessor {
    template <class V, class Adapter>
    static void WriteValue(fabric::Serialization::Container& container,
                           const fabric::Serialization::Tag& tag, const V& value,
                           const Adapter* adapter) {
      GetFilterContainer().Set(container, tag, value, adapter);
    }
    template <class V, class Adapter>
    static void ReadValue(const fabric::Serialization::Container& container,
                          const fabric::Serialization::Tag& tag, V& value,
                          const Adapter* adapter) {
      GetFilterContainer().Get(container, tag, value, adapter);
    }
  };

  // An enumeration as the narrow text of its name, through the ordinary
  // accessor, so a filter's run receives names.
  struct WrappedValueAccessor {
    using NameAdapter = fabric::Serialization::SimpleValueAdapter<std::string>;

    // Throws ItemToStringEnumError naming the field when the held number has
    // no name.
    template <class E, class Adapter>
    static void WriteValue(fabric::Serialization::Container& container,
                           const fabric::Serialization::Tag& tag,
                           const Loom::Settings::enum_value_wrap<E>& value, const Adapter*) {
      std::string name;
      try {
        name = value.Get().GetValueStr();
      } catch (const CommonFiles::Util::ItemToStringEnumError& error) {
        if (*tag.Name() == L'\0') throw;
        throw CommonFiles::Util::ItemToStringEnumError(
            error.GetItemId(), CommonFiles::conv::ConvertWString()(tag.Name()));
      }
      OrdinaryValueAccessor::WriteValue(container, tag, name,
                                        static_cast<const NameAdapter*>(nullptr));
    }

    // Throws StringToItemEnumError naming the field for a name not in the
    // table; the field keeps its value then.
    template <class E, class Adapter>
    static void ReadValue(const fabric::Serialization::Container& container,
                          const fabric::Serialization::Tag& tag,
                          Loom::Settings::enum_value_wrap<E>& value, const Adapter*) {
      std::string name;
      OrdinaryValueAccessor::ReadValue(container, tag, name,
                                       static_cast<const NameAdapter*>(nullptr));
      try {
        value.Set(E(name));
      } catch (const CommonFiles::Util::StringToItemEnumError& error) {
        if (*tag.Name() == L'\0') throw;
        throw CommonFiles::Util::StringToItemEnumError(
            name, CommonFiles::conv::ConvertWString()(tag.Name()));
      }
    }
  };
};

// The settings-file entry points of the scan settings: the schema check
// (leaves `value` untouched), writing and reading.
template <fabric::Serialization::Described T>
void ValidateSchema(const T& value, const fabric::Serialization::Container& container,
                    const OrderedFileSerializationStrategy* strategy) {
  fabric::Serialization::SchemaValidator<T>::Validate(container, strategy);
}
template <fabric::Serialization::Described T>
void Serialize(const T& value, fabric::Serialization::Container& container,
               const OrderedFileSerializationStrategy* strategy) {
  fabric::Serialization::Serializer<T>::Serialize(value, container, strategy);
}
template <fabric::Serialization::Described T>
void Deserialize(T& value, const fabric::Serialization::Container& container,
                 const OrderedFileSerializationStrategy* strategy) {
  fabric::Serialization::Serializer<T>::Deserialize(value, container, strategy);
}

}  // namespace Vigil::Settings
