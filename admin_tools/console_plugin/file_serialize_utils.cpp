/*
 * Turns settings structures into XML or INI text and back, and checks what was read. Reading goes
 * from file bytes to text, then to a container whose names are checked before its fields are
 * filled in, and then to a validator whose findings decide the result. Selecting and modifying
 * single values both work on the INI text: a change is made in the text and the whole text is read
 * back, so it passes the same name check and field reading as a file. The strategy picked by
 * structure type is used on both the writing and the reading side, which keeps the two forms
 * matched.
 */
#include "admin_tools/console_plugin/file_serialize_utils.h"

#include <algorithm>
#include <exception>
#include <iostream>
#include <set>
#include <sstream>
#include <string>

#include <boost/algorithm/string/predicate.hpp>
#include <boost/format.hpp>

#include "Loom/serialize_util/serialize_util.h"
#include "Loom/settings/checked_file_strategy.h"
#include "admin_tools/console_plugin/app_error.h"
#include "admin_tools/console_plugin/exception_mappers.h"
#include "common_files/control_escape.h"
#include "common_files/conv.h"
#include "fabric/serialization/format.h"
#include "fabric/serialization/schema.h"
#include "fabric/serialization/xml_container.h"
#include "settings/pondix/ordered_file_strategy.h"
#include "settings/pondix/settings/validators/oas_ods_common.h"

using Loom::SerializeUtil::ContainerSelector;
using Loom::SerializeUtil::DataFormat;

namespace {

// The file strategy of a settings structure.
template <class T>
struct FileStrategy {
  using type = Loom::Settings::CheckedFileSerializationStrategy;
};
// A specialisation must stand before the first use of kStrategy for its type. A structure that has
// none gets the checked strategy silently, with no compile error.
template <>
struct FileStrategy<Vigil::Settings::OASSettings> {
  using type = Vigil::Settings::OrderedFileSerializationStrategy;
};
template <>
struct FileStrategy<Vigil::Settings::ODSSettings> {
  using type = Vigil::Settings::OrderedFileSerializationStrategy;
};
template <>
struct FileStrategy<Vigil::Settings::Schedule::ScheduleSettings> {
  using type = Vigil::Settings::OrderedFileSerializationStrategy;
};

// The pointer is null on purpose: the argument carries only the strategy's type, which selects the
// serializer code at compile time, and no strategy object exists.
template <class T>
constexpr const typename FileStrategy<T>::type* kStrategy = nullptr;

// The context is passed in because APP_ERROR_CONTEXT() has to expand in the caller to describe the
// caller. As this never returns, code after a format chain may rely on a known format.
[[noreturn]] void UnknownFormat(const application_error::context& where) {
  throw application_error("The data serialization format is unknown.", where);
}

// The INI text of `settings` in the locale's multibyte text.
template <class T>
std::string IniText(const T& settings) {
  const auto bytes = Loom::SerializeUtil::Serialize(
      settings, ContainerSelector<DataFormat::Ini>::Create(), kStrategy<T>);
  // The INI container yields wide characters as raw bytes, so the byte count is divided: with a
  // 4-byte wchar_t, 40 bytes make 10 characters.
  const std::wstring wide(reinterpret_cast<const wchar_t*>(bytes->data()),
                          bytes->size() / sizeof(wchar_t));
  return CommonFiles::conv::ConvertWString()(wide);
}

// The name check, then every field.
template <class T>
void ReadContainer(const fabric::Serialization::Container& container, T& settings) {
  // The name check comes first because it leaves `settings` untouched when it throws, whereas a
  // failure in Deserialize may come after some fields were already written.
  fabric::Serialization::SchemaValidator<T>::Validate(container, kStrategy<T>);
  fabric::Serialization::Serializer<T>::Deserialize(settings, container, kStrategy<T>);
}

const char* const kNothingFound =
    "Couldn't get or set the specified settings. The settings structure doesn't contain any of "
    "the settings.";

// The scan areas that scan archives scan self-extracting ones too.
template <class Areas>
void ApplyArchiveRule(const Areas& areas) {
  for (const auto& area : areas) {
    // Null areas are skipped. An area with archives on and self-extracting ones off gets the
    // warning and the change; with both on, or archives off, it passes silently.
    if (!area || !area->ScanSettings.ScanArchived || area->ScanSettings.ScanSfxArchived) continue;
    std::cerr << "Warning: ScanSfxArchived flag was implicitly set to \"yes\" for scan area \""
              << CommonFiles::ControlsEscaped(area->AreaDesc.GetValue())
              << "\" because ScanArchived option is used." << std::endl;
    // `areas` is const, but its elements are pointers, so the pointed-to area can still be
    // written.
    area->ScanSettings.ScanSfxArchived = true;
  }
}

}  // namespace

