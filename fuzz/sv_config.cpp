// Fuzz target: the supervisor's configuration file text through the file's
// one reader, as each program uses it: whole by the supervisor and svctl
// (ReadSupervisorConfigText), its address alone by the control tool and the
// desktop client (ReadListenAddressText). A text that is not a configuration
// ends in the reader's documented errors (the INI reader's and the
// container's, fabric::Error, the enumeration's name error and the control
// character refusal); any other exception, crash or sanitizer report is a
// fault. The programs must agree: what the supervisor listens on is what the
// tools connect to, and a NUL or another control character in the address is
// refused by all with one message. What reads is written again in the same
// strategy without error.
#include "fuzz/fuzz_target.h"
#include <clocale>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>

#include "Loom/settings/file_strategy.h"
#include "common_files/exception.h"
#include "fabric/error/error.h"
#include "fabric/serialization/ini_container.h"
#include "supervisor/src/supervisor/config/supervisor_config.h"

namespace fuzz::sv_config {

namespace {

using Loom::Supervisor::ListenAddressHoldsControl;

// What one program's reading gave: the address, or why it refused.
struct Reading {
  std::optional<std::string> address;
  std::string refusal;
};

template <class Read>
Reading Outcome(Read read) {
  Reading reading;
  try {
    reading.address = read();
  } catch (const ListenAddressHoldsControl& e) {
    reading.refusal = e.what();
  } catch (const fabric::Error&) {
    reading.refusal = "fabric";
  } catch (const CommonFiles::Util::StringToItemEnumError&) {
    reading.refusal = "enumeration";
  }
  return reading;
}

}  // namespace

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  static const bool locale = std::setlocale(LC_ALL, "C.UTF-8") != nullptr;
  (void)locale;
  const std::string text(reinterpret_cast<const char*>(data), size);
  Loom::Supervisor::SupervisorConfig config("", "", "");
  const Reading supervisor = Outcome([&]() -> std::optional<std::string> {
    Loom::Supervisor::ReadSupervisorConfigText(config, text);
    return config.ListenAddress;
  });
  const Reading tools = Outcome([&] { return Loom::Supervisor::ReadListenAddressText(text); });

  const std::string nul = ListenAddressHoldsControl().what();
  Check((supervisor.refusal == nul) == (tools.refusal == nul),
        "a control character in the address is refused by every program alike");
  if (supervisor.address) {
    Check(tools.address == supervisor.address,
          "the tools connect where the supervisor listens: " + *supervisor.address);
    auto written = fabric::Serialization::IniFile::CreateContainer();
    fabric::Serialization::Serializer<Loom::Supervisor::SupervisorConfig>::Serialize(
        config, *written, static_cast<const Loom::Settings::FileSerializationStrategy*>(nullptr));
  }
  return 0;
}

}  // namespace fuzz::sv_config
