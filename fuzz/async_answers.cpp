// The asynchronous request client's handling of answers
// (Loom/protocol/async_client.h), as the supervisor's link to the product and
// the watchdog links' client sides use it, over a transport the input
// scripts: requests of the four kinds sent, their sends completed or failed,
// answers of any type, unique_id, id, status and body delivered to the
// outstanding receive (answers to a waiting request, to none, with a
// mismatched id, bytes after an event answer, packets too short for a
// header), and failed receives. Callbacks may send a new request from inside
// and may throw.
//
// Each step is checked against a model of the client's contract: which
// waiting request an answer completes and how (a command's result for a
// command answer of status 0, the error callback with the status otherwise,
// an event's too), or that an answer fitting
// none fails every request then waiting and no other; a failed send fails its
// own request only; a failed receive fails every waiting one. No request
// completes twice, and at the end, with every held send failed and the
// receive failed, every request has completed exactly once.
//
// Input: steps, each a byte (its value modulo 5: send, complete the oldest
// held send, deliver an answer, deliver a short packet, fail the receive)
// followed by its own bytes, until the input ends or 64 steps.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Loom/protocol/async_client.h"
#include "Loom/protocol/error.h"
#include "Loom/protocol/messages.h"
#include "Loom/protocol/payload.h"
#include "common_files/transport/async_transport.h"
#include "fuzz/fuzz_target.h"

namespace fuzz::async_answers {
namespace {

namespace Transport = CommonFiles::Transport;
using Loom::protocol::Error;
using Loom::protocol::id_t;
using Loom::protocol::ReqType;

constexpr unsigned kMaxSteps = 64;

// Sends are held until the script completes them; one receive at a time.
class Wire : public Transport::IAsyncTransport {
 public:
  void AsyncSend(Transport::ByteRange, SendCallback done) override {
    held.push_back(std::move(done));
  }
  void AsyncRecv(RecvCallback on_packet) override {
    Check(!receiving, "the client asks for a second receive while one is outstanding");
    receive = std::move(on_packet);
    receiving = true;
  }
  void Shutdown() override {}
  void Abort() override {}

  // Hands `packet` to the outstanding receive; false when there is none.
  bool Deliver(const std::vector<unsigned char>& packet) {
    if (!receiving) return false;
    RecvCallback callback = std::move(receive);
    receiving = false;
    callback(Transport::Error(), {packet.data(), packet.data() + packet.size()});
    return true;
  }
  bool Fail(const Transport::Error& error) {
    if (!receiving) return false;
    RecvCallback callback = std::move(receive);
    receiving = false;
    callback(error, {nullptr, nullptr});
    return true;
  }

  std::deque<SendCallback> held;
  RecvCallback receive;
  bool receiving = false;
};

// One request as the model knows it.
struct Request {
  id_t unique_id = 0;
  id_t id = 0;
  bool command = false;  // takes a result
  bool waiting = true;  // in the client's queue: not completed yet
  int completions = 0;
  // What the latest completion was.
  bool as_result = false;
  bool had_container = false;
  Error::type_t code = Error::NoError;
  // What the callback does beyond recording.
  bool send_again = false;
  bool throws = false;
};

class Script {
 public:
  Script() : wire_(std::make_shared<Wire>()), client_(std::make_shared<Loom::protocol::AsyncClient>(wire_)) {}

  // Sends a request of `kind` (0 command, 1 event, 2 IPC command, 3 IPC
  // event) and notes it as the client numbers it.
  void Send(int kind, id_t id, bool send_again, bool throws) {
    const std::size_t index = requests_.size();
    Request request;
    request.unique_id = ++counter_;
    request.id = id;
    request.command = kind == 0 || kind == 2;
    request.send_again = send_again;
    request.throws = throws;
    requests_.push_back(request);
    auto on_error = [this, index](const Error& error) { Completed(index, false, false, error.Code()); };
    auto on_result = [this, index](const fabric::Serialization::ConstContainerPtr& body) {
      Completed(index, true, body != nullptr, Error::NoError);
    };
    switch (kind) {
      case 0: client_->SendCommand(1415, id, 7, 8, nullptr, on_result, on_error); break;
      case 1: client_->SendEvent(1415, id, 7, 8, nullptr, on_error); break;
      case 2: client_->SendIPCCommand(id, nullptr, on_result, on_error); break;
      default: client_->SendIPCEvent(id, nullptr, on_error); break;
    }
  }

  void CompleteSend(bool failed) {
    if (wire_->held.empty()) return;
    Transport::IAsyncTransport::SendCallback done = std::move(wire_->held.front());
    wire_->held.pop_front();
    const std::size_t index = sends_completed_++;
    // Sends complete in the order they were made, as the transport writes
    // them; the request it belongs to is the one sent as that one.
    const std::vector<std::size_t> expected =
        failed && requests_[index].waiting ? std::vector<std::size_t>{index}
                                           : std::vector<std::size_t>{};
    Expect(expected, [&] {
      done(failed ? Transport::Error(Transport::ErrorReason::PeerClosed) : Transport::Error());
    });
  }

