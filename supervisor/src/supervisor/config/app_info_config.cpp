#include "supervisor/src/supervisor/config/app_info_config.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <fstream>
#include <vector>

#include "common_files/conv.h"
#include "common_files/exception.h"

namespace Loom {
namespace Supervisor {

namespace {

// A buffer large enough for the name service's answer.
std::vector<char> LookupBuffer(int which) {
  long size = ::sysconf(which);
  return std::vector<char>(size > 0 ? static_cast<std::size_t>(size) : 16384);
}

}  // namespace

namespace {

// What keeps the file at `path` from being read, when it can be told before
// the reader tries (empty: nothing, the reader decides).
std::string WhyUnreadable(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0)
    return errno == ENOENT ? "there is no such file" : CommonFiles::Util::GetErrnoMsg(errno);
  if (S_ISDIR(info.st_mode)) return "it is a folder";
  if (!S_ISREG(info.st_mode)) return "it is not a regular file";
  std::ifstream in(path);
  if (!in) return CommonFiles::Util::GetErrnoMsg(errno != 0 ? errno : EACCES);
  return std::string();
}

}  // namespace

AppInfoConfiguration::AppInfoConfiguration(const std::string& path) {
  bool parsed = false;
  const std::string why = WhyUnreadable(path);
  if (why.empty()) {
    try {
      parsed = CommonFiles::IniParser::parseIniFile(path, ini_);
    } catch (const std::exception&) {
      // The reader refuses a file it cannot open; the message below says it.
    }
  }
  if (!parsed)
    CF_THROW(AppInfoUnreadable, "Cannot read appinfo file " + path,
             why.empty() ? "it is not an INI file" : why);
  Resolve();
}

AppInfoConfiguration::AppInfoConfiguration(std::istream& in, const std::string& path) {
  if (!CommonFiles::IniParser::parseIniFile(in, ini_))
    CF_THROW(AppInfoUnreadable, "Cannot read appinfo file " + path, "it is not an INI file");
  Resolve();
}

void AppInfoConfiguration::ParseValue(const CommonFiles::IniParser::IniFileStructure& ini,
                                      std::wstring& out, const std::string& key,
                                      const std::string& section) {
  const CommonFiles::IniParser::Section* found =
      CommonFiles::IniParser::ifindSection(ini, section.c_str());
  if (!found) CF_THROW(CommonFiles::Exception, "Can't find section " + section);
  const CommonFiles::IniParser::Entry* entry =
      CommonFiles::IniParser::ifindEntry(found, key.c_str());
  if (!entry)
    CF_THROW(CommonFiles::Exception, "Can't find key " + key + " in section " + section);
  out = CommonFiles::conv::ConvertStringW()(entry->value);
}

void AppInfoConfiguration::Resolve() {
  ParseValue(ini_, supervisor_config_, "conf", "supervisor");
  ParseValue(ini_, sockets_folder_, "run", "paths");
  std::wstring user, group;
  ParseValue(ini_, user, "user", "credentials");
  ParseValue(ini_, group, "group", "credentials");

  const std::string group_name = CommonFiles::conv::ConvertWString()(group);
  struct group gr;
  struct group* gr_found = nullptr;
  std::vector<char> gr_buffer = LookupBuffer(_SC_GETGR_R_SIZE_MAX);
  if (::getgrnam_r(group_name.c_str(), &gr, gr_buffer.data(), gr_buffer.size(), &gr_found) != 0 ||
      !gr_found)
    CF_THROW(CommonFiles::Exception, "Cannot resolve group " + group_name);

  const std::string user_name = CommonFiles::conv::ConvertWString()(user);
  struct passwd pw;
  struct passwd* pw_found = nullptr;
  std::vector<char> pw_buffer = LookupBuffer(_SC_GETPW_R_SIZE_MAX);
  if (::getpwnam_r(user_name.c_str(), &pw, pw_buffer.data(), pw_buffer.size(), &pw_found) != 0 ||
      !pw_found)
    CF_THROW(CommonFiles::Exception, "Cannot resolve user " + user_name);

  user_ = static_cast<int>(pw.pw_uid);
  group_ = static_cast<int>(gr.gr_gid);
}

}  // namespace Supervisor
}  // namespace Loom
