/*
 * Checks on-access and on-demand scan settings and gathers the findings in a ValidationContext,
 * without stopping at the first. Both Validate specializations pass their context to ValidateOas
 * or ValidateOds, which run the same template steps over scan areas, actions, paths, masks and
 * descriptions; on-access adds the scanner count and the account look-ups. The steps share nothing
 * but the context, so their order decides the order of the findings. Local paths, users and groups
 * are looked up on the running system, so the warnings depend on the machine.
 */
#include "settings/pondix/settings/validators/oas_ods_common.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <sys/stat.h>

#include <cassert>
#include <cerrno>
#include <climits>
#include <memory>
#include <mutex>
#include <vector>

#include <boost/algorithm/string/trim.hpp>

#include "common_files/conv.h"
#include "common_files/exception.h"
#include "include/vigil/file_utils.h"
#include "include/vigil/regex_matcher.h"

namespace Vigil {
namespace Validation {
namespace Details {
namespace {

// The settings' own action enums are cast to int and compared with these numbers, so both enums
// must keep the same numbering.
enum ActionNumber { kCure = 1, kRemove = 2, kRecommended = 3, kQuarantine = 4, kSkip = 5 };

// Look-up buffer when the system suggests no size; grown on ERANGE up to the
// cap, so that a large group is found rather than reported missing.
constexpr long kDefaultLookupBuffer = 100;
// With a start of 100 the sizes double up to 13107200, the 18th try; the next would pass this cap
// of 16777216 and the search ends as not found.
constexpr size_t kMaxLookupBuffer = 1 << 24;

std::string Narrow(const std::wstring& text) { return CommonFiles::conv::ConvertWString()(text); }

template <class E, class... Args>
void Error(ValidationContext& c, Args&&... args) {
  c.AddError(std::make_shared<E>(std::forward<Args>(args)...));
}

// sysconf gives -1 when there is no fixed limit. The sign is tested before the cast, as -1 turned
// into size_t would exceed the cap and Found would never call the look-up.
size_t SuggestedSize(int name) {
  const long size = ::sysconf(name);
  return static_cast<size_t>(size > 0 ? size : kDefaultLookupBuffer);
}

// Runs `lookup(buffer, size, &found)` (a getpwnam_r or getgrnam_r call) with a
// buffer that grows while the answer is ERANGE. True when an entry was found.
template <class Lookup>
bool Found(size_t suggested, Lookup lookup) {
  for (size_t size = suggested; size <= kMaxLookupBuffer; size *= 2) {
    std::vector<char> buffer(size);
    bool found = false;
    const int rc = lookup(buffer.data(), buffer.size(), found);
    if (rc == ERANGE) continue;
    // Codes other than ERANGE end the search at once. A zero code alone is not enough, because the
    // look-ups also return 0 when there is simply no such entry.
    return rc == 0 && found;
  }
  return false;
}

// One enabled area is enough. A list of disabled areas gives the finding once; an empty list gives
// it twice, from the first check and again after the loop, and the tests expect both.
template <class Settings>
void ValidateScanArea(const Settings& s, ValidationContext& c) {
  if (s.ScanScope.empty()) Error<ScanAreaAbsent>(c);
  for (const auto& area : s.ScanScope)
    if (area->UseScanArea) return;
  Error<ScanAreaAbsent>(c);
}

// Disabled areas are checked as well. Within an area the order is infected, suspicious, then the
// pairs by verdict, which count only while UseAdvancedActions is on.
template <class Settings>
void ValidateAllActions(const Settings& s, ValidationContext& c) {
  using Loc = InvalidAction::Location;
  unsigned i = 0;
  for (const auto& area : s.ScanScope) {
    const auto& ss = area->ScanSettings;
    ValidateActions(static_cast<int>(ss.InfectedFirstAction), static_cast<int>(ss.InfectedSecondAction),
                    Loc(i, Loc::Infected, Loom::Settings::VerdictType::Undefined), c);
    ValidateActions(static_cast<int>(ss.SuspiciousFirstAction),
                    static_cast<int>(ss.SuspiciousSecondAction),
                    Loc(i, Loc::Suspicious, Loom::Settings::VerdictType::Undefined), c);
    if (ss.UseAdvancedActions) {
      for (const auto& entry : ss.AdvancedActions)
        ValidateActions(static_cast<int>(entry->FirstAction), static_cast<int>(entry->SecondAction),
                        Loc(i, Loc::ByVerdict,
                            static_cast<Loom::Settings::VerdictType::Type>(entry->Verdict)),
                        c);
    }
    ++i;
  }
}

// Counts wide characters of the path as entered, blanks included: 4096 pass, 4097 don't. The text
// is narrowed only for the message.
template <class List>
void PathLengths(const List& areas, ValidationContext& c) {
  for (const auto& area : areas)
    if (area->AreaPath.Path.size() > kMaxMaskLength)
      Error<StringTooLong>(c, Narrow(area->AreaPath.Path), kMaxMaskLength);
}

template <class List>
void LocalPaths(const List& areas, InvalidScanAreaPath::Location::Type type,
                ValidationContext& c) {
  unsigned i = 0;
  for (const auto& area : areas) {
    // Blanks around the path are dropped before the look-up, and the warning shows the trimmed
    // path.
    const std::string path = boost::algorithm::trim_copy(Narrow(area->AreaPath.Path));
    if (static_cast<int>(area->AreaPath.FSType) == Vigil::Settings::FSType::Local) {
      // An empty path is not looked up but treated as missing, so it still gets its warning.
      const int error = path.empty() ? ENOENT : PathErrorLong(path);
      if (error != 0)
        c.AddWarning(std::make_shared<InvalidScanAreaPath>(
            InvalidScanAreaPath::Location(type, i), path, FoundByPathCheck(error)));
    }
    // Areas that are not local are counted too, so that the printed number matches the place in
    // the list.
    ++i;
  }
}

template <class Settings>
void ValidatePaths(const Settings& s, ValidationContext& c) {
  PathLengths(s.ScanScope, c);
  PathLengths(s.ExcludedFromScanScope, c);
  LocalPaths(s.ScanScope, InvalidScanAreaPath::Location::ScanScope, c);
  LocalPaths(s.ExcludedFromScanScope, InvalidScanAreaPath::Location::ExcludedFromScanScope, c);
}

// Length and syntax are judged independently, so one mask can give two errors.
void FileMasks(const std::vector<std::wstring>& masks, ScanScopeInvalidMask::Location::Type type,
               unsigned index, const char* property, ValidationContext& c) {
  for (const std::wstring& mask : masks) {
    if (!CheckMaskLength(mask, kMaxMaskLength))
      Error<StringTooLong>(c, Narrow(mask), kMaxMaskLength);
    if (!CheckFileMask(mask))
      Error<ScanScopeInvalidMask>(c, ScanScopeInvalidMask::Location(type, index, property));
  }
}

template <class Settings>
void ValidateMasks(const Settings& s, ValidationContext& c) {
  using Loc = ScanScopeInvalidMask::Location;
  unsigned i = 0;
  for (const auto& area : s.ScanScope) {
    // Null entries are ruled out by the caller; the assert checks this only in builds without
    // NDEBUG.
    assert(area && "settings lists hold no null entries");
    FileMasks(area->AreaMask, Loc::ScanScope, i, "AreaMask", c);
    FileMasks(area->ScanSettings.ExcludeMasks, Loc::ScanScope, i, "ExcludeMasks", c);
    for (const std::wstring& threat : area->ScanSettings.ExcludeThreats) {
      // A threat of blanks only is reported as empty, yet still goes through the two checks below
      // in its untrimmed form.
      if (boost::algorithm::trim_copy(threat).empty()) Error<EmptySetting>(c, "ExcludeThreats");
      if (!CheckMaskLength(threat, kMaxMaskLength))
        Error<StringTooLong>(c, Narrow(threat), kMaxMaskLength);
      if (!CheckThreatMask(threat))
        Error<ScanScopeInvalidMask>(c, Loc(Loc::ScanScope, i, "ExcludeThreats"));
    }
    ++i;
  }
  // Numbering starts afresh, because positions are relative to their own list.
  unsigned j = 0;
  for (const auto& area : s.ExcludedFromScanScope) {
    assert(area && "settings lists hold no null entries");
    FileMasks(area->AreaMask, Loc::ExcludedFromScanScope, j, "AreaMask", c);
    ++j;
  }
}

// A line feed or a carriage return anywhere in the description, even at its end, makes it
// multiline.
template <class List>
void Descriptions(const List& areas, InvalidAreaDesc::Location::Type type, ValidationContext& c) {
  unsigned i = 0;
  for (const auto& area : areas) {
    if (area->AreaDesc.GetValue().find_first_of(L"\n\r") != std::wstring::npos)
      Error<InvalidAreaDesc>(c, InvalidAreaDesc::Location(type, i));
    ++i;
  }
}

template <class Settings>
void ValidateDescriptions(const Settings& s, ValidationContext& c) {
  Descriptions(s.ScanScope, InvalidAreaDesc::Location::ScanScope, c);
  Descriptions(s.ExcludedFromScanScope, InvalidAreaDesc::Location::ExcludedFromScanScope, c);
}

// Names of areas with UseAccessUser off are ignored, so stale entries there cause no warnings.
template <class List>
void Users(const List& areas, ValidationContext& c) {
  for (const auto& area : areas) {
    if (!area->UseAccessUser) continue;
    for (const std::string& user : area->AccessUser.UserName) ValidateUserName(user, c);
    for (const std::string& group : area->AccessUser.UserGroup) ValidateGroupName(group, c);
  }
}

}  // namespace

// Skip followed by Skip is allowed, hence the exception: (2, 2) is a duplicate, (5, 5) is not.
bool CheckEqual(int first, int second) { return first != kSkip && second == first; }
bool CheckSecondActionAfterSkip(int first, int second) {
  return first == kSkip && second != kSkip;
}
bool CheckInvalidActionAfterRemove(int first, int second) {
  return first == kRemove && second == kQuarantine;
}
bool CheckQuarantineAfterRecommended(int first, int second) {
  return first == kRecommended && second == kQuarantine;
}
bool CheckSecondActionRecommended(int second) { return second == kRecommended; }

// The rules don't exclude each other. The pair (3, 3) is reported both as duplicating and as a
// second action of Recommended, in the order of these lines.
void ValidateActions(int first, int second, const InvalidAction::Location& location,
                     ValidationContext& c) {
  if (CheckEqual(first, second)) Error<DuplicatingActions>(c, location);
  if (CheckSecondActionAfterSkip(first, second)) Error<SecondActionAfterSkip>(c, location);
  if (CheckInvalidActionAfterRemove(first, second)) Error<InvalidActionAfterRemove>(c, location);
  if (CheckQuarantineAfterRecommended(first, second))
    Error<QuarantineAfterRecommended>(c, location);
  if (CheckSecondActionRecommended(second)) Error<InvalidSecondActionRecommended>(c, location);
}

// The prefix "re:" takes three characters, so with a limit of 4096 an expression may be 4099 long
// in total.
bool CheckMaskLength(const std::wstring& mask, unsigned limit) {
  if (MatcherFactory::IsRegexp(mask)) return mask.size() <= limit + 3;
  return mask.size() <= limit;
}

// Building the matcher is itself the check and the result is dropped. Only CommonFiles::Exception
// means a bad mask; other exceptions pass through to the caller.
bool CheckFileMask(const std::wstring& mask) {
  try {
    MatcherFactory::CreateFileNameMatcher(mask);
    return true;
  } catch (const CommonFiles::Exception&) {
    return false;
  }
}

// Works like CheckFileMask but with the virus name matcher, so threat masks are judged by the
// rules of that matcher.
bool CheckThreatMask(const std::wstring& mask) {
  try {
    MatcherFactory::CreateVirusNameMatcher(mask);
    return true;
  } catch (const CommonFiles::Exception&) {
    return false;
  }
}

// The suggested size is asked for once and kept for later calls. A look-up that fails gives the
// same warning as an unknown name, since Found tells the two apart no further.
void ValidateUserName(const std::string& name, ValidationContext& c) {
  static const size_t suggested = SuggestedSize(_SC_GETPW_R_SIZE_MAX);
  const bool found = Found(suggested, [&](char* buffer, size_t size, bool& hit) {
    struct passwd entry;
    struct passwd* result = nullptr;
    const int rc = ::getpwnam_r(name.c_str(), &entry, buffer, size, &result);
    hit = result != nullptr;
    return rc;
  });
  if (!found) c.AddWarning(std::make_shared<InvalidUserName>(name));
}

// Follows ValidateUserName with the group database. The entry points into the buffer, so only the
// hit flag leaves the lambda.
void ValidateGroupName(const std::string& name, ValidationContext& c) {
  static const size_t suggested = SuggestedSize(_SC_GETGR_R_SIZE_MAX);
  const bool found = Found(suggested, [&](char* buffer, size_t size, bool& hit) {
    struct group entry;
    struct group* result = nullptr;
    const int rc = ::getgrnam_r(name.c_str(), &entry, buffer, size, &result);
    hit = result != nullptr;
    return rc;
  });
  if (!found) c.AddWarning(std::make_shared<InvalidGroupName>(name));
}

// PATH_MAX counts the closing null, so a path of PATH_MAX - 1 bytes still takes the first branch.
// Longer ones can't be passed to a plain stat call.
int PathErrorLong(const std::string& path) {
  if (path.size() < PATH_MAX) {
    struct stat st;
    return TrustedStat(path, st);
  }
  // errno is read straight after the failed call, before other code can overwrite it.
  return Vigil::FileUtils::Access(path, F_OK) == 0 ? 0 : errno;
}

bool CheckPathExistsLong(const std::string& path) { return PathErrorLong(path) == 0; }

void ValidateOds(const Vigil::Settings::ODSSettings& s, ValidationContext& c) {
  ValidateScanArea(s, c);
  ValidateAllActions(s, c);
  ValidatePaths(s, c);
  ValidateMasks(s, c);
  ValidateDescriptions(s, c);
}

// The scanner count is compared with the fixed 4 and not with an earlier value, so 4 passes and
// any other number is reported as a change of a read-only property.
void ValidateOas(const Vigil::Settings::OASSettings& s, ValidationContext& c) {
  if (s.TotalScanners.GetValue() != kOasScanners)
    Error<TryModifyReadOnlyProperty>(c, "TotalScanners");
  ValidateScanArea(s, c);
  ValidateAllActions(s, c);
  ValidatePaths(s, c);
  Users(s.ScanScope, c);
  Users(s.ExcludedFromScanScope, c);
  ValidateMasks(s, c);
  ValidateDescriptions(s, c);
}

}  // namespace Details

// The findings land in the validator's own context_, from which the caller reads them afterwards.
template <>
void Validator<Vigil::Settings::ODSSettings>::Validate(const Vigil::Settings::ODSSettings& value) {
  Details::ValidateOds(value, context_);
}

template <>
void Validator<Vigil::Settings::OASSettings>::Validate(const Vigil::Settings::OASSettings& value) {
  Details::ValidateOas(value, context_);
}

}  // namespace Validation
}  // namespace Vigil