  void DeliverAnswer(Input& in) {
    std::uint32_t type = in.Byte() % 9;
    const std::uint8_t target = in.Byte();
    const bool same_id = in.Byte() & 1;
    const std::uint8_t status_byte = in.Byte();
    const std::uint32_t status = status_byte < 0x80 ? 0 : status_byte;
    const std::string body = in.Bytes(32);

    std::vector<std::size_t> waiting = Waiting();
    id_t unique_id = target;
    id_t id = 0;
    std::optional<std::size_t> chosen;
    if (target < 0x80 && !waiting.empty()) {
      chosen = waiting[target % waiting.size()];
      unique_id = requests_[*chosen].unique_id;
      id = requests_[*chosen].id + (same_id ? 0 : 1);
    }
    std::vector<unsigned char> packet;
    Put(packet, type, 4);
    Put(packet, id, 8);
    Put(packet, unique_id, 8);
    Put(packet, status, 4);
    packet.insert(packet.end(), body.begin(), body.end());

    // The model: the one request it fits, or every waiting one failed.
    const bool answer = type >= ReqType::CommandResp && type <= ReqType::IPCEventResp;
    const bool event_answer = type == ReqType::EventResp || type == ReqType::IPCEventResp;
    std::optional<std::size_t> fits;
    for (std::size_t i : waiting)
      if (requests_[i].unique_id == unique_id) fits = i;
    const bool matched = answer && !waiting.empty() && !(event_answer && !body.empty()) && fits &&
                         requests_[*fits].id == id;
    if (!wire_->receiving) return;
    if (matched) {
      // The answer's type decides; an event, which takes no result, is
      // acknowledged by a command answer of status 0.
      const bool as_result = !event_answer && status == 0 && requests_[*fits].command;
      const bool container = Loom::protocol::create_container(
                                 reinterpret_cast<const unsigned char*>(body.data()),
                                 reinterpret_cast<const unsigned char*>(body.data()) + body.size()) !=
                             nullptr;
      Expect({*fits}, [&] { wire_->Deliver(packet); });
      const Request& done = requests_[*fits];
      Check(done.as_result == as_result, "an answer completes its request the other way");
      if (as_result) Check(done.had_container == container, "a result's container is not its body's");
      if (!as_result)
        Check(done.code == static_cast<Error::type_t>(status),
              "an answer's error is not its status");
    } else {
      Expect(waiting, [&] { wire_->Deliver(packet); });
      for (std::size_t i : waiting)
        Check(!requests_[i].as_result && requests_[i].code != Error::NoError,
              "an answer that fits no request completes a waiting one other than as a failure");
    }
  }

  void DeliverShort(Input& in) {
    std::vector<unsigned char> packet;
    for (std::size_t n = in.Byte() % 24; n > 0; --n) packet.push_back(in.Byte());
    if (!wire_->receiving) return;
    Expect(Waiting(), [&] { wire_->Deliver(packet); });
  }

  void FailReceive() {
    if (!wire_->receiving) return;
    Expect(Waiting(), [&] { wire_->Fail(Transport::Error(Transport::ErrorReason::Timeout)); });
  }

  // Every held send failed, then the receive, until callbacks send no more:
  // nothing may stay waiting.
  void Finish() {
    while (!wire_->held.empty() || wire_->receiving) {
      while (!wire_->held.empty()) CompleteSend(true);
      FailReceive();
    }
    for (const Request& request : requests_)
      Check(request.completions == 1, "a request never completes");
  }

 private:
  static void Put(std::vector<unsigned char>& out, std::uint64_t value, int width) {
    for (int i = 0; i < width; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
  }

  std::vector<std::size_t> Waiting() const {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < requests_.size(); ++i)
      if (requests_[i].waiting) out.push_back(i);
    return out;
  }

  // Runs `step` and checks that exactly the requests `expected` completed in
  // it (requests sent from callbacks meanwhile are not among them).
  template <class Step>
  void Expect(const std::vector<std::size_t>& expected, Step&& step) {
    completed_now_.clear();
    step();
    if (!finding_.empty()) throw Finding(finding_);
    std::vector<std::size_t> got = completed_now_;
    std::sort(got.begin(), got.end());
    std::vector<std::size_t> want = expected;
    std::sort(want.begin(), want.end());
    Check(got == want, "a step completes other requests than the client's contract says");
  }

  // Called by the client, which swallows what a callback throws: a finding
  // here is kept for the step to raise.
  void Completed(std::size_t index, bool as_result, bool container, Error::type_t code) {
    Request& request = requests_[index];
    if (++request.completions > 1 && finding_.empty()) finding_ = "a request completes twice";
    request.waiting = false;
    request.as_result = as_result;
    request.had_container = container;
    request.code = code;
    completed_now_.push_back(index);
    const bool send_again = request.send_again, throws = request.throws;
    if (send_again && requests_.size() < 4 * kMaxSteps) Send(3, 900 + index, false, false);
    if (throws) throw std::runtime_error("a callback that fails");
  }

  std::shared_ptr<Wire> wire_;
  std::shared_ptr<Loom::protocol::AsyncClient> client_;
  std::vector<Request> requests_;
  std::vector<std::size_t> completed_now_;
  std::string finding_;
  id_t counter_ = 0;
  std::size_t sends_completed_ = 0;
};

}  // namespace

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  Input in(data, size);
  Script script;
  for (unsigned step = 0; step < kMaxSteps && in.Left() > 0; ++step) {
    switch (in.Byte() % 5) {
      case 0: {
        const std::uint8_t how = in.Byte();
        script.Send(how & 3, in.Byte(), how & 4, how & 8);
        break;
      }
      case 1: script.CompleteSend(in.Byte() & 1); break;
      case 2: script.DeliverAnswer(in); break;
      case 3: script.DeliverShort(in); break;
      default: script.FailReceive(); break;
    }
  }
  script.Finish();
  return 0;
}

}  // namespace fuzz::async_answers
