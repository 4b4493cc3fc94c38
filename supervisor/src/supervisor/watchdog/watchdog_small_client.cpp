/*
 * Sends command bytes through the pipe's client end; Ping goes through SendCommand and so shares
 * its time limit, while InitDone writes directly. Close drops the pointer, and the null check then
 * turns each later send into a no-op.
 */
#include "supervisor/src/supervisor/watchdog/watchdog_small_client.h"

namespace Loom {
namespace Supervisor {

WatchdogSmallClient::WatchdogSmallClient(std::shared_ptr<CommonFiles::Ipc::Pipe> pipe,
                                         const Args&)
    : pipe_(std::move(pipe)) {}

void WatchdogSmallClient::Ping() { SendCommand(SmallCommand::kPing); }

void WatchdogSmallClient::SendCommand(char command) {
  if (!pipe_ || !enabled_) return;
  pipe_->GetClient()->TryWrite(&command, 1, ping_timeout_);
}

void WatchdogSmallClient::InitDone() {
  if (!pipe_ || !enabled_) return;
  pipe_->GetClient()->Write(&SmallCommand::kInitDone, 1);
}

void WatchdogSmallClient::Close() {
  if (!pipe_) return;
  pipe_->Close();
  pipe_.reset();
}

}  // namespace Supervisor
}  // namespace Loom
