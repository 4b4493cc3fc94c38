#include "admin_tools/console_plugin/events/pw_utils.h"

#include <pwd.h>

#include <vector>

namespace Vigil::PwUtils {

bool GetUserName(std::string& name, unsigned int uid) {
  // A working buffer of this call's own, on the heap so that a deep call
  // chain keeps its stack; an entry that does not fit fails the look-up.
  std::vector<char> buffer(65536);
  passwd record{};
  passwd* found = nullptr;
  if (::getpwuid_r(static_cast<uid_t>(uid), &record, buffer.data(), buffer.size(), &found) != 0 ||
      !found)
    return false;
  name = found->pw_name;
  return true;
}

void PatchUserNames(Vigil::Events::ObjectProcessingData& object) {
  GetUserName(object.FileOwner, static_cast<unsigned int>(object.FileOwnerId));
  GetUserName(object.AccessUser, static_cast<unsigned int>(object.AccessUserId));
}

#define PATCH_(Type) \
  void PatchUserNames(Vigil::Events::Type& event) { PatchUserNames(event.Object); }
PATCH_(PackedObjectDetectedEventData)
PATCH_(ThreatDetectedEventData)
PATCH_(ObjectProcessedEventData)
PATCH_(ObjectNotProcessedEventData)
PATCH_(ObjectProcessingErrorEventData)
PATCH_(ObjectDisinfectedEventData)
PATCH_(ObjectNotDisinfectedEventData)
PATCH_(ObjectDeletedEventData)
PATCH_(ObjectBlockedEventData)
#undef PATCH_

}  // namespace Vigil::PwUtils
