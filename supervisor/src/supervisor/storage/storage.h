// The supervisor's registry: registered products, the addresses of each
// started product's business-logic (BL) process, and the task processes that
// run for the products, kept in one SQLite file through the object store.
//
// File format (SQLite 3, UTF-8, page size 4096 when the registry creates it):
//   create table task_process (task_process_id int primary key,product_id int,
//     task_process_state int,task_process_type int,task_process_path text);
//   create table product_config (product_id int primary key,bl_path text,
//     bl_params blob,startup_enable int);
//   create table bl_config (product_id int primary key,bl_address text,
//     bl_control_address text);
// Keys are declared "int", so every table keeps its own rowid beside the key.
// bl_params is the byte form of a binary tree container (big-endian) with
// tag 1 "cmd_line" and tag 2 "env", each an array of wide strings, and no
// version entry; an empty byte string is stored as NULL. A row is decoded
// only when every value is one the row can hold: a number of a storage class
// other than integer, a startup_enable other than 0 or 1 (the object store
// reads every integer at its full 64 bits), a type or state number outside
// its enumeration, or BL parameters that are no such container make the row
// unreadable (see the Translate functions). Opening a file that
// holds all three tables creates nothing; one holding none gets them; one
// holding one or two of them is refused and left as it was, and so is one
// whose table lacks a column above.
#pragma once

#include <string>
#include <vector>

#include "Loom/supervisor_protocol/sv_enums.h"
#include "common_files/exception.h"
#include "common_files/mutex.h"
#include "fabric/opl/datasource.h"
#include "supervisor/src/supervisor/process/service_folder.h"

namespace Loom {
namespace Supervisor {

typedef long long ProductID;
typedef long long TaskProcessID;
typedef std::wstring PathType;

// The registry as its users see it. Every operation is one transaction and
// runs under the registry's lock; the operations may be called from any
// thread. Not found and other failures are CommonFiles::Exception.
class IStorage {
 public:
  struct TaskProcessType {
    TaskProcessID task_process_id = 0;
    ProductID product_id = 0;
    Loom::Settings::TaskProcessType::Type type = Loom::Settings::TaskProcessType::None;
    PathType path;
    Loom::Settings::TaskProcessState::Type state = Loom::Settings::TaskProcessState::None;
  };

  struct ProductType {
    ProductID product_id = 0;
    PathType bl_path;
    std::vector<std::wstring> cmd_line;
    std::vector<std::wstring> env;
    bool startup_enable = false;
  };

  struct BLType {
    ProductID product_id = 0;
    std::wstring bl_address;
    std::wstring bl_control_address;
  };

  virtual ~IStorage() = default;

  // Inserts a row in state Starting; returns its new id (never reused).
  virtual TaskProcessID AddTaskProcess(ProductID product_id, const PathType& path,
                                       Loom::Settings::TaskProcessType::Type type) = 0;
  virtual void GetTaskProcess(TaskProcessID id, TaskProcessType& task_process) = 0;
  virtual void UpdateTaskProcessState(TaskProcessID id,
                                      Loom::Settings::TaskProcessState::Type state) = 0;
  // The out list is replaced (emptied when the call fails). The list reads
  // leave out, with an Error trace, a row whose values cannot be read or
  // decoded; the single reads fail on it.
  virtual void GetTaskProcesses(ProductID product_id, std::vector<TaskProcessType>& list) = 0;
  virtual void GetTaskProcesses(std::vector<TaskProcessType>& list) = 0;
  virtual void RemoveTaskProcess(TaskProcessID id) = 0;
  virtual void RemoveTaskProcesses() = 0;
  // Fails for a product id that is registered already.
  virtual void CreateProduct(const ProductType& product) = 0;
  // Rewrites a registered product; never inserts.
  virtual void SetProduct(const ProductType& product) = 0;
  virtual void DeleteProduct(ProductID product_id) = 0;
  virtual void GetProduct(ProductID product_id, ProductType& product) = 0;
  virtual void GetProducts(std::vector<ProductType>& list) = 0;
  virtual void AddBL(ProductID product_id, const PathType& bl_address,
                     const PathType& bl_control_address) = 0;
  virtual void GetBL(ProductID product_id, BLType& bl) = 0;
  virtual void GetBLs(std::vector<BLType>& list) = 0;
  // Unlinks the two socket files of the row (errors ignored), then deletes
  // it. Only files in the sockets folder the registry was given are
  // unlinked, by their names in that opened folder.
  virtual void RemoveBL(ProductID product_id) = 0;
  // Deletes every row; no file is unlinked.
  virtual void RemoveBLs() = 0;
};

class Storage : public IStorage {
 public:
  // Opens or creates the registry file at `path`, readable and writable by
  // its owner only (mode 0600, set again on a file that had another; a
  // symbolic link is not followed, a node that is no regular file not
  // opened, and its folder reached only through links that nobody but root
  // and this user can change), and seeds the task process numbering above
  // the largest task_process_id stored. Throws
  // CommonFiles::SystemException "Cannot open the registry <path>" when the
  // file cannot be opened or made private, CommonFiles::Exception "Cannot
  // open the registry <path>: <link> is a link that <who> can change" and
  // "<path> is not a registry" (a file that is neither empty nor an SQLite
  // database, left as it was), the wrapper's
  // fabric::dblite::dblite_error, untraced, when it is no SQLite database or
  // holds only some of the tables, and fabric::opl::opl_runtime_error "table
  // T has no column C" when a table lacks a column of its rows (every row of
  // it would read that value as 0 or empty).
  //
  // `sockets` is the opened folder in which the business-logic sockets are
  // made: RemoveBL unlinks a row's socket files only there, relative to the
  // descriptor, never by a path another user could redirect. Without it
  // (the control tool reading the registry) no socket file is unlinked.
  explicit Storage(const std::string& path, ServiceFolderP sockets = nullptr);
  ~Storage() override;
  Storage(const Storage&) = delete;
  Storage& operator=(const Storage&) = delete;

