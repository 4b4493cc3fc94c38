// Encode and decode of declared structures through the binary tree container
// and its byte form, beside a plain memcpy of the same bytes.
#include <cstring>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "fabric/serialization/binary_container.h"
#include "fabric/serialization/strategy.h"
#include "fabric/serialization/struct_decl.h"

namespace {

using namespace fabric::Serialization;
using Strategy = BasicSerializationStrategy;

// A typical request: a few scalars and a path.
struct SmallRequest {
  int productId = 1415;
  long long taskId = 42;
  std::wstring path = L"/var/opt/brimvault/apps/1415/socket";
  bool force = true;
  FABRIC_STRUCT(SmallRequest, (1, 1), FABRIC_FIELD_N(productId, 1), FABRIC_FIELD_N(taskId, 2),
                FABRIC_FIELD_N(path, 3), FABRIC_FIELD_N(force, 4))
};

struct Item {
  long long id = 0;
  int type = 0;
  std::wstring path;
  FABRIC_STRUCT(Item, (1, 1), FABRIC_FIELD_N(id, 1), FABRIC_FIELD_N(type, 2),
                FABRIC_FIELD_N(path, 3))
};

// A large answer: a list of structures.
struct ListAnswer {
  StructList<Item> items;
  FABRIC_STRUCT(ListAnswer, (1, 1), FABRIC_FIELD_N(items, 1))
};

ListAnswer MakeList(int n) {
  ListAnswer a;
  for (int i = 0; i < n; ++i) {
    auto item = std::make_shared<Item>();
    item->id = i;
    item->type = i % 7;
    item->path = L"/opt/brimvault/bin/task-" + std::to_wstring(i);
    a.items.push_back(item);
  }
  return a;
}

template <class T>
std::vector<unsigned char> Encode(const T& value) {
  auto c = StlDTree::CreateContainer();
  Serialize<Strategy>(value, *c);
  std::vector<unsigned char> bytes;
  c->GetBinary(bytes, false);
  return bytes;
}

template <class T>
void BM_Encode(benchmark::State& state, const T& value) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto out = Encode(value);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes * state.iterations()));
  state.SetItemsProcessed(state.iterations());
}

template <class T>
void BM_Decode(benchmark::State& state, const T& value) {
  const auto bytes = Encode(value);
  for (auto _ : state) {
    auto c = StlDTree::CreateContainer(bytes.data(), static_cast<unsigned>(bytes.size()));
    T out;
    Deserialize<Strategy>(out, *c);
    benchmark::DoNotOptimize(&out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes.size() * state.iterations()));
  state.SetItemsProcessed(state.iterations());
}

template <class T>
void BM_Memcpy(benchmark::State& state, const T& value) {
  const auto bytes = Encode(value);
  std::vector<unsigned char> copy(bytes.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), bytes.data(), bytes.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes.size() * state.iterations()));
  state.SetItemsProcessed(state.iterations());
}

const SmallRequest kSmall;
const ListAnswer kLarge = MakeList(10000);

BENCHMARK_CAPTURE(BM_Encode, small_request, kSmall);
BENCHMARK_CAPTURE(BM_Decode, small_request, kSmall);
BENCHMARK_CAPTURE(BM_Memcpy, small_request, kSmall);
BENCHMARK_CAPTURE(BM_Encode, list_10000, kLarge)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Decode, list_10000, kLarge)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Memcpy, list_10000, kLarge)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
