// Fuzz target: the event manager's answers to the subscription commands, as
// the subscription client reads them. The first byte picks the command (add,
// delete, get); the rest is the answer's payload behind a valid header.
#include "fuzz/fuzz_target.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "Loom/protocol/error.h"
#include "Loom/protocol/testing/memory_transport.h"
#include "event_manager_iface/subscribe_client.h"
#include "fabric/error/error.h"

namespace fuzz::subscription_replies {

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const unsigned long long command = 1 + data[0] % 3;
  std::vector<unsigned char> answer = {4, 0, 0, 0};  // a command's result
  for (int i = 0; i < 8; ++i) answer.push_back(static_cast<unsigned char>(command >> (8 * i)));
  answer.resize(answer.size() + 12, 0);  // unique id, status 0
  answer.insert(answer.end(), data + 1, data + size);

  auto transport = std::make_shared<Loom::protocol::testing::MemoryTransport>();
  transport->answers.push_back(answer);
  using Client = EventManagerIface::SyncSubscribeClientNotPersistant<
      EventManagerIface::Events::subscribe_protocol<Loom::protocol::SyncClient>>;
  try {
    Client client(transport, "/nowhere", 5);
    if (command == 1) {
      client.AddSubscription<int>({}, {});
    } else if (command == 2) {
      client.DelSubscription(EventManagerIface::Settings::SubscriptionId("id"));
    } else {
      EventManagerIface::Events::subscribe_protocol<Loom::protocol::SyncClient> protocol(
          5, 0, transport);
      EventManagerIface::Settings::Error result;
      protocol.commands.GetSubscription(EventManagerIface::Settings::SubscriptionAddress(), result);
    }
  } catch (const Loom::protocol::Error&) {
  } catch (const fabric::Error&) {
  } catch (const EventManagerIface::Settings::Error&) {
  } catch (const std::runtime_error&) {
    // The local mirror refuses an identifier that cannot name a subscription.
  }
  return 0;
}

}  // namespace fuzz::subscription_replies
