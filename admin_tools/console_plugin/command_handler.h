// The base of every command of the control tool.
//
// main (run.h) and the event processor see a command only through
// CommandHandlerBase; concrete commands derive from CommandHandler, which
// holds the run's shared CommandContext.
#pragma once

#include <memory>
#include <optional>

#include <boost/program_options/variables_map.hpp>

#include "admin_tools/console_plugin/command_context.h"

// Set up by the commands that wait for events (start-task, wait-events).
class EventListener;

class CommandHandlerBase {
 public:
  virtual ~CommandHandlerBase() = default;

  // The long name of the command option ("scan-file", "wait-events", ...).
  virtual const char* GetName() const = 0;
  virtual std::shared_ptr<CommandContext> GetCtx() const = 0;
  // The listener an event processor subscribes before the work runs; empty
  // unless the command waits for events.
  virtual std::shared_ptr<EventListener> GetEventListener() { return nullptr; }

  // Runs doExecute() under the context's catchers. On a normal return the
  // value becomes the result (0 included). An application_error (raised or
  // converted) is reported on standard error, with the debug lines when the
  // options hold "debug" or ORB_DEBUG is set, and leaves the result empty;
  // Execute then returns normally. An exception that no catcher recognises
  // leaves Execute unchanged and nothing is printed.
  void Execute();

  // The context's catcher list; the work may add catchers of its own.
  CatcherList& ExMon();
  void SetResult(int value);
  const std::optional<int>& GetResult() const;
  const boost::program_options::variables_map& GetOptions() const;

 protected:
  // The command's work; its value is the command's exit result.
  virtual int doExecute() = 0;
};

using CommandHandlerPtr = std::shared_ptr<CommandHandlerBase>;

class CommandHandler : public CommandHandlerBase {
 public:
  // `context` must not be empty.
  explicit CommandHandler(std::shared_ptr<CommandContext> context);
  std::shared_ptr<CommandContext> GetCtx() const override { return context_; }

 private:
  std::shared_ptr<CommandContext> context_;
};
