// The arguments of the control tool's commands: small holders that read the
// parsed options once, in their constructors, and the checks of the paths
// that users give. Every refusal is an application_error raised here.
#pragma once

#include <boost/program_options/variables_map.hpp>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "Loom/serialize_util/data_format.h"
#include "admin_tools/console_plugin/app_error.h"
#include "admin_tools/console_plugin/ini_operations.h"
#include "common_files/output_target.h"

// --file and --file-format. The format is INI unless the file name ends in
// ".xml" (any case); --file-format "XML" or "INI" (any case) overrides it.
// Throws "The filename is empty." and "The file format %1% is unknown.".
class FileArgs {
 public:
  explicit FileArgs(const boost::program_options::variables_map& options);

  std::optional<std::string> file;
  Loom::SerializeUtil::DataFormat::Type format = Loom::SerializeUtil::DataFormat::Ini;
};

// The task a command names: by identifier, or by name with --use-name.
// `command` is the long name of the option whose value names the task and
// must not be null. Throws "The task name is empty" and
// "The task ID %1% is not a correct task ID.".
class TaskIdArgs {
 public:
  using IdType = std::int64_t;

  TaskIdArgs(const char* command, const boost::program_options::variables_map& options);

  IdType Id() const { return id_; }  // meaningful only without a name
  const std::string& Name() const { return name_; }
  bool UseTaskName() const { return !name_.empty(); }

 private:
  IdType id_ = 0;
  std::string name_;
};

// get-settings and get-schedule: the task, the output file and the wanted
// "section.name" items (empty when none were given).
class GetSettingsArgs {
 public:
  GetSettingsArgs(const char* command, const boost::program_options::variables_map& options);

  TaskIdArgs task;
  FileArgs file;
  std::optional<std::vector<std::string>> items;
};

// The name=value items of the command line ("set-var"), in the order given;
// empty when there were none.
std::optional<ini_properties> SetVarItems(const boost::program_options::variables_map& options);

// set-settings: the task and either a settings file, checked to be a readable
// regular file, or name=value items. Throws "Ambiguous options: an attempt
// was made to set task settings using both a configuration file and the
// command line." or "Specify the settings via --file or command line
// variables definition, in the format <name>=<value>.", and TryAccess's
// errors.
class SetSettingsArgs {
 public:
  SetSettingsArgs(const char* command, const boost::program_options::variables_map& options);

  TaskIdArgs task;
  FileArgs file;
  std::optional<ini_properties> items;
};

// Where a command writes its result: standard output for no file or "-",
// otherwise the named file by the rule of CommonFiles::OutputTarget: a
// regular file or an absent name gets a new file beside it, which Commit()
// renames onto the name once the command has succeeded (without Commit() the
// new file is removed and the target stays untouched); a character device or
// a FIFO (/dev/null, /dev/stdout) is written in place; a link, a folder, a
// socket or a block device is refused with the toolkit's line ("<path> is a
// symbolic link: name the file itself"), nothing created. Throws that line,
// or "Couldn't open for write the file %1%." when the file cannot be made;
// Commit() throws "Couldn't write the file %1%." when the result cannot be
// written (a full device), "Couldn't open for write the file %1%." when the
// new file cannot take the name, and on standard output "Couldn't write to
// the standard output." (a full disk, a closed pipe). A new file gets `mode`
// less the umask (settings output, which may hold a password, passes 0600);
// a replaced one keeps its mode and owner.
// A refusal of the output file's kind by OutputStream: the line says why.
class output_refused : public application_error {
 public:
  using application_error::application_error;
};

class OutputStream {
 public:
  explicit OutputStream(const std::optional<std::string>& file, unsigned mode = 0666);
  ~OutputStream();
  OutputStream(const OutputStream&) = delete;
  OutputStream& operator=(const OutputStream&) = delete;

  operator std::ostream&() { return *target_; }
  void Commit();
  // Whether what is written reaches a terminal (standard output or a named
  // device that is one): a person reads it there, and a document's text is
  // shown with its control characters escaped.
  bool OnTerminal() const;

 private:
  // Removes the new file and closes what is open; the target stays.
  void Discard();

  std::ostream* target_;
  std::string path_;
  std::unique_ptr<CommonFiles::OutputTarget> output_;
  std::unique_ptr<std::streambuf> buffer_;
  std::unique_ptr<std::ostream> file_;
};

// Makes user-given paths absolute against a current directory.
class PathNormalizer {
 public:
  class PathException : public std::runtime_error {
   public:
    using std::runtime_error::runtime_error;
  };

  // Trims blanks; throws PathException "Invalid current directory - must be
  // absolute path" for a relative one.
  PathNormalizer& Cwd(const std::string& directory);
  // Trims blanks; an absolute path comes back unchanged; a relative one is
  // joined to the current directory with "." and ".." resolved (".." at the
  // root stays at the root). Throws PathException "Couldn't derive absolute
  // path without current directory" when none is set.
  std::string Normalize(const std::string& path) const;

 private:
  std::string cwd_;
};

// The process's working directory now. Throws "Couldn't get the current
// directory: %1%." when the system cannot tell it.
std::string CurrentDirectory();

// An absolute path unchanged; otherwise joined to the process's initial
// working directory, nothing resolved.
std::string GetFullPath(const std::string& path);

// Checks that `path` is a regular file (`regular_file`) or a directory and
// accessible with `mode` (R_OK, W_OK, X_OK or F_OK) for the effective user.
// Returns true or throws "'%1%' is not a regular file.", "'%1%' is not a
// directory." or "Couldn't access '%1%': %2%.".
bool TryAccess(const std::string& path, int mode, bool regular_file);
// TryAccess for paths of any length, beyond the system's path limit.
void TryAccessLong(const std::string& path, int mode, bool regular_file);
