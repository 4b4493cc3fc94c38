// All the settings of the stand-in product as one XML file: what
// export-settings writes, import-settings reads, and the product keeps as
// settings.xml in its data folder.
//
// The file is the settings-file XML form of the control tool (declaration,
// document element "root", one element per field by its name, a list as one
// element holding "<name>.element" items, texts escaped, enumerations by
// name, area paths and start times folded into single "Path" and
// "StartTime" values), written with the ordered file strategy, which takes
// every structure under its file form:
//
//   <root>
//     <ProductSettings>...</ProductSettings>         the product-wide settings
//     <EventManager>                                  one list per task class,
//       <EventManager.element>                        named by the class, its
//         <Name>EventManager</Name>                   tasks in identifier order:
//         <Id>1</Id>                                  name, persistent identifier,
//         <Settings>...</Settings>                    the class's settings and
//         <Schedule>...</Schedule>                    the task's start rule
//       </EventManager.element>
//     </EventManager>
//     <Update>...</Update>  <ODS>...</ODS>  <OAS>...</OAS>  <Quarantine>...
//     <EventStorage>...  <Notifier>...  <AVS>...  <Statistics>...  <QS>...
//     <Snmp>...  <Rollback>...
//   </root>
//
// A class's list may be left out of a file (no tasks of that class); every
// other name is checked, and a name the structure does not have, or one given
// twice, refuses the file.
#pragma once

#include <string>

#include "bl_iface/bl_messages.h"
#include "fabric/serialization/struct_decl.h"
#include "schedule/src/settings/schedule_settings.h"

namespace Standins {

// One task of class settings S.
template <class S>
struct TaskSettingsEntry {
  std::wstring Name;
  unsigned long long Id = 0;
  S Settings;
  Vigil::Settings::Schedule::ScheduleSettings Schedule;

  FABRIC_STRUCT(TaskSettingsEntry, (1, 0), FABRIC_FIELD(Name, 1), FABRIC_FIELD(Id, 2),
                FABRIC_FIELD(Settings, 3), FABRIC_FIELD(Schedule, 4))
};

#define STANDINS_CLASS_LIST_(Name, Number, S) \
  fabric::Serialization::StructList<TaskSettingsEntry<S>> Name;
#define STANDINS_CLASS_FIELD_(Name, Number, S) \
  , FABRIC_FIELD(Name, Number).Default([](auto& list) { list.clear(); })

struct SettingsFile {
  ConfiguratorIface::Settings::ProductSettings ProductSettings;
  BLIFACE_TASK_CLASSES(STANDINS_CLASS_LIST_)

  FABRIC_STRUCT(SettingsFile, (1, 0),
                FABRIC_FIELD(ProductSettings, 1) BLIFACE_TASK_CLASSES(STANDINS_CLASS_FIELD_))
};

#undef STANDINS_CLASS_LIST_
#undef STANDINS_CLASS_FIELD_

// The file's text, normalised XML. Throws what the serializer and the
// normaliser throw.
std::string WriteSettingsFile(const SettingsFile& file);

// The settings in `text`. Throws std::runtime_error with a message for the
// user ("not an XML document", "Unknown property: ...", the field that is
// missing or wrong) when the text is not such a file.
SettingsFile ReadSettingsFile(const std::string& text);

}  // namespace Standins
