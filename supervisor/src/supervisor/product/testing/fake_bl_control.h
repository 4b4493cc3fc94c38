// Tests only: the control socket of a product's business-logic process,
// served in the test process: it records what the supervisor tells the BL
// ("finished <id>", "failed <id> <reason> <text>", "stop", with anything
// unexpected spelled out) and acknowledges every event with status 0.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Loom/protocol/async_server.h"
#include "Loom/protocol/payload.h"
#include "common_files/conv.h"
#include "libnet/acceptor.h"
#include "libnet/async_transport.h"
#include "libnet/local_socket.h"
#include "libnet/poll_loop.h"
#include "libnet/testing/loop_helpers.h"
#include "supervisor/src/supervisor/product/bl_control.h"

namespace Loom {
namespace Supervisor {
namespace testing {

// Accepts connections on a local socket, gives each its own protocol server and turns the requests
// it receives into lines of text. The constructor listens first and starts the loop thread last;
// from then on requests arrive on that thread, pass through Handler to Add and end in lines_,
// while the test reads them from its own thread through WaitFor and Lines. Both threads use
// lines_, so it is guarded by the mutex of waiter_, which also wakes a waiting test.
class FakeBLControl {
 public:
  // Listens on `path`; throws std::runtime_error when it cannot.
  explicit FakeBLControl(const std::string& path) : loop_(std::make_shared<Net::Manager>()) {
    listener_ = std::make_shared<Net::LocalSocket>();
    // Checked before the loop thread starts: a constructor that throws runs no destructor, so
    // nothing would stop and join the thread.
    if (listener_->Listen(Net::Net_addr<1>(path), 16) != 0)
      throw std::runtime_error("cannot listen on " + path + ": " + listener_->LastErrStr());
    acceptor_ = std::make_unique<Net::Acceptor<Net::LocalSocket>>(
        listener_, loop_,
        [this](std::shared_ptr<Net::LocalSocket> socket, std::weak_ptr<Net::IPoller> poller) {
          auto transport = Net::CreateAsyncServerTransport(socket, poller);
          auto server = std::make_shared<protocol::AsyncServer>();
          server->Init(std::make_shared<Handler>(this, server), transport);
          transports_.push_back(transport);
        });
    thread_ = std::make_unique<Net::testing::LoopThread>(loop_);
  }
  ~FakeBLControl() {
    // Stop and Join come first so that no accept callback or handler is running when the acceptor
    // and then the members go.
    loop_->Stop();
    thread_->Join();
    acceptor_.reset();
  }

  std::vector<std::string> WaitFor(std::size_t count) {
    // The list may be longer than `count`, since lines keep arriving. Lines takes the mutex
    // itself, so it is called only once Wait has returned.
    waiter_.Wait([&] { return lines_.size() >= count; },
                 std::to_string(count) + " messages at the BL's control socket");
    return Lines();
  }
  std::vector<std::string> Lines() {
    std::lock_guard<std::mutex> lock(waiter_.mutex());
    return lines_;
  }

 private:
  class Handler : public protocol::IAsyncServerHandlers {
   public:
    Handler(FakeBLControl* owner, std::weak_ptr<protocol::AsyncServer> server)
        : owner_(owner), server_(std::move(server)) {}
    void OnCommand(protocol::id_t protocol_id, protocol::id_t id, protocol::id_t task_id,
                   protocol::id_t runtime_task_id, protocol::id_t unique_id,
                   const fabric::Serialization::ConstContainerPtr&) override {
      owner_->Add(Header(protocol_id, task_id, runtime_task_id) +
                  (id == BLControl::kStop ? "stop" : "command " + std::to_string(id)));
      // Recorded before it is acknowledged, so a sender that has seen the status can rely on the
      // line being there.
      if (auto server = server_.lock()) server->SendStatusCommand(id, unique_id, protocol::Error::NoError);
    }
    void OnEvent(protocol::id_t protocol_id, protocol::id_t id, protocol::id_t task_id,
                 protocol::id_t runtime_task_id, protocol::id_t unique_id,
                 const fabric::Serialization::ConstContainerPtr& payload) override {
      std::string line = Header(protocol_id, task_id, runtime_task_id);
      if (id == BLControl::kProcessFinished) {
        Settings::TaskProcessIdData data;
        protocol::def_deserialize(data, payload);
        line += "finished " + std::to_string(data.taskProcessId);
      } else if (id == BLControl::kProcessFailed) {
        Settings::ResultData data;
        protocol::def_deserialize(data, payload);
        // For id 7, type 3 and the message "no file" the line reads: failed 7 3 'no file'.
        line += "failed " + std::to_string(data.taskProcessId) + " " +
                std::to_string(data.error.type) + " '" +
                CommonFiles::conv::ConvertWString()(data.error.message) + "'";
      } else {
        line += "event " + std::to_string(id);
      }
      owner_->Add(line);
      if (auto server = server_.lock()) server->SendStatusEvent(id, unique_id, protocol::Error::NoError);
    }
    // IPC requests are only recorded; no status goes back for them.
    void OnIPCCommand(protocol::id_t id, protocol::id_t, const fabric::Serialization::ConstContainerPtr&) override {
      owner_->Add("ipc command " + std::to_string(id));
    }
    void OnIPCEvent(protocol::id_t id, protocol::id_t, const fabric::Serialization::ConstContainerPtr&) override {
      owner_->Add("ipc event " + std::to_string(id));
    }
    void OnError(const protocol::Error&) override {}

   private:
    // Empty for interface 0, task 0, runtime task 0, as the supervisor sends.
    static std::string Header(protocol::id_t protocol_id, protocol::id_t task_id,
                              protocol::id_t runtime_task_id) {
      // One non-zero value is enough to show all three: 0, 5, 0 gives "[0/5/0] ".
      if (protocol_id == 0 && task_id == 0 && runtime_task_id == 0) return "";
      return "[" + std::to_string(protocol_id) + "/" + std::to_string(task_id) + "/" +
             std::to_string(runtime_task_id) + "] ";
    }
    FakeBLControl* owner_;
    // Weak because the server is given this handler in Init; strong pointers both ways would keep
    // the two alive forever.
    std::weak_ptr<protocol::AsyncServer> server_;
  };

  void Add(const std::string& line) {
    {
      // Released before Notify, so a woken test does not run into a mutex still held here.
      std::lock_guard<std::mutex> lock(waiter_.mutex());
      lines_.push_back(line);
    }
    waiter_.Notify();
  }

  std::shared_ptr<Net::Manager> loop_;
  std::shared_ptr<Net::LocalSocket> listener_;
  std::unique_ptr<Net::Acceptor<Net::LocalSocket>> acceptor_;
  std::vector<CommonFiles::Transport::AsyncTransportP> transports_;  // loop thread only
  std::unique_ptr<Net::testing::LoopThread> thread_;
  Net::testing::Waiter waiter_;
  std::vector<std::string> lines_;
};

}  // namespace testing
}  // namespace Supervisor
}  // namespace Loom
