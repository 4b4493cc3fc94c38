// User names for the numeric user identifiers of object events, looked up in
// the local user database before an event is printed.
#pragma once

#include <string>

#include "event_manager_iface/object_events.h"

namespace Vigil::PwUtils {

// The login name of `uid` into `name`; false (and `name` untouched) when the
// user database has no entry or fails. Reentrant, no cache.
bool GetUserName(std::string& name, unsigned int uid);

// FileOwner from FileOwnerId, AccessUser from AccessUserId; a name without
// an entry stays as received. -1 is looked up as 4294967295.
void PatchUserNames(Vigil::Events::ObjectProcessingData& object);

void PatchUserNames(Vigil::Events::PackedObjectDetectedEventData& event);
void PatchUserNames(Vigil::Events::ThreatDetectedEventData& event);
void PatchUserNames(Vigil::Events::ObjectProcessedEventData& event);
void PatchUserNames(Vigil::Events::ObjectNotProcessedEventData& event);
void PatchUserNames(Vigil::Events::ObjectProcessingErrorEventData& event);
void PatchUserNames(Vigil::Events::ObjectDisinfectedEventData& event);
void PatchUserNames(Vigil::Events::ObjectNotDisinfectedEventData& event);
void PatchUserNames(Vigil::Events::ObjectDeletedEventData& event);
void PatchUserNames(Vigil::Events::ObjectBlockedEventData& event);

// Every other payload (ObjectActionsCompletedEventData included) is printed
// as received.
template <class Payload>
void PatchUserNames(Payload&) {}

}  // namespace Vigil::PwUtils
