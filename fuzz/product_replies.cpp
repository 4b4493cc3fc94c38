// Fuzz target: the answers of the quarantine and statistics tasks, as their
// clients read them. The first byte picks the command; the rest is the
// answer's payload behind a valid header for that command.
#include "fuzz/fuzz_target.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>

#include "Loom/protocol/error.h"
#include "Loom/protocol/testing/memory_transport.h"
#include "common_files/exception.h"
#include "fabric/error/error.h"
#include "quarantine_iface/src/quarantine_protocol.h"
#include "statistics_iface/src/statistics_protocol.h"

namespace {

namespace Q = Vigil::Quarantine;
namespace S = Vigil::Statistics;

struct Command {
  unsigned long long id;
  bool quarantine;
  std::function<void(const Q::QuarantineProtocolCommandsSync&,
                     const S::StatisticsProtocolCommandsSync&)>
      call;
};

const std::vector<Command>& Commands() {
  static const std::vector<Command> commands = {
      {1, true, [](auto& q, auto&) { Q::QuarantineIDResult r; q.Add(Q::Object(), r); }},
      {2, true, [](auto& q, auto&) { Q::QuarantineObjectResult r; q.GetOne(Q::QuarantineID(), r); }},
      {3, true, [](auto& q, auto&) { Q::QuarantineObjectsArrayResult r; q.Get(Q::SQLFilter(), r); }},
      {4, true, [](auto& q, auto&) { Q::CommandError r; q.Remove(Q::QuarantineID(), r); }},
      {6, true, [](auto& q, auto&) { Q::StatResult r; q.GetStat(Q::StatFilter(), r); }},
      {11, true, [](auto& q, auto&) { Q::MassRemoveResult r; q.MassRemove(Q::SQLFilter(), r); }},
      {1, false, [](auto&, auto& s) { S::AVProductInfo r; s.GetProductInfo(r); }},
      {2, false, [](auto&, auto& s) { S::AVProductStatistics r; s.GetProductStatistics({}, r); }},
      {3, false, [](auto&, auto& s) { S::AVQuarantineStatistics r; s.GetQuarantineStatistics({}, r); }},
      {6, false, [](auto&, auto& s) { S::AVBackupStatistics r; s.GetBackupStatistics({}, r); }},
      {7, false, [](auto&, auto& s) { S::AVUpdateStatistics r; s.GetUpdateStatistics({}, r); }},
      {14, false, [](auto&, auto& s) { S::AVVirusesStatisticsArray r; s.GetTopViruses({}, r); }},
      {15, false,
       [](auto&, auto& s) { S::AVODSTasksStatisticsByTaskId r; s.GetODSTasksStatisticsByTaskId({}, r); }},
      {18, false, [](auto&, auto& s) { s.DropStatistics(); }},
      {19, false,
       [](auto&, auto& s) { S::AVTasksStatisticsByTaskId r; s.GetTasksStatisticsByRuntimeTaskId({}, r); }},
  };
  return commands;
}

}  // namespace

namespace fuzz::product_replies {

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const Command& command = Commands()[data[0] % Commands().size()];
  std::vector<unsigned char> answer = {4, 0, 0, 0};
  for (int i = 0; i < 8; ++i) answer.push_back(static_cast<unsigned char>(command.id >> (8 * i)));
  answer.resize(answer.size() + 12, 0);  // unique id, status 0
  answer.insert(answer.end(), data + 1, data + size);

  auto transport = std::make_shared<Loom::protocol::testing::MemoryTransport>();
  transport->answers.push_back(answer);
  Q::QuarantineProtocol<Loom::protocol::SyncClient> quarantine(1, 2, transport);
  S::StatisticsProtocol<Loom::protocol::SyncClient> statistics(1, 2, transport);
  try {
    command.call(quarantine.GetCommands(), statistics.GetCommands());
  } catch (const Loom::protocol::Error&) {
  } catch (const fabric::Error&) {
  } catch (const CommonFiles::Util::EnumException&) {
  }
  return 0;
}

}  // namespace fuzz::product_replies
