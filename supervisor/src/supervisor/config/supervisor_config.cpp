#include "supervisor/src/supervisor/config/supervisor_config.h"

#include "Loom/serialize_util/serialize_util.h"
#include "Loom/settings/file_strategy.h"
#include "fabric/serialization/errors.h"
#include "fabric/text/string_conv.h"

namespace Loom {
namespace Supervisor {

namespace {

// The key's tag as the structure declares it.
const fabric::Serialization::Tag kListenAddress(1, L"ListenAddress");

fabric::Serialization::ConstContainerPtr Parse(const std::string& text) {
  return Loom::SerializeUtil::ContainerSelector<Loom::SerializeUtil::DataFormat::Ini>::Create(
      text);
}

// The address as every program takes it. The container refuses a text no
// settings file carries (carried_text.h): cut at a NUL the address would name
// another socket. That refusal is the address's own message here.
std::string ReadAddress(const fabric::Serialization::Container& container) {
  std::wstring wide;
  try {
    container.Get(kListenAddress, wide);
  } catch (const fabric::Serialization::ContainerElementAccessError& e) {
    if (e.Reason() == fabric::Serialization::ContainerElementAccessError::InvalidData)
      throw ListenAddressHoldsControl();
    throw;
  }
  return fabric::text::string_conv<char, wchar_t>(wide);
}

}  // namespace

void ReadSupervisorConfigText(SupervisorConfig& config, const std::string& text) {
  const fabric::Serialization::ConstContainerPtr container = Parse(text);
  const std::string address = ReadAddress(*container);
  fabric::Serialization::Serializer<SupervisorConfig>::Deserialize(
      config, *container, static_cast<const Loom::Settings::FileSerializationStrategy*>(nullptr));
  config.ListenAddress = address;
}

std::optional<std::string> ReadListenAddressText(const std::string& text) {
  const fabric::Serialization::ConstContainerPtr container = Parse(text);
  if (!container->Exists(kListenAddress)) return std::nullopt;
  return ReadAddress(*container);
}

std::optional<std::string> ReadListenAddress(const std::string& path) {
  const Loom::SerializeUtil::BinaryBufferP bytes =
      Loom::SerializeUtil::ReadBinaryFile<Loom::SerializeUtil::DataFormat::Ini>(path);
  return ReadListenAddressText(std::string(bytes->begin(), bytes->end()));
}

void ReadSupervisorConfig(SupervisorConfig& config, const std::string& path) {
  const Loom::SerializeUtil::BinaryBufferP bytes =
      Loom::SerializeUtil::ReadBinaryFile<Loom::SerializeUtil::DataFormat::Ini>(path);
  ReadSupervisorConfigText(config, std::string(bytes->begin(), bytes->end()));
}

}  // namespace Supervisor
}  // namespace Loom