template <class T>
void write_structure(const T& settings, DataFormat::Type format, std::ostream& out,
                     bool normalise) {
  std::string text;
  if (format == DataFormat::Xml) {
    const auto container = ContainerSelector<DataFormat::Xml>::Create();
    fabric::Serialization::Serializer<T>::Serialize(settings, *container, kStrategy<T>);
    if (normalise) {
      // The tag filters may hold a value back and write it later: the tree
      // is complete only now, so it is laid out from the tree.
      text = fabric::Serialization::ExpatXml::XmlTextConsts::Declaration;
      fabric::Serialization::ExpatXml::WriteIndented(*container, text);
    } else {
      // Without `normalise` the container's own bytes go out unchanged, with no declaration added
      // here.
      const auto bytes = Loom::SerializeUtil::detail::GetBinary(*container);
      text.assign(bytes->begin(), bytes->end());
    }
  } else if (format == DataFormat::Ini) {
    text = IniText(settings);
  } else {
    UnknownFormat(APP_ERROR_CONTEXT());
  }
  out << text;
  out.flush();
}

template <class T, class V>
int read_structure(const std::string& path, T& settings, DataFormat::Type format) {
  Details::read_structure_impl(path, settings, format);
  // Runs only after a complete read. When it throws, `settings` already holds the values from the
  // file.
  return Details::Validate<V>(settings);
}

template <class T>
void select_from_structure(const T& settings, const std::vector<std::string>& names,
                           std::ostream& out) {
  std::istringstream text(IniText(settings));
  std::vector<std::string> sorted = names;
  // Sorting fixes both the order of the lookup and which spelling survives: of "path" and "Path",
  // "Path" sorts first and is kept.
  std::sort(sorted.begin(), sorted.end());
  ini_names wanted;
  std::vector<std::string> kept;
  for (const std::string& name : sorted) {
    // All kept names are compared, not just the last one, because byte order can separate
    // spellings of one name: "A", "B", "a" sort in that order, and "a" must still match "A".
    const bool seen = std::any_of(kept.begin(), kept.end(), [&](const std::string& earlier) {
      return boost::algorithm::iequals(earlier, name);
    });
    if (seen) continue;
    kept.push_back(name);
    wanted.emplace_back(name);
  }
  str_pair_vec found;
  select_ini_values(text, wanted, found);
  // Thrown before the first line is written, so `out` stays empty in this case.
  if (found.empty()) throw application_error(kNothingFound, APP_ERROR_CONTEXT());
  for (auto& [name, value] : found) {
    // Only the name is changed: "A:B" is listed as "A.B", while a colon inside the value stays.
    std::replace(name.begin(), name.end(), ':', '.');
    // A listing for a person: a value from outside shows its control
    // characters escaped.
    out << CommonFiles::ControlsEscaped(name) << "=" << CommonFiles::ControlsEscaped(value) << "\n";
  }
  out.flush();
}

template <class T, class V>
int modify_structure(T& settings, const ini_properties& properties) {
  Details::modify_structure_impl(settings, properties);
  // The changed values are already in `settings` when this throws; the restoring in
  // modify_structure_impl covers reading failures only.
  return Details::Validate<V>(settings);
}

