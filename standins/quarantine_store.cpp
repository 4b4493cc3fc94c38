/*
 * Keeps quarantined files in a contents folder and their metadata in a database, where an object's
 * ID is both its row key and the name of its content file. Add and Take work inside a transaction
 * under mutex_: an ID is drawn, row and contents are put in place, and the commit comes last.
 * Remove goes the other way, row first and file second, and Restore is a copy out followed by
 * Remove. Reads turn rows into QuarantineObject values before the lock is released.
 */
#include "standins/quarantine_store.h"

#include <grp.h>
#include <pwd.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <stdexcept>

#include "Loom/opl/filter.h"
#include "common_files/conv.h"
#include "common_files/folder.h"
#include "common_files/exception.h"
#include "fabric/opl/schema.h"
#include "fabric/opl/trans.h"
#include "standins/data_folder.h"
#include "standins/store_failure.h"

namespace Standins {

namespace Q = Vigil::Quarantine;

// The database form of a QuarantineObject: classifications as integers, the flag as 0 or 1, texts
// as wide strings. A new field needs a member here, a column in Schema and a line in both ToRow
// and FromRow, or it is lost on the way.
struct QuarantineStore::Row : fabric::opl::persistent<Row> {
  long long ID = 0;
  std::wstring Filename;
  int Type = 0, DangerLevel = 0, Verdict = 0, DetectCertainty = 0;
  std::wstring ThreatNames;
  int OrigType = 0, OrigDangerLevel = 0, OrigVerdict = 0, OrigDetectCertainty = 0;
  std::wstring OrigThreatNames;
  int IsComposite = 0;
  long long UID = 0, GID = 0;
  std::wstring UserName, GroupName;
  long long Mode = 0, AddTimestamp = 0, Size = 0;
};

// A table of one row holding the ID the next object will get; starting at 1 makes the first object
// number 1.
struct QuarantineStore::Next : fabric::opl::persistent<Next> {
  long long NextId = 1;
};

struct QuarantineStore::Schema : fabric::opl::schema<QuarantineStore::Schema> {
  Schema() {
    fabric::opl::table<Row, Schema>("objects", this)
        .primary_key(&Row::ID, "ID", false)
        .field(&Row::Filename, "Filename", false)
        .field(&Row::Type, "Type", false)
        .field(&Row::DangerLevel, "DangerLevel", false)
        .field(&Row::Verdict, "Verdict", false)
        .field(&Row::DetectCertainty, "DetectCertainty", false)
        .field(&Row::ThreatNames, "ThreatNames", false)
        .field(&Row::OrigType, "OrigType", false)
        .field(&Row::OrigDangerLevel, "OrigDangerLevel", false)
        .field(&Row::OrigVerdict, "OrigVerdict", false)
        .field(&Row::OrigDetectCertainty, "OrigDetectCertainty", false)
        .field(&Row::OrigThreatNames, "OrigThreatNames", false)
        .field(&Row::IsComposite, "IsComposite", false)
        .field(&Row::UID, "UID", false)
        .field(&Row::GID, "GID", false)
        .field(&Row::UserName, "UserName", false)
        .field(&Row::GroupName, "GroupName", false)
        .field(&Row::Mode, "Mode", false)
        .field(&Row::AddTimestamp, "AddTimestamp", false)
        .field(&Row::Size, "Size", false);
    fabric::opl::table<Next, Schema>("store", this).field(&Next::NextId, "NextId", false);
  }
};

struct QuarantineStore::Database {
  fabric::opl::datasource<Schema> source;
  Next next;  // the store's row, as read or last written
};

namespace {

using Row = QuarantineStore::Row;

std::wstring Wide(const std::string& text) { return CommonFiles::conv::ConvertStringW()(text); }
std::string Narrow(const std::wstring& text) { return CommonFiles::conv::ConvertWString()(text); }

Q::CommandError Failed(int type, const std::wstring& description) {
  return Q::CommandError(static_cast<Q::ErrorType::Type>(type), description);
}

Row ToRow(const Q::QuarantineObject& o) {
  Row r;
  r.ID = o.ID;
  r.Filename = o.Filename;
  r.Type = o.Type;
  r.DangerLevel = o.DangerLevel;
  r.Verdict = o.VerdictType;
  r.DetectCertainty = o.DetectCertainty;
  r.ThreatNames = Wide(o.ThreatNames);
  r.OrigType = o.OrigType;
  r.OrigDangerLevel = o.OrigDangerLevel;
  r.OrigVerdict = o.OrigVerdictType;
  r.OrigDetectCertainty = o.OrigDetectCertainty;
  r.OrigThreatNames = Wide(o.OrigThreatNames);
  r.IsComposite = o.IsComposite ? 1 : 0;
  r.UID = o.UID;
  r.GID = o.GID;
  r.UserName = Wide(o.UserName);
  r.GroupName = Wide(o.GroupName);
  r.Mode = o.Mode;
  r.AddTimestamp = o.AddTimestamp;
  r.Size = static_cast<long long>(o.Size);
  return r;
}

// The numbers are cast back without a range test, so an unusual classification comes out as it was
// stored.
Q::QuarantineObject FromRow(const Row& r) {
  Q::QuarantineObject o;
  o.ID = r.ID;
  o.Filename = r.Filename;
  o.Type = static_cast<Q::ObjectTypeNumber>(r.Type);
  o.DangerLevel = static_cast<Q::DangerLevelNumber>(r.DangerLevel);
  o.VerdictType = static_cast<Q::VerdictTypeNumber>(r.Verdict);
  o.DetectCertainty = static_cast<Q::DetectCertaintyNumber>(r.DetectCertainty);
  o.ThreatNames = Narrow(r.ThreatNames);
  o.OrigType = static_cast<Q::ObjectTypeNumber>(r.OrigType);
  o.OrigDangerLevel = static_cast<Q::DangerLevelNumber>(r.OrigDangerLevel);
  o.OrigVerdictType = static_cast<Q::VerdictTypeNumber>(r.OrigVerdict);
  o.OrigDetectCertainty = static_cast<Q::DetectCertaintyNumber>(r.OrigDetectCertainty);
  o.OrigThreatNames = Narrow(r.OrigThreatNames);
  o.IsComposite = r.IsComposite != 0;
  o.UID = static_cast<unsigned>(r.UID);
  o.GID = static_cast<unsigned>(r.GID);
  o.UserName = Narrow(r.UserName);
  o.GroupName = Narrow(r.GroupName);
  o.Mode = static_cast<unsigned>(r.Mode);
  o.AddTimestamp = static_cast<unsigned>(r.AddTimestamp);
  o.Size = static_cast<unsigned long long>(r.Size);
  return o;
}

// Empty when the user is unknown, the lookup fails or the entry does not fit in 4096 bytes. The
// name points into `buffer`, so it has to become a string before the function returns.
std::string UserName(uid_t uid) {
  passwd entry{}, *found = nullptr;
  char buffer[4096];
  return ::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found ? found->pw_name
                                                                                : std::string();
}

std::string GroupName(gid_t gid) {
  group entry{}, *found = nullptr;
  char buffer[4096];
  return ::getgrgid_r(gid, &entry, buffer, sizeof buffer, &found) == 0 && found ? found->gr_name
                                                                                : std::string();
}

// Copies the contents back to the name they came from (another file
// system), through the folder held open, with the object's mode and owner:
// the caller already reports the failure, so this one's own are ignored.
void CopyBack(const CommonFiles::Folder& contents, const std::string& stored,
              const CommonFiles::Folder& folder, const std::string& name, const struct stat& was) {
  const CommonFiles::Descriptor in = contents.OpenFile(stored, O_RDONLY);
  // O_EXCL keeps a file that has taken the name meanwhile from being overwritten; the contents
  // then stay in the store. The file is private (0600) while it is filled, and the owner is set
  // before the mode because a change of owner can clear the set-user-ID and set-group-ID bits.
  CommonFiles::Descriptor out = folder.OpenFile(name, O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (!in || !out) return;
  char buffer[65536];
  for (;;) {
    const ssize_t n = CommonFiles::RetryEintr([&] { return ::read(in.get(), buffer, sizeof buffer); });
    if (n <= 0 || !CommonFiles::WriteAll(out.get(), buffer, static_cast<std::size_t>(n))) break;
  }
  (void)!::fchown(out.get(), was.st_uid, was.st_gid);
  (void)::fchmod(out.get(), was.st_mode & 07777);
  (void)contents.Unlink(stored);
}

}  // namespace

// The contents folder is made and then held open, so later moves work on that same folder and not
// on whatever its path has come to name.
QuarantineStore::QuarantineStore(const std::string& db_path, std::string contents)
    : contents_(std::move(contents)), db_path_(db_path), db_(std::make_unique<Database>()) {
  MakeFolderOf(contents_);
  try {
    contents_folder_ = std::make_shared<const CommonFiles::Folder>(CommonFiles::Folder::Open(contents_));
  } catch (const CommonFiles::FolderError& e) {
    throw std::runtime_error("cannot make the folder " + contents_ + ": " + e.Description());
  }
  db_->source.open(db_path, fabric::opl::create_if_missing);
  // A new database has no such row, so one is inserted with NextId 1. On later openings the row is
  // read back and numbering goes on from there.
  if (!db_->source.select<Next>().one(db_->next)) {
    db_->next = Next();
    db_->source.insert(&db_->next);
  }
}

// An exception leaving a destructor would end the program, so a failure to close is dropped.
QuarantineStore::~QuarantineStore() {
  try {
    db_->source.close();
  } catch (...) {
  }
}

std::string QuarantineStore::ContentPath(long long id) const {
  return contents_ + "/" + std::to_string(id);
}

// The caller must hold mutex_ and have a transaction open, so that the counter and the new row are
// committed together. With NextId 5 it returns 5 and writes 6. The value in memory is not set back
// when the transaction fails, so the next call then returns 6 and 5 is skipped.
long long QuarantineStore::NewId() {
  const long long id = db_->next.NextId;
  db_->next.NextId = id + 1;
  db_->source.update(&db_->next);
  return id;
}

void QuarantineStore::Insert(const Q::QuarantineObject& object) {
  Row row = ToRow(object);
  db_->source.insert(&row);
}

// Unlike Add and Take, this lets a database exception reach the caller.
long long QuarantineStore::Put(Q::QuarantineObject record) {
  CommonFiles::MutexLock lock(mutex_);
  fabric::opl::trans transaction(db_->source, true);
  record.ID = NewId();
  Insert(record);
  transaction.commit();
  return record.ID;
}

// Opens the file's folder and looks the name up in it, then hands the open folder and the result
// to the other Add, which needs both to tell whether the name still means the same file. A folder
// that is refused gives type 3; one that cannot be opened otherwise counts as a missing file, type
// 2.
Q::CommandError QuarantineStore::Add(const std::string& file, const Q::Object& what,
                                     long long& id) {
  std::string folder, name;
  if (!CommonFiles::SplitPath(file, folder, name))
    return Failed(2, L"no such regular file: " + Wide(file));
  CommonFiles::FolderEntry where{nullptr, name};
  try {
    where.folder = std::make_shared<const CommonFiles::Folder>(CommonFiles::Folder::Open(folder));
  } catch (const CommonFiles::FolderError& e) {
    if (e.Refused()) return Failed(3, L"cannot move " + Wide(file) + L": " + Wide(e.Description()));
    return Failed(2, L"no such regular file: " + Wide(file));
  }
  struct stat st {};
  if (!where.folder->Stat(name, st) || !S_ISREG(st.st_mode))
    return Failed(2, L"no such regular file: " + Wide(file));
  return Add(where, st, file, what, id);
}

// `scanned` is how the file looked when the caller examined it, perhaps some time ago. The name is
// looked up afresh and must still lead to that node, or another file would be stored under this
// classification. `id` is set only on success.
Q::CommandError QuarantineStore::Add(const CommonFiles::FolderEntry& where,
                                     const struct stat& scanned, const std::string& file,
                                     const Q::Object& what, long long& id) {
  struct stat st {};
  if (!where.folder || !where.folder->Stat(where.name, st) || !S_ISREG(st.st_mode))
    return Failed(2, L"no such regular file: " + Wide(file));
  if (!CommonFiles::SameNode(st, scanned))
    return Failed(3, L"cannot move " + Wide(file) + L": not the file that was scanned");
  const CommonFiles::Folder& from = *where.folder;
  const CommonFiles::Folder& into = *contents_folder_;
  Q::QuarantineObject object;
  object.Filename = Wide(file);
  // The current and the original classification start out equal.
  object.Type = object.OrigType = what.Type;
  object.DangerLevel = object.OrigDangerLevel = what.DangerLevel;
  object.VerdictType = object.OrigVerdictType = what.VerdictType;
  object.DetectCertainty = object.OrigDetectCertainty = what.DetectCertainty;
  object.ThreatNames = object.OrigThreatNames = what.ThreatNames;
  object.IsComposite = what.IsComposite;
  object.UID = st.st_uid;
  object.GID = st.st_gid;
  object.UserName = UserName(st.st_uid);
  object.GroupName = GroupName(st.st_gid);
  // Drops the file type bits and keeps the permissions: 0100644 becomes 0644, which Restore later
  // gives back.
  object.Mode = st.st_mode & 07777;
  object.Size = static_cast<unsigned long long>(st.st_size);
  object.AddTimestamp = static_cast<unsigned int>(std::time(nullptr));

  CommonFiles::MutexLock lock(mutex_);
  std::string stored;
  // These tell the handler below what to undo. `moved` alone: the file was renamed, so it is
  // renamed back, or copied if that fails. Both: the original name is gone after a copy, so the
  // contents are copied back. `copied` alone: the original is still there, so just the stored copy
  // is deleted.
  bool moved = false, copied = false;
  try {
    fabric::opl::trans transaction(db_->source, true);
    object.ID = NewId();
    Insert(object);
    stored = std::to_string(object.ID);
    // Moved by its name in the folder held since the look, and checked to
    // be the node looked at once it is here: one that took the name in
    // between goes back untouched.
    if (from.MoveTo(where.name, into, stored)) {
      moved = true;
      struct stat now {};
      if (!into.Stat(stored, now) || !CommonFiles::SameNode(now, scanned)) {
        moved = !into.MoveTo(stored, from, where.name);
        return Failed(3, L"cannot move " + Wide(file) + L": not the file that was scanned");
      }
    } else {
      // A rename cannot cross file systems and reports EXDEV, the one error answered with a copy.
      // After another error the file is still where it was.
      if (errno != EXDEV)
        return Failed(3, L"cannot move " + Wide(file) + L": " +
                             Wide(CommonFiles::Util::GetErrnoMsg(errno)));
      // Another file system: copied from a descriptor of the very node, and
      // its name removed only while it still holds it.
      const CommonFiles::Descriptor in = from.OpenFile(where.name, O_RDONLY | O_NONBLOCK);
      // O_NONBLOCK keeps the open above from waiting if a FIFO has taken the name. The descriptor
      // is then compared with `scanned`, so what is read below comes from the node that was
      // checked.
      struct stat opened {};
      if (!in || ::fstat(in.get(), &opened) != 0 || !CommonFiles::SameNode(opened, scanned))
        return Failed(3, L"cannot move " + Wide(file) + L": not the file that was scanned");
      CopyFrom(in.get(), file, contents_, stored, 0600);
      copied = true;
      if (!from.UnlinkIf(where.name, scanned)) {
        // Saved first, because the Unlink that follows can change errno.
        const int error = errno;
        (void)into.Unlink(stored);
        copied = false;
        return Failed(3, L"cannot remove " + Wide(file) + L": " +
                             Wide(CommonFiles::Util::GetErrnoMsg(error)));
      }
      moved = true;
    }
    transaction.commit();
  } catch (const std::exception& e) {
    // Not recorded: the file goes back where it was.
    if (moved && (copied || !into.MoveTo(stored, from, where.name)))
      CopyBack(into, stored, from, where.name, st);
    else if (copied)
      (void)into.Unlink(stored);
    return Failed(3, Wide(FailureText(db_path_, e)));
  }
  id = object.ID;
  return Q::CommandError();
}

// Only the ID is replaced; time, owner and classification stay as the record brings them. The
// source is copied, not moved, and before the commit, so a committed row has its contents.
Q::CommandError QuarantineStore::Take(Q::QuarantineObject record, const std::string& contents,
                                      long long& id) {
  CommonFiles::MutexLock lock(mutex_);
  try {
    fabric::opl::trans transaction(db_->source, true);
    record.ID = NewId();
    CopyFile(contents, contents_, std::to_string(record.ID), 0600);
    Insert(record);
    transaction.commit();
  } catch (const std::exception& e) {
    return Failed(3, Wide(FailureText(db_path_, e)));
  }
  id = record.ID;
  return Q::CommandError();
}

std::optional<Q::QuarantineObject> QuarantineStore::Get(long long id) const {
  CommonFiles::MutexLock lock(mutex_);
  Row row;
  const fabric::opl::equal<long long> key(
      fabric::opl::schema<Schema>::mapping<Row>::field("ID"), id);
  if (!db_->source.select<Row>().where(key).one(row)) return std::nullopt;
  return FromRow(row);
}

// A condition that does not parse throws to the caller. The rows are read out in full under the
// lock, so the result is a copy that later changes do not touch.
std::vector<Q::QuarantineObject> QuarantineStore::Select(const std::wstring& condition,
                                                         unsigned offset, unsigned limit) const {
  CommonFiles::MutexLock lock(mutex_);
  fabric::opl::query<Row> query = Loom::OPL::CreateQuery<Row, Schema>(condition, db_->source);
  // Without an order in the condition the rows come by ID, so pages fetched one after another fit
  // together.
  if (query.order_text().empty())
    query = query.order_by(
        fabric::opl::ordered_by{false, &fabric::opl::schema<Schema>::mapping<Row>::field("ID")});
  // A limit of 0 means no limit, but an offset can be given only together with a count, hence the
  // largest 32-bit one. Offset 10 with limit 5 gives the 11th to 15th rows; offset 10 with limit 0
  // gives all from the 11th on.
  fabric::opl::cursor<Row> cursor =
      limit == 0 ? (offset == 0 ? query.all() : query.all(offset, 0xFFFFFFFFu))
                 : query.all(offset, limit);
  std::vector<Q::QuarantineObject> objects;
  for (; !cursor.at_end(); cursor.next()) {
    Row row;
    cursor.object(row);
    objects.push_back(FromRow(row));
  }
  return objects;
}

// The object is removed only after the copy has succeeded, so a failed restore leaves it in the
// store. Get and Remove each take the lock for themselves, and it is not held during the copy. The
// file gets its recorded mode and owner back, also at a new path.
Q::CommandError QuarantineStore::Restore(long long id, const std::string& path) {
  const std::optional<Q::QuarantineObject> object = Get(id);
  if (!object) return Failed(4, L"no such object");
  std::string folder, name;
  if (!CommonFiles::SplitPath(path, folder, name))
    return Failed(3, L"not a file name: " + Wide(path));
  try {
    CopyFile(ContentPath(id), folder, name, object->Mode & 07777,
             FileOwner{object->UID, object->GID});
  } catch (const std::exception& e) {
    return Failed(3, Wide(FailureText(db_path_, e)));
  }
  Remove(id);
  return Q::CommandError();
}

// False means no row had this ID, and then no file is touched. The result of deleting the contents
// is ignored, since a record made by Put has none.
bool QuarantineStore::Remove(long long id) {
  CommonFiles::MutexLock lock(mutex_);
  const fabric::opl::equal<long long> key(
      fabric::opl::schema<Schema>::mapping<Row>::field("ID"), id);
  if (db_->source.remove<Row>(&key) == 0) return false;
  (void)contents_folder_->Unlink(std::to_string(id));
  return true;
}

// A backup is counted in `backups` and nowhere else. The others count once in `objects` and then
// under each heading that fits: an infected object with a riskware verdict and mere suspicion
// raises `objects`, `infected`, `riskware` and `suspicious` by 1. Types without a case raise
// `objects` but no type counter, so those need not add up to it.
QuarantineStore::Counts QuarantineStore::Count() const {
  namespace OT = Vigil::Events::Quarantine;
  Counts counts;
  for (const Q::QuarantineObject& o : Select(L"")) {
    if (o.Type == OT::ObjectType::Backup) {
      ++counts.backups;
      continue;
    }
    ++counts.objects;
    switch (o.Type) {
      case OT::ObjectType::Infected: ++counts.infected; break;
      case OT::ObjectType::Curable: ++counts.curable; break;
      case OT::ObjectType::PasswordProtected: ++counts.password_protected; break;
      case OT::ObjectType::Corrupted: ++counts.corrupted; break;
      default: break;
    }
    if (o.VerdictType == Loom::Settings::VerdictType::Riskware) ++counts.riskware;
    if (o.DetectCertainty == Vigil::Events::DetectCertainty::Suspicion) ++counts.suspicious;
  }
  return counts;
}

}  // namespace Standins
