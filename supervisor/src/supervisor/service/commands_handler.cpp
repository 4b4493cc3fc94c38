/*
 * Turns each control command into calls on the product manager and the products it returns, and
 * answers through the reply callback passed in with the command. A command that changes something
 * first checks the caller's uid, then runs the product call inside a try block. The result comes
 * back through a completion callback, or an exception is turned into an error reply. Queries skip
 * the uid check, build their whole answer locally and send it once at the end. Handlers keep no
 * state between commands: what a late completion needs is captured in its lambda.
 */
#include "supervisor/src/supervisor/service/commands_handler.h"

#include "common_files/conv.h"
#include "common_files/exception.h"
#include "spoor/trace.h"
#include "supervisor/src/supervisor/loggers.h"
#include "supervisor/src/supervisor/signals/supervisor_signals.h"

namespace Loom {
namespace Supervisor {

namespace {

namespace S = Settings;
using Protocol::ErrorType;
typedef spoor::Category<logger_commands_server> Log;

// The text runs straight into the first id, so callers end it with a space: "CommandStopProduct
// task_id " with ids 5 and 9 gives "CommandStopProduct task_id 5 runtime_task_id 9".
void TraceEntry(const char* text, protocol::id_t first_id, protocol::id_t second_id) {
  SPOOR_TRACE(Log, spoor::TraceLevel::Info)
      << text << first_id << " runtime_task_id " << second_id;
}

void TraceCommand(const char* text) { SPOOR_TRACE(Log, spoor::TraceLevel::Debug) << text; }

// The product layer's result as a reply.
void AdaptCommandReply(const TaskProcessResult& result,
                       const ISupervisorAsyncHandlers::ReplyFn<S::CommandError>& reply) {
  // Success and failure take the same path: the reason and message are passed on unchanged, so the
  // client sees exactly what the product layer reported.
  reply(S::CommandError(result.GetReason(), result.GetMessage()));
}

void AdaptStartTaskReply(const TaskProcessP& process, const TaskProcessResult& result,
                         const ISupervisorAsyncHandlers::ReplyFn<S::ResultData>& reply) {
  // A null process is a legal outcome here and becomes id -1, the same id that refusals and
  // exceptions send. The error part is filled in either way, so a client reads it from the same
  // place whether or not a process exists.
  reply(S::ResultData(process ? process->GetTaskProcessId() : -1,
                      S::CommandError(result.GetReason(), result.GetMessage())));
}

// Maps the product layer's states to the ones sent to clients, so the two enums can be numbered
// independently. A state added to Product without a case here is reported as Stopped.
Loom::Settings::TaskProcessState::Type StateOf(Product::State state) {
  switch (state) {
    case Product::Starting:
      return Loom::Settings::TaskProcessState::Starting;
    case Product::Started:
      return Loom::Settings::TaskProcessState::Started;
    case Product::Stopping:
      return Loom::Settings::TaskProcessState::Stopping;
    default:
      return Loom::Settings::TaskProcessState::Stopped;
  }
}


// Registering, changing, starting and stopping products and task processes
// decides what runs as root: only root asks that. The service's user and
// group, admitted at the connection, may only ask for state, settings,
// lists and addresses.
bool MayChangeWhatRuns(const PeerCredentials& peer) { return peer.uid == 0; }

// False, after tracing the refusal with the peer's credentials, when `peer`
// may not change what runs.
bool Admitted(const char* command, const PeerCredentials& peer) {
  // The check comes before any tracing, so an accepted command leaves no warning, and callers can
  // use the result directly as their guard.
  if (MayChangeWhatRuns(peer)) return true;
  SPOOR_TRACE(Log, spoor::TraceLevel::Warning)
      << "Refused " << command << " to pid " << peer.pid << " uid " << peer.uid << " gid "
      << peer.gid << ": only root may change what runs";
  return false;
}

// One shared constant for every refusal. StartTaskProcess has to wrap it in ResultData because its
// reply type also carries a process id.
const S::CommandError kAccessDenied(ErrorType::AccessDenied);

// A registry failure (a full disk, a broken file) is no missing or existing
// product: it is answered as an execution error that carries its cause.
// Anything else the product layer throws gets the command's own reply.
S::CommandError FailureOf(const CommonFiles::Exception& e, ErrorType::Type otherwise) {
  // The origin is recognised by text: the name of the throwing function must contain this
  // qualified prefix. Renaming or moving that scope would silently turn registry failures into the
  // command's ordinary reply, for example ProductNotFound, so this string must change with it.
  if (std::string(e.Function()).find("Loom::Supervisor::Storage::") == std::string::npos)
    return S::CommandError(otherwise);
  SPOOR_TRACE(Log, spoor::TraceLevel::Error) << "Registry failure: " << e.Description();
  // The description travels as the message, so the client gets the cause as well as the log.
  return S::CommandError(ErrorType::ExecutionError,
                         CommonFiles::conv::ConvertStringW()(e.Description()));
}

}  // namespace

// Storage and product manager are shared, so they live at least as long as this handler. The
// poller is held weakly, so the handler does not prolong its life.
CommandsHandler::CommandsHandler(std::shared_ptr<IStorage> storage,
                                 std::weak_ptr<Net::IPoller> poller,
                                 std::shared_ptr<ProductManager> product_manager)
    : storage_(std::move(storage)),
      poller_(std::move(poller)),
      product_manager_(std::move(product_manager)) {}

void CommandsHandler::CommandStartTaskProcess(const PeerCredentials& peer, id_t first_id,
                                              id_t second_id,
                                              const S::StartTaskProcessData& request,
                                              ReplyFn<S::ResultData> reply) {
  TraceEntry("CommandStartTaskProcess task_id ", first_id, second_id);
  // Refused before any lookup, so a caller without the right cannot learn from the answer whether
  // the product exists. The return matters: without it the command would go on and reply a second
  // time.
  if (!Admitted("StartTaskProcess", peer)) return reply(S::ResultData(-1, kAccessDenied));
  try {
    ProductP product = product_manager_->GetProductById(request.productId);
    // The lambda holds its own copy of the reply and refers to neither the request nor this
    // handler, so it can still run after this method has returned. The catch below covers only
    // what is thrown during the call itself.
    product->StartTaskProcess(request.path, request.environment, request.parameters,
                              [reply](TaskProcessP process, const TaskProcessResult& result) {
                                AdaptStartTaskReply(process, result, reply);
                              });
  } catch (const CommonFiles::Exception& e) {
    reply(S::ResultData(-1, FailureOf(e, ErrorType::ProductNotFound)));
  }
}

void CommandsHandler::CommandStopTaskProcess(const PeerCredentials& peer, id_t first_id,
                                             id_t second_id, const S::TaskProcessIdData& request,
                                             ReplyFn<S::CommandError> reply) {
  TraceEntry("CommandStopTaskProcess task_id ", first_id, second_id);
  if (!Admitted("StopTaskProcess", peer)) return reply(kAccessDenied);
  try {
    // The request names only the process, so its product is found first and then asked for the
    // process object that StopTaskProcess takes. A failure in either lookup gives the same
    // TaskProcessNotFound answer.
    ProductP product = product_manager_->GetProductByTaskProcessId(request.taskProcessId);
    TaskProcessP process = product->GetTaskProcessById(request.taskProcessId);
    product->StopTaskProcess(process, [reply](const TaskProcessResult& result) {
      AdaptCommandReply(result, reply);
    });
  } catch (const CommonFiles::Exception& e) {
    reply(FailureOf(e, ErrorType::TaskProcessNotFound));
  }
}

void CommandsHandler::CommandGetTaskProcessList(const PeerCredentials&, id_t first_id,
                                                id_t second_id,
                                                const S::ProductIdData& request,
                                                ReplyFn<S::TaskListResultData> reply) {
  TraceEntry("CommandGetTaskProcessList task_id ", first_id, second_id);
  S::TaskListResultData result;
  try {
    ProductP product = product_manager_->GetProductById(request.productId);
    for (const TaskProcessP& process : product->GetTaskProcessList()) {
      auto description = std::make_shared<S::TaskDescription>();
      description->taskProcessId = process->GetTaskProcessId();
      description->type = process->GetType();
      description->path = process->GetPath();
      result.tasks.push_back(description);
    }
  } catch (const CommonFiles::Exception&) {
    // Entries may already have been added when something throws. Starting from a fresh result
    // keeps a partial list from going out beside the error.
    result = S::TaskListResultData();
    result.error = S::CommandError(ErrorType::ProductNotFound);
  }
  // Sent outside the try block, so an exception raised while replying is not taken for a missing
  // product and answered again.
  reply(result);
}

void CommandsHandler::CommandRegisterProduct(const PeerCredentials& peer, id_t first_id,
                                             id_t second_id, const S::ProductData& request,
                                             ReplyFn<S::CommandError> reply) {
  TraceEntry("CommandRegisterProduct task_id ", first_id, second_id);
  if (!Admitted("RegisterProduct", peer)) return reply(kAccessDenied);
  IStorage::ProductType row;
  row.product_id = static_cast<ProductID>(request.productId);
  row.bl_path = request.path;
  row.cmd_line = request.parameters;
  row.env = request.environment;
  row.startup_enable = request.autostart;
  try {
    // The new product itself is ignored, since the client chose the id and needs only the outcome.
    product_manager_->CreateProduct(row, [reply](ProductP, const TaskProcessResult& result) {
      AdaptCommandReply(result, reply);
    });
  } catch (const CommonFiles::Exception& e) {
    // Everything except a registry failure is answered as ProductAlreadyExists, including a
    // refusal because of shutdown.
    reply(FailureOf(e, ErrorType::ProductAlreadyExists));
  }
}

void CommandsHandler::CommandUnregisterProduct(const PeerCredentials& peer, id_t first_id,
                                               id_t second_id, const S::ProductIdData& request,
                                               ReplyFn<S::CommandError> reply) {
  TraceEntry("CommandUnregisterProduct task_id ", first_id, second_id);
  if (!Admitted("UnregisterProduct", peer)) return reply(kAccessDenied);
  try {
    ProductP product = product_manager_->GetProductById(request.productId);
    // Deletion takes the product object, not its id, so an unknown id already fails in the lookup
    // above and nothing is deleted.
    product_manager_->DeleteProduct(
        product, [reply](const TaskProcessResult& result) { AdaptCommandReply(result, reply); });
  } catch (const CommonFiles::Exception& e) {
    reply(FailureOf(e, ErrorType::ProductNotFound));
  }
}

void CommandsHandler::CommandGetBLAddress(const PeerCredentials&, id_t first_id, id_t second_id,
                                          const S::ProductIdData& request,
                                          ReplyFn<S::BLAddress> reply) {
  TraceEntry("CommandGetBLAddress task_id ", first_id, second_id);
  std::wstring address;
  try {
    address = product_manager_->GetProductById(request.productId)->GetAddress();
  } catch (const CommonFiles::Exception&) {
    // An unknown product and a failing address query are deliberately indistinguishable here: both
    // read as not started.
    return reply(S::BLAddress(S::CommandError(ErrorType::ProductNotStarted)));
  }
  reply(S::BLAddress(address));
}

void CommandsHandler::CommandStartProduct(const PeerCredentials& peer, id_t first_id,
                                          id_t second_id, const S::ProductIdData& request,
                                          ReplyFn<S::CommandError> reply) {
  TraceEntry("CommandStartProduct task_id ", first_id, second_id);
  if (!Admitted("StartProduct", peer)) return reply(kAccessDenied);
  try {
    // Lookup and start share one try block, so a throw from either is answered below, while a
    // start that fails later is reported through the lambda.
    product_manager_->GetProductById(request.productId)
        ->Start([reply](const TaskProcessResult& result) { AdaptCommandReply(result, reply); });
  } catch (const CommonFiles::Exception& e) {
    reply(FailureOf(e, ErrorType::ProductNotFound));
  }
}

void CommandsHandler::CommandStopProduct(const PeerCredentials& peer, id_t first_id,
                                         id_t second_id, const S::ProductIdData& request,
                                         ReplyFn<S::CommandError> reply) {
  TraceEntry("CommandStopProduct task_id ", first_id, second_id);
  if (!Admitted("StopProduct", peer)) return reply(kAccessDenied);
  try {
    product_manager_->GetProductById(request.productId)
        ->Stop([reply](const TaskProcessResult& result) { AdaptCommandReply(result, reply); });
  } catch (const CommonFiles::Exception& e) {
    reply(FailureOf(e, ErrorType::ProductNotFound));
  }
}

void CommandsHandler::CommandGetProductSettings(const PeerCredentials&, id_t, id_t,
                                                const S::ProductIdData& request,
                                                ReplyFn<S::ProductResultData> reply) {
  TraceCommand("CommandGetProductSettings command recieved");
  S::ProductResultData result;
  try {
    Product::ProductSettings settings;
    product_manager_->GetProductById(request.productId)->GetProductSettings(settings);
    // The id comes from the request because only the other four values are read from the settings.
    result.data.productId = request.productId;
    result.data.path = settings.bl_path;
    result.data.parameters = settings.cmd_line;
    result.data.environment = settings.env;
    result.data.autostart = settings.startup_enable;
  } catch (const CommonFiles::Exception&) {
    // Also clears the id and any fields already copied, so an error goes out with default data
    // only.
    result = S::ProductResultData();
    result.error = S::CommandError(ErrorType::ProductNotFound);
  }
  reply(result);
}

void CommandsHandler::CommandSetProductSettings(const PeerCredentials& peer, id_t, id_t,
                                                const S::ProductData& request,
                                                ReplyFn<S::CommandError> reply) {
  TraceCommand("CommandSetProductSettings command recieved");
  if (!Admitted("SetProductSettings", peer)) return reply(kAccessDenied);
  try {
    // Built from the request alone, without reading the current values first. A client that wants
    // to change one field must therefore send all four, or the rest are overwritten with what it
    // sent.
    Product::ProductSettings settings;
    settings.bl_path = request.path;
    settings.cmd_line = request.parameters;
    settings.env = request.environment;
    settings.startup_enable = request.autostart;
    product_manager_->GetProductById(request.productId)->SetProductSettings(settings);
  } catch (const CommonFiles::Exception& e) {
    // Returning here keeps the success reply at the end from following the error.
    return reply(FailureOf(e, ErrorType::ProductNotFound));
  }
  // SetProductSettings takes no callback, so returning without a throw is the success signal, and
  // a default CommandError reports it.
  reply(S::CommandError());
}

void CommandsHandler::CommandGetProductList(const PeerCredentials&, id_t, id_t,
                                            ReplyFn<S::ProductListResultData> reply) {
  TraceCommand("CommandGetProductList command recieved");
  S::ProductListResultData result;
  try {
    for (const ProductP& product : product_manager_->GetProductList())
      result.products.push_back(
          std::make_shared<S::ProductIdData>(static_cast<int>(product->GetProductId())));
  } catch (const CommonFiles::Exception&) {
    // Drops the ids gathered before the throw, so the error comes with an empty list.
    result = S::ProductListResultData();
    result.error = S::CommandError(ErrorType::ProductNotFound);
  }
  reply(result);
}

void CommandsHandler::CommandGetProductState(const PeerCredentials&, id_t, id_t,
                                             const S::ProductIdData& request,
                                             ReplyFn<S::TaskProcessStateData> reply) {
  TraceCommand("CommandGetProductState command recieved");
  // Starts as Stopped so that a throw during the lookup, which skips the assignment, leaves a
  // valid answer to send.
  S::TaskProcessStateData result(Loom::Settings::TaskProcessState::Stopped);
  try {
    result = S::TaskProcessStateData(
        StateOf(product_manager_->GetProductById(request.productId)->GetProductState()));
  } catch (const CommonFiles::Exception&) {
    // An unknown product reads as stopped.
  }
  reply(result);
}

void CommandsHandler::CommandStop(const PeerCredentials& peer,
                                  ReplyFn<S::CommandError> reply) {
  TraceCommand("Stop command recieved");
  if (!Admitted("Stop", peer)) return reply(kAccessDenied);
  // The reply is wrapped in a callback without arguments, so whoever handles the signal can finish
  // the command without knowing its reply type. Nothing is answered from this method itself on
  // this path.
  GetSignalManager()->DispatchSignal(StopSupervisor([reply] { reply(S::CommandError()); }));
}

void CommandsHandler::OnError(const protocol::Error& error) {
  if (error.Code() == protocol::Error::PeerClosed) {
    SPOOR_TRACE(Log, spoor::TraceLevel::Debug) << "Client successfully disconnected";
    return;
  }
  // Errors are only recorded: no reply is sent and no product is touched, so a broken connection
  // leaves running products as they are.
  SPOOR_TRACE(Log, spoor::TraceLevel::Error)
      << "Commands error: " << error.Code() << " " << error.Descr();
}

}  // namespace Supervisor
}  // namespace Loom
