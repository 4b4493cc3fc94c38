// Tests only: a structure's settings-file text under the ordered file
// strategy, and reading such a text back the way the control tool does
// (container, schema check, then the structure).
#pragma once

#include <string>

#include "Loom/serialize_util/serialize_util.h"
#include "common_files/conv.h"
#include "fabric/serialization/schema.h"
#include "settings/pondix/ordered_file_strategy.h"

namespace Vigil::Settings::testing {

using Loom::SerializeUtil::DataFormat;

inline constexpr const OrderedFileSerializationStrategy* kOrdered = nullptr;

// The file text of `value` as it is written to disk (INI as multibyte text).
template <class T>
std::string FileText(const T& value, DataFormat::Type format) {
  using namespace Loom::SerializeUtil;
  if (format == DataFormat::Xml)
    return [&] {
      auto bytes = Loom::SerializeUtil::Serialize(value, ContainerSelector<DataFormat::Xml>::Create(), kOrdered);
      return std::string(bytes->begin(), bytes->end());
    }();
  auto bytes = Loom::SerializeUtil::Serialize(value, ContainerSelector<DataFormat::Ini>::Create(), kOrdered);
  const std::wstring wide(reinterpret_cast<const wchar_t*>(bytes->data()),
                          bytes->size() / sizeof(wchar_t));
  return CommonFiles::conv::ConvertWString()(wide);
}

inline fabric::Serialization::ConstContainerPtr ParseFile(const std::string& text,
                                                         DataFormat::Type format) {
  using namespace Loom::SerializeUtil;
  if (format == DataFormat::Xml) return ContainerSelector<DataFormat::Xml>::Create(text);
  return ContainerSelector<DataFormat::Ini>::Create(text);
}

// Checks the names of `text`, then reads it into a fresh T.
template <class T>
T ReadFile(const std::string& text, DataFormat::Type format) {
  const auto container = ParseFile(text, format);
  fabric::Serialization::SchemaValidator<T>::Validate(*container, kOrdered);
  T value;
  fabric::Serialization::Serializer<T>::Deserialize(value, *container, kOrdered);
  return value;
}

inline const char* FormatName(DataFormat::Type format) {
  return format == DataFormat::Xml ? "XML" : "INI";
}

}  // namespace Vigil::Settings::testing
