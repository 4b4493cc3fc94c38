#include "admin_tools/admin_facade/transp_utils.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

#include "admin_tools/service_road/service_road.h"
#include "common_files/conv.h"
#include "common_files/exception.h"
#include "libnet/async_transport.h"
#include "libnet/error.h"
#include "libnet/fd_io.h"
#include "libnet/request_deadline.h"
#include "libnet/sync_transport.h"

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

std::atomic<bool> g_answering{true};

thread_local const std::atomic<bool>* t_cancel = nullptr;

// Bounds each wait for an answer by the calling thread's CallBound, and
// reports a request past it in the desktop client's words; the proxies pass
// a std::runtime_error on unchanged, where they would fold a Net::Error into
// an error without text. The inner transport keeps the request deadline, the
// longest bound: the wait here is for the answer's first bytes, on the
// socket, before the inner transport reads it (one request has exactly one
// answer, so nothing of the next one can wait in the inner buffer). A
// connection whose answer did not come in time, or was given up, is out of
// step: every later use of it fails at once.
class DeadlineTransport : public CommonFiles::Transport::ISyncTransport {
 public:
  DeadlineTransport(CommonFiles::Transport::SyncTransportP inner,
                    std::shared_ptr<Net::Fd_IO> socket, std::string path)
      : inner_(std::move(inner)), socket_(std::move(socket)), path_(std::move(path)) {}

  void Send(CommonFiles::Transport::ByteRange payload) override {
    RefuseIfBroken();
    try {
      inner_->Send(payload);
    } catch (const Net::Error& error) {
      Reraise(error, CallBound::Current());
    }
  }
  CommonFiles::Transport::ByteRange Recv() override {
    std::shared_ptr<const void> keep;
    return RecvKept(keep);
  }
  CommonFiles::Transport::ByteRange RecvKept(std::shared_ptr<const void>& keep) override {
    RefuseIfBroken();
    AwaitAnswer();
    try {
      const CommonFiles::Transport::ByteRange answer = inner_->RecvKept(keep);
      g_answering.store(true);
      return answer;
    } catch (const Net::Error& error) {
      Reraise(error, CallBound::Current());
    }
  }

 private:
  void RefuseIfBroken() const {
    if (broken_)
      throw std::runtime_error("The connection to " + path_ +
                               " was dropped after a request that got no answer");
  }

  // Returns once the socket has something to read (or a hang-up or error,
  // which the inner read reports) within the bound.
  void AwaitAnswer() {
    const std::chrono::milliseconds bound = CallBound::Current();
    const std::atomic<bool>* cancel = CallBound::CurrentCancel();
    // The inner transport bounds the whole answer by the call's bound.
    if (cancel == nullptr) return;
    // A raised flag is seen within this slice.
    constexpr std::chrono::milliseconds kCancelSlice{100};
    auto until = std::chrono::steady_clock::now() + bound;
    for (;;) {
      if (cancel != nullptr && cancel->load()) {
        broken_ = true;
        throw CancelledError(path_);
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          until - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        // A long request waits on while the service shows it is at work
        // (the thread's Net::ScopedPatience).
        if (!Net::PatienceLetsWait()) {
          if (cancel->load()) {
            broken_ = true;
            throw CancelledError(path_);
          }
          Late(bound);
        }
        until = std::chrono::steady_clock::now() + bound;
        continue;
      }
      const auto slice = cancel != nullptr ? std::min(left, kCancelSlice) : left;
      if (socket_->Poll(Net::PollMask::Read, static_cast<int>(slice.count())) !=
          Net::IoResult::Timeout)
        return;
    }
  }

  [[noreturn]] void Late(std::chrono::milliseconds bound) {
    broken_ = true;
    g_answering.store(false);
    throw DeadlineError(path_, static_cast<int>(bound.count()));
  }

  [[noreturn]] void Reraise(const Net::Error& error, std::chrono::milliseconds bound) {
    if (error.ErrorNumber() == ETIMEDOUT) Late(bound);
    broken_ = true;
    throw;
  }

  CommonFiles::Transport::SyncTransportP inner_;
  std::shared_ptr<Net::Fd_IO> socket_;
  std::string path_;
  // The GUI thread and the event thread may share a client; its own lock
  // orders their exchanges, and a flag read late only delays the refusal.
  std::atomic<bool> broken_{false};
};

CommonFiles::Transport::SyncTransportP Connect(const std::string& path) {
  std::shared_ptr<Net::Fd_IO> socket;
  try {
    socket = Road::ConnectTrustedSocket(path);
  } catch (const Net::Error&) {
    // Refused at once: nobody hangs there, the service is gone.
    g_answering.store(true);
    throw;
  }
  auto inner = Net::CreateSyncServerTransport(socket, Net::RequestDeadline());
  return std::make_shared<DeadlineTransport>(std::move(inner), std::move(socket), path);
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

}  // namespace

std::string discover_bl_address() {
  const std::string supervisor = SupervisorAddress();
  const std::string address = get_bl_address(supervisor);
  if (address.empty())
    throw std::runtime_error("Couldn't get bussiness logic address from supervisor (" +
                             supervisor + ") for Product ID = " +
                             std::to_string(Loom::Supervisor::kProductAppId));
  return address;
}

DeadlineError::DeadlineError(const std::string& path, int deadline_ms)
    : std::runtime_error(DeadlineText(path, deadline_ms)) {}

CancelledError::CancelledError(const std::string& path)
    : std::runtime_error("The request to " + path + " was cancelled") {}

CallBound::CallBound(std::chrono::milliseconds bound, const std::atomic<bool>* cancel)
    : deadline_(bound), previous_cancel_(t_cancel) {
  t_cancel = cancel;
}

CallBound::~CallBound() { t_cancel = previous_cancel_; }

std::chrono::milliseconds CallBound::Current() { return Net::CallDeadline(); }

const std::atomic<bool>* CallBound::CurrentCancel() { return t_cancel; }

bool ServicesAnswering() { return g_answering.load(); }

CommonFiles::Transport::SyncTransportP connect_bl(const std::string& address) {
  return Connect(address);
}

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
  return Connect(discover_bl_address());
}

CommonFiles::Transport::AsyncTransportP get_async_bl_transport(
    std::weak_ptr<Net::IPoller> poller) {
  return Net::CreateAsyncServerTransport(Road::ConnectTrustedSocket(discover_bl_address()),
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
