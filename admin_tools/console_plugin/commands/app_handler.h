// The application commands: register-app, unregister-app, start-app,
// stop-app and restart-app. Each sends one control command of the supervisor
// for application 1415 (restart-app two: stop, then start) and turns the
// reply's error type into a message and an exit status.
#pragma once

#include "admin_tools/console_plugin/command_handler.h"

// register-app: --use-path (an executable regular file, stored as an absolute
// path), --use-params and --use-env (in the order given). Returns 0, or 3
// after "The application was already registered." on standard error.
// Checks its options before it connects.
class RegisterProductCommandHandler : public CommandHandler {
 public:
  using CommandHandler::CommandHandler;
  const char* GetName() const override { return "register-app"; }

 protected:
  int doExecute() override;
};

// unregister-app: 0, or 3 after "The application was not found or was
// already unregistered." when nothing is registered.
class UnregisterProductCommandHandler : public CommandHandler {
 public:
  using CommandHandler::CommandHandler;
  const char* GetName() const override { return "unregister-app"; }

 protected:
  int doExecute() override;
};

// start-app: 0, or an application_error naming the supervisor's reason.
class StartProductCommandHandler : public CommandHandler {
 public:
  using CommandHandler::CommandHandler;
  const char* GetName() const override { return "start-app"; }

 protected:
  int doExecute() override;
};

// stop-app: 0, or an application_error naming the supervisor's reason.
class StopProductCommandHandler : public CommandHandler {
 public:
  using CommandHandler::CommandHandler;
  const char* GetName() const override { return "stop-app"; }

 protected:
  int doExecute() override;
};

// restart-app: runs stop-app then start-app on its own context, each step
// reporting its own error; a failed stop does not end the restart. Returns
// the start step's status: 0 when it succeeded, 1 when it failed.
class RestartProductCommandHandler : public CommandHandler {
 public:
  using CommandHandler::CommandHandler;
  const char* GetName() const override { return "restart-app"; }

 protected:
  int doExecute() override;
};
