/*
 * Builds the message texts of the settings findings. Each WhatImpl picks a format and hands it
 * with its arguments to Cached, which fills the finding's own message_ once and returns a pointer
 * into it; location objects supply the "section #number" part. Exceptions thrown on the way, from
 * formatting or from a name lookup, leave message_ empty and are turned into the generic text by
 * what() in the base class.
 */
#include "settings/pondix/settings/validation_errors.h"

#include <cassert>

#include <boost/format.hpp>

namespace Vigil {
namespace Validation {
namespace {

// Formats `format` with `args` into an empty cache; a filled cache is returned
// as it is. A failure leaves the cache empty, so a later call tries again.
template <class... Args>
const char* Cached(std::string& cache, const char* format, const Args&... args) {
  // Spares only the formatting: the callers' arguments, such as Where(), are built before the call
  // even when the cache is filled.
  if (cache.empty()) {
    // The number of arguments must match the placeholders, because boost::format throws otherwise
    // and what() would then show just the generic text.
    boost::format f(format);
    (f % ... % args);
    cache = f.str();
  }
  // Points into the finding's own string, so it must not outlive the finding.
  return cache.c_str();
}

}  // namespace

const char* SchedulePropertyUnset::WhatImpl() const {
  return Cached(message_, "Incorrect schedule, property %1%", property_);
}

const char* InvalidScheduleTime::ErrorReasonStr() const {
  switch (reason_) {
    case InvalidYear: return "the year value is invalid";
    case DayOutOfRange: return "the day value is not in the range (1-31)";
    case InvalidDate: return "the date value is invalid";
    case InvalidDayOfMonth: return "the day of month value is invalid";
    case InvalidDayOfWeek: return "the day of week value is invalid";
    case InvalidExecutionPeriod: return "the execution time period is invalid";
  }
  // Reached when reason_ holds a number that is none of the enumerators.
  return "Unknown";
}

const char* InvalidScheduleTime::WhatImpl() const {
  return Cached(message_, "Incorrect schedule time. Reason: %1%.", ErrorReasonStr());
}

const char* InvalidNotifierRecipients::WhatImpl() const {
  // Stored from 0 and shown from 1: index 0 prints as #1.
  return Cached(message_, "Incorrect settings, SmtpNotifies setting #%1% has empty recipient list",
                index_ + 1u);
}

const char* TryModifyReadOnlyProperty::WhatImpl() const {
  return Cached(message_, "Incorrect settings, property %1% is readonly", property_);
}

const char* InvalidPath::WhatImpl() const {
  // The empty path is tested first, so found_ is not shown for it.
  if (path_.empty())
    return Cached(message_, "Incorrect Settings, property %1% has invalid empty path", field_);
  if (found_.empty())
    return Cached(message_, "Incorrect Settings, property %1% has invalid path '%2%'", field_,
                  path_);
  return Cached(message_, "Incorrect Settings, property %1% has invalid path '%2%' (%3%)", field_,
                path_, found_);
}

const char* InvalidGroupName::WhatImpl() const {
  return Cached(message_, "Incorrect settings, group name '%1%' doesn't exists", name_);
}

const char* InvalidUserName::WhatImpl() const {
  return Cached(message_, "Incorrect settings, user name '%1%' doesn't exists", name_);
}

const char* AreaSectionName(int type) {
  // Takes an int so that the separate Type enumerations of both location classes can be passed;
  // both use 0 for ScanScope.
  return type == 0 ? "ScanScope" : "ExcludedFromScanScope";
}

ScanScopeInvalidMask::Location::Location(Type type, unsigned index, const char* property)
    : type_(type), index_(index), property_(property) {
  // Checked in debug builds only. The pointer is kept, not the text, so the text must outlive the
  // location and its copies.
  assert(property != nullptr && "a mask location names its property");
}

std::string ScanScopeInvalidMask::Location::Where() const {
  return (boost::format("%1% #%2%, property %3%") % AreaSectionName(type_) % (index_ + 1u) %
          property_)
      .str();
}

const char* ScanScopeInvalidMask::WhatImpl() const {
  return Cached(message_, "Incorrect settings, regex mask is invalid (%1%)", location_.Where());
}

std::string AreaLocation::Where() const {
  return (boost::format("%1% #%2%") % AreaSectionName(type_) % (index_ + 1u)).str();
}

const char* InvalidScanAreaPath::WhatImpl() const {
  if (path_.empty())
    return Cached(message_, "Incorrect Settings, empty path (%1%)", location_.Where());
  // The placeholders go by number, not by position: found_ is passed third but printed before the
  // location, as in "path '/a' can't be used: no access (ScanScope #1)".
  if (!found_.empty())
    return Cached(message_, "Incorrect Settings, path '%1%' can't be used: %3% (%2%)", path_,
                  location_.Where(), found_);
  return Cached(message_, "Incorrect Settings, path '%1%' doesn't exists (%2%)", path_,
                location_.Where());
}

const char* InvalidAreaDesc::WhatImpl() const {
  return Cached(message_, "Incorrect settings, multiline AreaDesc is invalid (%1%)",
                location_.Where());
}

// These names must match the fields of the settings files, since the messages use them to point
// the reader at the entry to change. The type picks the prefix, and ByVerdict has none.
const char* InvalidAction::Location::FirstActionPropertyName() const {
  switch (type_) {
    case Infected: return "InfectedFirstAction";
    case Suspicious: return "SuspiciousFirstAction";
    case ByVerdict: return "FirstAction";
  }
  return "XXXFirstAction";
}

const char* InvalidAction::Location::SecondActionPropertyName() const {
  switch (type_) {
    case Infected: return "InfectedSecondAction";
    case Suspicious: return "SuspiciousSecondAction";
    case ByVerdict: return "SecondAction";
  }
  return "XXXSecondAction";
}

std::string InvalidAction::Location::VerdictStr() const {
  return Loom::Settings::VerdictType::GetTypeName(verdict_);
}

std::string InvalidAction::Location::Where() const {
  // Only here is the verdict looked up, so a verdict number without a name does no harm to
  // Infected and Suspicious locations. Index 2 gives "ScanScope #3", followed by the verdict's
  // name for ByVerdict.
  if (type_ == ByVerdict)
    return (boost::format("%1% #%2%, verdict %3%") % "ScanScope" % (index_ + 1u) % VerdictStr())
        .str();
  return (boost::format("%1% #%2%") % "ScanScope" % (index_ + 1u)).str();
}

const char* InvalidActionAfterRemove::WhatImpl() const {
  // The second action is passed before the first here, following the order of the sentence;
  // SecondActionAfterSkip and DuplicatingActions pass the first one first.
  return Cached(message_, "Incorrect settings, %1% must not be Quarantine if %2% is Remove (%3%)",
                Loc().SecondActionPropertyName(), Loc().FirstActionPropertyName(), Loc().Where());
}

const char* QuarantineAfterRecommended::WhatImpl() const {
  return Cached(message_,
                "Incorrect settings, %1% mustn't be Quarantine if %2% is Recommended (%3%)",
                Loc().SecondActionPropertyName(), Loc().FirstActionPropertyName(), Loc().Where());
}

const char* InvalidSecondActionRecommended::WhatImpl() const {
  return Cached(message_, "Incorrect settings, %1% mustn't be Recommended (%2%)",
                Loc().SecondActionPropertyName(), Loc().Where());
}

const char* SecondActionAfterSkip::WhatImpl() const {
  return Cached(message_, "Incorrect settings, %1% is Skip, but %2% isn't Skip (%3%)",
                Loc().FirstActionPropertyName(), Loc().SecondActionPropertyName(), Loc().Where());
}

const char* DuplicatingActions::WhatImpl() const {
  return Cached(message_, "Incorrect settings, %1% is equal to %2% (%3%)",
                Loc().FirstActionPropertyName(), Loc().SecondActionPropertyName(), Loc().Where());
}

const char* StringTooLong::WhatImpl() const {
  // Works on a copy, so the finding keeps the full value. A value of 150 bytes is shown as its
  // first 100 and "...", and one of exactly 100 is shown whole. The cut counts bytes, not
  // characters.
  std::string shown = value_;
  if (shown.size() > kShownBytes) {
    shown.resize(kShownBytes);
    shown += "...";
  }
  return Cached(message_, "Incorrect settings, string is too long: '%1%'. Max. allowed size is %2%.",
                shown, max_size_);
}

const char* EmptySetting::WhatImpl() const {
  return Cached(message_, "Incorrect settings, %1% is empty.", name_);
}

const char* InvalidUrlSetting::WhatImpl() const {
  return Cached(message_, "Incorrect settings, URL setting has invalid characters (at %1%)",
                setting_);
}

}  // namespace Validation
}  // namespace Vigil
