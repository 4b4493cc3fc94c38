/*
 * Builds the table by which an event-log filter is translated: each entry ties a column to the
 * names a user may write for it, the kind of its values and, where needed, a mapper from a name or
 * date to the stored number. The payload columns are registered first, group by group through the
 * small helpers, and the record header's columns follow. Registration order counts, because a
 * column registered twice keeps its first entry.
 */
#include "admin_tools/console_plugin/eventlog/event_field_map.h"

#include "Loom/settings/framework_enums.h"
#include "admin_tools/console_plugin/opl/mapper.h"
#include "bl_iface/task_class.h"
#include "event_manager_iface/event_type.h"
#include "event_manager_iface/object_event_enums.h"
#include "event_manager_iface/quarantine_events.h"

namespace {

using opl::field_info;
using opl::mapper::enum_wrapper;

// The fields every payload with an object record has.
void AddObjectFields(opl::converter& c) {
  // Without a kind or mapper a value stays text, even one that looks like a number: "AccessUserId
  // == 5" becomes (AccessUserId == s'5').
  for (const char* name :
       {"FileName", "AccessHost", "AccessUser", "AccessUserId", "FileOwner", "FileOwnerId"})
    c.add_field_info(field_info(name).alias(name));
  c.add_field_info(field_info("ObjectName"));
}

void AddThreatFields(opl::converter& c) {
  c.add_field_info(field_info("ThreatName"));
  c.add_field_info(field_info("VerdictType").mapper(enum_wrapper::create<Loom::Settings::VerdictType>()));
  c.add_field_info(field_info("DangerLevel").mapper(enum_wrapper::create<Loom::Settings::DangerLevel>()));
  c.add_field_info(
      field_info("DetectCertainty").mapper(enum_wrapper::create<Vigil::Events::DetectCertainty>()));
}

void AddQuarantineFields(opl::converter& c) {
  // With an alias the column's own name is no longer accepted: a filter has to say "ID == 3", and
  // "QuarantineId == 3" is an unknown field.
  c.add_field_info(field_info("QuarantineId").alias("ID").int_type());
}

template <class Enum>
void AddReason(opl::converter& c, const char* column) {
  // Several columns share this one alias. A value is compared with those columns whose enumeration
  // knows the name, joined by "or": "ObjectReason == InternalError" asks for ObjectProcessError or
  // ObjectNotDisinfectedReason being 1.
  c.add_field_info(field_info(column).alias("ObjectReason").mapper(enum_wrapper::create<Enum>()));
}

}  // namespace

// Group by group, one per kind of payload; a field that several groups share
// is kept once, at its first registration.
void prepare_conversion(opl::converter& c) {
  // Seven columns here and the next five lines make 12, the threat fields add three new ones, the
  // reasons five, and the task state and object type two: 22 in all.
  AddObjectFields(c);  // the object events
  c.add_field_info(field_info("ThreatName"));
  c.add_field_info(field_info("ModuleName"));  // update events
  AddQuarantineFields(c);                      // quarantine events
  c.add_field_info(field_info("Description"));
  c.add_field_info(field_info("AVBasesDate").mapper(opl::mapper::date_time()));
  AddThreatFields(c);
  AddReason<Vigil::Events::ObjectProcessedReason>(c, "ProcessResult");
  AddReason<Vigil::Events::ObjectNotProcessedReason>(c, "SkipReason");
  AddReason<Vigil::Events::ObjectProcessingErrorReason>(c, "ObjectProcessError");
  AddReason<Vigil::Events::ObjectNotDisinfectedReason>(c, "ObjectNotDisinfectedReason");
  AddReason<Vigil::Events::ObjectActionsCompletedReason>(c, "ObjectActionsCompletedReason");
  c.add_field_info(field_info("TaskState").mapper(enum_wrapper::create<Loom::Settings::TaskState>()));
  c.add_field_info(field_info("QuarantineObjectType")
                       .alias("Type")
                       .mapper(enum_wrapper::create<Vigil::Events::Quarantine::ObjectType>()));
  // The quarantine scan payloads repeat the object, threat and quarantine
  // fields; they change nothing.
  AddObjectFields(c);
  AddThreatFields(c);
  AddQuarantineFields(c);
}

std::shared_ptr<opl::converter> make_event_converter() {
  auto c = std::make_shared<opl::converter>();
  prepare_conversion(*c);
  // The column ObjectID holds the event's type, not an object's identifier: "EventType ==
  // ThreatDetected" becomes (ObjectID == i'3').
  c->add_field_info(field_info("ObjectID")
                        .alias("EventType")
                        .mapper(enum_wrapper::create<Vigil::Events::EventType>()));
  c->add_field_info(field_info("InstanceID").alias("EventId").int_type());
  c->add_field_info(field_info("TaskId").int_type());
  // "Date" is repeated as an alias because adding "EventDate" alone would take the column's own
  // name away from the user.
  c->add_field_info(field_info("Date").alias("Date").alias("EventDate").mapper(opl::mapper::date_time()));
  c->add_field_info(field_info("RuntimeTaskId").int_type());
  c->add_field_info(field_info("TaskType").mapper(enum_wrapper::create<BLIface::Task::TaskClass>()));
  c->add_field_info(field_info("TaskName"));
  return c;
}
