#include "supervisor/src/supervisor/config/supervisor_config.h"

#include <vector>

#include <boost/algorithm/string/predicate.hpp>

#include "Loom/serialize_util/serialize_util.h"
#include "Loom/settings/file_strategy.h"
#include "fabric/text/string_conv.h"

namespace Loom {
namespace Supervisor {

void ReadSupervisorConfigText(SupervisorConfig& config, const std::string& text) {
  const fabric::Serialization::ConstContainerPtr container =
      Loom::SerializeUtil::ContainerSelector<Loom::SerializeUtil::DataFormat::Ini>::Create(text);
  fabric::Serialization::Serializer<SupervisorConfig>::Deserialize(
      config, *container, static_cast<const Loom::Settings::FileSerializationStrategy*>(nullptr));
}

std::optional<std::string> ReadListenAddressText(const std::string& text) {
  const fabric::Serialization::ConstContainerPtr container =
      Loom::SerializeUtil::ContainerSelector<Loom::SerializeUtil::DataFormat::Ini>::Create(text);
  std::vector<std::wstring> names;
  container->GetFieldNames(names);
  for (const std::wstring& name : names) {
    if (!boost::algorithm::iequals(name, L"ListenAddress")) continue;
    const fabric::Serialization::Tag tag(0, name.c_str());
    // One value reads as an array of one; repeated keys are an array.
    std::wstring wide;
    container->GetArray(tag)->Get(0, wide);
    // Converted piece by piece around NULs, which the locale's conversion
    // stops at: an address cut there would name another socket.
    std::string address;
    std::size_t from = 0;
    for (std::size_t nul; (nul = wide.find(L'\0', from)) != std::wstring::npos; from = nul + 1)
      address += fabric::text::string_conv<char, wchar_t>(wide.substr(from, nul - from)) + '\0';
    address += fabric::text::string_conv<char, wchar_t>(wide.substr(from));
    return address;
  }
  return std::nullopt;
}

std::optional<std::string> ReadListenAddress(const std::string& path) {
  const Loom::SerializeUtil::BinaryBufferP bytes =
      Loom::SerializeUtil::ReadBinaryFile<Loom::SerializeUtil::DataFormat::Ini>(path);
  return ReadListenAddressText(std::string(bytes->begin(), bytes->end()));
}

void ReadSupervisorConfig(SupervisorConfig& config, const std::string& path) {
  Loom::SerializeUtil::Struct<SupervisorConfig, Loom::SerializeUtil::DataFormat::Ini,
                              Loom::Settings::FileSerializationStrategy>::Deserialize(config,
                                                                                        path);
}

}  // namespace Supervisor
}  // namespace Loom