namespace Details {

template <class T>
void read_structure_impl(const std::string& path, T& settings, DataFormat::Type format) {
  Loom::SerializeUtil::BinaryBufferP bytes;
  if (format == DataFormat::Xml)
    bytes = Loom::SerializeUtil::ReadBinaryFile<DataFormat::Xml>(path);
  else if (format == DataFormat::Ini)
    bytes = Loom::SerializeUtil::ReadBinaryFile<DataFormat::Ini>(path);
  else
    UnknownFormat(APP_ERROR_CONTEXT());
  read_structure_text(std::string(bytes->begin(), bytes->end()), settings, format);
}

template <class T>
void read_structure_text(const std::string& text, T& settings, DataFormat::Type format) {
  // The temporary container lives until the end of the full expression, so the reference passed to
  // ReadContainer stays valid throughout the read.
  if (format == DataFormat::Xml)
    ReadContainer(*ContainerSelector<DataFormat::Xml>::Create(text), settings);
  else if (format == DataFormat::Ini)
    ReadContainer(*ContainerSelector<DataFormat::Ini>::Create(text), settings);
  else
    UnknownFormat(APP_ERROR_CONTEXT());
}

// V comes first so that callers can name the validator and let T be deduced from the argument.
template <class V, class T>
int Validate(const T& settings) {
  V validator;
  // The validator sees the archive flags as the user gave them, since the archive rule is applied
  // afterwards. The rule's warnings come out before Notify, so they appear even when Notify
  // throws.
  validator.Validate(settings);
  // A compile-time test, so structures without a ScanScope member still compile.
  if constexpr (std::is_same_v<T, Vigil::Settings::OASSettings> ||
                std::is_same_v<T, Vigil::Settings::ODSSettings>)
    ApplyArchiveRule(settings.ScanScope);
  return Notify(validator.Context());
}

int Notify(const Vigil::Validation::ValidationContext& context) {
  // Shared by both passes. The prefix is part of the stored line, so one text reported as an error
  // and as a warning is printed twice, once under each prefix.
  std::set<std::string> printed;
  const auto print = [&printed](const char* prefix, const auto& findings) {
    for (const auto& finding : findings) {
      // A null finding, a null text and an empty text all get the general sentence, so every
      // finding yields a readable line.
      const char* text = finding ? finding->what() : nullptr;
      // A finding may quote a value of the settings.
      const std::string line =
          prefix + (text && *text ? CommonFiles::ControlsEscaped(text)
                                  : std::string("An error occurred applying the settings."));
      if (printed.insert(line).second) std::cerr << line << std::endl;
    }
  };
  print("Error: ", context.GetErrors());
  // Warnings are printed before the errors are acted on, so the user sees both kinds before the
  // command fails.
  print("Warning: ", context.GetWarnings());
  if (!context.GetErrors().empty())
    throw application_error("Validation error", APP_ERROR_CONTEXT()).special(true);
  return context.GetWarnings().empty() ? 0 : 3;
}

namespace {

// The INI text of `original` with `properties` applied; false when no name
// fits.
bool Applied(const std::string& original, const ini_properties& properties, std::string& text) {
  std::istringstream current(original);
  std::ostringstream changed;
  // On false `text` keeps its old content. Each call starts from `original`, so repeated calls do
  // not build on one another.
  if (!set_ini_values(current, changed, properties)) return false;
  text = changed.str();
  return true;
}

// The control tool's message for the exception in flight.
std::string MessageOf(const std::exception_ptr& failure) {
  try {
    // Rethrowing inside the guard lets the default catchers handle the failure by type. Whatever
    // then leaves the guard supplies the message; if nothing does, or it is no standard exception,
    // the general sentence below is returned.
    exc::guard<int>(DefaultCatchers(), [&]() -> int { std::rethrow_exception(failure); });
  } catch (const application_error& e) {
    return e.what();
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
  }
  return "An unknown error occurred.";
}

}  // namespace

template <class T>
void modify_structure_impl(T& settings, const ini_properties& properties) {
  const std::string original = IniText(settings);
  std::string text;
  if (!Applied(original, properties, text))
    throw application_error(kNothingFound, APP_ERROR_CONTEXT());
  const auto container = ContainerSelector<DataFormat::Ini>::Create(text);
  fabric::Serialization::SchemaValidator<T>::Validate(*container, kStrategy<T>);
  // Taken after the name check, which does not write to `settings`, and before the read, which may
  // fail halfway.
  const T before = settings;
  try {
    fabric::Serialization::Serializer<T>::Deserialize(settings, *container, kStrategy<T>);
  } catch (...) {
    // A failure may name a field the user did not touch (one that a new
    // section lacks) and not the value that caused it: the first item that
    // fails applied with those before it is named with its value.
    const std::exception_ptr failure = std::current_exception();
    settings = before;
    // An enumeration's refusal names the value and the setting already.
    try {
      // catch (...) does not tell the type, so the failure is thrown again to sort it: an
      // enumeration failure leaves the function as it is, any other goes on to the search below.
      std::rethrow_exception(failure);
    } catch (const CommonFiles::Util::EnumException&) {
      throw;
    } catch (...) {
    }
    // Replays growing prefixes of the list. With items A, B, C and a bad B, round 1 applies A and
    // reads well, round 2 applies A and B and fails, so B is reported and C is never tried.
    for (std::size_t count = 1; count <= properties.size(); ++count) {
      const ini_properties first(properties.begin(), properties.begin() + count);
      // A new copy each round keeps a half-finished read away from both the next round and the
      // caller's structure.
      T scratch = before;
      try {
        // A prefix in which no name fits yet changes nothing, so there is nothing to read; a later
        // item may still fit.
        if (!Applied(original, first, text)) continue;
        fabric::Serialization::Serializer<T>::Deserialize(
            scratch, *ContainerSelector<DataFormat::Ini>::Create(text), kStrategy<T>);
      } catch (...) {
        // The prefix of `count` items ends at index count - 1, and all shorter prefixes passed, so
        // this item brought the failure.
        const ini_property& item = properties[count - 1];
        std::ostringstream name;
        name << item.name();
        // The message comes from this round's exception, not from `failure`, which may speak of
        // another field.
        throw application_error((boost::format("Couldn't set the %1% setting to %2%: %3%") %
                                 name.str() % item.value() % MessageOf(std::current_exception()))
                                    .str(),
                                APP_ERROR_CONTEXT());
      }
    }
    // Reached when no prefix failed in the replay; the caller then gets the first failure
    // unchanged.
    std::rethrow_exception(failure);
  }
}

}  // namespace Details

