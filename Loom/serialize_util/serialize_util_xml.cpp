// The XML form's containers, in an object of their own: a program that reads
// only INI files (halvgard-svctl) links none of the XML container, and so
// does not load the XML parser's library.
#include "Loom/serialize_util/serialize_util.h"

#include "fabric/serialization/xml_container.h"

namespace Loom::SerializeUtil {

namespace fs = fabric::Serialization;

fs::ContainerPtr ContainerSelector<DataFormat::Xml>::Create() {
  return fs::ExpatXml::CreateContainer("root");
}

fs::ConstContainerPtr ContainerSelector<DataFormat::Xml>::Create(const std::string& text) {
  return fs::ExpatXml::CreateContainerFromXml(text);
}

}  // namespace Loom::SerializeUtil
