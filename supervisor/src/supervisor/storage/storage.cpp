#include "supervisor/src/supervisor/storage/storage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "common_files/conv.h"
#include "common_files/exception.h"
#include "common_files/folder.h"
#include "fabric/opl/trans.h"
#include "fabric/serialization/binary_container.h"
#include "fabric/serialization/strategy.h"
#include "fabric/serialization/struct_decl.h"
#include "spoor/trace.h"

namespace Loom {
namespace Supervisor {

struct storage_logger {
  static const char* name() { return "storage"; }
};
using logger_storage = spoor::Category<storage_logger>;

namespace {

using fabric::opl::equal;
using fabric::opl::trans;
using Schema = Storage::StorageSchema;

template <class Unit>
using Mapping = fabric::opl::schema<Schema>::mapping<Unit>;

// The command line and environment of a product, as stored in bl_params.
struct BLParams {
  std::vector<std::wstring> cmd_line;
  std::vector<std::wstring> env;

  FABRIC_STRUCT(BLParams, (1, 0), FABRIC_FIELD(cmd_line, 1), FABRIC_FIELD(env, 2))
};

// bl_params carries its two fields and nothing else: no version entry.
struct BLParamsStrategy : fabric::Serialization::BasicSerializationStrategy {
  static constexpr bool UseVersioning() { return false; }
};

std::string Narrow(const std::wstring& text) { return CommonFiles::conv::ConvertWString()(text); }

template <class Unit>
equal<long long> KeyIs(const char* column, long long value) {
  return equal<long long>(Mapping<Unit>::field(column), value);
}

// Runs `body` under the registry's lock inside one transaction, committed
// when `body` returns. The registry's own CommonFiles::Exception passes
// unchanged; any other failure is traced with `detail` appended, then raised
// again as the generic failure whose function is the operation's signature
// and whose description is the signature, ": " and the cause.
template <class Body, class Detail>
void TransactLocked(fabric::opl::datasource<Schema>& datasource, const char* signature,
                    Body&& body, Detail&& detail) {
  try {
    trans tran(datasource, true);
    body();
    tran.commit();
  } catch (const CommonFiles::Exception&) {
    throw;
  } catch (const std::exception& e) {
    SPOOR_TRACE(logger_storage, spoor::TraceLevel::Error) << e.what() << detail();
    // The cause stays in the description: "database or disk is full" must
    // reach whoever answers the command, not only the trace.
    throw CommonFiles::Exception(std::string(signature) + ": " + e.what(), signature, __FILE__,
                                 __LINE__, CommonFiles::bt::Capture());
  }
}

template <class Body, class Detail>
void Transact(CommonFiles::Mutex& mutex, fabric::opl::datasource<Schema>& datasource,
              const char* signature, Body&& body, Detail&& detail) EXCLUDES(mutex) {
  CommonFiles::MutexLock guard(mutex);
  TransactLocked(datasource, signature, body, detail);
}

// The row whose `column` holds `key`, if any.
template <class Unit>
bool FindOne(fabric::opl::datasource<Schema>& datasource, const char* column, long long key,
             Unit& unit) {
  return datasource.template select<Unit>().where(KeyIs<Unit>(column, key)).one(unit);
}

// Removes the rows whose `column` holds `key`; how many there were.
template <class Unit>
std::size_t RemoveWhere(fabric::opl::datasource<Schema>& datasource, const char* column,
                        long long key) {
  const auto condition = KeyIs<Unit>(column, key);
  return fabric::opl::remove(datasource, &condition, static_cast<const Unit*>(nullptr));
}

const auto kNoDetail = [] { return std::string(); };

std::string ProductDetail(const char* label, long long id) {
  return label + std::to_string(id);
}

[[noreturn]] void Throw(const std::string& description, const char* signature, int line) {
  throw CommonFiles::Exception(description, signature, __FILE__, line,
                               CommonFiles::bt::Capture());
}

// Reads every row of the query's snapshot into `list`, never more than a
// second count of the same query gives. A row that does not read (a value of
// another storage class) or does not decode (Storage's Translate functions)
// is traced and left out: a registry damaged by a disk fault or written by
// another version still loads every other row.
template <class Unit, class Row, class Translate, class PerRow>
void ReadAll(const char* table, const fabric::opl::query<Unit>& query, std::vector<Row>& list,
             Translate translate, PerRow per_row) {
  fabric::opl::cursor<Unit> cursor = query.all();
  const std::size_t count = query.count();
  list.clear();
  for (std::size_t index = 0; list.size() < count && !cursor.at_end(); ++index, cursor.next()) {
    try {
      Unit unit;
      cursor.object(unit);
      per_row(unit);
      Row row;
      translate(unit, row);
      list.push_back(std::move(row));
    } catch (const std::exception& e) {
      SPOOR_TRACE(logger_storage, spoor::TraceLevel::Error)
          << "row " << index + 1 << " of " << table << " left out: " << e.what();
    }
  }
}

// The enumeration value of a stored number, or the row's decoding error
// naming the row by `key`, the column and the number.
template <class Enumeration>
typename Enumeration::Type StoredEnumeration(long long number, const char* column,
                                             const char* key, long long id) {
  try {
    return Enumeration::CreateType(number);
  } catch (const CommonFiles::Util::ItemToStringEnumError&) {
    throw std::runtime_error(std::string(key) + "=" + std::to_string(id) + ": " + column + " " +
                             std::to_string(number) + " is no " + Enumeration::kEnumName);
  }
}

[[noreturn]] void CannotOpenRegistry(const std::string& path, int error) {
  throw CommonFiles::SystemException(("Cannot open the registry " + path).c_str(), error);
}

// The first bytes of every SQLite 3 database file.
constexpr char kSqliteHeader[] = "SQLite format 3";  // and its NUL: 16 bytes

// The registry's folder, opened once (a link on the way is followed only
// when nobody but root and this user can change it), and its name there:
// the file is looked at, opened and changed through that folder, whatever
// the path names later. Throws CommonFiles::SystemException "Cannot open the
// registry <path>" (the system's error; EISDIR for a path without a file
// name) or CommonFiles::Exception "Cannot open the registry <path>: <link>
// is a link that <who> can change".
CommonFiles::FolderEntry RegistryEntry(const std::string& path) {
  CommonFiles::FolderEntry entry;
  std::string folder;
  if (!CommonFiles::SplitPath(path, folder, entry.name)) CannotOpenRegistry(path, EISDIR);
  try {
    entry.folder = std::make_shared<const CommonFiles::Folder>(CommonFiles::Folder::Open(folder));
  } catch (const CommonFiles::FolderError& e) {
    if (!e.Refused()) CannotOpenRegistry(path, e.Error());
    throw CommonFiles::Exception("Cannot open the registry " + path + ": " + e.Description());
  }
  return entry;
}

// The registry's file `entry` (`path` for the messages), opened once without
// following a link (made, mode 0600, when absent) and known to be a file the
// registry may be: new, empty or an SQLite database. Anything else (a typo
// naming /etc/passwd) is refused before anything reads, writes or changes
// it; a node that is no regular file is not even opened. Throws
// CommonFiles::SystemException "Cannot open the registry <path>" (the
// system's error: ELOOP for a link, EISDIR for a folder, EINVAL for any other
// node that is no regular file) or CommonFiles::Exception "<path> is not a
// registry".
CommonFiles::Descriptor OpenRegistryFile(const CommonFiles::FolderEntry& entry,
                                         const std::string& path) {
  const CommonFiles::Folder& folder = *entry.folder;
  // Non-blocking: a FIFO swapped in after the look is not waited for
  // before it is refused.
  const int flags = O_RDWR | O_NONBLOCK;
  CommonFiles::Descriptor fd;
  struct stat info {};
  if (!folder.Stat(entry.name, info)) {
    if (errno != ENOENT) CannotOpenRegistry(path, errno);
    fd = folder.OpenFile(entry.name, flags | O_CREAT | O_EXCL, 0600);
    if (!fd && errno != EEXIST) CannotOpenRegistry(path, errno);
  } else if (!S_ISREG(info.st_mode)) {
    CannotOpenRegistry(path, S_ISLNK(info.st_mode)  ? ELOOP
                             : S_ISDIR(info.st_mode) ? EISDIR
                                                     : EINVAL);
  }
  // A file made meanwhile by someone else is opened as it is.
  if (!fd) fd = folder.OpenFile(entry.name, flags);
  if (!fd) CannotOpenRegistry(path, errno);
  if (::fstat(fd.get(), &info) != 0) CannotOpenRegistry(path, errno);
  if (!S_ISREG(info.st_mode)) CannotOpenRegistry(path, EINVAL);
  if (info.st_size == 0) return fd;
  char header[sizeof kSqliteHeader] = {};
  const ssize_t got =
      CommonFiles::RetryEintr([&] { return ::pread(fd.get(), header, sizeof header, 0); });
  if (got < 0) CannotOpenRegistry(path, errno);
  if (static_cast<std::size_t>(got) != sizeof header ||
      std::memcmp(header, kSqliteHeader, sizeof header) != 0)
    throw CommonFiles::Exception(path + " is not a registry");
  return fd;
}

// The registry says what runs as root: readable and writable by its owner
// only, also when an earlier version left it readable by all. Changed only
// once SQLite has opened it as the registry, and only while its name in the
// folder opened first still holds the file `fd` opened (SQLite opened it by
// its path).
void MakePrivate(const CommonFiles::Descriptor& fd, const CommonFiles::FolderEntry& entry,
                 const std::string& path) {
  struct stat held {};
  if (::fstat(fd.get(), &held) != 0) CannotOpenRegistry(path, errno);
  if ((held.st_mode & 07777) != 0600) {
    if (!entry.folder->ChangeMode(entry.name, 0600, &held)) CannotOpenRegistry(path, errno);
    return;
  }
  struct stat named {};
  if (!entry.folder->Stat(entry.name, named)) CannotOpenRegistry(path, errno);
  if (!CommonFiles::SameNode(held, named)) CannotOpenRegistry(path, ESTALE);
}

}  // namespace

Storage::StorageSchema::StorageSchema() {
  fabric::opl::table<TaskProcessStorageUnit, StorageSchema>("task_process", this)
      .primary_key(&TaskProcessStorageUnit::task_process_id, "task_process_id", false)
      .field(&TaskProcessStorageUnit::product_id, "product_id", false)
      .field(&TaskProcessStorageUnit::task_process_state, "task_process_state", false)
      .field(&TaskProcessStorageUnit::task_process_type, "task_process_type", false)
      .field(&TaskProcessStorageUnit::task_process_path, "task_process_path", false);
  fabric::opl::table<ProductRegistrationStorageUnit, StorageSchema>("product_config", this)
      .primary_key(&ProductRegistrationStorageUnit::product_id, "product_id", false)
      .field(&ProductRegistrationStorageUnit::bl_path, "bl_path", false)
      .field(&ProductRegistrationStorageUnit::bl_params, "bl_params", false)
      .field(&ProductRegistrationStorageUnit::startup_enable, "startup_enable", false);
  fabric::opl::table<BLStorageUnit, StorageSchema>("bl_config", this)
      .primary_key(&BLStorageUnit::product_id, "product_id", false)
      .field(&BLStorageUnit::bl_address, "bl_address", false)
      .field(&BLStorageUnit::bl_control_address, "bl_control_address", false);
}

Storage::TaskProcessStorageUnit::TaskProcessStorageUnit(TaskProcessID id, ProductID product,
                                                        Loom::Settings::TaskProcessType::Type type,
                                                        const PathType& path)
    : task_process_id(id),
      product_id(product),
      task_process_type(type),
      task_process_state(Loom::Settings::TaskProcessState::Starting),
      task_process_path(path) {}

Storage::ProductRegistrationStorageUnit::ProductRegistrationStorageUnit(const ProductType& product)
    : product_id(product.product_id),
      bl_path(product.bl_path),
      startup_enable(product.startup_enable) {
  BLParams params{product.cmd_line, product.env};
  fabric::Serialization::ContainerPtr container = fabric::Serialization::StlDTree::CreateContainer();
  fabric::Serialization::Serializer<BLParams>::Serialize(
      params, *container, static_cast<const BLParamsStrategy*>(nullptr));
  bl_params.clear();
  container->GetBinary(bl_params, false);
}

Storage::Storage(const std::string& path, ServiceFolderP sockets) : sockets_(std::move(sockets)) {
  const CommonFiles::FolderEntry entry = RegistryEntry(path);
  const CommonFiles::Descriptor file = OpenRegistryFile(entry, path);
  datasource_.open(path, fabric::opl::create_if_missing);
  datasource_.require_columns();
  MakePrivate(file, entry, path);
  trans tran(datasource_, true);
  fabric::opl::cursor<TaskProcessStorageUnit> cursor =
      datasource_.select<TaskProcessStorageUnit>().all();
  for (std::size_t index = 0; !cursor.at_end(); ++index, cursor.next()) {
    TaskProcessStorageUnit unit;
    try {
      cursor.object(unit);
    } catch (const std::exception& e) {
      // The lists leave such a row out, and the main supervisor clears the
      // table before it adds a row: only its id could have mattered.
      SPOOR_TRACE(logger_storage, spoor::TraceLevel::Error)
          << "row " << index + 1 << " of task_process left out of the numbering: " << e.what();
      continue;
    }
    if (unit.task_process_id > last_task_process_id_) last_task_process_id_ = unit.task_process_id;
  }
  tran.commit();
}

Storage::~Storage() {
  try {
    datasource_.close();
  } catch (...) {
  }
}

void Storage::TranslateTask(const TaskProcessStorageUnit& unit, TaskProcessType& row) {
  const auto type = StoredEnumeration<Loom::Settings::TaskProcessType>(
      unit.task_process_type, "task_process_type", "task_process_id", unit.task_process_id);
  const auto state = StoredEnumeration<Loom::Settings::TaskProcessState>(
      unit.task_process_state, "task_process_state", "task_process_id", unit.task_process_id);
  row.task_process_id = unit.task_process_id;
  row.product_id = unit.product_id;
  row.path = unit.task_process_path;
  row.type = type;
  row.state = state;
}

void Storage::TranslateBL(const BLStorageUnit& unit, BLType& row) {
  row.product_id = unit.product_id;
  row.bl_address = unit.bl_address;
  row.bl_control_address = unit.bl_control_address;
}

void Storage::TranslateProduct(const ProductRegistrationStorageUnit& unit, ProductType& row) {
  BLParams params;
  if (!unit.bl_params.empty()) {
    try {
      fabric::Serialization::ConstContainerPtr container =
          fabric::Serialization::StlDTree::CreateContainer(
              unit.bl_params.data(), static_cast<unsigned>(unit.bl_params.size()));
      if (!container) throw std::runtime_error("not a serialized container");
      fabric::Serialization::Serializer<BLParams>::Deserialize(
          params, *container, static_cast<const BLParamsStrategy*>(nullptr));
    } catch (const std::exception& e) {
      // The container's own errors are CommonFiles exceptions, which the
      // transaction would pass on untraced: the row's error is ours.
      throw std::runtime_error("product_id=" + std::to_string(unit.product_id) +
                               ": bl_params: " + e.what());
    }
  }
  row.product_id = unit.product_id;
  row.bl_path = unit.bl_path;
  row.startup_enable = unit.startup_enable;
  if (unit.bl_params.empty()) return;
  row.cmd_line = std::move(params.cmd_line);
  row.env = std::move(params.env);
}

TaskProcessID Storage::AddTaskProcess(ProductID product_id, const PathType& path,
                                      Loom::Settings::TaskProcessType::Type type) {
  const char* signature = __PRETTY_FUNCTION__;
  SPOOR_TRACE(logger_storage, spoor::TraceLevel::Debug) << signature << " path=" << Narrow(path);
  CommonFiles::MutexLock guard(mutex_);
  // Used up even when the row cannot be written.
  const TaskProcessID id = ++last_task_process_id_;
  TransactLocked(
      datasource_, signature,
      [&] {
        TaskProcessStorageUnit unit(id, product_id, type, path);
        fabric::opl::insert(datasource_, &unit);
      },
      kNoDetail);
  return id;
}

void Storage::GetTaskProcess(TaskProcessID id, TaskProcessType& task_process) {
  const char* signature = __PRETTY_FUNCTION__;
  SPOOR_TRACE(logger_storage, spoor::TraceLevel::Debug) << signature << "task_process_id=" << id;
  Transact(
      mutex_, datasource_, signature,
      [&] {
        TaskProcessStorageUnit unit;
        if (!FindOne(datasource_, "task_process_id", id, unit))
          Throw(signature, signature, __LINE__);
        TranslateTask(unit, task_process);
      },
      [&] { return ProductDetail(" task_id=", id); });
}

void Storage::UpdateTaskProcessState(TaskProcessID id,
                                     Loom::Settings::TaskProcessState::Type state) {
  const char* signature = __PRETTY_FUNCTION__;
  SPOOR_TRACE(logger_storage, spoor::TraceLevel::Debug)
      << signature << " task_process_id=" << id << " state=" << state;
  Transact(
      mutex_, datasource_, signature,
      [&] {
        TaskProcessStorageUnit unit;
        if (!FindOne(datasource_, "task_process_id", id, unit))
          Throw(signature, signature, __LINE__);
        unit.task_process_state = state;
        if (!fabric::opl::update(datasource_, &unit)) Throw(signature, signature, __LINE__);
      },
      [&] { return ProductDetail(" task_id=", id); });
}

void Storage::GetTaskProcesses(ProductID product_id, std::vector<TaskProcessType>& list) {
  const char* signature = __PRETTY_FUNCTION__;
  SPOOR_TRACE(logger_storage, spoor::TraceLevel::Debug)
      << signature << " product_id=" << product_id;
  ReadTaskProcesses(signature, list, &product_id);
}

void Storage::GetTaskProcesses(std::vector<TaskProcessType>& list) {
  const char* signature = __PRETTY_FUNCTION__;
  SPOOR_TRACE(logger_storage, spoor::TraceLevel::Debug) << signature;
  ReadTaskProcesses(signature, list, nullptr);
}

void Storage::ReadTaskProcesses(const char* signature, std::vector<TaskProcessType>& list,
                                const ProductID* product_id) {
  const auto trace_row = [](const TaskProcessStorageUnit& unit) {
    SPOOR_TRACE(logger_storage, spoor::TraceLevel::Debug)
        << "task_process_id=" << unit.task_process_id;
  };
  try {
    Transact(
        mutex_, datasource_, signature,
        [&] {
          auto query = datasource_.select<TaskProcessStorageUnit>();
          if (product_id)
            query = query.where(KeyIs<TaskProcessStorageUnit>("product_id", *product_id));
          ReadAll("task_process", query, list, &Storage::TranslateTask, trace_row);
        },
        kNoDetail);
  } catch (...) {
    list.clear();
    throw;
  }
}

void Storage::RemoveTaskProcess(TaskProcessID id) {
  const char* signature = __PRETTY_FUNCTION__;
  SPOOR_TRACE(logger_storage, spoor::TraceLevel::Debug)
      << signature << " task_process_id=" << id;
  Transact(
      mutex_, datasource_, signature,
      [&] {
        if (RemoveWhere<TaskProcessStorageUnit>(datasource_, "task_process_id", id) == 0)
          Throw("delete_task failed, object not found", signature, __LINE__);
      },
      kNoDetail);
}

void Storage::RemoveTaskProcesses() {
  const char* signature = __PRETTY_FUNCTION__;
  SPOOR_TRACE(logger_storage, spoor::TraceLevel::Debug) << signature;
  Transact(
      mutex_, datasource_, signature,
      [&] { fabric::opl::remove(datasource_, static_cast<const TaskProcessStorageUnit*>(nullptr)); },
      kNoDetail);
}

void Storage::CreateProduct(const ProductType& product) {
  const char* signature = __PRETTY_FUNCTION__;
  SPOOR_TRACE(logger_storage, spoor::TraceLevel::Debug)
      << signature << " product.product_id=" << product.product_id
      << " bl_path=" << Narrow(product.bl_path) << " startup enable=" << product.startup_enable;
  ProductRegistrationStorageUnit unit(product);
  Transact(
      mutex_, datasource_, signature, [&] { fabric::opl::insert(datasource_, &unit); },
      [&] { return ProductDetail(" product.product_id=", product.product_id); });
}

void Storage::SetProduct(const ProductType& product) {
  const char* signature = __PRETTY_FUNCTION__;
  SPOOR_TRACE(logger_storage, spoor::TraceLevel::Debug)
      << signature << " product_id=" << product.product_id
      << " startup enable=" << product.startup_enable;
  ProductRegistrationStorageUnit unit(product);
  Transact(
      mutex_, datasource_, signature,
      [&] {
        if (!fabric::opl::update(datasource_, &unit)) Throw(signature, signature, __LINE__);
      },
      [&] { return ProductDetail(" product_id=", product.product_id); });
}

void Storage::DeleteProduct(ProductID product_id) {
  const char* signature = __PRETTY_FUNCTION__;
  SPOOR_TRACE(logger_storage, spoor::TraceLevel::Debug)
      << signature << " product_id=" << product_id;
  Transact(
      mutex_, datasource_, signature,
      [&] {
        if (RemoveWhere<ProductRegistrationStorageUnit>(datasource_, "product_id", product_id) == 0)
          Throw(std::string(signature) + "delete_product failed, object not found", signature,
                __LINE__);
      },
      [&] { return ProductDetail(" product_id=", product_id); });
}

void Storage::GetProduct(ProductID product_id, ProductType& product) {
  const char* signature = __PRETTY_FUNCTION__;
  SPOOR_TRACE(logger_storage, spoor::TraceLevel::Debug)
      << signature << " product_id=" << product_id;
  Transact(
      mutex_, datasource_, signature,
      [&] {
        ProductRegistrationStorageUnit unit;
        if (!FindOne(datasource_, "product_id", product_id, unit))
          Throw("read_product failed, object not found", signature, __LINE__);
        TranslateProduct(unit, product);
      },
      [&] { return ProductDetail(" product_id=", product_id); });
}

void Storage::GetProducts(std::vector<ProductType>& list) {
  const char* signature = __PRETTY_FUNCTION__;
  SPOOR_TRACE(logger_storage, spoor::TraceLevel::Debug) << signature;
  Transact(
      mutex_, datasource_, signature,
      [&] {
        ReadAll("product_config", datasource_.select<ProductRegistrationStorageUnit>(), list,
                &Storage::TranslateProduct, [](const ProductRegistrationStorageUnit&) {});
      },
      kNoDetail);
}

void Storage::AddBL(ProductID product_id, const PathType& bl_address,
                    const PathType& bl_control_address) {
  const char* signature = __PRETTY_FUNCTION__;
  SPOOR_TRACE(logger_storage, spoor::TraceLevel::Debug) << signature;
  BLStorageUnit unit(product_id, bl_address, bl_control_address);
  Transact(
      mutex_, datasource_, signature, [&] { fabric::opl::insert(datasource_, &unit); },
      [&] { return ProductDetail(" product_id=", product_id); });
}

void Storage::GetBL(ProductID product_id, BLType& bl) {
  const char* signature = __PRETTY_FUNCTION__;
  SPOOR_TRACE(logger_storage, spoor::TraceLevel::Debug) << signature;
  CommonFiles::MutexLock guard(mutex_);
  get_bl_locked(signature, product_id, bl);
}

void Storage::get_bl_locked(const char* signature, ProductID product_id, BLType& bl) {
  TransactLocked(
      datasource_, signature,
      [&] {
        BLStorageUnit unit;
        if (!FindOne(datasource_, "product_id", product_id, unit))
          Throw("GetBL failed, object not found", signature, __LINE__);
        TranslateBL(unit, bl);
      },
      [&] { return ProductDetail(" product_id=", product_id); });
}

void Storage::GetBLs(std::vector<BLType>& list) {
  const char* signature = __PRETTY_FUNCTION__;
  SPOOR_TRACE(logger_storage, spoor::TraceLevel::Debug) << signature;
  Transact(
      mutex_, datasource_, signature,
      [&] {
        ReadAll("bl_config", datasource_.select<BLStorageUnit>(), list, &Storage::TranslateBL,
                [](const BLStorageUnit&) {});
      },
      kNoDetail);
}

void Storage::RemoveBL(ProductID product_id) {
  const char* signature = __PRETTY_FUNCTION__;
  SPOOR_TRACE(logger_storage, spoor::TraceLevel::Debug) << signature;
  // One hold of the lock: the sockets are unlinked and the row removed
  // without another writer slipping in between.
  CommonFiles::MutexLock guard(mutex_);
  BLType bl;
  get_bl_locked(signature, product_id, bl);
  for (const PathType* address : {&bl.bl_address, &bl.bl_control_address}) {
    const std::string name = sockets_ ? sockets_->NameOf(Narrow(*address)) : std::string();
    if (!name.empty()) (void)sockets_->Unlink(name);
  }
  TransactLocked(
      datasource_, signature,
      [&] {
        if (RemoveWhere<BLStorageUnit>(datasource_, "product_id", product_id) == 0)
          Throw(std::string(signature) + "delete_product failed, object not found", signature,
                __LINE__);
      },
      [&] { return ProductDetail(" product_id=", product_id); });
}

void Storage::RemoveBLs() {
  const char* signature = __PRETTY_FUNCTION__;
  SPOOR_TRACE(logger_storage, spoor::TraceLevel::Debug) << signature;
  Transact(
      mutex_, datasource_, signature,
      [&] { fabric::opl::remove(datasource_, static_cast<const BLStorageUnit*>(nullptr)); },
      kNoDetail);
}

}  // namespace Supervisor
}  // namespace Loom
