// The event log opened directly as its SQLite file: counting, paging and
// removing stored events chosen by an object-store filter text, and
// inserting rows. Rows go to the caller through an IObjectNotifier.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common_files/exception.h"
#include "event_storage/src/db_storage_exception.h"
#include "event_manager_iface/event_table.h"

namespace Vigil {
namespace EventStorage {

using ID_t = std::int32_t;
using BinaryBuffer_t = std::vector<unsigned char>;

// The sink of extracted rows: called once per row, in delivery order; the
// bytes are lent for the call. Owned by whoever extracts, never deleted
// through this interface.
class IObjectNotifier {
 public:
  virtual void Receive(ID_t object_id, ID_t instance_id, const BinaryBuffer_t& record) = 0;

 protected:
  ~IObjectNotifier() = default;
};

namespace detail {
struct GlobalTable;
}

#define HALVGARD_DECLARE_STORED(id, name, suffix, payload) class suffix;
HALVGARD_EVENT_TABLE(HALVGARD_DECLARE_STORED)
#undef HALVGARD_DECLARE_STORED

// The event log as its users see it, whether a file or the service.
class IDatabase {
 public:
  virtual ~IDatabase() = default;
  virtual std::size_t Count(const std::wstring& filter) = 0;
#define HALVGARD_DECLARE_PURE_INSERT(id, name, suffix, payload) \
  virtual ID_t Insert(const suffix& event) = 0;
  HALVGARD_EVENT_TABLE(HALVGARD_DECLARE_PURE_INSERT)
#undef HALVGARD_DECLARE_PURE_INSERT
  virtual std::size_t Extract(IObjectNotifier& notifier, const std::wstring& filter,
                              std::size_t offset, std::size_t limit) = 0;
  virtual std::size_t Extract(IObjectNotifier& notifier, int id) = 0;
  virtual std::size_t Remove(const std::wstring& filter) = 0;
  virtual std::size_t Remove(const int& id) = 0;
};

class DBStorageImpl;

class DBStorage : public IDatabase {
 public:
  // ReadOnly opens an existing file without writing to it: a file without
  // the event table reads as an empty log, and Remove and Insert raise.
  enum class Access { ReadWrite, ReadOnly };

  // Opens the file, creating it and the event table when missing. Raises
  // DBStorageException when the file cannot be opened or prepared.
  explicit DBStorage(const std::string& path);
  // ReadWrite as above. ReadOnly raises DBStorageException for a file that
  // is no database.
  DBStorage(const std::string& path, Access access);
  ~DBStorage() override;
  DBStorage(const DBStorage&) = delete;
  DBStorage& operator=(const DBStorage&) = delete;

  // "" selects every row; a text of blanks only is a parse error.
  std::size_t Count(const std::wstring& filter) override;
  // Hands one page of the selected rows to `notifier`; returns its size.
  std::size_t Extract(IObjectNotifier& notifier, const std::wstring& filter,
                      std::size_t offset, std::size_t limit) override;
  // The row of that InstanceID, if any.
  std::size_t Extract(IObjectNotifier& notifier, int id) override;
  std::size_t Remove(const std::wstring& filter) override;
  std::size_t Remove(const int& id) override;

  // One row per stored event: the record bytes unchanged, the header's and
  // the type's own filter columns. Returns the new InstanceID (its low 32
  // bits); a decoding failure passes unchanged and writes nothing.
#define HALVGARD_DECLARE_INSERT(id, name, suffix, payload) ID_t Insert(const suffix& event) override;
  HALVGARD_EVENT_TABLE(HALVGARD_DECLARE_INSERT)
#undef HALVGARD_DECLARE_INSERT

  // Inserts the row (its InstanceID is ignored); returns the new InstanceID,
  // which also becomes the row's ouid. Raises the object store's errors.
  long long InsertGlobalTableRow(detail::GlobalTable& row);

  void CallNotifier(IObjectNotifier& notifier, int object_id, int instance_id,
                    const std::vector<unsigned char>& record);

 private:
  void RefuseWhenReadOnly() const;

  std::shared_ptr<DBStorageImpl> impl_;
};

}  // namespace EventStorage
}  // namespace Vigil
