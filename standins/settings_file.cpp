/*
 * Turns a settings structure into indented XML text and back. Both directions pass the same
 * strategy to the serializer, so what is written can be read by the same rules. Reading parses,
 * validates and only then fills the structure, and reports failures in these steps as
 * std::runtime_error with a readable message.
 */
#include "standins/settings_file.h"

#include <stdexcept>

#include "Loom/serialize_util/serialize_util.h"
#include "common_files/conv.h"
#include "fabric/serialization/errors.h"
#include "fabric/serialization/format.h"
#include "fabric/serialization/schema.h"
#include "fabric/serialization/xml_container.h"
#include "settings/pondix/ordered_file_strategy.h"

namespace Standins {

namespace {

using Loom::SerializeUtil::ContainerSelector;
using Loom::SerializeUtil::DataFormat;
// A null pointer holds no data, so only its type can tell the serializer and the validator which
// strategy is meant.
constexpr const Vigil::Settings::OrderedFileSerializationStrategy* kStrategy = nullptr;

}  // namespace

std::string WriteSettingsFile(const SettingsFile& file) {
  const auto container = ContainerSelector<DataFormat::Xml>::Create();
  fabric::Serialization::Serializer<SettingsFile>::Serialize(file, *container, kStrategy);
  std::string text = fabric::Serialization::ExpatXml::XmlTextConsts::Declaration;
  fabric::Serialization::ExpatXml::WriteIndented(*container, text);
  return text;
}

SettingsFile ReadSettingsFile(const std::string& text) {
  fabric::Serialization::ConstContainerPtr container;
  try {
    container = ContainerSelector<DataFormat::Xml>::Create(text);
  } catch (const std::exception&) {
    // A parser that throws and one that returns no container end in the same message below.
    container = nullptr;
  }
  if (!container) throw std::runtime_error("not an XML document");
  SettingsFile file;
  try {
    // Runs before the structure is filled, so a document that breaks the schema is reported
    // without being deserialized.
    fabric::Serialization::SchemaValidator<SettingsFile>::Validate(*container, kStrategy);
    fabric::Serialization::Serializer<SettingsFile>::Deserialize(file, *container, kStrategy);
  } catch (const fabric::Serialization::ContainerElementAccessError& e) {
    // Reasons other than the two named fall into the general text.
    const char* reason = e.Reason() == e.NotFound      ? "is missing"
                         : e.Reason() == e.InvalidType ? "is of an incorrect type"
                                                       : "contains incorrect data";
    throw std::runtime_error("the setting " + CommonFiles::conv::ConvertWString()(e.ElementName()) +
                             " " + reason);
  } catch (const std::exception& e) {
    throw std::runtime_error(e.what());
  }
  return file;
}

}  // namespace Standins
