/*
 * Maps a row's type number to its event class, builds the object from a copy of the record bytes
 * and passes it to the HandleEvent overload for that class.
 */
#include "event_storage/src/demux_notifier.h"

namespace Vigil {
namespace EventStorage {

void IObjectDemuxNotifier::Receive(ID_t object_id, ID_t instance_id,
                                   const BinaryBuffer_t& record) {
  switch (object_id) {
#define HALVGARD_DEMUX_CASE(id, name, suffix, payload)                   \
  case id:                                                              \
    HandleEvent(std::make_shared<suffix>(BinaryBuffer_t(record)), instance_id); \
    return;
    HALVGARD_EVENT_TABLE(HALVGARD_DEMUX_CASE)
#undef HALVGARD_DEMUX_CASE
  }
  // Reached only when no case matched, since each case returns.
  CF_THROW(db_storage::DBStorageException, "No such object ID");
}

}  // namespace EventStorage
}  // namespace Vigil
