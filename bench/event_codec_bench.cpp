// Encoding and decoding a threat-detected event into its binary form, beside
// the binary container's own encode and decode of the same payload (the
// floor the codec adds its envelope, split and dispatch to).
#include <benchmark/benchmark.h>

#include "Loom/protocol/payload.h"
#include "event_manager_iface/event_codec.h"

namespace {

using namespace EventManagerIface;
using Vigil::Events::ThreatDetectedEventData;

// The codec and container benchmarks all start from this one payload, so their times and byte
// counters can be compared directly.
ThreatDetectedEventData Payload() {
  return {Vigil::Events::ObjectProcessingData(L"/home/user/Downloads/archive.zip//inner/setup.exe",
                                              Vigil::Events::ObjectProcessedSource::LocalFile,
                                              "workstation-17", 1000, 1000),
          L"setup.exe", L"EICAR-Test-File", Loom::Settings::VerdictType::Virware,
          Loom::Settings::DangerLevel::High, Vigil::Events::DetectCertainty::Sure};
}

using Threat = EventOf<EventTypeEnum::etThreatDetectedEvent>::type;

void BM_EventEncode(benchmark::State& state) {
  // The event is built once, outside the loop, so building its strings is not timed; each
  // iteration serializes the same shared object again.
  auto event = std::make_shared<Threat>(7, 12, 3, Payload());
  for (auto _ : state) benchmark::DoNotOptimize(SerializeEvent<Events::Event, Bytes>(event));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EventEncode);

void BM_EventDecode(benchmark::State& state) {
  // Encoding happens before timing starts, and every iteration decodes this same buffer.
  auto bytes = SerializeEvent<Events::Event, Bytes>(std::make_shared<Threat>(7, 12, 3, Payload()));
  for (auto _ : state) benchmark::DoNotOptimize(DeserializeEvent<Events::Event, Bytes>(bytes));
  state.SetItemsProcessed(state.iterations());
  // Size of the whole encoded event. Less the same counter of the container decode below, it gives
  // the bytes the codec adds around the payload.
  state.counters["bytes"] = static_cast<double>(bytes->size());
}
BENCHMARK(BM_EventDecode);

void BM_Baseline_PayloadContainerEncode(benchmark::State& state) {
  const auto payload = Payload();
  for (auto _ : state) {
    // The container and the output buffer are new in each iteration, so creating, growing and
    // freeing them counts towards the encode time.
    auto c = Loom::protocol::create_container();
    Loom::protocol::def_serialize(payload, c);
    Bytes bytes;
    c->GetBinary(bytes, false);
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Baseline_PayloadContainerEncode);

void BM_Baseline_PayloadContainerDecode(benchmark::State& state) {
  auto c = Loom::protocol::create_container();
  Loom::protocol::def_serialize(Payload(), c);
  Bytes bytes;
  c->GetBinary(bytes, false);
  for (auto _ : state) {
    // Parsing the bytes and filling the value are timed together. The value is declared inside the
    // loop so that no iteration reuses string storage left by the one before.
    auto parsed = Loom::protocol::create_container(bytes.data(), bytes.data() + bytes.size());
    ThreatDetectedEventData value;
    Loom::protocol::def_deserialize(value, parsed);
    benchmark::DoNotOptimize(value);
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_Baseline_PayloadContainerDecode);

}  // namespace

BENCHMARK_MAIN();
