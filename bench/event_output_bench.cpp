// Event records written to a file by the wait-events handler's writer, as
// name=value text and as XML, beside writing the same number of bytes of a
// prepared record (the floor: the stream and the file system).
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <benchmark/benchmark.h>

#include "admin_tools/console_plugin/events/event_serializer.h"

namespace {

using Loom::SerializeUtil::DataFormat;

Vigil::Events::ThreatDetectedEventData Payload() {
  return {Vigil::Events::ObjectProcessingData(L"/home/user/Downloads/archive.zip//setup.exe",
                                              Vigil::Events::ObjectProcessedSource::LocalFile,
                                              "workstation-17", 1000, 1000),
          L"setup.exe", L"EICAR-Test-File", Loom::Settings::VerdictType::Virware,
          Loom::Settings::DangerLevel::High, Vigil::Events::DetectCertainty::Sure};
}

// One fixed name serves each case in turn: a case truncates the file when opening it and removes
// it at the end, so none starts with another's records.
std::string TempPath() { return std::string(P_tmpdir) + "/halvgard_event_output_bench"; }

void WriteRecords(benchmark::State& state, DataFormat::Type format) {
  const auto payload = Payload();
  std::ofstream out(TempPath(), std::ios::trunc);
  // Each record is passed its own number (0, 1, 2 and so on), while the prepared record of the
  // baseline keeps number 0.
  unsigned number = 0;
  for (auto _ : state)
    console_events::SaveEvent(out, format, Vigil::Events::EventType::etThreatDetectedEvent,
                              payload, 7, number++, 1305191107);
  state.SetItemsProcessed(state.iterations());
  // The stream is still open here: on POSIX this removes only the name, and the space is freed
  // when the stream closes on return.
  std::remove(TempPath().c_str());
}

void BM_RecordsAsText(benchmark::State& state) { WriteRecords(state, DataFormat::Ini); }
BENCHMARK(BM_RecordsAsText);

void BM_RecordsAsXml(benchmark::State& state) { WriteRecords(state, DataFormat::Xml); }
BENCHMARK(BM_RecordsAsXml);

void BM_Baseline_PreparedRecordToFile(benchmark::State& state) {
  // The text record is rendered once in memory, so the loop does no formatting. It is the floor
  // for the text case's size; XML records have no baseline of their own.
  std::ostringstream one;
  console_events::SaveEvent(one, DataFormat::Ini, Vigil::Events::EventType::etThreatDetectedEvent,
                            Payload(), 7, 0, 1305191107);
  const std::string record = one.str();
  std::ofstream out(TempPath(), std::ios::trunc);
  for (auto _ : state) {
    out << record;
    // Without a flush per record the stream would gather many records in its buffer, and the loop
    // would time mostly memory copies instead of file writes.
    out.flush();
  }
  state.SetItemsProcessed(state.iterations());
  std::remove(TempPath().c_str());
}
BENCHMARK(BM_Baseline_PreparedRecordToFile);

}  // namespace

BENCHMARK_MAIN();
