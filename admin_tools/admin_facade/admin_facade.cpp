// The facade's structure: its one instance, its exceptions and its clients.
#include "admin_tools/admin_facade/admin_facade.h"

#include <sstream>

#include "admin_tools/admin_facade/transp_utils.h"
#include "common_files/conv.h"

namespace Vigil {

namespace {

// Works for both the settings and the quarantine error, which share these three field names. The
// cast makes the type print as a number: type 3, code 5 and description "denied" give " Code: 3
// Ext.: 5 Desc: denied", with the leading blank.
template <class Error>
std::string ErrorText(const Error& error) {
  std::ostringstream text;
  text << " Code: " << static_cast<int>(error.Type) << " Ext.: " << error.ExtendedCode
       << " Desc: " << CommonFiles::conv::ConvertWString()(error.Description);
  return text.str();
}

}  // namespace

// The base class keeps only the text; the copy in error_ lets a handler read the separate fields
// after the reply is gone.
AdminFacade::CommandException::CommandException(const Vigil::Settings::CommandError& error)
    : std::runtime_error(ErrorText(error)), error_(error) {}

AdminFacade::QuaException::QuaException(const Vigil::Quarantine::CommandError& error)
    : std::runtime_error(ErrorText(error)), error_(error) {}

std::shared_ptr<AdminFacade> AdminFacade::get() {
  // The static pointer holds a reference of its own, so callers dropping theirs never destroy the
  // facade.
  static const std::shared_ptr<AdminFacade> facade = std::make_shared<AdminFacade>();
  return facade;
}

CommonFiles::Transport::SyncTransportP AdminFacade::getBLTransport() {
  // A discovery that throws leaves the address empty, so the next call searches again. A
  // connection that fails below keeps the address, and later calls try the same one until
  // resetClients() clears it.
  if (bl_address_.empty()) bl_address_ = TranspUtils::discover_bl_address();
  transport_ = TranspUtils::connect_bl(bl_address_);
  return transport_;
}

CommonFiles::Transport::AsyncTransportP AdminFacade::getAsyncBLTransport(
    std::weak_ptr<Net::IPoller> poller) {
  // Neither reads bl_address_ nor replaces transport_, so it works independently of
  // resetClients().
  return TranspUtils::get_async_bl_transport(std::move(poller));
}

std::shared_ptr<BLIface::Proxy::ISettingsManagerSync> AdminFacade::getSettingsManager() {
  // The member is assigned only once the connection and the client exist. If either step throws,
  // it stays empty and the next call starts over. The other getters follow the same pattern.
  if (!settings_manager_)
    settings_manager_ = std::make_shared<BLIface::Proxy::SettingsManagerSync>(
        BLIface::Proxy::CreateBLSyncClient(getBLTransport()));
  return settings_manager_;
}

std::shared_ptr<BLIface::Proxy::ITaskManagerSync> AdminFacade::getTaskManager() {
  if (!task_manager_)
    task_manager_ = std::make_shared<BLIface::Proxy::TaskManagerSync>(
        BLIface::Proxy::CreateBLSyncClient(getBLTransport()));
  return task_manager_;
}

std::shared_ptr<BLIface::BLTaskCommandsSync> AdminFacade::getBLTaskCommands() {
  if (!task_commands_) {
    std::shared_ptr<Loom::protocol::ISyncClient> client =
        std::make_shared<Loom::protocol::SyncClient>(getBLTransport());
    // The identifiers are fixed at 0 and 0, so no task is looked up first, unlike the clients made
    // by BindTaskClient.
    task_commands_ = std::make_shared<BLIface::BLTaskCommandsSync>(0, 0, client);
  }
  return task_commands_;
}

namespace {

// A client of the task of `task_class`, bound by its two identifiers, on a
// connection of its own. The clients refuse identifiers of 2^32 or more.
template <class Client>
std::shared_ptr<Client> BindTaskClient(AdminFacade& facade,
                                       BLIface::Task::TaskClass::Type task_class) {
  // The lookup comes first: with no task of the class, or several, it throws before a connection
  // is opened for the client.
  const AdminFacade::TaskP task = facade.getSingleTask(task_class);
  const long long persistent_id = task->GetPersistentTaskId().Id();
  const long long runtime_id = task->GetRuntimeTaskId().Id();
  // A negative identifier becomes a huge one in the cast, -1 turning into 18446744073709551615,
  // and so falls under the clients' refusal of 2^32 or more.
  return std::make_shared<Client>(static_cast<unsigned long long>(persistent_id),
                                  static_cast<unsigned long long>(runtime_id),
                                  facade.getBLTransport());
}

}  // namespace

std::shared_ptr<AdminFacade::QuaClient> AdminFacade::getQuaClient() {
  if (!quarantine_) quarantine_ = BindTaskClient<QuaClient>(*this, BLIface::Task::TaskClass::Quarantine);
  return quarantine_;
}

std::shared_ptr<AdminFacade::StatClient> AdminFacade::getStatClient() {
  if (!statistics_) statistics_ = BindTaskClient<StatClient>(*this, BLIface::Task::TaskClass::Statistics);
  return statistics_;
}

std::shared_ptr<AdminFacade::EventStorageClient> AdminFacade::getEventStorageClient() {
  if (!event_storage_)
    event_storage_ =
        BindTaskClient<EventStorageClient>(*this, BLIface::Task::TaskClass::EventStorage);
  return event_storage_;
}

// Drops only the facade's references: a caller still holding a client keeps it alive. Clearing the
// address makes the next getBLTransport() discover the service anew. transport_ keeps the last
// connection until that call replaces it.
void AdminFacade::resetClients() {
  bl_address_.clear();
  settings_manager_.reset();
  task_manager_.reset();
  event_storage_.reset();
  statistics_.reset();
  quarantine_.reset();
  task_commands_.reset();
}

AdminFacade::TaskP AdminFacade::getSingleTask(BLIface::Task::TaskClass::Type task_class) {
  // getTaskList appends, so the count below is right only because the vector starts empty.
  std::vector<TaskP> tasks;
  getTaskList(tasks, task_class);
  const std::string number = std::to_string(static_cast<int>(task_class));
  if (tasks.empty()) throw std::runtime_error("Couldn't get task of class " + number);
  // Several tasks are an error, not a choice of the first, because a client would otherwise be
  // bound to an arbitrary one. For class 258 the text is "More than one task of class 258 found".
  if (tasks.size() > 1) throw std::runtime_error("More than one task of class " + number + " found");
  return tasks.front();
}

}  // namespace Vigil
