// Tests only: a fixture for a client tested against a peer on a real local
// socket, the peer running on a thread of its own.
#pragma once

#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "common_files/testing/temp_folder.h"
#include "libnet/local_socket.h"

namespace Net {
namespace testing {

// Listens at path_ inside a per-test folder. The listener blocks, so a peer
// thread may wait in Accept before the client connects.
class PeerSocketTest : public ::testing::Test {
 protected:
  void SetUp() override {
    listener_ = std::make_shared<LocalSocket>();
    ASSERT_EQ(listener_->Listen(Net_addr<1>(path_), 5), 0) << listener_->LastErrStr();
    ASSERT_EQ(listener_->Block(true), 0);
  }

  // Accepts one connection on a new thread and runs serve(accepted socket)
  // there; a failed Accept is a test failure and serve does not run. The
  // caller joins the thread.
  template <class F>
  std::thread Peer(F serve) {
    return std::thread([this, serve] {
      auto accepted = std::make_shared<LocalSocket>();
      if (listener_->Accept(accepted) != 0) {
        ADD_FAILURE() << "accept: " << listener_->LastErrStr();
        return;
      }
      serve(accepted);
    });
  }

  CommonFiles::testing::TempFolder folder_;
  const std::string path_ = folder_ / "server";
  LocalSocketP listener_;
};

}  // namespace testing
}  // namespace Net
