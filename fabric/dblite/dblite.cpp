#include "fabric/dblite/dblite.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "fabric/dblite/like.h"
#include "fabric/dblite/limits.h"
#include "fabric/dblite/retry_clock.h"
#include "fabric/text/str_util.h"
#include "fabric/text/string_conv.h"
#include "fabric/text/utf_conv.h"

namespace fabric {
namespace dblite {

namespace {

[[noreturn]] void raise(std::uint32_t code, const std::string& message, const char* file,
                        int line) {
  throw dblite_error(code, message, file, static_cast<std::uint32_t>(line));
}

#define DBLITE_RAISE(code, message) raise(static_cast<std::uint32_t>(code), (message), __FILE__, __LINE__)

// Counts the time spent waiting for one busy call; once the total is spent,
// the caller gives up and reports SQLITE_BUSY.
class busy_wait {
 public:
  busy_wait() : deadline_(detail::retry_clock::now() + kBusyRetryTotal) {}
  // Pauses and returns true while time remains.
  bool pause() {
    if (detail::retry_clock::now() >= deadline_) return false;
    detail::retry_clock::pause(kBusyRetryPause);
    return true;
  }

 private:
  std::chrono::steady_clock::time_point deadline_;
};

// sqlite3_prepare, retried while the database is busy.
int prepare_busy(sqlite3* db, const char* sql, sqlite3_stmt** stmt, const char** tail) {
  busy_wait wait;
  int rc;
  for (;;) {
    *stmt = nullptr;
    rc = ::sqlite3_prepare(db, sql, -1, stmt, tail);
    if (rc != SQLITE_BUSY) break;
    if (*stmt) {
      ::sqlite3_finalize(*stmt);
      *stmt = nullptr;
    }
    if (!wait.pause()) break;
  }
  return rc;
}

}  // namespace

namespace detail {

void delete_db_handler::destroy(db_handle* handle) noexcept {
  if (!handle) return;
  // close_v2 never leaves the handle half-open: should anything still hold
  // it, SQLite closes it when that goes.
  if (handle->db) ::sqlite3_close_v2(handle->db);
  delete handle;
}

const char* const* open_mode<char>::get() {
  static const char* const texts[] = {
      "pragma synchronous = off;",
      "pragma synchronous = normal;",
      "pragma synchronous = full;",
  };
  return texts;
}

template <>
struct type_const<char> {
  static constexpr const char* text[] = {"char",
                                         "character",
                                         "varchar",
                                         "varying character",
                                         "varyingcharacter",
                                         "nvarchar",
                                         "national varying character",
                                         "nationalvaryingcharacter",
                                         "text",
                                         "clob"};
  static constexpr const char* integer[] = {"integer", "int", "timestamp", "boolean"};
  static constexpr const char* floating[] = {"float", "numeric"};
  static constexpr const char* blob[] = {"blob"};
};

int convert_decltype2type(const char* declared_type) {
  if (!declared_type) return 0;
  std::string lower(declared_type);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  auto starts = [&lower](const auto& names) {
    for (const char* n : names)
      if (lower.compare(0, std::strlen(n), n) == 0) return true;
    return false;
  };
  using names = type_const<char>;
  if (starts(names::text)) return SQLITE_TEXT;
  if (starts(names::integer)) return SQLITE_INTEGER;
  if (starts(names::floating)) return SQLITE_FLOAT;
  if (starts(names::blob)) return SQLITE_BLOB;
  return 0;
}

}  // namespace detail

int sleep(int microseconds) {
  std::this_thread::sleep_for(std::chrono::microseconds(microseconds));
  return 0;
}
int affected_rows(sqlite3* db) { return ::sqlite3_changes(db); }
const char* errmsg(sqlite3* db) { return ::sqlite3_errmsg(db); }

// ---------------------------------------------------------------- columns

bool column<char>::is_null() const { return ::sqlite3_column_type(stmt_, index_) == SQLITE_NULL; }

int column<char>::type() const {
  int t = ::sqlite3_column_type(stmt_, index_);
  if (t != SQLITE_NULL) return t;
  int mapped = detail::convert_decltype2type(::sqlite3_column_decltype(stmt_, index_));
  return mapped ? mapped : SQLITE_NULL;
}

int column<char>::size() const { return ::sqlite3_column_bytes(stmt_, index_); }
const void* column<char>::blob() const { return ::sqlite3_column_blob(stmt_, index_); }
const char* column<char>::do_name() const { return ::sqlite3_column_name(stmt_, index_); }

void column<char>::check_class(int storage_class) const {
  // One look at the value's class: every call into SQLite takes the
  // connection's mutex, and a page reads this for every column of every row.
  const int actual = ::sqlite3_column_type(stmt_, index_);
  if (actual == SQLITE_NULL || actual == storage_class) return;
  throw dblite_cast_error(kMisuseCode, "wrong internal type", __FILE__, __LINE__);
}

long long column<char>::read_int64() const { return ::sqlite3_column_int64(stmt_, index_); }

void column<char>::out_of_range(long long stored, const char* what) const {
  const char* name = do_name();
  throw dblite_cast_error(kMisuseCode,
                          "integer out of range: column " + std::string(name ? name : "?") +
                              " holds " + std::to_string(stored) + ", not " + what,
                          __FILE__, __LINE__);
}

std::string column<char>::read(detail::xtype<std::string>) const {
  check_class(SQLITE_TEXT);
  const unsigned char* text = ::sqlite3_column_text(stmt_, index_);
  if (!text) return std::string();
  return std::string(reinterpret_cast<const char*>(text),
                     static_cast<std::size_t>(::sqlite3_column_bytes(stmt_, index_)));
}

std::wstring column<char>::read(detail::xtype<std::wstring>) const {
  check_class(SQLITE_TEXT);
  // Most stored texts are ASCII: read from the UTF-8 form SQLite keeps, they
  // widen byte by byte to what the UTF-16 form would give, without SQLite
  // translating the value first. Anything else takes the UTF-16 form.
  if (const auto* utf8 = ::sqlite3_column_text(stmt_, index_)) {
    const std::size_t bytes = static_cast<std::size_t>(::sqlite3_column_bytes(stmt_, index_));
    std::size_t ascii = 0;
    while (ascii < bytes && utf8[ascii] != 0 && utf8[ascii] < 0x80) ++ascii;
    if (ascii == bytes || utf8[ascii] == 0) return std::wstring(utf8, utf8 + ascii);
  }
  const void* text = ::sqlite3_column_text16(stmt_, index_);
  if (!text) return std::wstring();
  std::basic_string<unsigned short> units(
      static_cast<const unsigned short*>(text),
      static_cast<std::size_t>(::sqlite3_column_bytes16(stmt_, index_)) / 2);
  return text::utf16to32(units.c_str());
}

// ---------------------------------------------------------------- parameters

void parameter::refresh(sqlite3_stmt* stmt) {
  stmt_ = stmt;
  const char* name = ::sqlite3_bind_parameter_name(stmt_, index_);
  named_ = name != nullptr;
  name_ = name ? name : "";
}

namespace {

// A statement that has run keeps its old values and refuses new ones until it
// is reset; commands are run again with new values, so reset it then.
template <class Bind>
void bind_ready(sqlite3_stmt* stmt, Bind bind) {
  if (bind() == SQLITE_MISUSE && ::sqlite3_reset(stmt) != SQLITE_MISUSE) bind();
}

}  // namespace

void parameter::blob(const void* data, int size) {
  bind_ready(stmt_, [&] {
    return ::sqlite3_bind_blob(stmt_, index_, data, size, SQLITE_TRANSIENT);
  });
}
void parameter::bind_int(int v) {
  bind_ready(stmt_, [&] { return ::sqlite3_bind_int(stmt_, index_, v); });
}
void parameter::bind_int64(long long v) {
  bind_ready(stmt_, [&] { return ::sqlite3_bind_int64(stmt_, index_, v); });
}
void parameter::bind(const std::string& v) {
  bind_ready(stmt_, [&] {
    return ::sqlite3_bind_text(stmt_, index_, v.data(), static_cast<int>(v.size()),
                               SQLITE_TRANSIENT);
  });
}
void parameter::bind(const std::wstring& v) {
  std::basic_string<unsigned short> units = text::utf32to16(v.c_str());
  bind_ready(stmt_, [&] {
    return ::sqlite3_bind_text16(stmt_, index_, units.data(), static_cast<int>(units.size() * 2),
                                 SQLITE_TRANSIENT);
  });
}

template <class Element>
unsigned element_list<Element>::index_of(const char* name) const {
  for (unsigned i = 0; i < items_.size(); ++i) {
    const char* n = items_[i]->do_name();
    if (n && name && text::str_icompare(n, name) == 0) return i;
  }
  return count();
}

template class element_list<column<char>>;
template class element_list<parameter>;

// ---------------------------------------------------------------- statement

statement<char>::statement(sqlite3_stmt* stmt, const char* first, const char* last)
    : stmt_(stmt), text_(first, last) {
  int columns = ::sqlite3_column_count(stmt_);
  for (int i = 0; i < columns; ++i) cols_.add(new column<char>(stmt_, i));
  int parameters = ::sqlite3_bind_parameter_count(stmt_);
  for (int i = 1; i <= parameters; ++i)
    params_.add(new parameter(stmt_, i, ::sqlite3_bind_parameter_name(stmt_, i)));
}

statement<char>::~statement() { ::sqlite3_finalize(stmt_); }

int statement<char>::recompile() {
  sqlite3* db = ::sqlite3_db_handle(stmt_);
  sqlite3_stmt* fresh = nullptr;
  int rc = prepare_busy(db, text_.c_str(), &fresh, nullptr);
  if (rc != SQLITE_OK) {
    ::sqlite3_finalize(fresh);
    DBLITE_RAISE(rc, ::sqlite3_errmsg(db));
  }
  rc = ::sqlite3_transfer_bindings(stmt_, fresh);
  if (rc != SQLITE_OK) {
    std::string message = ::sqlite3_errmsg(db);
    ::sqlite3_finalize(fresh);
    DBLITE_RAISE(rc, message);
  }
  sqlite3_stmt* old = stmt_;
  stmt_ = fresh;
  cols_.refresh(stmt_);
  params_.refresh(stmt_);
  return ::sqlite3_finalize(old);
}

int statement<char>::step_by_step() {
  for (;;) {
    if (::sqlite3_expired(stmt_)) recompile();
    busy_wait wait;
    int rc = ::sqlite3_step(stmt_);
    while (rc == SQLITE_BUSY && wait.pause()) rc = ::sqlite3_step(stmt_);
    if (rc == SQLITE_ROW || rc == SQLITE_DONE) return rc;
    // A statement of the legacy interface reports only a generic error from
    // the step; resetting it yields the real code and message.
    sqlite3* db = ::sqlite3_db_handle(stmt_);
    int code = ::sqlite3_reset(stmt_);
    if (code == SQLITE_OK) code = rc;
    std::string message = ::sqlite3_errmsg(db);
    if (code == SQLITE_SCHEMA) {
      recompile();
      continue;
    }
    DBLITE_RAISE(code, message);
  }
}

// ---------------------------------------------------------------- command

void command<char>::delete_statements::destroy(std::vector<statement<char>*>& list) {
  for (statement<char>* s : list) delete s;
  list.clear();
}

command<char>::command(const connection<char>& conn, const std::string& sql)
    : db_(conn.holder()), statements_(new statement_list), sql_(sql) {
  create_statements();
}

sqlite3* command<char>::db() const { return db_ ? db_->self()->db : nullptr; }

void command<char>::create_statements() {
  if (!db_) DBLITE_RAISE(kMisuseCode, "database is not open");
  sqlite3* handle = db();
  const char* position = sql_.c_str();
  const char* end = position + sql_.size();
  while (position != end) {
    const char* start = position;
    const char* tail = nullptr;
    sqlite3_stmt* stmt = nullptr;
    int rc = prepare_busy(handle, start, &stmt, &tail);
    if (rc != SQLITE_OK) {
      ::sqlite3_finalize(stmt);
      DBLITE_RAISE(rc, ::sqlite3_errmsg(handle));
    }
    // A remainder without SQL (blanks, a comment) gives no statement; it is
    // skipped rather than kept as a statement that cannot run.
    if (stmt) statements_->self().push_back(new statement<char>(stmt, start, tail));
    if (!tail || tail == start) break;
    position = tail;
  }
}

statement<char>* command<char>::next_statement(const statement<char>* current) const {
  if (!statements_) return nullptr;
  const auto& list = statements_->self();
  if (!current) return list.empty() ? nullptr : list.front();
  for (std::size_t i = 0; i + 1 < list.size(); ++i)
    if (list[i] == current) return list[i + 1];
  return nullptr;
}

parameters_<char>& command<char>::parameters() const {
  if (!is_open()) DBLITE_RAISE(kMisuseCode, "command should be compiled");
  return statements_->self().front()->parameters();
}

recordset<char> command<char>::execute() const {
  recordset<char> result;
  result.open(*this);
  return result;
}

int command<char>::execute_all_statements() const {
  if (!is_open()) DBLITE_RAISE(kMisuseCode, "command should be compiled");
  int total = 0;
  for (statement<char>* s : statements_->self()) {
    s->move_next();
    total += affected_rows(db());
  }
  return total;
}

// ---------------------------------------------------------------- recordset

recordset<char>::recordset(const connection<char>& conn, const std::string& sql)
    : command<char>(conn, sql), eof_(false) {}

recordset<char>::recordset(const command<char>& cmd, statement<char>* current)
    : command<char>(cmd), current_(current), eof_(false) {}

void recordset<char>::open() {
  if (!command<char>::is_open()) DBLITE_RAISE(kMisuseCode, "command should be opened");
  if (is_open()) return;
  do_open();
}

void recordset<char>::open(const command<char>& cmd) {
  if (is_open()) return;
  static_cast<command<char>&>(*this) = cmd;
  if (!command<char>::is_open()) DBLITE_RAISE(kMisuseCode, "command should be opened");
  do_open();
}

void recordset<char>::do_open() {
  current_ = next_statement(nullptr);
  do_execute();
  for (statement<char>* s = next_statement(current_); s; s = next_statement(s)) {
    recordset<char> further(*this, s);
    further.do_execute();
  }
}

void recordset<char>::do_execute() { eof_ = current_->move_next() == SQLITE_DONE; }

void recordset<char>::move_next() {
  if (!is_open()) DBLITE_RAISE(kMisuseCode, "recordset should be opened");
  do_execute();
}

columns_<char>& recordset<char>::columns() const {
  if (!is_open()) DBLITE_RAISE(kMisuseCode, "recordset should be opened");
  return current_->columns();
}

// ---------------------------------------------------------------- connection

connection<char>::~connection() {
  try {
    close();
  } catch (...) {
  }
}

void connection<char>::do_open(sqlite3* handle, openmode mode) {
  auto* h = new detail::db_handle;
  h->db = handle;
  db_.reset(new detail::db_holder(h));
  ::sqlite3_create_collation(handle, "system", SQLITE_UTF8, db_.get(),
                             &connection<char>::system_default_collate_8);
  ::sqlite3_create_function(handle, "like", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                            &connection<char>::like_16, nullptr, nullptr);
  mode_ = mode;
  command<char> pragma(*this, detail::open_mode<char>::get()[mode]);
  command<char>::execute(pragma);
}

namespace {

// A database file this process creates is private to its owner: SQLite
// would create it readable by all (0644 less the umask), and its journals
// copy the database's mode. An existing file, and the special names SQLite
// gives a meaning (":memory:", "" for a temporary database, "file:" URIs),
// are left to SQLite.
void CreatePrivateIfMissing(const char* path) {
  if (path == nullptr || *path == '\0' || *path == ':' || std::strncmp(path, "file:", 5) == 0)
    return;
  const int fd = ::open(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd >= 0) ::close(fd);
}

}  // namespace

void connection<char>::open(const char* path, openmode mode) {
  if (is_open()) return;
  CreatePrivateIfMissing(path);
  // Converted first: a name that cannot be converted leaves nothing open.
  std::wstring name = text::string_conv<wchar_t>(path);
  sqlite3* handle = nullptr;
  int rc = ::sqlite3_open(path, &handle);
  if (rc != SQLITE_OK) {
    ::sqlite3_close(handle);
    DBLITE_RAISE(rc, "unable to open database");
  }
  name_ = std::move(name);
  try {
    do_open(handle, mode);
  } catch (...) {
    db_.reset();
    throw;
  }
}

void connection<char>::open(const wchar_t* path, openmode mode) {
  if (is_open()) return;
  if (path != nullptr) {
    try {
      CreatePrivateIfMissing(text::string_conv<char>(path).c_str());
    } catch (const std::exception&) {
      // A name without a multibyte form: SQLite reports what it makes of it.
    }
  }
  std::basic_string<unsigned short> units = text::utf32to16(path);
  sqlite3* handle = nullptr;
  int rc = ::sqlite3_open16(units.c_str(), &handle);
  if (rc != SQLITE_OK) {
    ::sqlite3_close(handle);
    DBLITE_RAISE(rc, "unable to open database");
  }
  name_ = path ? path : L"";
  try {
    do_open(handle, mode);
  } catch (...) {
    db_.reset();
    throw;
  }
}

void connection<char>::close() {
  if (!db_) return;
  if (db_->add_ref() == 2) {
    // This connection holds the last reference: close here, where a failure
    // can still be reported.
    detail::db_handle* h = db_->self();
    int rc = ::sqlite3_close(h->db);
    if (rc != SQLITE_OK) {
      db_->release();
      DBLITE_RAISE(rc, ::sqlite3_errmsg(h->db));
    }
    h->db = nullptr;
  }
  db_->release();
  db_.reset();
}

recordset<char> connection<char>::execute(const std::string& sql) const {
  if (!is_open()) DBLITE_RAISE(kMisuseCode, "database is not open");
  recordset<char> result(*this, sql);
  result.open();
  return result;
}

std::uint64_t connection<char>::last_ouid() const {
  if (!is_open()) DBLITE_RAISE(kMisuseCode, "database is not open");
  return static_cast<std::uint64_t>(::sqlite3_last_insert_rowid(db_->self()->db));
}

int connection<char>::system_default_collate_8(void*, int length1, const void* text1,
                                               int length2, const void* text2) {
  return text::str_nicompare(static_cast<const char*>(text1), length1,
                             static_cast<const char*>(text2), length2);
}

namespace {

// The text of an argument as UTF-32 in `out`, up to its first zero character.
// Read from the UTF-8 form SQLite keeps, into a buffer reused from row to row;
// ill-formed UTF-8 goes through SQLite's UTF-16 form, which replaces what it
// cannot read.
void argument_text(sqlite3_value* value, std::wstring& out) {
  const auto* utf8 = static_cast<const unsigned char*>(::sqlite3_value_text(value));
  int bytes = ::sqlite3_value_bytes(value);
  out.resize(static_cast<std::size_t>(bytes) + 1);
  const unsigned char* source = utf8;
  wchar_t* target = out.data();
  if (utf8 && text::ConvertUTF8toUTF32(&source, utf8 + bytes, &target, out.data() + bytes,
                                       text::lenientConversion) == text::conversionOK) {
    *target = 0;
    return;
  }
  out = text::utf16to32(static_cast<const unsigned short*>(::sqlite3_value_text16(value)));
}

}  // namespace

void connection<char>::like_16(sqlite3_context* context, int argc, sqlite3_value** argv) {
  if (argc != 2) return;
  if (::sqlite3_value_type(argv[0]) == SQLITE_NULL || ::sqlite3_value_type(argv[1]) == SQLITE_NULL)
    return;
  try {
    thread_local std::wstring pattern, text;
    argument_text(argv[0], pattern);
    argument_text(argv[1], text);
    bool match =
        like_pattern_matching<wchar_t>(text.c_str(), pattern.c_str(), 0, ctype_t<wchar_t>());
    ::sqlite3_result_int(context, match ? 1 : 0);
  } catch (const std::exception& e) {
    // Nothing may leave a callback that SQLite runs.
    ::sqlite3_result_error(context, e.what(), -1);
  }
}

bool tune_for_short_runs() {
  // A connection here, like each query's own, is used by one thread at a
  // time, so SQLite need not lock it around every call (a lock and an unlock
  // per column read, tens of thousands for a page of events).
  // No buffer and no pages: the page cache allocates page by page.
  return ::sqlite3_config(SQLITE_CONFIG_MULTITHREAD) == SQLITE_OK &&
         ::sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0) == SQLITE_OK &&
         ::sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
}

}  // namespace dblite
}  // namespace fabric
