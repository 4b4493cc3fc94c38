// The stored period of an event database file: begin date, end date and the
// date of the first event ever stored, each in a one-column table of its own
// in the same file. Dates are seconds since 1970 UTC; 0 means unknown.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace Vigil {
namespace EventStorage {

class DbInfoImpl;

class DbInfo {
 public:
  // Opens (or creates) the file, creates the three tables when missing and
  // reads the three dates. Raises the SQLite wrapper's or object store's error.
  explicit DbInfo(const std::string& path);
  // ReadOnly writes nothing: a missing table reads as date 0, and the Set
  // operations keep the value in the object only (the failure is traced).
  enum class Access { ReadWrite, ReadOnly };
  DbInfo(const std::string& path, Access access);

  // The values read at construction or set since through this object.
  std::uint64_t GetBeginDate() const;
  std::uint64_t GetEndDate() const;
  std::uint64_t GetFirstEventDate() const;

  // Never throw: the object keeps the new value even when the file could not
  // take it (the failure is traced), until the next successful write.
  void SetBeginDate(const std::uint64_t& date);
  void SetEndDate(const std::uint64_t& date);
  void SetFirstEventDate(const std::uint64_t& date);

 private:
  std::shared_ptr<DbInfoImpl> impl_;
};

}  // namespace EventStorage
}  // namespace Vigil
