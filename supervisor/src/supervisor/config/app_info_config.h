// The application information file of the product: an INI file (the plain
// INI reader's dialect, common_files/ini_parser.h) of which the supervisor
// reads four keys; other sections and keys are ignored:
//
//   [supervisor]
//   conf=/etc/opt/brimvault/supervisor.conf   the supervisor's configuration file
//   [paths]
//   run=/var/run/brimvault                    folder of the run-time sockets
//   [credentials]
//   user=brimvault                            owner of the service's files
//   group=brimvault
//
// Section and key names are compared without regard to case; the first
// section of a name is the one searched, and its first key of a name counts.
#pragma once

#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

#include "common_files/exception.h"
#include "common_files/ini_parser.h"

namespace Loom {
namespace Supervisor {

// The product's application number: it registers with the supervisor under it.
inline constexpr int kProductAppId = 1415;
// Where the product's installation puts the file, named after that number.
inline constexpr const char* kDefaultAppInfoPath = "/var/opt/brimvault/apps/1415";

// The application information file could not be read: the text is "Cannot
// read appinfo file <path>"; Why() says what was wrong with it ("there is
// no such file", "it is a folder", "it is not a regular file", "it is not
// an INI file", or the system's text of an open or read that failed), for
// the line a tool prints after that one.
class AppInfoUnreadable : public CommonFiles::Exception {
 public:
  AppInfoUnreadable(const std::string& description, std::string why, const char* function,
                    const char* file, int line, const std::vector<void*>& backtrace)
      : Exception(description, function, file, line, backtrace), why_(std::move(why)) {}
  const std::string& Why() const { return why_; }

 private:
  std::string why_;
};

class IAppInfoConfig {
 public:
  virtual ~IAppInfoConfig() = default;
  // The configuration file's path.
  virtual const std::wstring& GetSupervisorConfig() const = 0;
  // The run folder.
  virtual const std::wstring& GetSocketsFolder() const = 0;
  virtual int GetUser() const = 0;
  virtual int GetGroup() const = 0;
};

class AppInfoConfiguration : public IAppInfoConfig {
 public:
  // Reads the file at `path`. Throws CommonFiles::Exception:
  //   "Cannot read appinfo file <path>"   it cannot be opened or read, or does
  //                                       not follow the INI grammar
  //                                       (AppInfoUnreadable, which says why);
  //   "Can't find section <section>", "Can't find key <key> in section <section>";
  //   "Cannot resolve group <name>", "Cannot resolve user <name>" (the group
  //   is resolved first).
  explicit AppInfoConfiguration(const std::string& path);
  // The same over the text of `in`; `path` only names it in the errors.
  AppInfoConfiguration(std::istream& in, const std::string& path);

  const std::wstring& GetSupervisorConfig() const override { return supervisor_config_; }
  const std::wstring& GetSocketsFolder() const override { return sockets_folder_; }
  int GetUser() const override { return user_; }
  int GetGroup() const override { return group_; }

  // Stores into `out` the value of `key` in `section` (first matches, any
  // case), converted from the locale's multibyte text. Throws the "Can't
  // find" errors above.
  static void ParseValue(const CommonFiles::IniParser::IniFileStructure& ini, std::wstring& out,
                         const std::string& key, const std::string& section);

 protected:
  // The parsed file, for readers of further keys.
  const CommonFiles::IniParser::IniFileStructure& Ini() const { return ini_; }

 private:
  void Resolve();

  std::wstring supervisor_config_;
  std::wstring sockets_folder_;
  int user_ = 0;
  int group_ = 0;
  CommonFiles::IniParser::IniFileStructure ini_;
};

}  // namespace Supervisor
}  // namespace Loom
