// Fuzz target: the answers of the quarantine and statistics tasks, as their
// clients read them and the control tool prints them. The first byte picks
// the command; the rest is the answer's payload behind a valid header for
// that command.
#include "fuzz/fuzz_target.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <vector>

#include "Loom/protocol/error.h"
#include "Loom/protocol/testing/memory_transport.h"
#include "admin_tools/console_plugin/commands/quarantine_handler.h"
#include "common_files/exception.h"
#include "fabric/error/error.h"
#include "quarantine_iface/src/quarantine_protocol.h"
#include "statistics_iface/src/statistics_export.h"
#include "statistics_iface/src/statistics_protocol.h"

namespace fuzz::product_replies {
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

// What the control tool makes of a reply: quarantine records printed, every
// statistics reply written in the three report formats.
template <class Reply>
void Show(const Reply& reply) {
  if constexpr (requires(S::IExporter& e) { S::ExportReport(reply, e); }) {
    std::ostringstream out;
    S::ExportReport(reply, *S::CreatePlainExporter(out));
    S::ExportReport(reply, *S::CreateCSVExporter(out, ","));
    S::ExportReport(reply, *S::CreateHTMLExporter(out, L"report"));
  }
}
void Show(const Q::QuarantineObjectResult& reply) {
  std::ostringstream out;
  print_quarantine_object(out, reply.Record);
  print_quarantine_object_detailed(out, reply.Record);
}
void Show(const Q::QuarantineObjectsArrayResult& reply) {
  std::ostringstream out;
  for (const auto& record : reply.Objects) print_quarantine_object_detailed(out, *record);
}

// Every command of both clients, from their declarations.
const std::vector<Command>& Commands() {
  static const std::vector<Command> commands = {
#define QUARANTINE_ROW_(Name, Id, Request, Reply) \
  {Id, true, [](auto& q, auto&) { Q::Reply r; q.Name(Q::Request(), r); Show(r); }},
#define STATISTICS_ROW_(Name, Id, Request, Reply) \
  {Id, false, [](auto&, auto& s) { S::Reply r; s.Name(S::Request(), r); Show(r); }},
      VIGIL_QUARANTINE_COMMANDS(QUARANTINE_ROW_) VIGIL_STATISTICS_COMMANDS(STATISTICS_ROW_)
#undef QUARANTINE_ROW_
#undef STATISTICS_ROW_
      {1, false, [](auto&, auto& s) { S::AVProductInfo r; s.GetProductInfo(r); Show(r); }},
      {18, false, [](auto&, auto& s) { s.DropStatistics(); }},
  };
  return commands;
}

}  // namespace
}  // namespace fuzz::product_replies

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
  } catch (const CommonFiles::Util::ItemToStringEnumError&) {
    // An unlisted number: refused by a wrapped field when the reply is read,
    // or met by the quarantine record printer (print_quarantine_object).
  }
  return 0;
}

}  // namespace fuzz::product_replies
