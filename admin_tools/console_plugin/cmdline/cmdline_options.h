// The vocabulary of the control tool's command line: every option that any
// command line may hold, in one table of named entries (Opt).
//
// The same long name may stand in several entries with different kinds and
// texts (four entries are called "query"); which one is in force is decided
// by the command shape that a line matches (command_modules.cpp), never by the
// name. Every value is held as text; commands convert what they read.
#pragma once

#include <cstddef>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <boost/program_options/option.hpp>
#include <boost/program_options/options_description.hpp>

// The entries, in table order. Where a long name stands in several entries
// the name says which: QuarantineQuery (--query of -Q), EventLogQuery (-E),
// QueryFilter (the filter of quarantine statistics and export),
// MassRemoveQuery; QuarantineRemove and EventLogRemove; QuarantineGetStat and
// StatisticsGetStat; Progress (the command) and ShowProgress (the switch of
// start-task).
enum class Opt : std::size_t {
  Help, AdminHelp, Debug, StartApp, RestartApp, StopApp, WaitEvents, RegisterApp, UnregisterApp,
  SetSchedule, GetSchedule, DelSchedule, ShowSchedule, TaskAndSettings, ScanFile, CreateTask,
  DeleteTask, SetSettings, GetSettings, SetAppSettings, GetAppSettings, ImportSettings,
  ExportSettings, RollbackAvBases, StartTask, StopTask, SuspendTask, ResumeTask, GetTaskList,
  GetTaskState, Progress, QuarantineBackup, AddObject, GetOne, QuarantineQuery, QuarantineRemove,
  QuarantineGetStat, Restore, Export, Import, MassRemove, Statistics, AppInfo, StatisticsGetStat,
  TopViruses, CleanStat, EventLog, Period, Count, EventLogQuery, EventLogRemove, Rotate, File,
  UsePath, UseParams, UseEnv, UseTaskType, FileFormat, QueryFilter, MassRemoveQuery, Limit, Offset,
  From, To, TaskId, ExportReport, ReportType, Db, Detailed, ShowProgress, Action, UseName, kCount
};

class CmdlineOptions {
 public:
  using Entry = boost::shared_ptr<boost::program_options::option_description>;

  // Number of entries; positions run from 0 to kEntries - 1.
  static constexpr std::size_t kEntries = static_cast<std::size_t>(Opt::kCount);

  // The table, built on the first call and kept until the program ends.
  static const CmdlineOptions& Instance();

  // Entry at `position` (< kEntries).
  const Entry& operator[](std::size_t position) const { return entries_[position]; }
  const Entry& operator[](Opt entry) const { return entries_[static_cast<std::size_t>(entry)]; }
  std::size_t size() const { return entries_.size(); }

 private:
  CmdlineOptions();
  // Fills the entry `position`, once.
  void Add(Opt position, boost::program_options::option_description* entry);

  std::vector<Entry> entries_;
};
