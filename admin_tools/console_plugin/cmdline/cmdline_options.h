// The vocabulary of the control tool's command line: every option that any
// command line may hold, in one table addressed by position.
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

class CmdlineOptions {
 public:
  using Entry = boost::shared_ptr<boost::program_options::option_description>;

  // Number of entries; positions run from 0 to kEntries - 1.
  static constexpr std::size_t kEntries = 72;

  // The table, built on the first call and kept until the program ends.
  static const CmdlineOptions& Instance();

  // Entry at `position` (< kEntries).
  const Entry& operator[](std::size_t position) const { return entries_[position]; }
  std::size_t size() const { return entries_.size(); }

 private:
  CmdlineOptions();
  void Add(boost::program_options::option_description* entry) { entries_.emplace_back(entry); }

  std::vector<Entry> entries_;
};

// Positions of the entries that the code names besides the command shapes.
namespace cmdline_pos {
inline constexpr std::size_t kHelp = 0;
inline constexpr std::size_t kAdminHelp = 1;
inline constexpr std::size_t kDebug = 2;
inline constexpr std::size_t kTaskAndSettings = 13;
inline constexpr std::size_t kQuarantineBackup = 31;
inline constexpr std::size_t kStatistics = 41;
inline constexpr std::size_t kEventLog = 46;
}  // namespace cmdline_pos
