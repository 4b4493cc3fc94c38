#include "supervisor/src/supervisor/config/app_info_config.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "common_files/conv.h"
#include "common_files/exception.h"
#include "common_files/folder.h"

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

// Reads the whole file at `path` into `text` through one descriptor; false
// with `why` saying what kept it from being read. Its kind is looked at
// first, so that a folder, a FIFO or a device is refused without being
// opened, and again on the opened descriptor, which is what is read: a
// name swapped between the two is refused too.
bool ReadWhole(const std::string& path, std::string& text, std::string& why) {
  const auto kind_refusal = [](const struct stat& info) {
    if (S_ISDIR(info.st_mode)) return "it is a folder";
    if (!S_ISREG(info.st_mode)) return "it is not a regular file";
    return "";
  };
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    why = errno == ENOENT ? "there is no such file" : CommonFiles::Util::GetErrnoMsg(errno);
    return false;
  }
  why = kind_refusal(info);
  if (!why.empty()) return false;
  // Non-blocking: a FIFO swapped in is refused, not waited on for a writer.
  const CommonFiles::Descriptor fd(CommonFiles::RetryEintr([&] {
    return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  }));
  if (!fd || ::fstat(fd.get(), &info) != 0) {
    why = errno == ENOENT ? "there is no such file" : CommonFiles::Util::GetErrnoMsg(errno);
    return false;
  }
  why = kind_refusal(info);
  if (!why.empty()) return false;
  char buffer[4096];
  for (;;) {
    const ssize_t got =
        CommonFiles::RetryEintr([&] { return ::read(fd.get(), buffer, sizeof buffer); });
    if (got < 0) {
      why = CommonFiles::Util::GetErrnoMsg(errno);
      return false;
    }
    if (got == 0) return true;
    text.append(buffer, static_cast<std::size_t>(got));
  }
}

}  // namespace

AppInfoConfiguration::AppInfoConfiguration(const std::string& path) {
  std::string text, why;
  if (!ReadWhole(path, text, why))
    CF_THROW(AppInfoUnreadable, "Cannot read appinfo file " + path, why);
  if (!CommonFiles::IniParser::parseIniFileContent(text.begin(), text.end(), ini_))
    CF_THROW(AppInfoUnreadable, "Cannot read appinfo file " + path, "it is not an INI file");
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
