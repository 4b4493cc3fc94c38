// Validators of the on-access and on-demand scan settings: an enabled scan
// area, sensible action pairs, area path lengths and (for local file systems)
// existence, well-formed file and threat masks, single-line descriptions;
// on-access also the fixed scanner count and the areas' users and groups.
// A missing local area path and an unknown user or group are warnings; all
// else is an error.
#pragma once

#include <string>

#include "configurator_iface/src/oas_settings.h"
#include "configurator_iface/src/ods_settings.h"
#include "settings/pondix/settings/validators/validator.h"

namespace Vigil {
namespace Validation {

template <>
void Validator<Vigil::Settings::ODSSettings>::Validate(const Vigil::Settings::ODSSettings& value);
template <>
void Validator<Vigil::Settings::OASSettings>::Validate(const Vigil::Settings::OASSettings& value);

namespace Details {

// Longest area path and mask, in characters ("re:" not counted).
inline constexpr unsigned kMaxMaskLength = 4096;
// The only number of on-access scanners the control tool may send.
inline constexpr unsigned kOasScanners = 4;

void ValidateOds(const Vigil::Settings::ODSSettings& s, ValidationContext& c);
void ValidateOas(const Vigil::Settings::OASSettings& s, ValidationContext& c);

// The action rules of one first/second pair, by number (1 Cure, 2 Remove,
// 3 Recommended, 4 Quarantine, 5 Skip); true when the rule finds a fault.
bool CheckEqual(int first, int second);
bool CheckSecondActionAfterSkip(int first, int second);
bool CheckInvalidActionAfterRemove(int first, int second);
bool CheckQuarantineAfterRecommended(int first, int second);
bool CheckSecondActionRecommended(int second);
void ValidateActions(int first, int second, const InvalidAction::Location& location,
                     ValidationContext& c);

// True when `mask` fits `limit` characters, "re:" of an expression not counted.
bool CheckMaskLength(const std::wstring& mask, unsigned limit);
// True when the matcher of the mask can be built.
bool CheckFileMask(const std::wstring& mask);
bool CheckThreatMask(const std::wstring& mask);

// Warnings for a user or group that the system does not know.
void ValidateUserName(const std::string& name, ValidationContext& c);
void ValidateGroupName(const std::string& name, ValidationContext& c);

// Existence of a path of any length (symbolic links as CheckPathExists).
bool CheckPathExistsLong(const std::string& path);
// The same as an error number: 0 when the path exists.
int PathErrorLong(const std::string& path);

}  // namespace Details
}  // namespace Validation
}  // namespace Vigil
