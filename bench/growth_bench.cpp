// How reading time grows with the size of what is read, for the readers of
// outside input whose work could turn quadratic: Google Benchmark fits each
// family to a complexity and prints it (expected: O(N) or O(NlgN)). These
// were timed tests once; timings belong here, where nothing fails on a busy
// machine.
//
// Every family runs from 1,000 to 1,000,000, on a warm heap: each run reads
// once untimed first, and the heap keeps its pages (see main). The first
// read of a size in a process also pays the kernel for fresh pages, a cost
// that grows as N, but glibc's allocator would charge it to the largest runs
// alone.
//
//   BM_BinaryReaderTags/{ascending,descending}/<entries>  a container of N
//       entries whose tags come ascending or descending, two families. The
//       reader keeps the entries in arrival order and checks the order once
//       after reading: ascending tags end there and grow as N; descending
//       ones are then sorted once by a compact key (an insertion per entry
//       would be quadratic) and grow as N log N, at 1.3 to 2.7 times the cost
//       of the ascending ones in the runs measured
//   BM_XmlMixedArrayItems/<items>  every item of an array whose element also
//       holds a child that is not an item, read by index: the document's
//       nodes come from its arena, the numbers are parsed in place
//   BM_IniManyKeys/<keys>  a settings file of N keys, parsed and its last key
//       looked up
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <clocale>
#include <string>
#include <vector>

#include "fabric/serialization/binary_container.h"
#include "fabric/serialization/ini_reader.h"
#include "fabric/serialization/xml_container.h"

namespace {

using fabric::Serialization::Tag;

std::vector<unsigned char> TagStream(unsigned entries, bool descending) {
  std::vector<unsigned char> out(8, 0);
  out[4] = static_cast<unsigned char>(entries >> 24);
  out[5] = static_cast<unsigned char>(entries >> 16);
  out[6] = static_cast<unsigned char>(entries >> 8);
  out[7] = static_cast<unsigned char>(entries);
  for (unsigned i = 0; i < entries; ++i) {
    const unsigned tag = descending ? entries - i : i + 1;
    const unsigned char entry[] = {static_cast<unsigned char>(tag >> 24),
                                   static_cast<unsigned char>(tag >> 16),
                                   static_cast<unsigned char>(tag >> 8),
                                   static_cast<unsigned char>(tag),
                                   0, 0, 0, 5,  // a 32-bit integer
                                   static_cast<unsigned char>(tag >> 24),
                                   static_cast<unsigned char>(tag >> 16),
                                   static_cast<unsigned char>(tag >> 8),
                                   static_cast<unsigned char>(tag)};
    out.insert(out.end(), std::begin(entry), std::end(entry));
  }
  return out;
}

void BM_BinaryReaderTags(benchmark::State& state, bool descending) {
  const auto bytes = TagStream(static_cast<unsigned>(state.range(0)), descending);
  const auto parse = [&] {
    auto c = fabric::Serialization::StlDTree::CreateContainer(
        bytes.data(), static_cast<unsigned>(bytes.size()));
    if (!c) state.SkipWithError("the stream did not parse");
    benchmark::DoNotOptimize(c);
  };
  parse();  // the heap's first growth to this size, untimed
  for (auto _ : state) parse();
  state.SetComplexityN(state.range(0));
}
BENCHMARK_CAPTURE(BM_BinaryReaderTags, ascending, false)
    ->RangeMultiplier(4)->Range(1000, 1000000)->Complexity();
BENCHMARK_CAPTURE(BM_BinaryReaderTags, descending, true)
    ->RangeMultiplier(4)->Range(1000, 1000000)->Complexity();

void BM_XmlMixedArrayItems(benchmark::State& state) {
  const int items = static_cast<int>(state.range(0));
  std::string xml = "<r><a><note>not an item</note>";
  for (int i = 0; i < items; ++i) xml += "<a.element>" + std::to_string(i) + "</a.element>";
  xml += "</a></r>";
  const auto read = [&] {
    const auto array =
        fabric::Serialization::ExpatXml::CreateContainerFromXml(xml)->GetArray(Tag(1, L"a"));
    long long sum = 0;
    for (int i = 0; i < items; ++i) {
      int value = 0;
      array->Get(i, value);
      sum += value;
    }
    benchmark::DoNotOptimize(sum);
  };
  read();  // the heap's first growth to this size, untimed
  for (auto _ : state) read();
  state.SetComplexityN(items);
}
BENCHMARK(BM_XmlMixedArrayItems)->RangeMultiplier(4)->Range(1000, 1000000)->Complexity();

void BM_IniManyKeys(benchmark::State& state) {
  const int keys = static_cast<int>(state.range(0));
  std::wstring text;
  for (int i = 0; i < keys; ++i)
    text += L"key" + std::to_wstring(i) + L"=" + std::to_wstring(i) + L"\n";
  const std::wstring last = L"key" + std::to_wstring(keys - 1);
  const auto read = [&] {
    auto c = fabric::Serialization::IniFile::CreateContainer(text);
    int value = -1;
    c->Get(Tag(1, last.c_str()), value);
    benchmark::DoNotOptimize(value);
  };
  read();  // the heap's first growth to this size, untimed
  for (auto _ : state) read();
  state.SetComplexityN(keys);
}
BENCHMARK(BM_IniManyKeys)->RangeMultiplier(4)->Range(1000, 1000000)->Complexity();

}  // namespace

int main(int argc, char** argv) {
  // Wide texts pass through LC_CTYPE.
  std::setlocale(LC_ALL, "C.UTF-8");
  // Every block from the heap, and the heap never given back: glibc maps a
  // block above its mapping threshold (which grows with freed blocks, up to
  // 32 MiB) afresh on every allocation, and the kernel's first touch of each
  // new page would then be timed in the large runs only (a million binary
  // entries need 48 MiB) and not in the small ones, whose freed blocks the
  // next iteration reuses.
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_TRIM_THRESHOLD, -1);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