// The templates are defined in this source file, so other sources can link only to the
// instantiations made here. A new structure has to be added to the header's list.
#define HALVGARD_INSTANTIATE_FILE_FORM(T)                                                   \
  template void write_structure<T>(const T&, DataFormat::Type, std::ostream&, bool);       \
  template int read_structure<T, Vigil::Validation::Validator<T>>(const std::string&, T&,  \
                                                                  DataFormat::Type);       \
  template void select_from_structure<T>(const T&, const std::vector<std::string>&,        \
                                         std::ostream&);                                   \
  template int modify_structure<T, Vigil::Validation::Validator<T>>(T&,                    \
                                                                    const ini_properties&); \
  template void Details::read_structure_impl<T>(const std::string&, T&, DataFormat::Type); \
  template void Details::read_structure_text<T>(const std::string&, T&, DataFormat::Type); \
  template int Details::Validate<Vigil::Validation::Validator<T>, T>(const T&);            \
  template void Details::modify_structure_impl<T>(T&, const ini_properties&);
// The extra validators below instantiate only the functions that depend on V; naming the others
// again for the same structure would be a duplicate explicit instantiation.
HALVGARD_SETTINGS_FILE_STRUCTURES(HALVGARD_INSTANTIATE_FILE_FORM)
#undef HALVGARD_INSTANTIATE_FILE_FORM

#define HALVGARD_INSTANTIATE_VALIDATOR(T, V)                                         \
  template int read_structure<T, V>(const std::string&, T&, DataFormat::Type);      \
  template int modify_structure<T, V>(T&, const ini_properties&);                   \
  template int Details::Validate<V, T>(const T&);
HALVGARD_SETTINGS_FILE_EXTRA_VALIDATORS(HALVGARD_INSTANTIATE_VALIDATOR)
#undef HALVGARD_INSTANTIATE_VALIDATOR
