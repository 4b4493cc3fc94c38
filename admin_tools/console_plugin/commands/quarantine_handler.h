// The quarantine and backup commands (-Q): add-object, get-one, query,
// remove, get-stat, restore, export, import, mass-remove. Each reaches the
// quarantine task (class 258) through the business-logic service. Results
// go to standard output; a failure the task reports goes to standard error
// with its description, and the command returns 2.
#pragma once

#include <memory>
#include <ostream>
#include <string>

#include <boost/program_options/variables_map.hpp>

#include "admin_tools/console_plugin/command_handler.h"
#include "admin_tools/console_plugin/opl/converter.h"
#include "quarantine_iface/src/settings/quarantine_types.h"

// The user names of the quarantine's filter fields, their columns, kinds and
// value mappers; built on first use, then shared.
std::shared_ptr<const opl::converter> get_quarantine_converter();

// --query (a filter; empty or "all", any case, select everything), --limit
// (none: all bits set), --offset (none: 0) and --detailed. The query is
// converted before the numbers are read. Throws the query language's errors
// and "The %2% value is not a correct value of --%1%.".
struct FilterArgs {
  explicit FilterArgs(const boost::program_options::variables_map& options);

  Vigil::Quarantine::SQLFilter filter;
  bool detailed = false;
};

// The records of get-one and query. An enumeration value without a name
// throws ItemToStringEnumError after the lines before it were written.
void print_quarantine_object(std::ostream& out, const Vigil::Quarantine::QuarantineObject& object);
void print_quarantine_object_detailed(std::ostream& out,
                                      const Vigil::Quarantine::QuarantineObject& object);

#define HALVGARD_QUARANTINE_HANDLERS(X)        \
  X(AddCommandHandler, "add-object")           \
  X(GetOneCommandHandler, "get-one")           \
  X(QueryCommandHandler, "query")              \
  X(RemoveCommandHandler, "remove")            \
  X(GetStatCommandHandler, "get-stat")         \
  X(RestoreCommandHandler, "restore")          \
  X(ExportCommandHandler, "export")            \
  X(ImportCommandHandler, "import")            \
  X(MassRemoveCommandHandler, "mass-remove")

#define HALVGARD_QUARANTINE_HANDLER_(Class, Name)         \
  class Class : public CommandHandler {                   \
   public:                                                \
    using CommandHandler::CommandHandler;                 \
    const char* GetName() const override { return Name; } \
                                                          \
   protected:                                             \
    int doExecute() override;                             \
  };
HALVGARD_QUARANTINE_HANDLERS(HALVGARD_QUARANTINE_HANDLER_)
#undef HALVGARD_QUARANTINE_HANDLER_
