// The stand-in quarantine's store: a record per object in an SQLite file,
// its contents in a folder, one file per object named by the object's ID.
//
//   create table objects (ID int primary key, Filename text, Type int,
//     DangerLevel int, Verdict int, DetectCertainty int, ThreatNames text,
//     OrigType int, OrigDangerLevel int, OrigVerdict int,
//     OrigDetectCertainty int, OrigThreatNames text, IsComposite int,
//     UID int, GID int, UserName text, GroupName text, Mode int,
//     AddTimestamp int, Size int);
//   create table store (NextId int);   -- one row: IDs are never given twice
//
// The columns are those the control tool's quarantine filters name, so a
// condition in the object store's filter text ("(Verdict == i'4')",
// "(Filename like s'%.com')", joined by and/or) selects what it says; an
// empty condition selects every object. Objects come in ID order.
//
// Concurrency: one lock guards the store; every operation may be called
// from any thread.
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

#include "common_files/folder.h"
#include "common_files/mutex.h"
#include "fabric/opl/datasource.h"
#include "quarantine_iface/src/settings/quarantine_types.h"

namespace Standins {

class QuarantineStore {
 public:
  // How many objects of each kind the store holds.
  struct Counts {
    unsigned long long objects = 0;  // everything but backup copies
    unsigned long long backups = 0;
    unsigned long long infected = 0, riskware = 0, suspicious = 0, curable = 0,
                       password_protected = 0, corrupted = 0;
  };

  // Opens (creating when missing) the records at `db_path` and the contents
  // folder `contents` (made, mode 0700, when missing). Throws the database's
  // errors or std::runtime_error.
  QuarantineStore(const std::string& db_path, std::string contents);
  ~QuarantineStore();
  QuarantineStore(const QuarantineStore&) = delete;
  QuarantineStore& operator=(const QuarantineStore&) = delete;

  // Stores `record` as it is under a new ID, without contents; returns the
  // ID. Throws the database's errors.
  long long Put(Vigil::Quarantine::QuarantineObject record);
  // Moves the regular file at `file` (not a link) into the store with the
  // detection of `what`, its owner, mode and size; sets `id`. Its folder is
  // opened by the rule for links (CommonFiles::Folder::Open) and the file
  // taken through it as the form below. A file that is missing, not
  // regular, or cannot be moved is refused (type 2 or 3, with the reason in
  // words for a person, store_failure.h).
  Vigil::Quarantine::CommandError Add(const std::string& file,
                                      const Vigil::Quarantine::Object& what, long long& id);
  // The same for the file `where` names (its folder held open since it was
  // looked at), only while the name still holds `scanned`, the node looked
  // at: it is moved by its name in that folder (copied from a descriptor of
  // it and then removed, on another file system), and a node that took the
  // name meanwhile is put back untouched and refused (type 3). `file` names
  // it for the record and the messages.
  Vigil::Quarantine::CommandError Add(const CommonFiles::FolderEntry& where,
                                      const struct stat& scanned, const std::string& file,
                                      const Vigil::Quarantine::Object& what, long long& id);
  // Stores `record` under a new ID with the contents copied from `contents`.
  Vigil::Quarantine::CommandError Take(Vigil::Quarantine::QuarantineObject record,
                                       const std::string& contents, long long& id);

  std::optional<Vigil::Quarantine::QuarantineObject> Get(long long id) const;
  // The objects `condition` selects, from the `offset`th, at most `limit`
  // of them (0: no limit). Throws Loom::OPL::ParseErrorException for a
  // condition that does not parse or names no column.
  std::vector<Vigil::Quarantine::QuarantineObject> Select(const std::wstring& condition,
                                                          unsigned offset = 0,
                                                          unsigned limit = 0) const;
  // Copies the contents of `id` to `path` (replacing a file there, with the
  // object's owner and mode) and removes the object. Type 4 when there is no
  // such object, 3 when the copy fails (the object then stays).
  Vigil::Quarantine::CommandError Restore(long long id, const std::string& path);
  // Removes the object and its contents; false when there is none.
  bool Remove(long long id);

  // Where the contents of `id` lie.
  std::string ContentPath(long long id) const;
  // The records' file.
  const std::string& DatabasePath() const { return db_path_; }
  Counts Count() const;

  // One row of the objects table, and the store's own row.
  struct Row;
  struct Next;
  struct Schema;

 private:
  // A new ID, kept in the store's row.
  long long NewId() REQUIRES(mutex_);
  void Insert(const Vigil::Quarantine::QuarantineObject& object) REQUIRES(mutex_);

  const std::string contents_;
  const std::string db_path_;
  CommonFiles::SharedFolder contents_folder_;  // opened once, made when missing
  mutable CommonFiles::Mutex mutex_;
  struct Database;
  std::unique_ptr<Database> db_ PT_GUARDED_BY(mutex_);
};

}  // namespace Standins