  TaskProcessID AddTaskProcess(ProductID product_id, const PathType& path,
                               Loom::Settings::TaskProcessType::Type type) override;
  void GetTaskProcess(TaskProcessID id, TaskProcessType& task_process) override;
  void UpdateTaskProcessState(TaskProcessID id,
                              Loom::Settings::TaskProcessState::Type state) override;
  void GetTaskProcesses(ProductID product_id, std::vector<TaskProcessType>& list) override;
  void GetTaskProcesses(std::vector<TaskProcessType>& list) override;
  void RemoveTaskProcess(TaskProcessID id) override;
  void RemoveTaskProcesses() override;
  void CreateProduct(const ProductType& product) override;
  void SetProduct(const ProductType& product) override;
  void DeleteProduct(ProductID product_id) override;
  void GetProduct(ProductID product_id, ProductType& product) override;
  void GetProducts(std::vector<ProductType>& list) override;
  void AddBL(ProductID product_id, const PathType& bl_address,
             const PathType& bl_control_address) override;
  void GetBL(ProductID product_id, BLType& bl) override;
  void GetBLs(std::vector<BLType>& list) override;
  void RemoveBL(ProductID product_id) override;
  void RemoveBLs() override;

  // Storage units: one per table row. Enumerations are written as their 32-bit
  // numbers and read back at full width, so that a wider stored number is
  // refused rather than cut; the object id (rowid) is SQLite's own, not the key.
  struct TaskProcessStorageUnit : fabric::opl::persistent<TaskProcessStorageUnit> {
    TaskProcessStorageUnit() = default;
    // The state starts as Starting.
    TaskProcessStorageUnit(TaskProcessID id, ProductID product,
                           Loom::Settings::TaskProcessType::Type type, const PathType& path);

    long long task_process_id = 0;
    long long product_id = 0;
    long long task_process_type = 0;
    long long task_process_state = 0;
    std::wstring task_process_path;
  };

  struct ProductRegistrationStorageUnit : fabric::opl::persistent<ProductRegistrationStorageUnit> {
    ProductRegistrationStorageUnit() = default;
    // Packs the command line and the environment into bl_params.
    explicit ProductRegistrationStorageUnit(const ProductType& product);

    long long product_id = 0;
    std::wstring bl_path;
    bool startup_enable = false;
    std::vector<unsigned char> bl_params;
  };

  struct BLStorageUnit : fabric::opl::persistent<BLStorageUnit> {
    BLStorageUnit() = default;
    BLStorageUnit(ProductID product, const std::wstring& address,
                  const std::wstring& control_address)
        : product_id(product), bl_address(address), bl_control_address(control_address) {}

    long long product_id = 0;
    std::wstring bl_address;
    std::wstring bl_control_address;
  };

  // Row decoding: a unit as read from the file into the row the callers see.
  // A value the row cannot hold throws std::runtime_error naming the column
  // and the value (a type or state number outside its enumeration's table,
  // BL parameters that are no container of the two lists of wide strings);
  // `row` may then be partly written. The single reads then fail with the
  // generic failure; the list reads trace the row at level Error and leave
  // it out, so that one damaged row costs only itself.
  static void TranslateTask(const TaskProcessStorageUnit& unit, TaskProcessType& row);
  static void TranslateProduct(const ProductRegistrationStorageUnit& unit, ProductType& row);
  static void TranslateBL(const BLStorageUnit& unit, BLType& row);

  // The three tables, registered in the order task_process, product_config,
  // bl_config. Made once per process by fabric::opl::schema<>::get().
  struct StorageSchema : fabric::opl::schema<StorageSchema> {
    StorageSchema();
  };

 private:
  // GetBL's work under the lock; failures carry `signature`.
  void get_bl_locked(const char* signature, ProductID product_id, BLType& bl) REQUIRES(mutex_);
  // Every task process, or those of *product_id; emptied on failure.
  void ReadTaskProcesses(const char* signature, std::vector<TaskProcessType>& list,
                         const ProductID* product_id);

  const ServiceFolderP sockets_;
  CommonFiles::Mutex mutex_;
  TaskProcessID last_task_process_id_ GUARDED_BY(mutex_) = 0;
  // Guarded by mutex_ too; the transactions reach it from lambdas, which the
  // compiler's analysis cannot follow, so it is not annotated.
  fabric::opl::datasource<StorageSchema> datasource_;
};

}  // namespace Supervisor
}  // namespace Loom
