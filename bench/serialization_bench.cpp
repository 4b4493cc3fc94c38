// Encoding and decoding declared structures in the binary byte form, beside
// protobuf doing the same job on the same logical messages in the same run.
//
// Rows per message:
//   tree_*       through the binary tree container (Serialize, GetBinary;
//                CreateContainer, Deserialize), for code that needs a tree
//   straight_*   the byte form written from and read into the declaration
//   protobuf_*   the protobuf message filled from the plain structure and
//                serialized; parsed and read back into the plain structure
// `*_roundtrip` rows do one encode and one decode per iteration. Each row
// reports messages per second (items_per_second) and the encoded size
// (encoded_bytes). The plain structures are one declaration over the string
// type: wide strings for this format (4 bytes a character on the wire),
// narrow UTF-8 strings for protobuf, so protobuf carries its own natural text.
#include <cstring>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "fabric/serialization/binary_container.h"
#include "fabric/serialization/binary_form.h"
#include "fabric/serialization/strategy.h"
#include "fabric/serialization/struct_decl.h"
#include "serialization_bench.pb.h"

namespace {

using namespace fabric::Serialization;
using Strategy = BasicSerializationStrategy;
namespace pb = halvgard::bench;

// Builds a string of either character type from plain ASCII by widening or copying one char at a
// time, so "/proc" gives five characters in both types. Input must stay ASCII: a multi-byte UTF-8
// letter would become several wide characters, and the wide and narrow messages would no longer
// hold the same text.
template <class Str>
Str Text(const std::string& ascii) {
  return Str(ascii.begin(), ascii.end());
}

// ---- The messages ----------------------------------------------------------------

// A typical request: a few scalars and a path.
template <class Str>
struct SmallRequestT {
  // These defaults are the benchmark's data, since kSmall and kSmallUtf8 are built without any
  // filling. Changing one changes the encoded size of the small_request rows.
  int productId = 1415;
  long long taskId = 42;
  Str path = Text<Str>("/var/opt/brimvault/apps/1415/socket");
  bool force = true;
  FABRIC_STRUCT(SmallRequestT, (1, 1), FABRIC_FIELD_N(productId, 1), FABRIC_FIELD_N(taskId, 2),
                FABRIC_FIELD_N(path, 3), FABRIC_FIELD_N(force, 4))
};

template <class Str>
struct ItemT {
  // Items start empty and get their values from MakeList, or from the decoder that fills them.
  long long id = 0;
  int type = 0;
  Str path;
  FABRIC_STRUCT(ItemT, (1, 1), FABRIC_FIELD_N(id, 1), FABRIC_FIELD_N(type, 2),
                FABRIC_FIELD_N(path, 3))
};

// A large answer: a list of structures.
template <class Str>
struct ListAnswerT {
  // The elements are shared pointers to items, so every item is its own allocation. Code that
  // fills the list makes each item with make_shared and reaches its fields through the pointer.
  StructList<ItemT<Str>> items;
  FABRIC_STRUCT(ListAnswerT, (1, 1), FABRIC_FIELD_N(items, 1))
};

// A settings-sized tree: nested structures, lists of structures and of texts.
template <class Str>
struct ScanAreaT {
  Str path;
  bool recursive = true;
  int priority = 0;
  std::vector<Str> masks;
  FABRIC_STRUCT(ScanAreaT, (1, 0), FABRIC_FIELD_N(path, 1), FABRIC_FIELD_N(recursive, 2),
                FABRIC_FIELD_N(priority, 3), FABRIC_FIELD_N(masks, 4))
};

// As in the small request, the defaults are the payload. MakeSettings leaves this part untouched,
// so these values are what gets encoded.
template <class Str>
struct ActionsT {
  int onInfected = 2;
  int onSuspicious = 1;
  bool quarantine = true;
  Str folder = Text<Str>("/var/opt/brimvault/apps/1415/quarantine");
  FABRIC_STRUCT(ActionsT, (1, 0), FABRIC_FIELD_N(onInfected, 1), FABRIC_FIELD_N(onSuspicious, 2),
                FABRIC_FIELD_N(quarantine, 3), FABRIC_FIELD_N(folder, 4))
};

template <class Str>
struct ScanSettingsT {
  bool heuristics = true;
  int heuristicLevel = 2;
  // 1u << 30 is 1073741824, which still fits a 32-bit signed or unsigned integer.
  unsigned maxSize = 1u << 30;
  long long timeout = 3600;
  bool archives = true;
  bool packed = true;
  bool mail = false;
  Str reportPath = Text<Str>("/var/log/brimvault/scan-report.log");
  // The one member here without a preset value; MakeSettings adds five masks to it.
  std::vector<Str> excludedMasks;
  FABRIC_STRUCT(ScanSettingsT, (1, 0), FABRIC_FIELD_N(heuristics, 1),
                FABRIC_FIELD_N(heuristicLevel, 2), FABRIC_FIELD_N(maxSize, 3),
                FABRIC_FIELD_N(timeout, 4), FABRIC_FIELD_N(archives, 5), FABRIC_FIELD_N(packed, 6),
                FABRIC_FIELD_N(mail, 7), FABRIC_FIELD_N(reportPath, 8),
                FABRIC_FIELD_N(excludedMasks, 9))
};

template <class Str>
struct TaskSettingsT {
  Str name = Text<Str>("Scan_My_Computer");
  int taskId = 7;
  bool enabled = true;
  // The scan and action parts are held by value and so are present in every object, while the two
  // area lists hold shared pointers and start empty.
  ScanSettingsT<Str> scan;
  ActionsT<Str> actions;
  StructList<ScanAreaT<Str>> areas;
  StructList<ScanAreaT<Str>> excluded;
  std::vector<int> days;
  unsigned long long lastRun = 1765900000;
  FABRIC_STRUCT(TaskSettingsT, (1, 0), FABRIC_FIELD_N(name, 1), FABRIC_FIELD_N(taskId, 2),
                FABRIC_FIELD_N(enabled, 3), FABRIC_FIELD_N(scan, 4), FABRIC_FIELD_N(actions, 5),
                FABRIC_FIELD_N(areas, 6), FABRIC_FIELD_N(excluded, 7), FABRIC_FIELD_N(days, 8),
                FABRIC_FIELD_N(lastRun, 9))
};

// Makes n items whose content depends only on the index, so the wide and narrow lists match item
// by item. Item 10, for example, has id 10, type 10 % 7 = 3 and a path ending in "task-10".
template <class Str>
ListAnswerT<Str> MakeList(int n) {
  ListAnswerT<Str> a;
  // Reserving up front avoids regrowing the pointer list; the items themselves are still allocated
  // one at a time.
  a.items.reserve(n);
  for (int i = 0; i < n; ++i) {
    auto item = std::make_shared<ItemT<Str>>();
    item->id = i;
    item->type = i % 7;
    // The prefix is 24 characters, so with n = 10000 the paths run from 25 characters (task-0) to
    // 28 (task-9999). In wide form that is 100 to 112 bytes of text per item.
    item->path = Text<Str>("/opt/brimvault/bin/task-" + std::to_string(i));
    a.items.push_back(item);
  }
  return a;
}

// Starts from the declared defaults and fills only the lists. The result has 12 areas with three
// masks each, 36 in all, plus the five excluded masks of the scan part.
template <class Str>
TaskSettingsT<Str> MakeSettings() {
  TaskSettingsT<Str> s;
  for (const char* mask : {"*.tmp", "*.bak", "*.swp", "*.iso", "*.vmdk"})
    s.scan.excludedMasks.push_back(Text<Str>(mask));
  // Makes one area as a shared pointer, ready for either list. The recursive flag keeps its
  // default of true.
  auto area = [](const std::string& path, int priority) {
    auto a = std::make_shared<ScanAreaT<Str>>();
    a->path = Text<Str>(path);
    a->priority = priority;
    for (const char* mask : {"*", "*.exe", "*.dll"}) a->masks.push_back(Text<Str>(mask));
    return a;
  };
  // The index sets both path and priority, so area 3 is "/home/user3" with priority 3. The
  // excluded areas below all get priority 0.
  for (int i = 0; i < 8; ++i) s.areas.push_back(area("/home/user" + std::to_string(i), i));
  for (int i = 0; i < 4; ++i) s.excluded.push_back(area("/proc/excluded" + std::to_string(i), 0));
  s.days = {1, 2, 3, 4, 5};
  return s;
}

// ---- Protobuf's side: the same fields between message and plain structure --------

// Protobuf's plain structures hold UTF-8 text.
using Utf8 = std::string;

// The ToProto and FromProto overloads are picked by argument type, which lets the protobuf rows be
// written once as templates. A field added to a plain structure must be added to both directions
// here, or protobuf would carry less than the binary form.
void ToProto(const SmallRequestT<Utf8>& v, pb::SmallRequest& m) {
  m.set_product_id(v.productId);
  m.set_task_id(v.taskId);
  m.set_path(v.path);
  m.set_force(v.force);
}
// Text is copied out of the message, so the filled structure does not depend on the message
// staying alive.
void FromProto(const pb::SmallRequest& m, SmallRequestT<Utf8>& v) {
  v.productId = m.product_id();
  v.taskId = m.task_id();
  v.path = m.path();
  v.force = m.force();
}

// Appends to the message without clearing it, so callers must pass a fresh one; a second call on
// the same message would double the list. The rows below build a new message for each conversion.
void ToProto(const ListAnswerT<Utf8>& v, pb::ListAnswer& m) {
  // Protobuf counts repeated elements in int, hence the cast.
  m.mutable_items()->Reserve(static_cast<int>(v.items.size()));
  for (const auto& item : v.items) {
    // add_items returns a pointer to the new element, which the message owns; it must not be
    // deleted here.
    pb::Item* p = m.add_items();
    p->set_id(item->id);
    p->set_type(item->type);
    p->set_path(item->path);
  }
}
// Unlike ToProto, this direction replaces the list: old items are dropped first, so a reused
// structure ends with just the message's items.
void FromProto(const pb::ListAnswer& m, ListAnswerT<Utf8>& v) {
  v.items.clear();
  v.items.reserve(m.items_size());
  for (const pb::Item& p : m.items()) {
    auto item = std::make_shared<ItemT<Utf8>>();
    item->id = p.id();
    item->type = p.type();
    item->path = p.path();
    // Moving the pointer hands over ownership without touching the shared reference count.
    v.items.push_back(std::move(item));
  }
}

// Used by the settings overload for both area lists, so it has to be declared before it. The masks
// are appended, which again expects a new message.
void ToProto(const ScanAreaT<Utf8>& v, pb::ScanArea& m) {
  m.set_path(v.path);
  m.set_recursive(v.recursive);
  m.set_priority(v.priority);
  for (const auto& mask : v.masks) m.add_masks(mask);
}
void FromProto(const pb::ScanArea& m, ScanAreaT<Utf8>& v) {
  v.path = m.path();
  v.recursive = m.recursive();
  v.priority = m.priority();
  v.masks.assign(m.masks().begin(), m.masks().end());
}

// Nested messages are filled in place through mutable_ pointers that the outer message owns, and
// each area through the element that add_areas or add_excluded has just appended. The plain
// scalars overwrite, but the lists append, so the message must be new.
void ToProto(const TaskSettingsT<Utf8>& v, pb::TaskSettings& m) {
  m.set_name(v.name);
  m.set_task_id(v.taskId);
  m.set_enabled(v.enabled);
  pb::ScanSettings* scan = m.mutable_scan();
  scan->set_heuristics(v.scan.heuristics);
  scan->set_heuristic_level(v.scan.heuristicLevel);
  scan->set_max_size(v.scan.maxSize);
  scan->set_timeout(v.scan.timeout);
  scan->set_archives(v.scan.archives);
  scan->set_packed(v.scan.packed);
  scan->set_mail(v.scan.mail);
  scan->set_report_path(v.scan.reportPath);
  for (const auto& mask : v.scan.excludedMasks) scan->add_excluded_masks(mask);
  pb::Actions* actions = m.mutable_actions();
  actions->set_on_infected(v.actions.onInfected);
  actions->set_on_suspicious(v.actions.onSuspicious);
  actions->set_quarantine(v.actions.quarantine);
  actions->set_folder(v.actions.folder);
  for (const auto& a : v.areas) ToProto(*a, *m.add_areas());
  for (const auto& a : v.excluded) ToProto(*a, *m.add_excluded());
  for (int d : v.days) m.add_days(d);
  m.set_last_run(v.lastRun);
}
// Reads the nested parts through const references into the message, which must therefore live
// until the call returns. All lists are replaced, so nothing from an earlier use of the structure
// remains in them.
void FromProto(const pb::TaskSettings& m, TaskSettingsT<Utf8>& v) {
  v.name = m.name();
  v.taskId = m.task_id();
  v.enabled = m.enabled();
  const pb::ScanSettings& scan = m.scan();
  v.scan.heuristics = scan.heuristics();
  v.scan.heuristicLevel = scan.heuristic_level();
  v.scan.maxSize = scan.max_size();
  v.scan.timeout = scan.timeout();
  v.scan.archives = scan.archives();
  v.scan.packed = scan.packed();
  v.scan.mail = scan.mail();
  v.scan.reportPath = scan.report_path();
  v.scan.excludedMasks.assign(scan.excluded_masks().begin(), scan.excluded_masks().end());
  const pb::Actions& actions = m.actions();
  v.actions.onInfected = actions.on_infected();
  v.actions.onSuspicious = actions.on_suspicious();
  v.actions.quarantine = actions.quarantine();
  v.actions.folder = actions.folder();
  // Shared by both area lists. Each one is emptied first, and every element becomes a newly
  // allocated area filled by the ScanArea overload.
  auto areas = [](const auto& from, auto& to) {
    to.clear();
    to.reserve(from.size());
    for (const pb::ScanArea& a : from) {
      auto area = std::make_shared<ScanAreaT<Utf8>>();
      FromProto(a, *area);
      to.push_back(std::move(area));
    }
  };
  areas(m.areas(), v.areas);
  areas(m.excluded(), v.excluded);
  v.days.assign(m.days().begin(), m.days().end());
  v.lastRun = m.last_run();
}

// ---- Rows ---------------------------------------------------------------------------

template <class T>
std::vector<unsigned char> TreeEncode(const T& value) {
  // The tree has to be filled before its bytes are taken. The container lives only for this call,
  // so its creation and destruction count towards the time of the encode row.
  auto c = StlDTree::CreateContainer();
  Serialize<Strategy>(value, *c);
  std::vector<unsigned char> bytes;
  c->GetBinary(bytes, false);
  return bytes;
}

// One iteration handles one message, so iterations are the item count. A list of 10000 entries
// counts as one item: at 2 ms per iteration the row shows 500 items per second, not 5 million.
void Report(benchmark::State& state, std::size_t encoded) {
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  state.counters["encoded_bytes"] = static_cast<double>(encoded);
}

// Each iteration starts with a new container and output buffer, so allocation is part of the
// measured cost. Every pass encodes the same value, so the size of the last one stands for all.
template <class T>
void BM_TreeEncode(benchmark::State& state, const T& value) {
  std::size_t size = 0;
  for (auto _ : state) {
    auto out = TreeEncode(value);
    size = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  Report(state, size);
}

// The input is encoded once before the loop, which keeps encoding out of the measured time.
// Parsing into a container, building the target with its defaults, reading into it and destroying
// both are measured.
template <class T>
void BM_TreeDecode(benchmark::State& state, const T& value) {
  const auto bytes = TreeEncode(value);
  for (auto _ : state) {
    auto c = StlDTree::CreateContainer(bytes.data(), static_cast<unsigned>(bytes.size()));
    T out;
    Deserialize<Strategy>(out, *c);
    benchmark::DoNotOptimize(&out);
  }
  Report(state, bytes.size());
}

// Same shape as the tree encode row, with a new buffer every time, so the difference between the
// two is the cost of going through the tree.
template <class T>
void BM_StraightEncode(benchmark::State& state, const T& value) {
  std::size_t size = 0;
  for (auto _ : state) {
    std::vector<unsigned char> out;
    StlDTree::Encode<Strategy>(value, out, false);
    size = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  Report(state, size);
}

template <class T>
void BM_StraightDecode(benchmark::State& state, const T& value) {
  std::vector<unsigned char> bytes;
  StlDTree::Encode<Strategy>(value, bytes, false);
  for (auto _ : state) {
    T out;
    // A false return marks the row as failed with this text.
    if (!StlDTree::Decode<Strategy>(bytes.data(), bytes.size(), out))
      state.SkipWithError("not a stream");
    benchmark::DoNotOptimize(&out);
  }
  Report(state, bytes.size());
}

// Keeps both halves in one iteration with new storage each time, to be set against
// BM_ProtoRoundTrip.
template <class T>
void BM_StraightRoundTrip(benchmark::State& state, const T& value) {
  std::size_t size = 0;
  for (auto _ : state) {
    std::vector<unsigned char> bytes;
    StlDTree::Encode<Strategy>(value, bytes, false);
    T out;
    StlDTree::Decode<Strategy>(bytes.data(), bytes.size(), out);
    size = bytes.size();
    benchmark::DoNotOptimize(&out);
  }
  Report(state, size);
}

// The protobuf message of each plain structure.
template <class T>
struct ProtoOf;
// The primary template has no body, so a protobuf row for an unmapped structure, including any
// wide-string one, fails to compile. A new message needs a mapping here and both conversion
// overloads.
template <>
struct ProtoOf<SmallRequestT<Utf8>> {
  using type = pb::SmallRequest;
};
template <>
struct ProtoOf<ListAnswerT<Utf8>> {
  using type = pb::ListAnswer;
};
template <>
struct ProtoOf<TaskSettingsT<Utf8>> {
  using type = pb::TaskSettings;
};

// Filling the message is inside the loop because the other formats also start from the plain
// structure; timing only the serialization would leave out a step the caller has to pay for.
template <class T>
void BM_ProtoEncode(benchmark::State& state, const T& value) {
  using Message = typename ProtoOf<T>::type;
  std::size_t size = 0;
  for (auto _ : state) {
    Message m;
    ToProto(value, m);
    std::string out;
    m.SerializeToString(&out);
    size = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  Report(state, size);
}

// The source message is filled and serialized before the loop. What is timed is parsing plus the
// copy back into a plain structure, so the row ends with the same kind of object as the other
// decoders.
template <class T>
void BM_ProtoDecode(benchmark::State& state, const T& value) {
  using Message = typename ProtoOf<T>::type;
  Message source;
  ToProto(value, source);
  const std::string bytes = source.SerializeAsString();
  for (auto _ : state) {
    Message m;
    if (!m.ParseFromString(bytes)) state.SkipWithError("not a message");
    T out;
    FromProto(m, out);
    benchmark::DoNotOptimize(&out);
  }
  Report(state, bytes.size());
}

template <class T>
void BM_ProtoRoundTrip(benchmark::State& state, const T& value) {
  using Message = typename ProtoOf<T>::type;
  std::size_t size = 0;
  for (auto _ : state) {
    std::string bytes;
    {
      // The inner scope destroys the encoding message before parsing starts, so the two messages
      // never exist at once and only the bytes pass from one half to the other.
      Message m;
      ToProto(value, m);
      m.SerializeToString(&bytes);
    }
    Message m;
    m.ParseFromString(bytes);
    T out;
    FromProto(m, out);
    size = bytes.size();
    benchmark::DoNotOptimize(&out);
  }
  Report(state, size);
}

// The messages live at namespace scope because the registered rows refer to them by name when they
// run. Each wide value has a narrow twin made in the same way; change both together, or the
// formats would no longer encode the same message.
const SmallRequestT<std::wstring> kSmall;
const SmallRequestT<std::string> kSmallUtf8;
const ListAnswerT<std::wstring> kList = MakeList<std::wstring>(10000);
const ListAnswerT<std::string> kListUtf8 = MakeList<std::string>(10000);
const TaskSettingsT<std::wstring> kSettings = MakeSettings<std::wstring>();
const TaskSettingsT<std::string> kSettingsUtf8 = MakeSettings<std::string>();

// Registers eight rows for one message, named like BM_TreeEncode/small_request. The wide value
// goes to the tree and straight rows, the narrow one to protobuf. The last line already ends in a
// semicolon, so uses of the macro take none.
#define HALVGARD_SERIALIZATION_ROWS(name, value, utf8, unit)           \
  BENCHMARK_CAPTURE(BM_TreeEncode, name, value)->Unit(unit);        \
  BENCHMARK_CAPTURE(BM_TreeDecode, name, value)->Unit(unit);        \
  BENCHMARK_CAPTURE(BM_StraightEncode, name, value)->Unit(unit);    \
  BENCHMARK_CAPTURE(BM_StraightDecode, name, value)->Unit(unit);    \
  BENCHMARK_CAPTURE(BM_ProtoEncode, name, utf8)->Unit(unit);        \
  BENCHMARK_CAPTURE(BM_ProtoDecode, name, utf8)->Unit(unit);        \
  BENCHMARK_CAPTURE(BM_StraightRoundTrip, name, value)->Unit(unit); \
  BENCHMARK_CAPTURE(BM_ProtoRoundTrip, name, utf8)->Unit(unit);

// The unit changes only how times are printed; the long list uses microseconds to keep its figures
// readable.
HALVGARD_SERIALIZATION_ROWS(small_request, kSmall, kSmallUtf8, benchmark::kNanosecond)
HALVGARD_SERIALIZATION_ROWS(list_10000, kList, kListUtf8, benchmark::kMicrosecond)
HALVGARD_SERIALIZATION_ROWS(settings, kSettings, kSettingsUtf8, benchmark::kNanosecond)

}  // namespace

// Defines main, so it must stay outside the unnamed namespace.
BENCHMARK_MAIN();
