// A sink that turns each extracted row into the stored event object of its
// type and hands it to the handler of that type.
#pragma once

#include <memory>

#include "event_storage/src/db_storage.h"
#include "event_storage/src/stored_events.h"

namespace Vigil {
namespace EventStorage {

class IObjectDemuxNotifier : public IObjectNotifier {
 public:
  // Raises db_storage::DBStorageException "No such object ID" for a type
  // outside the table, before any object is made.
  void Receive(ID_t object_id, ID_t instance_id, const BinaryBuffer_t& record) override;

#define HALVGARD_DEMUX_HANDLER(id, name, suffix, payload) \
  virtual void HandleEvent(std::shared_ptr<suffix> event, ID_t instance_id) = 0;
  HALVGARD_EVENT_TABLE(HALVGARD_DEMUX_HANDLER)
#undef HALVGARD_DEMUX_HANDLER

 protected:
  ~IObjectDemuxNotifier() = default;
};

}  // namespace EventStorage
}  // namespace Vigil
