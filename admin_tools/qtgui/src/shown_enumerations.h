// The enumerations whose names the desktop client shows, and how it shows
// one value.
//
// A name is shown in the interface language: the name from the
// enumeration's table, translated in the context named after the
// enumeration ("TaskState", "Severity", ...). The names live in the tables
// only, where lupdate cannot see them: the translation-names program
// (translations/translation_names.cpp) writes every name of every
// enumeration listed here as a translatable text, so the update of the
// translation files takes them all. Showing a value of an enumeration that is
// not listed fails to compile, so no name can be shown untranslated.
#pragma once

#include <tuple>
#include <type_traits>

#include <QCoreApplication>
#include <QString>

#include "Loom/settings/enum_value.h"
#include "Loom/settings/framework_enums.h"
#include "Loom/settings/update_enums.h"
#include "common_files/exception.h"
#include "event_manager_iface/event_storage_events.h"
#include "event_manager_iface/object_event_enums.h"
#include "event_manager_iface/object_events.h"
#include "event_storage/src/stored_events.h"
#include "settings/pondix/area_path.h"

namespace VigilManager {

using ShownEnumerations = std::tuple<
    Loom::Settings::TaskState, Loom::Settings::TaskStateReason, Loom::Settings::VerdictType,
    Loom::Settings::DangerLevel, Vigil::Events::DetectCertainty,
    Loom::Update::UpdateSourceNotSelectedReason, Loom::Update::ModuleNotDownloadedReason,
    Loom::Update::ModuleNotRetranslatedReason, Loom::Update::UpdateErrorReason,
    Loom::Update::AVBasesIntegrityCheckFailedReason, Loom::Update::AVBasesRollbackErrorReason,
    Vigil::Events::ObjectNotProcessedReason, Vigil::Events::ObjectProcessingErrorReason,
    Vigil::Events::ObjectNotDisinfectedReason, Vigil::Events::ObjectActionsCompletedReason,
    Vigil::Events::OASTaskErrorReason, Vigil::Events::ODSTaskErrorReason,
    Vigil::Events::EventStorage::RotateReason, Vigil::EventStorage::Severity,
    Vigil::Settings::FSType, Vigil::Settings::FSName>;

namespace detail {
template <class E, class List>
struct IsShown;
template <class E, class... Listed>
struct IsShown<E, std::tuple<Listed...>> : std::bool_constant<(std::is_same_v<E, Listed> || ...)> {};
}  // namespace detail

// `value` in the interface language: its translated name, or its decimal
// number when the enumeration's table has no name for it (a stored record
// or a newer product may carry a value this build does not know). Never
// throws for a missing name.
template <class E>
QString enumText(const E& value) {
  static_assert(detail::IsShown<E, ShownEnumerations>::value,
                "list the enumeration in ShownEnumerations so that its names are translated");
  const char* name = nullptr;
  try {
    name = value.GetValueStr();
  } catch (const CommonFiles::Util::ItemToStringEnumError&) {
    return QString::number(static_cast<int>(value.GetValue()));
  }
  return QCoreApplication::translate(E::kEnumName, name);
}

template <class E>
QString enumText(const Loom::Settings::enum_value_wrap<E>& value) {
  return enumText(value.Get());
}

}  // namespace VigilManager
