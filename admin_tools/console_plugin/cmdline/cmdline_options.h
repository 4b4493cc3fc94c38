// The vocabulary of the control tool's command line: every option that any
// command line may hold, in one table of named entries (Opt).
//
// A run needs the library's descriptions of a few entries only (those of the
// shapes that may fit its line, or those its help prints), and building all
// of them cost more than the rest of a short run: each entry is built on
// first use, and its names can be read and matched without building it.
//
// The same long name may stand in several entries with different kinds and
// texts (four entries are called "query"); which one is in force is decided
// by the command shape that a line matches (command_modules.cpp), never by the
// name. Every value is held as text; commands convert what they read.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include <boost/shared_ptr.hpp>
#include <boost/program_options/option.hpp>
#include <boost/program_options/options_description.hpp>

#include "common_files/mutex.h"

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

// The names an entry is declared with, read as the option library reads
// them: a long name, or a long name, a comma and a letter ("help,H").
class OptionNames {
 public:
  // `declared` must stay valid as long as the names are used (a literal).
  constexpr explicit OptionNames(std::string_view declared)
      : long_name_(declared.substr(0, declared.find(','))),
        short_name_(declared.size() == long_name_.size() + 2 ? declared.back() : '\0') {}

  constexpr std::string_view LongName() const { return long_name_; }

  // What the library's option_description::match(name, approximate, false,
  // false) says of these names: a full match for the long name or "-" and
  // the letter (and, as the library has it, for the empty name when there is
  // no letter); with `approximate`, a beginning of the long name matches
  // approximately.
  boost::program_options::option_description::match_result Match(std::string_view name,
                                                                 bool approximate) const;

 private:
  std::string_view long_name_;
  char short_name_;  // '\0' when there is none
};

class CmdlineOptions {
 public:
  using Entry = boost::shared_ptr<boost::program_options::option_description>;

  // Number of entries; positions run from 0 to kEntries - 1.
  static constexpr std::size_t kEntries = static_cast<std::size_t>(Opt::kCount);

  // The table, kept until the program ends.
  static const CmdlineOptions& Instance();

  // Entry at `position` (< kEntries), built on the first call and the same
  // afterwards; from any thread.
  const Entry& operator[](std::size_t position) const;
  const Entry& operator[](Opt entry) const { return (*this)[static_cast<std::size_t>(entry)]; }
  std::size_t size() const { return kEntries; }

  // The names of `entry`, read without building it.
  static const OptionNames& Names(Opt entry);

 private:
  CmdlineOptions() = default;

  mutable CommonFiles::Mutex mutex_;
  mutable std::array<Entry, kEntries> entries_ GUARDED_BY(mutex_);
};
