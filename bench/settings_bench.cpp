// Round trips of an on-demand settings tree of 100 scan areas with 10 masks
// each: on the wire (binary container and its bytes) and in XML and INI
// settings files (ordered file strategy: text, parse, schema check, read).
// Baselines in the same run: a deep copy of the tree, and the XML round trip
// under the checked file strategy, which has no tag filters.
#include <clocale>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Loom/protocol/payload.h"
#include "Loom/serialize_util/serialize_util.h"
#include "Loom/settings/checked_file_strategy.h"
#include "common_files/conv.h"
#include "configurator_iface/src/ods_settings.h"
#include "configurator_iface/src/testing/settings_tree.h"
#include "fabric/serialization/schema.h"
#include "settings/pondix/ordered_file_strategy.h"

namespace {

using Vigil::Settings::ODSSettings;
using Vigil::Settings::OrderedFileSerializationStrategy;
using Loom::SerializeUtil::ContainerSelector;
using Loom::SerializeUtil::DataFormat;
namespace fs = fabric::Serialization;

// The tree is built on the first call and shared from then on, so every row works on the same
// data. It is returned as const, which keeps one row from changing the input of another.
const ODSSettings& Tree() {
  static const ODSSettings tree = Vigil::Settings::testing::MakeOdsTree(100, 10);
  return tree;
}

// The strategy is selected by the type of a null pointer; no strategy object exists. It cannot be
// deduced from the tree, so callers must name it.
template <class Strategy>
std::string XmlText(const ODSSettings& tree) {
  auto bytes = Loom::SerializeUtil::Serialize(tree, ContainerSelector<DataFormat::Xml>::Create(),
                                              static_cast<const Strategy*>(nullptr));
  return std::string(bytes->begin(), bytes->end());
}

std::string IniText(const ODSSettings& tree) {
  auto bytes = Loom::SerializeUtil::Serialize(
      tree, ContainerSelector<DataFormat::Ini>::Create(),
      static_cast<const OrderedFileSerializationStrategy*>(nullptr));
  // The INI bytes are read as wide characters, so the length is divided by the character size:
  // with a 4-byte wchar_t, 400 bytes give 100 characters. The result is then narrowed, so that
  // ReadText takes the same string type for both formats.
  const std::wstring wide(reinterpret_cast<const wchar_t*>(bytes->data()),
                          bytes->size() / sizeof(wchar_t));
  return CommonFiles::conv::ConvertWString()(wide);
}

// Parses the text, checks the tree against the schema and only then reads it into a structure.
// Format and Strategy are both named by the caller and should match those that wrote the text.
template <DataFormat::Type Format, class Strategy>
ODSSettings ReadText(const std::string& text) {
  auto container = ContainerSelector<Format>::Create(text);
  fs::SchemaValidator<ODSSettings>::Validate(*container, static_cast<const Strategy*>(nullptr));
  ODSSettings out;
  fs::Serializer<ODSSettings>::Deserialize(out, *container,
                                           static_cast<const Strategy*>(nullptr));
  return out;
}

// Bytes are per iteration, so 1000 bytes over 50 iterations are reported as 50000 processed. One
// whole tree counts as one item.
void Report(benchmark::State& state, std::size_t bytes) {
  state.SetBytesProcessed(static_cast<int64_t>(bytes * state.iterations()));
  state.SetItemsProcessed(state.iterations());
}

void BM_Wire(benchmark::State& state) {
  std::size_t size = 0;
  for (auto _ : state) {
    auto c = Loom::protocol::create_container();
    Loom::protocol::def_serialize(Tree(), c);
    std::vector<unsigned char> bytes;
    c->GetBinary(bytes, false);
    ODSSettings out;
    // The second container is built from a begin and end pointer, not a pointer and a length, so
    // decoding starts from the bytes alone.
    Loom::protocol::def_deserialize(
        out, Loom::protocol::create_container(bytes.data(), bytes.data() + bytes.size()));
    size = bytes.size();
    benchmark::DoNotOptimize(&out);
  }
  Report(state, size);
}

// No file is opened: the text stays in memory, so disk speed does not affect the result.
void BM_XmlFile(benchmark::State& state) {
  std::size_t size = 0;
  for (auto _ : state) {
    const std::string text = XmlText<OrderedFileSerializationStrategy>(Tree());
    ODSSettings out = ReadText<DataFormat::Xml, OrderedFileSerializationStrategy>(text);
    size = text.size();
    benchmark::DoNotOptimize(&out);
  }
  Report(state, size);
}

// The size reported is that of the narrowed text, not of the wide bytes the container produced.
void BM_IniFile(benchmark::State& state) {
  std::size_t size = 0;
  for (auto _ : state) {
    const std::string text = IniText(Tree());
    ODSSettings out = ReadText<DataFormat::Ini, OrderedFileSerializationStrategy>(text);
    size = text.size();
    benchmark::DoNotOptimize(&out);
  }
  Report(state, size);
}

// Produces no encoded form, so only items are reported.
void BM_Baseline_DeepCopy(benchmark::State& state) {
  for (auto _ : state) {
    ODSSettings copy = Tree();
    benchmark::DoNotOptimize(&copy);
  }
  state.SetItemsProcessed(state.iterations());
}

// Differs from BM_XmlFile only in the strategy, used for both writing and reading, so a gap
// between the two rows comes from that choice.
void BM_Baseline_XmlCheckedStrategy(benchmark::State& state) {
  using Checked = Loom::Settings::CheckedFileSerializationStrategy;
  std::size_t size = 0;
  for (auto _ : state) {
    const std::string text = XmlText<Checked>(Tree());
    ODSSettings out = ReadText<DataFormat::Xml, Checked>(text);
    size = text.size();
    benchmark::DoNotOptimize(&out);
  }
  Report(state, size);
}

// All rows share one unit so their times can be compared directly.
BENCHMARK(BM_Wire)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_XmlFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IniFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Baseline_DeepCopy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Baseline_XmlCheckedStrategy)->Unit(benchmark::kMicrosecond);

}  // namespace

// Written out instead of using BENCHMARK_MAIN because the locale has to be set before any row
// converts text; a program otherwise starts in the plain "C" locale.
int main(int argc, char** argv) {
  // Texts convert through LC_CTYPE, as in the control tool.
  std::setlocale(LC_ALL, "C.UTF-8");
  // Removes the flags the library knows from argv, so the check after it sees only the leftovers
  // and a mistyped flag ends the run with status 1.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
