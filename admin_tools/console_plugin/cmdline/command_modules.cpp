/*
 * Lays down the command shapes that the parser tests a command line against. InitModules builds
 * the list from literal data, one call of its local helper per shape, and hands it over by value;
 * Modules keeps a single result for the process, and Impl binds its `modules` reference to that
 * one. Position carries meaning: shapes are tried and reported as matches in this order, so moving
 * a call changes which shape comes first. Impl::matched holds pointers to the elements, so the
 * list has to stay put once built.
 */
#include <cstddef>
#include <initializer_list>
#include <utility>

#include "admin_tools/console_plugin/cmdline/cmdline_options.h"
#include "admin_tools/console_plugin/cmdline/detail/arg_parser_impl.h"

namespace {
// Mandatory belongs to the pair, not to the table entry: Opt::File is optional in shape 12 and
// required in shape 14. The first entry of each shape, its main option, is marked required.
constexpr bool kRequired = true;
constexpr bool kOptional = false;
// The main option takes every later token as its value.
constexpr bool kHungry = true;
}  // namespace

// Each shape: its component, its options as (entry of the option table,
// mandatory in the usage line), the main option first, its free arguments.
// The number before each is the shape's place in the list.
std::vector<CommandDesc> ArgParser::Impl::InitModules() {
  std::vector<CommandDesc> modules;
  // Matches the number of `add` calls below, so the vector allocates once and no shape is moved
  // while the list grows. A wrong number would cost time but not change the result; keep it in
  // step when a shape is added.
  modules.reserve(45);
  // The type and the hungry flag come last with defaults, so ordinary calls leave them out. A call
  // that wants the flag has to spell out the type as well, which is why shape 7 passes
  // CommandDesc::Plain.
  auto add = [&](ArgParser::Selector selector, std::initializer_list<std::pair<Opt, bool>> options,
                 CommandDesc::Type type = CommandDesc::Plain, bool hungry = false) {
    CommandDesc desc(selector);
    // The written order of the pairs is the order in which the options are added. HelpHandler
    // takes Options().front() as the main option, so the command itself has to stay first in its
    // list.
    for (const auto& [entry, mandatory] : options) {
      desc.Add(entry, CommandDesc::Props().SetMandatory(mandatory));
    }
    // SetVar and GetVar come in pairs of opposite commands: shapes 10 and 11, 12 and 13, 14 and
    // 15, 24 and 23. The other 37 shapes are Plain.
    desc.SetType(type);
    // The hungry option is recorded under the command's own name, without dashes:
    // HelpHandler::Handle compares it with what follows "--" in a token. Of the shapes below,
    // number 7 alone asks for it.
    if (hungry) desc.SetHungry(desc.Name());
    modules.push_back(std::move(desc));
  };

  // 1
  add(ArgParser::General, {{Opt::StartApp, kRequired}});
  // 2
  add(ArgParser::General, {{Opt::RestartApp, kRequired}});
  // 3
  add(ArgParser::General, {{Opt::StopApp, kRequired}});
  // 4
  add(ArgParser::General, {{Opt::WaitEvents, kRequired}, {Opt::File, kOptional}});
  // 5
  add(ArgParser::General, {{Opt::RegisterApp, kRequired},
                           {Opt::UsePath, kRequired},
                           {Opt::UseParams, kOptional},
                           {Opt::UseEnv, kOptional}});
  // 6
  add(ArgParser::General, {{Opt::UnregisterApp, kRequired}});
  // 7
  add(ArgParser::TaskAndSettings, {{Opt::ScanFile, kRequired}, {Opt::Action, kOptional}},
      CommandDesc::Plain, kHungry);
  // 8
  add(ArgParser::TaskAndSettings, {{Opt::CreateTask, kRequired},
                                   {Opt::UseTaskType, kRequired},
                                   {Opt::File, kOptional},
                                   {Opt::FileFormat, kOptional}});
  // 9
  add(ArgParser::TaskAndSettings, {{Opt::DeleteTask, kRequired}, {Opt::UseName, kOptional}});
  // 10
  add(ArgParser::TaskAndSettings,
      {{Opt::SetSettings, kRequired},
       {Opt::File, kOptional},
       {Opt::FileFormat, kOptional},
       {Opt::UseName, kOptional}},
      CommandDesc::SetVar);
  // 11
  add(ArgParser::TaskAndSettings,
      {{Opt::GetSettings, kRequired},
       {Opt::File, kOptional},
       {Opt::FileFormat, kOptional},
       {Opt::UseName, kOptional}},
      CommandDesc::GetVar);
  // 12
  add(ArgParser::TaskAndSettings,
      {{Opt::SetAppSettings, kRequired}, {Opt::File, kOptional}, {Opt::FileFormat, kOptional}},
      CommandDesc::SetVar);
  // 13
  add(ArgParser::TaskAndSettings,
      {{Opt::GetAppSettings, kRequired}, {Opt::File, kOptional}, {Opt::FileFormat, kOptional}},
      CommandDesc::GetVar);
  // 14
  add(ArgParser::TaskAndSettings, {{Opt::ImportSettings, kRequired}, {Opt::File, kRequired}},
      CommandDesc::SetVar);
  // 15
  add(ArgParser::TaskAndSettings, {{Opt::ExportSettings, kRequired}, {Opt::File, kRequired}},
      CommandDesc::GetVar);
  // 16
  add(ArgParser::TaskAndSettings, {{Opt::RollbackAvBases, kRequired}});
  // 17
  add(ArgParser::TaskAndSettings, {{Opt::StartTask, kRequired},
                                   {Opt::WaitEvents, kOptional},
                                   {Opt::File, kOptional},
                                   {Opt::ShowProgress, kOptional},
                                   {Opt::UseName, kOptional}});
  // 18
  add(ArgParser::TaskAndSettings, {{Opt::StopTask, kRequired}, {Opt::UseName, kOptional}});
  // 19
  add(ArgParser::TaskAndSettings, {{Opt::SuspendTask, kRequired}, {Opt::UseName, kOptional}});
  // 20
  add(ArgParser::TaskAndSettings, {{Opt::ResumeTask, kRequired}, {Opt::UseName, kOptional}});
  // 21
  add(ArgParser::TaskAndSettings, {{Opt::GetTaskList, kRequired}});
  // 22
  add(ArgParser::TaskAndSettings, {{Opt::GetTaskState, kRequired}, {Opt::UseName, kOptional}});
  // 23
  add(ArgParser::TaskAndSettings,
      {{Opt::GetSchedule, kRequired},
       {Opt::File, kOptional},
       {Opt::FileFormat, kOptional},
       {Opt::UseName, kOptional}},
      CommandDesc::GetVar);
  // 24
  add(ArgParser::TaskAndSettings,
      {{Opt::SetSchedule, kRequired},
       {Opt::File, kOptional},
       {Opt::FileFormat, kOptional},
       {Opt::UseName, kOptional}},
      CommandDesc::SetVar);
  // 25
  add(ArgParser::TaskAndSettings, {{Opt::DelSchedule, kRequired}, {Opt::UseName, kOptional}});
  // 26
  add(ArgParser::TaskAndSettings, {{Opt::ShowSchedule, kRequired},
                                   {Opt::From, kOptional},
                                   {Opt::To, kOptional},
                                   {Opt::TaskId, kOptional},
                                   {Opt::UseName, kOptional}});
  // 27
  add(ArgParser::TaskAndSettings, {{Opt::Progress, kRequired}, {Opt::UseName, kOptional}});
  // 28
  add(ArgParser::QuarantineBackup, {{Opt::AddObject, kRequired}});
  // 29
  add(ArgParser::QuarantineBackup, {{Opt::GetOne, kRequired}, {Opt::Detailed, kOptional}});
  // 30
  add(ArgParser::QuarantineBackup, {{Opt::QuarantineQuery, kRequired},
                                    {Opt::Limit, kOptional},
                                    {Opt::Offset, kOptional},
                                    {Opt::Detailed, kOptional}});
  // 31
  add(ArgParser::QuarantineBackup, {{Opt::QuarantineRemove, kRequired}});
  // 32
  add(ArgParser::QuarantineBackup,
      {{Opt::QuarantineGetStat, kRequired}, {Opt::QueryFilter, kOptional}});
  // 33
  add(ArgParser::QuarantineBackup, {{Opt::Restore, kRequired}, {Opt::File, kOptional}});
  // 34
  add(ArgParser::QuarantineBackup, {{Opt::Export, kRequired},
                                    {Opt::QueryFilter, kOptional},
                                    {Opt::Limit, kOptional},
                                    {Opt::Offset, kOptional}});
  // 35
  add(ArgParser::QuarantineBackup, {{Opt::Import, kRequired}});
  // 36
  add(ArgParser::QuarantineBackup, {{Opt::MassRemove, kRequired},
                                    {Opt::MassRemoveQuery, kOptional},
                                    {Opt::Limit, kOptional},
                                    {Opt::Offset, kOptional}});
  // 37
  add(ArgParser::Statistics,
      {{Opt::AppInfo, kRequired}, {Opt::ExportReport, kOptional}, {Opt::ReportType, kOptional}});
  // 38
  add(ArgParser::Statistics, {{Opt::StatisticsGetStat, kRequired},
                              {Opt::From, kOptional},
                              {Opt::To, kOptional},
                              {Opt::TaskId, kOptional},
                              {Opt::ExportReport, kOptional},
                              {Opt::ReportType, kOptional},
                              {Opt::UseName, kOptional}});
  // 39
  add(ArgParser::Statistics, {{Opt::TopViruses, kRequired},
                              {Opt::From, kOptional},
                              {Opt::To, kOptional},
                              {Opt::ExportReport, kOptional},
                              {Opt::ReportType, kOptional}});
  // 40
  add(ArgParser::Statistics, {{Opt::CleanStat, kRequired}});
  // 41
  add(ArgParser::EventLog, {{Opt::Count, kRequired}, {Opt::Db, kOptional}});
  // 42
  add(ArgParser::EventLog, {{Opt::Period, kRequired}, {Opt::Db, kOptional}});
  // 43
  add(ArgParser::EventLog, {{Opt::EventLogQuery, kRequired},
                            {Opt::Limit, kOptional},
                            {Opt::Offset, kOptional},
                            {Opt::File, kOptional},
                            {Opt::FileFormat, kOptional},
                            {Opt::Db, kOptional}});
  // 44
  add(ArgParser::EventLog, {{Opt::EventLogRemove, kRequired}, {Opt::Db, kOptional}});
  // 45
  add(ArgParser::EventLog, {{Opt::Rotate, kRequired}});

  return modules;
}

// Callers that keep addresses of shapes must take them from here. A direct call of InitModules
// makes a separate list, whose elements are equal in content but are not the ones that
// Impl::modules refers to.
const std::vector<CommandDesc>& ArgParser::Impl::Modules() {
  // A local static is initialized by the first call, and the language makes concurrent first
  // callers wait for it. If InitModules throws, nothing is kept and the next call tries again.
  // Being const, the vector cannot grow later and so cannot move its elements away from the
  // pointers held elsewhere.
  static const std::vector<CommandDesc> modules = InitModules();
  return modules;
}
