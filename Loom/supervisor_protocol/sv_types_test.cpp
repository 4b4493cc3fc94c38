/*
 * Pins the binary wire form of the supervisor's structures and the rules for reading it back.
 * Values are compared with hand-written bytes, sent through WireRoundTrip, or written into a
 * container whose entries a test then alters before reading. The altered containers separate three
 * outcomes: fields read, defaults kept, or an exception thrown. The remaining tests cover what the
 * declarations supply apart from the wire: defaults, equality, list copies that own their
 * elements, and the enumeration name tables.
 */
#include "Loom/supervisor_protocol/sv_types.h"

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "Loom/protocol/payload.h"
#include "Loom/protocol/testing/wire_bytes.h"
#include "Loom/settings/enum_table_for_test.h"
#include "common_files/exception.h"
#include "common_files/testing/hex.h"
#include "fabric/serialization/binary_container.h"
#include "fabric/serialization/errors.h"

namespace Loom {
namespace Supervisor {
namespace Settings {
namespace {

namespace fs = fabric::Serialization;
using Protocol::ErrorType;
using Loom::Settings::TaskProcessState;
using Loom::Settings::TaskProcessType;
using CommonFiles::testing::ToHex;
using Loom::protocol::testing::WireBytes;

// Writes, renders to bytes, parses the bytes and reads into a fresh structure.
template <class T>
T WireRoundTrip(const T& value) {
  const std::vector<unsigned char> bytes = WireBytes(value);
  auto parsed = Loom::protocol::create_container(bytes.data(), bytes.data() + bytes.size());
  EXPECT_TRUE(parsed);
  T read;
  // EXPECT_TRUE does not stop the function, so a failed parse must be kept from the reader here.
  // The caller then gets a default T, which also fails its comparison unless the value sent was
  // itself a default one.
  if (parsed) Loom::protocol::def_deserialize(read, parsed);
  return read;
}

// Pieces of the binary form (big-endian): every structure ends with its
// version (1, 1) under 0xFF00, an array (type 13) of two unsigned shorts.
const std::string kVersion11 = "0000ff00 0000000d 0000000000000002 00000004 0001 00000004 0001";
// ProductIdData(1415): one int (type 5) under tag 1.
const std::string kProductId1415 = "0000000000000002 00000001 00000005 00000587" + kVersion11;
// CommandError(): int 1 (Ok) under tag 1, empty wide string (type 10) under 2.
const std::string kCommandErrorOk =
    "0000000000000003 00000001 00000005 00000001 00000002 0000000a 0000000000000000" +
    kVersion11;

// Spaces in the expected strings only group the digits by entry; they are removed before the
// comparison with ToHex's output.
std::string Squeezed(std::string hex) {
  std::erase(hex, ' ');
  return hex;
}

// Each expected string begins with a 64-bit entry count that includes the version: ProductIdData
// has one field and counts 2, CommandError has two and counts 3. A field added to a structure
// changes its count as well as its entries.
TEST(SvTypesTest, WireFormBytes) {
  EXPECT_EQ(ToHex(WireBytes(ProductIdData(1415))), Squeezed(kProductId1415));
  EXPECT_EQ(ToHex(WireBytes(CommandError())), Squeezed(kCommandErrorOk));

  // Enumeration as int 7, then the message L"x" as one 32-bit character.
  EXPECT_EQ(ToHex(WireBytes(CommandError(ErrorType::ProductNotFound, L"x"))),
            Squeezed("0000000000000003 00000001 00000005 00000007"
                     "00000002 0000000a 0000000000000001 00000078" + kVersion11));

  // A list of structures is an array (13) of containers (14), each with its
  // own version; a nested structure is a container (14).
  ProductListResultData list;
  // 1415 is 0x587, so the element's bytes are the same kProductId1415 that stands alone above,
  // including its own count and version.
  list.products.push_back(std::make_shared<ProductIdData>(1415));
  EXPECT_EQ(ToHex(WireBytes(list)),
            Squeezed("0000000000000003"
                     "00000001 0000000d 0000000000000001 0000000e" + kProductId1415 +
                     "00000002 0000000e" + kCommandErrorOk + kVersion11));

  // Wide strings (10), an array of wide strings, an empty array, a bool (11).
  ProductData product;
  // environment is left unset on purpose: an empty list still takes an entry, with length 0, and
  // still counts among the six (five fields and the version).
  product.productId = 1415;
  product.path = L"/bl";
  product.parameters = {L"-d"};
  product.autostart = false;
  EXPECT_EQ(ToHex(WireBytes(product)),
            Squeezed("0000000000000006"
                     "00000001 00000005 00000587"
                     "00000002 0000000a 0000000000000003 0000002f 00000062 0000006c"
                     "00000003 0000000d 0000000000000001 0000000a 0000000000000002 0000002d "
                     "00000064"
                     "00000004 0000000d 0000000000000000"
                     "00000005 0000000b 00" + kVersion11));

  // A 64-bit identifier is type 7; a bare enumeration an int.
  TaskDescription task;
  // A negative value shows the sign carried through all 64 bits: -2 becomes fffffffffffffffe.
  task.taskProcessId = -2;
  task.type = TaskProcessType::BusinessLogic;
  EXPECT_EQ(ToHex(WireBytes(task)),
            Squeezed("0000000000000004"
                     "00000001 00000007 fffffffffffffffe"
                     "00000002 00000005 00000002"
                     "00000003 0000000a 0000000000000000" + kVersion11));
}

TEST(SvTypesTest, DefaultsAndConstructors) {
  EXPECT_EQ(CommandError().type, ErrorType::Ok);
  EXPECT_TRUE(CommandError().message.empty());
  EXPECT_TRUE(CommandError().IsOk());
  // Unknown is 0 and Ok is 1, so a zero error type reads as a failure, while a default-constructed
  // CommandError is a success.
  EXPECT_FALSE(CommandError(ErrorType::Unknown).IsOk());
  EXPECT_TRUE(ProductData().autostart);
  EXPECT_EQ(ProductData().productId, 0);
  // The None enumerators are 0, so fresh structures hold a number that has no name in the tables.
  EXPECT_EQ(TaskProcessStateData().state, 0);
  EXPECT_EQ(TaskDescription().type, 0);
  EXPECT_EQ(TaskProcessData().type, 0);
  EXPECT_EQ(ResultData().error, CommandError());
  EXPECT_EQ(BLAddress(L"/run/bl").address, L"/run/bl");
  EXPECT_TRUE(BLAddress(L"/run/bl").error.IsOk());
  // The two one-argument constructors exclude each other: an address leaves the error at Ok, an
  // error leaves the address empty.
  EXPECT_TRUE(BLAddress(CommandError(ErrorType::ProductNotFound)).address.empty());
  EXPECT_EQ(BLAddress(CommandError(ErrorType::ProductNotFound)).error.type,
            ErrorType::ProductNotFound);
  EXPECT_EQ(ResultData(7, CommandError(ErrorType::PathNotFound)).taskProcessId, 7);
  // 1 << 40 does not fit in 32 bits, so a narrowed identifier would show here.
  EXPECT_EQ(TaskProcessIdData(1LL << 40).taskProcessId, 1LL << 40);
  EXPECT_EQ(TaskProcessStateData(TaskProcessState::Started).state, TaskProcessState::Started);
}

// Fields are set away from their defaults where possible, because a field lost on the way would
// otherwise come back equal to the one sent.
TEST(SvTypesTest, EveryWireTypeSurvivesARoundTrip) {
  TaskListResultData tasks;
  // The ids run downwards, so a reader that sorted or reversed the list would fail the comparison.
  for (long long id : {3LL, 1LL}) {
    auto task = std::make_shared<TaskDescription>();
    task->taskProcessId = id;
    task->type = TaskProcessType::Task;
    task->path = L"/opt/task" + std::to_wstring(id);
    tasks.tasks.push_back(task);
  }
  tasks.error = CommandError(ErrorType::OperationInProgress, L"busy");

  ProductData product;
  product.productId = 1415;
  product.path = L"/opt/bl";
  // The second parameter holds a space and a character outside ASCII; both must come back inside a
  // single string.
  product.parameters = {L"-c", L"/etc/conf \u00e9"};
  // "B=" has an empty value and must stay a separate element.
  product.environment = {L"A=1", L"B="};
  product.autostart = false;
  ProductResultData product_result;
  product_result.data = product;
  product_result.error = CommandError(ErrorType::ProductAlreadyStarted);

  ProductListResultData products;
  for (int id : {1415, 7}) products.products.push_back(std::make_shared<ProductIdData>(id));

  StartTaskProcessData start;
  start.productId = 1415;
  start.path = L"/opt/scan";
  start.parameters = {L"--fast"};
  start.environment = {L"TASK_ID=9"};

  WatchdogStartTaskData watchdog;
  watchdog.taskProcessId = 1LL << 33;
  watchdog.path = L"/opt/scan";
  watchdog.commandLine = {L"scan", L"-v"};
  watchdog.environment = {L"BL_ADDRESS=/run/bl"};

  // TaskProcessData is absent from LOOM_SV_FOR_EACH_WIRE_TYPE, so its serializers are instantiated
  // by its use in this test and not taken from sv_types.cpp.
  TaskProcessData record;
  record.productId = 1415;
  record.taskProcessId = 12;
  record.path = L"/opt/bl";
  record.parameters = {L"-x"};
  record.environment = {L"Z=z"};
  record.type = TaskProcessType::BusinessLogic;

  // The values have different types, hence a tuple. A new wire type needs an entry here to be
  // covered by the round trip.
  const auto values = std::make_tuple(
      CommandError(ErrorType::TaskProcessNotFound, L"gone"), ProductIdData(-1),
      TaskProcessIdData(-(1LL << 62)), TaskProcessStateData(TaskProcessState::Stopping),
      ResultData(42, CommandError(ErrorType::TooManyProcesses, L"limit")),
      BLAddress(L"/var/run/bl_1"), product, product_result, products, tasks, start, watchdog,
      record);
  std::apply(
      [](const auto&... value) {
        // The generic lambda is instantiated per type and the comma fold runs it in tuple order.
        // The type name in the message tells which structure failed, since all share one line.
        const auto check = [](const auto& v) {
          EXPECT_EQ(WireRoundTrip(v), v) << typeid(v).name();
        };
        (check(value), ...);
      },
      values);
}

TEST(SvTypesTest, UnlistedEnumerationNumbersSurvive) {
  // The enumerations have int as their fixed underlying type, so casting a number without an
  // enumerator, even a negative one, is well defined.
  const auto unlisted_error = static_cast<ErrorType::Type>(99);
  const auto unlisted_state = static_cast<TaskProcessState::Type>(99);
  const auto unlisted_type = static_cast<TaskProcessType::Type>(-5);
  EXPECT_EQ(WireRoundTrip(CommandError(unlisted_error, L"new")).type, unlisted_error);
  EXPECT_EQ(WireRoundTrip(TaskProcessStateData(unlisted_state)).state, unlisted_state);
  TaskDescription task;
  task.type = unlisted_type;
  EXPECT_EQ(WireRoundTrip(task).type, unlisted_type);
  // Nested inside a reply as well.
  const BLAddress address{CommandError(unlisted_error)};
  EXPECT_EQ(WireRoundTrip(address).error.type, unlisted_error);
}

TEST(SvTypesTest, StoredVersions) {
  ProductData sent;
  sent.productId = 1415;
  sent.path = L"/opt/bl";
  sent.parameters = {L"-d"};
  sent.environment = {L"A=1"};
  sent.autostart = false;

  struct Case {
    unsigned short major_number, minor_number;
    enum { Read, Defaults, Refused } outcome;
  };
  // The major version decides first: 0.0 and 2.0 are refused although minor 0 under major 1 would
  // merely keep the defaults. A higher minor such as 1.9 reads like 1.1, so a newer peer can add
  // fields without breaking this reader.
  const Case cases[] = {
      {1, 1, Case::Read},    {1, 9, Case::Read},    {1, 0, Case::Defaults},
      {0, 1, Case::Refused}, {0, 0, Case::Refused}, {2, 0, Case::Refused},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.major_number) + "." + std::to_string(k.minor_number));
    auto c = Loom::protocol::create_container();
    Loom::protocol::def_serialize(sent, c);
    // Replaces the 1.1 that def_serialize stored and leaves the fields alone, so the outcome
    // depends on the version only.
    c->Set(fs::kVersionTag, fs::version_t(k.major_number, k.minor_number));
    ProductData read;
    switch (k.outcome) {
      case Case::Read:
        Loom::protocol::def_deserialize(read, c);
        EXPECT_EQ(read, sent);
        break;
      case Case::Defaults:
        // Every field is present, none is read: autostart stays true.
        Loom::protocol::def_deserialize(read, c);
        // sent differs from a default ProductData in every field, so equality with the default
        // proves that nothing was taken from the container.
        EXPECT_EQ(read, ProductData());
        EXPECT_TRUE(read.autostart);
        break;
      case Case::Refused:
        EXPECT_THROW(Loom::protocol::def_deserialize(read, c), fs::IncompatibleVersionError);
        break;
    }
  }
}

TEST(SvTypesTest, MalformedBodiesFailToRead) {
  const fs::Tag tag1(1, L"1"), tag2(2, L"2");
  struct Case {
    const char* name;
    std::function<void(fs::Container&)> build;
  };
  // These cases share one error type: a missing entry and an entry of another kind both surface as
  // ContainerElementAccessError, for the version as well as for a field.
  const Case cases[] = {
      {"no version entry", [&](fs::Container& c) { c.Set(tag1, 1415); }},
      {"version of another kind",
       [&](fs::Container& c) {
         // A plain int where the version's array of two shorts belongs.
         c.Set(fs::kVersionTag, 1);
         c.Set(tag1, 1415);
       }},
      {"field missing", [&](fs::Container& c) { c.Set(fs::kVersionTag, fs::version_t(1, 1)); }},
      {"field as 64-bit",
       [&](fs::Container& c) {
         c.Set(fs::kVersionTag, fs::version_t(1, 1));
         // 1415 would fit in an int, yet the stored kind must match exactly; the reader does not
         // narrow a 64-bit number.
         c.Set(tag1, 1415LL);
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    auto c = Loom::protocol::create_container();
    k.build(*c);
    ProductIdData read;
    EXPECT_THROW(Loom::protocol::def_deserialize(read, c), fs::ContainerElementAccessError);
  }

  // A nested structure is checked on its own: an error stamped 2.0 inside a
  // well-formed reply refuses the whole reply.
  auto c = Loom::protocol::create_container();
  Loom::protocol::def_serialize(BLAddress(L"/run/bl"), c);
  // Tag 2 is the error field of BLAddress. The change is made in the child container held by c,
  // whose own version stays 1.1.
  c->GetContainer(tag2)->Set(fs::kVersionTag, fs::version_t(2, 0));
  BLAddress read;
  EXPECT_THROW(Loom::protocol::def_deserialize(read, c), fs::IncompatibleVersionError);

  // An element of a list that is not a container.
  auto list = Loom::protocol::create_container();
  list->Set(fs::kVersionTag, fs::version_t(1, 1));
  // The array has the right tag and length, but its single element is an int. This gives
  // InvalidDataError, unlike a mistyped field of a structure.
  list->CreateArray(tag1, 1)->Set(0, 1415);
  // A valid error field is supplied so that the list element is the one thing wrong with the body.
  Loom::protocol::def_serialize(CommandError(), list->CreateContainer(tag2));
  ProductListResultData products;
  EXPECT_THROW(Loom::protocol::def_deserialize(products, list), fs::InvalidDataError);
}

TEST(SvTypesTest, UnknownTagsAreIgnored) {
  auto c = Loom::protocol::create_container();
  Loom::protocol::def_serialize(ProductIdData(1415), c);
  // ProductIdData declares tag 1 alone, so tag 2 stands for the next field a later minor version
  // might add, and 99 for one far beyond it.
  c->Set(fs::Tag(2, L"2"), std::wstring(L"from a newer peer"));
  c->Set(fs::Tag(99, L"99"), 5LL);
  ProductIdData read;
  Loom::protocol::def_deserialize(read, c);
  EXPECT_EQ(read.productId, 1415);
}

TEST(SvTypesTest, Equality) {
  EXPECT_EQ(CommandError(), CommandError(ErrorType::Ok));
  EXPECT_NE(CommandError(), CommandError(ErrorType::Ok, L"done"));
  EXPECT_NE(CommandError(), CommandError(ErrorType::Unknown));

  ProductListResultData ab, ba;
  // Both lists hold the same two ids, in opposite order.
  for (int id : {1, 2}) ab.products.push_back(std::make_shared<ProductIdData>(id));
  for (int id : {2, 1}) ba.products.push_back(std::make_shared<ProductIdData>(id));
  EXPECT_NE(ab, ba);
  ProductListResultData shorter;
  // shorter is a prefix of ab: the common element matches and the length alone makes them differ.
  shorter.products.push_back(std::make_shared<ProductIdData>(1));
  EXPECT_NE(ab, shorter);

  // Lists of strings compare element by element, and the last field counts.
  ProductData p, q;
  p.parameters = {L"a", L"b"};
  q.parameters = {L"b", L"a"};
  EXPECT_NE(p, q);
  q.parameters = p.parameters;
  EXPECT_EQ(p, q);
  q.autostart = false;
  EXPECT_NE(p, q);

  TaskProcessData r, s;
  // type is the last field declared in TaskProcessData, so a comparison that stopped early would
  // miss it.
  s.type = TaskProcessType::Task;
  EXPECT_NE(r, s);
}

// List elements are held through shared pointers, so a member-wise copy would leave two lists
// sharing the same objects. Copying must create new elements, or changing a copy would change its
// source.
TEST(SvTypesTest, CopiesOwnTheirListElements) {
  TaskListResultData original;
  original.tasks.push_back(std::make_shared<TaskDescription>());
  original.tasks[0]->path = L"/a";

  TaskListResultData copy = original;
  copy.tasks[0]->path = L"/b";
  EXPECT_EQ(original.tasks[0]->path, L"/a");

  TaskListResultData assigned;
  assigned = original;
  // The pointers differ while the lists compare equal: equality looks at the elements' contents,
  // not at their addresses.
  EXPECT_NE(assigned.tasks[0].get(), original.tasks[0].get());
  EXPECT_EQ(assigned, original);

  ProductListResultData products;
  products.products.push_back(std::make_shared<ProductIdData>(1415));
  // The same rule for a list of another element type, through direct initialization.
  ProductListResultData products_copy(products);
  products_copy.products[0]->productId = 1;
  EXPECT_EQ(products.products[0]->productId, 1415);
}

TEST(SvTypesTest, EnumerationTables) {
  using Loom::Settings::testing::ExpectTable;
  ExpectTable<ErrorType>(
      "ErrorType",
      {{0, "Unknown"}, {1, "Ok"}, {2, "ExecutionError"}, {3, "PathNotFound"},
       {4, "AccessDenied"}, {5, "TooManyProcesses"}, {6, "ProductAlreadyExists"},
       {7, "ProductNotFound"}, {8, "ProductAlreadyStarted"}, {9, "ProductNotStarted"},
       {10, "CommunicationError"}, {11, "OperationInProgress"}, {12, "TaskProcessNotFound"}},
      {13, -1, 99});
  // 0 stands among the numbers without a name because None is left out of this table; in ErrorType
  // 0 is listed, as Unknown.
  ExpectTable<TaskProcessType>("TaskProcessType", {{1, "Task"}, {2, "BusinessLogic"}},
                               {0, 3, 99});
  ExpectTable<TaskProcessState>(
      "TaskProcessState",
      {{1, "Stopped"}, {2, "Stopping"}, {3, "Started"}, {4, "Starting"}}, {0, 5, 99});
  EXPECT_STREQ(TaskProcessState::GetTypeName(TaskProcessState::Starting), "Starting");
  // Asking for the name of a fresh structure's state throws, so code that prints a state must be
  // ready for None and for unlisted numbers read from a peer.
  EXPECT_THROW(TaskProcessState::GetTypeName(TaskProcessState::None),
               CommonFiles::Util::ItemToStringEnumError);
}

}  // namespace
}  // namespace Settings
}  // namespace Supervisor
}  // namespace Loom
