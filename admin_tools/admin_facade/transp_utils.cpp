#include "admin_tools/admin_facade/transp_utils.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "admin_tools/service_road/service_road.h"
#include "common_files/conv.h"
#include "common_files/exception.h"
#include "libnet/async_transport.h"
#include "libnet/error.h"
#include "libnet/request_deadline.h"

namespace Vigil {
namespace TranspUtils {

namespace {

class GuiWording : public Road::Wording {
 public:
  void CheckReadable(const std::string& path) const override { check_file_access(path, R_OK); }
  [[noreturn]] void Unparsable(Road::ConfigFile file, const std::string& path) const override {
    throw std::runtime_error((file == Road::ConfigFile::AppInfo
                                  ? "Can't parse product config file "
                                  : "Can't parse supervisor config file ") +
                             path);
  }
  [[noreturn]] void NotFound(Road::Missing what, const std::string& key,
                             const std::string& section) const override {
    if (what == Road::Missing::Section) throw std::runtime_error("Can't find section " + section);
    throw std::runtime_error("Can't find key " + key + " in section " + section);
  }
};

// Reports a request past the deadline in the desktop client's words; the
// proxies pass a std::runtime_error on unchanged, where they would fold a
// Net::Error into an error without text.
class DeadlineTransport : public CommonFiles::Transport::ISyncTransport {
 public:
  DeadlineTransport(CommonFiles::Transport::SyncTransportP inner, std::string path, int deadline_ms)
      : inner_(std::move(inner)), path_(std::move(path)), deadline_ms_(deadline_ms) {}

  void Send(CommonFiles::Transport::ByteRange payload) override {
    try {
      inner_->Send(payload);
    } catch (const Net::Error& error) {
      Reraise(error);
    }
  }
  CommonFiles::Transport::ByteRange Recv() override {
    try {
      return inner_->Recv();
    } catch (const Net::Error& error) {
      Reraise(error);
    }
  }

 private:
  [[noreturn]] void Reraise(const Net::Error& error) const {
    if (error.ErrorNumber() == ETIMEDOUT) throw DeadlineError(path_, deadline_ms_);
    throw;
  }

  CommonFiles::Transport::SyncTransportP inner_;
  std::string path_;
  int deadline_ms_;
};

CommonFiles::Transport::SyncTransportP Connect(const std::string& path) {
  return std::make_shared<DeadlineTransport>(Road::ConnectTrusted(path), path,
      static_cast<int>(Net::RequestDeadline().count()));
}

std::string DeadlineText(const std::string& path, int deadline_ms) {
  const std::string limit = deadline_ms % 1000 == 0 ? std::to_string(deadline_ms / 1000) + " s"
                                                     : std::to_string(deadline_ms) + " ms";
  return "The service at " + path + " did not answer within " + limit;
}

std::string SupervisorAddress() {
  const std::string address = get_supervisor_addr_from_config();
  if (address.empty())
    throw std::runtime_error(
        "Couldn't read configuration file or Supervisor address was not set.");
  return address;
}

std::string BusinessLogicAddress() {
  const std::string supervisor = SupervisorAddress();
  const std::string address = get_bl_address(supervisor);
  if (address.empty())
    throw std::runtime_error("Couldn't get bussiness logic address from supervisor (" +
                             supervisor + ") for Product ID = " +
                             std::to_string(Loom::Supervisor::kProductAppId));
  return address;
}

}  // namespace

DeadlineError::DeadlineError(const std::string& path, int deadline_ms)
    : std::runtime_error(DeadlineText(path, deadline_ms)) {}

void check_file_access(const std::string& path, int mode) {
  if (::access(path.c_str(), mode) != 0) {
    const int error = errno;
    throw std::runtime_error("Could't access to the file " + path + ", reason: " +
                             CommonFiles::Util::GetErrnoMsg(error));
  }
  // A pipe or a device in its place would hold the reader without limit.
  struct stat info;
  if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode))
    throw std::runtime_error("Could't access to the file " + path +
                             ", reason: not a regular file");
}

void read_ini_value(const CommonFiles::IniParser::IniFileStructure& document, std::string& value,
                    const std::string& key, const std::string& section) {
  Road::Missing missing = Road::Missing::Key;
  const std::string* found = Road::FindIniValue(document, key, section, missing);
  if (found == nullptr) GuiWording().NotFound(missing, key, section);
  value = *found;
}

std::string get_supervisor_addr_from_config() {
  return Road::ReadSupervisorAddress(GuiWording());
}

std::string get_bl_address(const std::string& supervisor_path) {
  const auto reply =
      Road::AskBLAddress(Connect(supervisor_path));
  return CommonFiles::conv::ConvertWString()(reply.address);
}

CommonFiles::Transport::SyncTransportP get_bl_transport() {
  return Connect(BusinessLogicAddress());
}

CommonFiles::Transport::AsyncTransportP get_async_bl_transport(
    std::weak_ptr<Net::IPoller> poller) {
  return Net::CreateAsyncServerTransport(Road::ConnectTrustedSocket(BusinessLogicAddress()),
                                         std::move(poller));
}

CommonFiles::Transport::SyncTransportP get_sv_transport() {
  return Connect(SupervisorAddress());
}

}  // namespace TranspUtils

namespace ConfigParser {

std::string read_param_from_product_config(const std::string& key, const std::string& section) {
  const std::string path = Road::AppInfoFilePath();
  if (::access(path.c_str(), R_OK) != 0) {
    const int error = errno;
    throw std::runtime_error("can't read file from config " + path + ": " +
                             CommonFiles::Util::GetErrnoMsg(error));
  }
  CommonFiles::IniParser::IniFileStructure document;
  if (!CommonFiles::IniParser::parseIniFile(path, document))
    throw std::runtime_error("Couldn't parse the application configuration file " + path);
  std::string value;
  TranspUtils::read_ini_value(document, value, key, section);
  if (::access(value.c_str(), R_OK | W_OK | X_OK) != 0)
    throw std::runtime_error("there is no neseccary permission for directory ");
  return value;
}

}  // namespace ConfigParser
}  // namespace Vigil
