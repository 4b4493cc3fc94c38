// The commands on task settings, product settings and task definitions:
// get-settings, set-settings, get-app-settings, set-app-settings,
// export-settings, import-settings, create-task, delete-task, get-task-list
// and get-task-state.
//
// Exit statuses: 0 done; 2 no task has the given name or identifier (the
// reason printed as "Error: ..."), the service created no task, or the task
// list is empty; 3 settings were sent although they drew warnings; 1 every
// failure the front end reports (nothing is sent after an argument,
// reading or validation error).
#pragma once

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "admin_tools/console_plugin/command_args.h"
#include "admin_tools/console_plugin/command_handler.h"
#include "bl_iface/control_types.h"
#include "bl_iface/settings_manager_proxy.h"

// The lines of one task: "Name: ", then tab-indented "Id: ", "Runtime ID: "
// (only for a running task), "Class: " and "State: ". A name of blanks only
// is "<noname>". Throws the enumeration errors for a class or state without
// a name, after the lines before it.
std::ostream& write_task_record(std::ostream& out, BLIface::Proxy::ITask& task);

// The task `args` names: by name, the first task whose name is the typed one
// byte for byte; by identifier, the service's task with that identifier.
// Empty after "Error: the task name %1% is incorrect." or "Error: the task
// ID %1% is incorrect." on standard error; every other failure of the look-up
// passes.
BLIface::Proxy::TaskP FindTask(BLIface::Proxy::SettingsManagerSync& settings,
                               const TaskIdArgs& args);

// Puts the catchers of a command that reads settings at the front of
// `catchers`: bound to the file when there is one, else those of name=value
// items; the missing-section one is tried first, as it is a kind of parse
// error.
void AddReadingCatchers(CatcherList& catchers, const FileArgs& file);

class GetSettingsHandler : public CommandHandler {
 public:
  using CommandHandler::CommandHandler;
  const char* GetName() const override { return "get-settings"; }

 protected:
  int doExecute() override;

 private:
  void GetSettingsImpl(BLIface::Proxy::SettingsManagerSync& settings,
                       const BLIface::Proxy::TaskP& task);
  std::shared_ptr<GetSettingsArgs> args_;
};

class SetSettingsHandler : public CommandHandler {
 public:
  using CommandHandler::CommandHandler;
  const char* GetName() const override { return "set-settings"; }

 protected:
  int doExecute() override;

 private:
  int SetSettingsImpl(BLIface::Proxy::SettingsManagerSync& settings,
                      const BLIface::Proxy::TaskP& task);
  std::shared_ptr<SetSettingsArgs> args_;
};

class GetProductSettingsHandler : public CommandHandler {
 public:
  struct Args {
    explicit Args(const boost::program_options::variables_map& options);
    FileArgs file;
    std::optional<std::vector<std::string>> items;
  };

  using CommandHandler::CommandHandler;
  const char* GetName() const override { return "get-app-settings"; }

 protected:
  int doExecute() override;

 private:
  std::shared_ptr<Args> args_;
};

class SetProductSettingsHandler : public CommandHandler {
 public:
  // Either a readable regular settings file or name=value items.
  struct Args {
    explicit Args(const boost::program_options::variables_map& options);
    FileArgs file;
    std::optional<ini_properties> items;
  };

  using CommandHandler::CommandHandler;
  const char* GetName() const override { return "set-app-settings"; }

 protected:
  int doExecute() override;

 private:
  std::shared_ptr<Args> args_;
};

// What export-settings and import-settings make of the service's answer:
// nothing, or application_error `failure` followed by its description
// ("unknown" when it gave none).
void CheckProductOperation(const Vigil::Settings::CommandError& answer, const char* failure);

// export-settings and import-settings: the service writes or reads the file
// itself, so it gets the name made absolute.
class ExportProductHandler : public CommandHandler {
 public:
  using CommandHandler::CommandHandler;
  const char* GetName() const override { return "export-settings"; }

 protected:
  int doExecute() override;

 private:
  std::shared_ptr<FileArgs> args_;
};

class ImportProductHandler : public CommandHandler {
 public:
  using CommandHandler::CommandHandler;
  const char* GetName() const override { return "import-settings"; }

 protected:
  int doExecute() override;

 private:
  std::shared_ptr<FileArgs> args_;
};

class CreateTaskHandler : public CommandHandler {
 public:
  // The trimmed name (never empty), the type ("ODS" or "Update", any case)
  // and the optional settings file, a readable regular file.
  struct Args {
    explicit Args(const boost::program_options::variables_map& options);
    std::wstring name;
    std::string type;
    FileArgs file;
  };

  using CommandHandler::CommandHandler;
  const char* GetName() const override { return "create-task"; }

 protected:
  int doExecute() override;

 private:
  std::shared_ptr<Args> args_;
};

class DeleteTaskHandler : public CommandHandler {
 public:
  using CommandHandler::CommandHandler;
  const char* GetName() const override { return "delete-task"; }

 protected:
  int doExecute() override;
};

class GetTaskListHandler : public CommandHandler {
 public:
  using CommandHandler::CommandHandler;
  const char* GetName() const override { return "get-task-list"; }

 protected:
  int doExecute() override;
};

class GetTaskStateHandler : public CommandHandler {
 public:
  using CommandHandler::CommandHandler;
  const char* GetName() const override { return "get-task-state"; }

 protected:
  int doExecute() override;
};
