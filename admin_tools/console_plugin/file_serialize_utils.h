// Settings structures as the files and the single values that the user sees.
//
// Every settings structure has one file form (XML or INI) under its file
// strategy: the scan and schedule settings the ordered file strategy (area
// paths and start times folded into single values), all others the checked
// file strategy. What the tool writes is what it reads back. A structure that
// comes from the user (a file, or name=value items applied through its INI
// text) passes its name check, its reading and its validator; the validator's
// findings are printed here and decide whether the command goes on.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "Loom/serialize_util/data_format.h"
#include "Loom/settings/update_settings.h"
#include "admin_tools/console_plugin/ini_operations.h"
#include "configurator_iface/src/notifier_settings.h"
#include "configurator_iface/src/oas_settings.h"
#include "configurator_iface/src/ods_settings.h"
#include "configurator_iface/src/product_settings.h"
#include "configurator_iface/src/snmp_settings.h"
#include "configurator_iface/src/storage_settings.h"
#include "schedule/src/settings/schedule_settings.h"
#include "settings/pondix/settings/validators/schedule_validators.h"
#include "settings/pondix/settings/validators/validator.h"

// Every settings structure with a file form: X(structure).
#define HALVGARD_SETTINGS_FILE_STRUCTURES(X)    \
  X(Vigil::Settings::OASSettings)               \
  X(Vigil::Settings::ODSSettings)               \
  X(Vigil::Settings::Schedule::ScheduleSettings) \
  X(Vigil::Settings::QuarantineSettings)        \
  X(Vigil::Settings::EventStorageSettings)      \
  X(Vigil::Settings::NotifierSettings)          \
  X(ConfiguratorIface::Settings::AVSSettings)   \
  X(Vigil::Settings::StatisticsSettings)        \
  X(Vigil::Settings::QSSettings)                \
  X(Vigil::Settings::SnmpSettings)              \
  X(Vigil::Settings::RollbackSettings)          \
  X(Loom::Settings::EventManagerSettings)       \
  X(Loom::Settings::UpdateSettings)             \
  X(ConfiguratorIface::Settings::ProductSettings)

// The validators besides each structure's own: X(structure, validator).
#define HALVGARD_SETTINGS_FILE_EXTRA_VALIDATORS(X)                                        \
  X(Vigil::Settings::Schedule::ScheduleSettings, Vigil::Validation::UpdateScheduleValidator) \
  X(Vigil::Settings::Schedule::ScheduleSettings, Vigil::Validation::OasScheduleValidator)

// Writes the whole of `settings` in `format` (XML: re-indented when
// `normalise`, declaration first; INI: converted to the locale's multibyte
// text, '?' for what it cannot encode) on `out` and flushes it. The text is
// made whole first: a failure writes nothing. Throws application_error "The
// data serialization format is unknown." for a format other than XML or INI.
template <class T>
void write_structure(const T& settings, Loom::SerializeUtil::DataFormat::Type format,
                     std::ostream& out, bool normalise);

// Reads the settings file at `path` in `format` into `settings`, checks it
// with V and prints its findings (Details::Validate). 0, or 3 when there were
// only warnings; errors end in the "Validation error" failure. Throws what
// reading throws (Details::read_structure_impl).
template <class T, class V = Vigil::Validation::Validator<T>>
int read_structure(const std::string& path, T& settings,
                   Loom::SerializeUtil::DataFormat::Type format);

// Prints "name=value" for each of `names` that the INI text of `settings`
// holds: in byte order of the names, one of the names equal but for letter
// case (the first in byte order), each name in the user's letter case with
// '.' for every separator, the value as the INI text holds it, both with
// their control characters escaped (common_files/control_escape.h): the
// listing is for a person. Names not found cost a warning
// (select_ini_values); throws application_error
// "Couldn't get or set the specified settings. The settings structure doesn't
// contain any of the settings." when none is found.
template <class T>
void select_from_structure(const T& settings, const std::vector<std::string>& names,
                           std::ostream& out);

// Applies `properties` to the INI text of `settings`, reads the text back
// (name check, fields) into `settings` and validates it with V as
// read_structure does; the same results and failures, but for a field that
// does not read: that is application_error "Couldn't set the %1% setting to
// %2%: %3%" for the first item that fails when applied after those before
// it, %3% the control tool's message of its failure, and `settings` stays
// as it was. The failure of an empty list is select_from_structure's.
template <class T, class V = Vigil::Validation::Validator<T>>
int modify_structure(T& settings, const ini_properties& properties);

namespace Details {

// Reads the file whole, parses it in `format`, checks its names against T
// ("Duplicate property: X", "Unknown property: X", "Unknown properties: A,
// B") and reads every field into `settings`. Throws application_error "The
// data serialization format is unknown." before touching the file for a
// format other than XML or INI, and what the file read throws. A text that is
// no file of T ends in one of three families, and in nothing else:
// - fabric::Error: the parsers' errors, a missing or mistyped entry;
// - CommonFiles::Exception: the name check above, a value outside its range
//   or too long, an area path or start time that breaks its rules
//   (Vigil::Settings::ValidationError);
// - CommonFiles::Util::StringToItemEnumError: an enumeration name that is
//   not in its table, an empty one included ("TraceLevel=", "UpdateType=
//   QllBases"; the scan and schedule settings name the field instead of the
//   enumeration), which the control tool reports as "The X setting has an
//   empty value." or as not a correct value of the setting.
// What reads can always be written again (write_structure).
template <class T>
void read_structure_impl(const std::string& path, T& settings,
                         Loom::SerializeUtil::DataFormat::Type format);

// The same on the text of a file already read.
template <class T>
void read_structure_text(const std::string& text, T& settings,
                         Loom::SerializeUtil::DataFormat::Type format);

// Runs a fresh V on `settings` and reports through Notify. For the scan
// settings it first turns on ScanSfxArchived of every scan area that scans
// archives but not self-extracting ones, with a warning line (not a finding);
// the areas are shared, so the caller's structure changes too.
template <class V, class T>
int Validate(const T& settings);

// Prints every error ("Error: ") and then every warning ("Warning: ") of
// `context` on standard error, a line each; a line already printed is not
// printed again (some rules find one fault twice, as an empty folder that is
// both empty and missing). Throws application_error
// "Validation error", marked as shown, when there was an error; otherwise 3
// when there was a warning, else 0.
int Notify(const Vigil::Validation::ValidationContext& context);

// Applies `properties` to the INI text of `settings` and reads the text back
// into `settings`: application_error (kNothingFound) when no name fits, or
// read_structure_impl's errors.
template <class T>
void modify_structure_impl(T& settings, const ini_properties& properties);

}  // namespace Details
