/*
 * Implements the commands that register, remove, start, stop and restart the one application known
 * to the supervisor as kProductAppId. Apart from restart, each sends a single synchronous request
 * and judges the reply's type: Ok gives 0, an application already registered or already gone gives
 * a notice and 3, and the rest is thrown by Refused, which Execute reports, leaving the result
 * empty. Restart sends nothing itself but runs the stop and start commands on its own context.
 */
#include "admin_tools/console_plugin/commands/app_handler.h"

#include <unistd.h>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <boost/format.hpp>

#include "Loom/supervisor_client/supervisor_commands_sync.h"
#include "admin_tools/console_plugin/app_error.h"
#include "admin_tools/console_plugin/command_args.h"
#include "admin_tools/console_plugin/transp_utils.h"
#include "common_files/conv.h"
#include "supervisor/src/supervisor/config/app_info_config.h"

namespace {

namespace SV = Loom::Supervisor;
using ErrorType = SV::Protocol::ErrorType;

using Call = void (SV::SupervisorCommandsSync::*)(const SV::Settings::ProductIdData&,
                                                  SV::Settings::CommandError&);

// The supervisor answers once the application's programs have started or
// stopped: a long request.
SV::Settings::CommandError Send(const char* what, Call call) {
  // The call fills this through a reference. Taking the call as a member pointer lets removal,
  // start and stop share one path; registration passes more than the identifier and sends its own
  // request.
  SV::Settings::CommandError reply;
  run_long_sv_request(what, [&](CommonFiles::Transport::SyncTransportP transport) {
    SV::Supervisor<Loom::protocol::SyncClient> supervisor(std::move(transport));
    (supervisor.Commands().*call)(SV::Settings::ProductIdData(SV::kProductAppId), reply);
  });
  return reply;
}

// `message` must hold one %1%, which receives the type's text. The caller passes `where`, so the
// debug lines point at the command that failed and not at this helper.
[[noreturn]] void Refused(const char* message, ErrorType::Type type,
                          const application_error::context& where) {
  throw application_error((boost::format(message) % sv_error_type_to_str(type)).str(), where);
}

}  // namespace

int RegisterProductCommandHandler::doExecute() {
  const auto& options = GetOptions();
  SV::Settings::ProductData product;
  product.productId = SV::kProductAppId;
  if (!options.count("use-path"))
    throw application_error(
        (boost::format("Couldn't register the application without the --%1% setting specified.") %
         "use-path")
            .str(),
        APP_ERROR_CONTEXT());
  const std::string& path = options["use-path"].as<std::string>();
  // Must be a regular file the effective user may execute. The check throws before the supervisor
  // is contacted, so a mistyped path registers nothing.
  TryAccess(path, X_OK, true);
  const CommonFiles::conv::ConvertStringW wide;
  // Sent as an absolute path because the supervisor is a separate process and need not share this
  // one's working directory.
  product.path = wide(GetFullPath(path));
  if (options.count("use-params"))
    for (const std::string& value : options["use-params"].as<std::vector<std::string>>())
      product.parameters.push_back(wide(value));
  if (options.count("use-env"))
    for (const std::string& value : options["use-env"].as<std::vector<std::string>>())
      product.environment.push_back(wide(value));

  SV::Settings::CommandError reply;
  // Answered once the program has reported its start.
  run_long_sv_request("the registration", [&](CommonFiles::Transport::SyncTransportP transport) {
    SV::Supervisor<Loom::protocol::SyncClient> supervisor(std::move(transport));
    supervisor.Commands().RegisterProduct(product, reply);
  });
  if (reply.type == ErrorType::Ok) return 0;
  // Returning 3 stores a result, so scripts can tell this case from a failure, which stores none.
  if (reply.type == ErrorType::ProductAlreadyExists) {
    std::cerr << "The application was already registered." << std::endl;
    return 3;
  }
  // Refused never returns, so no return statement has to follow it.
  Refused("Couldn't register the application. Reason: %1%.", reply.type, APP_ERROR_CONTEXT());
}

int UnregisterProductCommandHandler::doExecute() {
  const SV::Settings::CommandError reply = Send("the removal", &SV::SupervisorCommandsSync::UnregisterProduct);
  if (reply.type == ErrorType::Ok) return 0;
  if (reply.type == ErrorType::ProductNotFound) {
    std::cerr << "The application was not found or was already unregistered." << std::endl;
    return 3;
  }
  Refused("Couldn't unregister the application. Reason: %1%.", reply.type, APP_ERROR_CONTEXT());
}

int StartProductCommandHandler::doExecute() {
  const SV::Settings::CommandError reply = Send("the start", &SV::SupervisorCommandsSync::StartProduct);
  if (reply.type == ErrorType::Ok) return 0;
  Refused("Couldn't start the application. Reason: %1%.", reply.type, APP_ERROR_CONTEXT());
}

int StopProductCommandHandler::doExecute() {
  const SV::Settings::CommandError reply = Send("the stop", &SV::SupervisorCommandsSync::StopProduct);
  if (reply.type == ErrorType::Ok) return 0;
  Refused("Couldn't close the application. Reason: %1%.", reply.type, APP_ERROR_CONTEXT());
}

// A failed stop is reported by its own Execute, which then returns normally, so the start is
// attempted anyway, for example when the application was not running.
int RestartProductCommandHandler::doExecute() {
  // Both steps store their result in the shared context; each step is judged
  // by its own, so the stop step's success must not stand for a failed start.
  StopProductCommandHandler(GetCtx()).Execute();
  GetCtx()->result.reset();
  StartProductCommandHandler(GetCtx()).Execute();
  // An empty result compares unequal to 0, so a start that threw counts as not started: stop
  // stores 0, the reset clears it, the start fails, and the command returns 1.
  const bool started = GetCtx()->result == 0;
  // Clears the start step's value; the Execute that runs this restart stores the final one.
  GetCtx()->result.reset();
  return started ? 0 : 1;
}
