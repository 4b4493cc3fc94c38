// The validator of a settings structure: Validator<T>(...).Validate(value)
// collects what is wrong with `value` into the validator's context, as errors
// (and, for the scan settings, warnings). Findings are never thrown; the only
// exception a check raises is the unknown-enumeration error of
// Details::ThrowUnknwonEnumValue. A validator checks one structure once.
//
// Path tests look at this machine's file system, with this process's rights
// and current folder. They follow a symbolic link only when it belongs to root
// or to this process's user: a link that another user planted in a shared
// folder does not decide whether a setting is accepted.
#pragma once

#include <sys/stat.h>

#include <string>
#include <vector>

#include "settings/pondix/settings/validation_errors.h"

namespace Loom::Settings {
struct UpdateSettings;
struct EventManagerSettings;
}  // namespace Loom::Settings
namespace ConfiguratorIface::Settings {
struct ProductSettings;
struct AVSSettings;
}  // namespace ConfiguratorIface::Settings
namespace Vigil::Settings {
struct RollbackSettings;
struct QSSettings;
struct SnmpSettings;
struct StatisticsSettings;
struct QuarantineSettings;
struct EventStorageSettings;
struct NotifierSettings;
}  // namespace Vigil::Settings

namespace Vigil {
namespace Validation {

template <class T>
class Validator {
 public:
  // Adds the findings about `value` to the context; throws only
  // std::runtime_error for an enumeration value without meaning.
  void Validate(const T& value);

  const ValidationContext& Context() const { return context_; }
  const ValidationContext::Findings& GetErrors() const { return context_.GetErrors(); }
  const ValidationContext::Findings& GetWarnings() const { return context_.GetWarnings(); }

 protected:
  ValidationContext& MutableContext() { return context_; }

 private:
  ValidationContext context_;
};

#define VIGIL_VALIDATOR_OF(Type) \
  template <>                   \
  void Validator<Type>::Validate(const Type& value);
VIGIL_VALIDATOR_OF(Vigil::Settings::RollbackSettings)
VIGIL_VALIDATOR_OF(Vigil::Settings::QSSettings)
VIGIL_VALIDATOR_OF(ConfiguratorIface::Settings::AVSSettings)
VIGIL_VALIDATOR_OF(Vigil::Settings::SnmpSettings)
VIGIL_VALIDATOR_OF(Vigil::Settings::StatisticsSettings)
VIGIL_VALIDATOR_OF(Vigil::Settings::QuarantineSettings)
VIGIL_VALIDATOR_OF(Loom::Settings::EventManagerSettings)
VIGIL_VALIDATOR_OF(Vigil::Settings::EventStorageSettings)
VIGIL_VALIDATOR_OF(Vigil::Settings::NotifierSettings)
VIGIL_VALIDATOR_OF(Loom::Settings::UpdateSettings)
VIGIL_VALIDATOR_OF(ConfiguratorIface::Settings::ProductSettings)
#undef VIGIL_VALIDATOR_OF

namespace Details {

// Transport prefixes of an SNMP master agent address, tried in this order,
// and the limit of what follows the prefix.
inline constexpr const char* kSnmpTransports[] = {
    "udp:", "tcp:", "unix:", "ipx:", "aal5pvc:", "pvc:", "udp6:",
    "udpv6:", "udpipv6:", "tcp6:", "tcpv6:", "tcpipv6:"};
inline constexpr unsigned kSnmpAddressLimit = 256;

void ValidateSnmp(const Vigil::Settings::SnmpSettings& s, ValidationContext& c);
void ValidateStatistics(const Vigil::Settings::StatisticsSettings& s, ValidationContext& c);
void ValidateQuarantine(const Vigil::Settings::QuarantineSettings& s, ValidationContext& c);
void ValidateEventManager(const Loom::Settings::EventManagerSettings& s, ValidationContext& c);
void ValidateEventStorage(const Vigil::Settings::EventStorageSettings& s, ValidationContext& c);
// Throws std::runtime_error for an enabled notification whose recipient list
// choice has no meaning.
void ValidateNotifier(const Vigil::Settings::NotifierSettings& s, ValidationContext& c);
void ValidateUpdater(const Loom::Settings::UpdateSettings& s, ValidationContext& c);
void ValidateProduct(const ConfiguratorIface::Settings::ProductSettings& s, ValidationContext& c);

// True when `address`, less a known transport prefix, is at most `limit` bytes.
bool CheckMasterAgentAddress(const std::string& address, unsigned limit);

// Checks the event storage folder `path`; `st` receives the information of
// the folder, or of its direct parent when the folder does not exist yet.
// True when `st` was filled.
bool CheckEventStorageFolderPath(const std::string& path, struct stat& st,
                                 ValidationContext& c);

// Cuts `path` to its parent folder; false when it has none.
bool GetParent(std::string& path);

// True when no entry holds anything but white space.
bool EmtpyRecipients(const std::vector<std::wstring>& recipients);

void ValidateProductPath(const std::wstring& path, const char* property, ValidationContext& c);
void ValidateRelativeProductPath(const std::wstring& base, const std::wstring& name,
                                 const char* property, ValidationContext& c);

// The file information of `path`, as stat() gives it, except that a symbolic
// link on the way is followed only when root or this process's user owns it.
// 0 on success, otherwise the reason as an errno value (ELOOP for a link that
// is not followed). A relative path starts at the current folder.
int TrustedStat(const std::string& path, struct stat& st);

// True when `path` exists (TrustedStat succeeds).
bool CheckPathExists(const std::string& path);

// What a failed TrustedStat found, for InvalidPath: empty for a path that is
// not there (ENOENT), "a symbolic link on the way is not followed" for ELOOP,
// otherwise the system's text for the error ("Permission denied", ...).
std::string FoundByPathCheck(int error);

// Throws std::runtime_error "Property <property> has unknown enum value: <value>".
[[noreturn]] void ThrowUnknwonEnumValue(const char* property, long long value);

}  // namespace Details
}  // namespace Validation
}  // namespace Vigil
