// The client of the product's event-storage task: its six commands over a
// connection to the business-logic service, addressed by the task's two ids.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "Loom/protocol/task_protocol.h"
#include "common_files/exception.h"
#include "event_storage/src/db_storage.h"
#include "event_storage/src/settings/event_storage_types.h"

namespace Vigil {
namespace EventStorage {

struct EventStorageCommand {
  enum : Loom::protocol::id_t {
    Count = 1,
    Extract = 2,
    Remove = 3,
    DoRotate = 4,
    GetBeginDate = 5,
    GetEndDate = 6,
  };
};

// One exchange per command; replies are read whole or the call throws.
class EventStorageCommandsSync : public Loom::protocol::TaskCommands {
 public:
  using TaskCommands::TaskCommands;

  void Count(const Filter& request, CountRes& reply) const {
    Send(EventStorageCommand::Count, request, reply);
  }
  void Extract(const ExtractParams& request, ExtractRes& reply) const {
    Send(EventStorageCommand::Extract, request, reply);
  }
  void Remove(const Filter& request, RemoveRes& reply) const {
    Send(EventStorageCommand::Remove, request, reply);
  }
  void DoRotate(DoRotateRes& reply) const { Send(EventStorageCommand::DoRotate, reply); }
  void GetBeginDate(Date& reply) const { Send(EventStorageCommand::GetBeginDate, reply); }
  void GetEndDate(Date& reply) const { Send(EventStorageCommand::GetEndDate, reply); }
};

template <class Client>
using EventStorage = Loom::protocol::TaskProtocol<Client, EventStorageCommandsSync>;

// A reply whose error is not 0: the service's code, unchanged.
class Exception : public CommonFiles::Exception {
 public:
  Exception(const ErrorType::Type& code, const char* function, const char* file, int line,
            const std::vector<void*>& backtrace)
      : CommonFiles::Exception("", function, file, line, backtrace), code_(code) {}
  ErrorType::Type Code() const { return code_; }

 private:
  ErrorType::Type code_;
};

namespace Client {

class SyncClientImp;

// Copies share one connection. Task ids of 2^32 or more are refused with
// std::out_of_range: cut to 32 bits they would address another task.
class SyncClient {
 public:
  SyncClient(unsigned long long task_id, unsigned long long runtime_task_id,
             CommonFiles::Transport::SyncTransportP transport);

  // Events matching the object-store filter text (an order clause allowed).
  std::size_t Count(const std::wstring& filter);
  // Hands the events of one reply to `notifier`, in order, then raises the
  // reply's error if any; returns the number the reply counts.
  std::size_t Extract(const std::wstring& filter, std::size_t offset, std::size_t limit,
                      IObjectNotifier& notifier);
  std::size_t Remove(const std::wstring& filter);
  void Rotate();
  unsigned long long GetBeginDate();
  unsigned long long GetEndDate();

 private:
  std::shared_ptr<SyncClientImp> imp_;
};

}  // namespace Client
}  // namespace EventStorage
}  // namespace Vigil
