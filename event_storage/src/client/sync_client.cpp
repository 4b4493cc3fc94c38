/*
 * Offers event storage operations as blocking calls that return plain values or throw. SyncClient
 * forwards each call to an implementation object, which sends the command through GetCommands()
 * and unpacks the reply. Count, Extract and Remove turn a reply error other than Success into an
 * Exception carrying that code.
 */
#include "event_storage/src/client/sync_client.h"

#include "Loom/protocol/sync_client.h"
#include "common_files/exception.h"

namespace Vigil {
namespace EventStorage {
namespace Client {

// Inherits the base's constructors, so the task ids and the transport given to SyncClient go
// straight to the protocol layer.
class SyncClientImp : public EventStorage<Loom::protocol::SyncClient> {
 public:
  using Base = EventStorage<Loom::protocol::SyncClient>;
  using Base::Base;

  std::size_t Count(const std::wstring& filter) {
    CountRes reply;
    GetCommands().Count(Filter(filter), reply);
    if (reply.error != ErrorType::Success) CF_THROW(Exception, reply.error);
    return reply.count;
  }

  // Events are handed to the notifier synchronously, in reply order, before this returns. Offset
  // and limit must fit in unsigned, the type the request takes.
  std::size_t Extract(const std::wstring& filter, std::size_t offset, std::size_t limit,
                      IObjectNotifier& notifier) {
    ExtractRes reply;
    GetCommands().Extract(ExtractParams(filter, static_cast<unsigned>(offset),
                                        static_cast<unsigned>(limit)),
                          reply);
    // Runs ahead of the error check, so events that came with a failed reply still reach the
    // notifier before the exception. A caller that catches it may already have received some.
    for (const auto& event : reply.events) notifier.Receive(event->type, event->id, event->record);
    if (reply.error != ErrorType::Success) CF_THROW(Exception, reply.error);
    // This is the count stated in the reply, not a tally of the notifications made above.
    return reply.count;
  }

  std::size_t Remove(const std::wstring& filter) {
    RemoveRes reply;
    GetCommands().Remove(Filter(filter), reply);
    if (reply.error != ErrorType::Success) CF_THROW(Exception, reply.error);
    return reply.count;
  }

  void Rotate() {
    DoRotateRes reply;
    GetCommands().DoRotate(reply);
  }

  unsigned long long GetBeginDate() {
    Date reply;
    GetCommands().GetBeginDate(reply);
    return reply.date;
  }

  unsigned long long GetEndDate() {
    Date reply;
    GetCommands().GetEndDate(reply);
    return reply.date;
  }
};

SyncClient::SyncClient(unsigned long long task_id, unsigned long long runtime_task_id,
                       CommonFiles::Transport::SyncTransportP transport)
    : imp_(std::make_shared<SyncClientImp>(task_id, runtime_task_id, std::move(transport))) {}

std::size_t SyncClient::Count(const std::wstring& filter) { return imp_->Count(filter); }
std::size_t SyncClient::Extract(const std::wstring& filter, std::size_t offset,
                                std::size_t limit, IObjectNotifier& notifier) {
  return imp_->Extract(filter, offset, limit, notifier);
}
std::size_t SyncClient::Remove(const std::wstring& filter) { return imp_->Remove(filter); }
void SyncClient::Rotate() { imp_->Rotate(); }
unsigned long long SyncClient::GetBeginDate() { return imp_->GetBeginDate(); }
unsigned long long SyncClient::GetEndDate() { return imp_->GetEndDate(); }

}  // namespace Client
}  // namespace EventStorage
}  // namespace Vigil
