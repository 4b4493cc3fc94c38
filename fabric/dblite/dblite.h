// A thin object layer over SQLite: connections, commands (an SQL text split
// into its prepared statements, parameters bound by name), recordsets that
// walk the rows of a command, typed reads and binds, and a scope-bound
// transaction. It knows nothing of tables or records.
//
// Ownership. The database handle lives in a reference-counted holder shared
// by the connection and by every command and recordset made from it, so a
// database stays open while any of them is alive. A command's statements live
// in a list shared by the copies of the command; the list goes before the
// database holder, so every statement is finalized before the handle closes.
// The counts are plain integers: a connection and everything made from it are
// used by one thread at a time.
//
// Waiting. SQLITE_BUSY is retried with a pause of kBusyRetryPause, for at most
// kBusyRetryTotal (fabric/dblite/limits.h); then it is raised as dblite_error
// with SQLite's code and message. SQLITE_SCHEMA on a step recompiles the
// statement and steps again.
//
// Values. Integers of at most 32 bits are bound as SQLite's 32-bit integers
// (an unsigned value above 2147483647 is stored as its signed bit pattern),
// 64-bit integers (long long and, on this build, long) as 64-bit ones, a
// bool as 0 or 1. Every integer is read at the 64 bits SQLite keeps and must
// fit the type read: a signed type its own range, an unsigned 32-bit type
// that range or the signed bit pattern its bind stores (so 4294967295 and -1
// both read 4294967295), a narrower unsigned type its range, a bool 0 or 1;
// anything else raises dblite_cast_error naming the column and the value,
// never a number cut to its low bits. Narrow strings are UTF-8 bytes, wide
// strings UTF-32 converted to UTF-16, byte vectors blobs.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "fabric/dblite/dblite_error.h"
#include "fabric/utils/holder.h"

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_context;
struct sqlite3_value;

namespace fabric {
namespace dblite {

// Durability of a connection; the value is run as "pragma synchronous = ...;"
// at every open.
enum openmode { off = 0, normal = 1, full = 2 };

// For a process that opens a database for a query or two and ends. SQLite
// then takes each page-cache page from the heap when a page is first read,
// instead of carving a block of twenty pages per connection and touching
// every one of them at the first read; it keeps no count of its memory,
// which costs a lock around every allocation and which nothing here reads;
// and it does not lock a connection around each call, so the process must
// not use one connection (or its commands and recordsets) from two threads
// at once. Call it before the first connection opens (SQLite takes such
// settings only then); false when it came too late.
bool tune_for_short_runs();

template <class Ch>
class connection;
template <class Ch>
class command;
template <class Ch>
class recordset;
template <class Ch>
class statement;
template <class Ch>
class column;
template <class Ch>
class columns_;
template <class Ch>
class parameters_;
class parameter;

namespace detail {

// The handle with a flag telling whether it was closed explicitly already.
struct db_handle {
  sqlite3* db = nullptr;
};

// Closes the handle when the last reference goes. Errors are ignored here
// (this runs from destructors); an explicit close reports them.
struct delete_db_handler {
  static void destroy(db_handle* handle) noexcept;
};

using db_holder = utils::ptr_holder<db_handle, delete_db_handler>;
using db_ptr = boost::intrusive_ptr<db_holder>;

template <class Ch>
struct open_mode;
template <>
struct open_mode<char> {
  // The pragma of each openmode, indexed by its value.
  static const char* const* get();
};

template <class Ch>
struct type_const;

// The storage class SQLite gives a declared type by its leading name, or 0.
int convert_decltype2type(const char* declared_type);

// Selects a raw read or bind overload by value type.
template <class T>
struct xtype {};

}  // namespace detail

template <class Ch>
struct str_const;
template <>
struct str_const<char> {
  static const char* begin_tran() { return "begin transaction;"; }
  static const char* commit_tran() { return "commit transaction;"; }
  static const char* rollback_tran() { return "rollback transaction;"; }
};

// The transaction interface of T: begin, commit and rollback call T's
// begin_impl, commit_impl and rollback_impl.
template <class T>
class transactable {
 public:
  void begin() { self().begin_impl(); }
  void commit() { self().commit_impl(); }
  void rollback() { self().rollback_impl(); }

 protected:
  T& self() { return static_cast<T&>(*this); }
};

// Begins (when asked) at construction; rolls back at destruction unless
// committed. A failing rollback at destruction is swallowed.
template <class T>
class transaction {
 public:
  explicit transaction(transactable<T>& target, bool begin_now = false) : target_(target) {
    if (begin_now) begin();
  }
  ~transaction() {
    if (inprogress_) {
      try {
        target_.rollback();
      } catch (...) {
      }
    }
  }
  transaction(const transaction&) = delete;
  transaction& operator=(const transaction&) = delete;

  transaction& begin() {
    target_.begin();
    inprogress_ = true;
    return *this;
  }
  transaction& commit() {
    target_.commit();
    inprogress_ = false;
    return *this;
  }
  bool inprogress() const { return inprogress_; }

 private:
  transactable<T>& target_;
  bool inprogress_ = false;
};

// The typed face of a column: reads through get<T>() and value_cast<T>().
template <class D>
class value;

template <class Ch>
class value<column<Ch>> {
 public:
  // Reads the current value as T. NULL reads 0 or empty; a value of another
  // storage class than T's raises dblite_cast_error "wrong internal type",
  // an integer T cannot hold dblite_cast_error "integer out of range" (see
  // Values above).
  template <class T>
  T get() const {
    return self().read(detail::xtype<T>());
  }
  // Raises exactly as get<T>() would, without reading the value.
  template <class T>
  void check() const {
    self().check_read(detail::xtype<T>());
  }

 private:
  const column<Ch>& self() const { return static_cast<const column<Ch>&>(*this); }
};

template <class T, class Ch>
T value_cast(const value<column<Ch>>& v) {
  return v.template get<T>();
}

// The typed face of a parameter: assigning a value binds it.
template <>
class value<parameter> {
 public:
  template <class T>
  parameter& operator=(const T& v);
};

template <>
class column<char> : public value<column<char>> {
 public:
  column(sqlite3_stmt* stmt, int index) : stmt_(stmt), index_(index) {}
  column(const column&) = delete;
  column& operator=(const column&) = delete;

  value<column<char>>& val() { return *this; }
  bool is_null() const;
  // The storage class of the current value; for NULL, the class of the
  // declared type when it names one, else SQLITE_NULL.
  int type() const;
  int size() const;
  const void* blob() const;
  const char* do_name() const;
  void refresh(sqlite3_stmt* stmt) { stmt_ = stmt; }

  // Raw reads, one per value type (see value<column>::get).
  template <class T>
    requires std::is_integral_v<T>
  T read(detail::xtype<T>) const {
    check_class(1 /* SQLITE_INTEGER */);
    const long long stored = read_int64();
    if constexpr (std::is_same_v<T, bool>) {
      if (stored != 0 && stored != 1) out_of_range(stored, "a flag");
      return stored != 0;
    } else if constexpr (sizeof(T) < sizeof(long long)) {
      // An unsigned 32-bit value above the signed range is bound as its bit
      // pattern: the negative half reads back as that value.
      constexpr long long lowest =
          std::is_signed_v<T> ? static_cast<long long>(std::numeric_limits<T>::min())
          : sizeof(T) == 4    ? static_cast<long long>(std::numeric_limits<std::int32_t>::min())
                              : 0;
      constexpr long long highest = static_cast<long long>(std::numeric_limits<T>::max());
      if (stored < lowest || stored > highest) out_of_range(stored, integer_name<T>());
      return static_cast<T>(stored);
    } else {
      return static_cast<T>(stored);
    }
  }
  std::string read(detail::xtype<std::string>) const;
  std::wstring read(detail::xtype<std::wstring>) const;
  template <class T>
    requires std::is_integral_v<T>
  void check_read(detail::xtype<T>) const {
    (void)read(detail::xtype<T>());
  }
  void check_read(detail::xtype<std::string>) const { check_class(3 /* SQLITE_TEXT */); }
  void check_read(detail::xtype<std::wstring>) const { check_class(3 /* SQLITE_TEXT */); }

 private:
  void check_class(int storage_class) const;
  long long read_int64() const;
  // Raises dblite_cast_error "integer out of range": the column, the stored
  // value and what it was read as (`what`).
  [[noreturn]] void out_of_range(long long stored, const char* what) const;
  template <class T>
  static constexpr const char* integer_name() {
    if constexpr (std::is_signed_v<T>)
      return sizeof(T) == 1 ? "a signed 8-bit integer"
             : sizeof(T) == 2 ? "a signed 16-bit integer"
                              : "a signed 32-bit integer";
    else
      return sizeof(T) == 1 ? "an unsigned 8-bit integer"
             : sizeof(T) == 2 ? "an unsigned 16-bit integer"
                              : "an unsigned 32-bit integer";
  }

  sqlite3_stmt* stmt_;
  int index_;
};

class parameter : public value<parameter> {
 public:
  parameter(sqlite3_stmt* stmt, int index, const char* name)
      : stmt_(stmt), index_(index), name_(name ? name : ""), named_(name != nullptr) {}
  parameter(const parameter&) = delete;
  parameter& operator=(const parameter&) = delete;
  using value<parameter>::operator=;

  value<parameter>& val() { return *this; }
  // The name without its marker (':'), or null for a nameless slot.
  const char* do_name() const { return named_ ? name_.c_str() + 1 : nullptr; }
  int index() const { return index_; }
  void refresh(sqlite3_stmt* stmt);

  // Binds raw bytes as a blob (null data binds NULL); `set` is the same.
  void blob(const void* data, int size);
  void set(const void* data, int size) { blob(data, size); }

  // Raw binds, one per value type (see value<parameter>::operator=).
  template <class T>
    requires std::is_integral_v<T>
  void bind(const T& v) {
    if constexpr (sizeof(T) <= 4)
      bind_int(static_cast<int>(v));
    else
      bind_int64(static_cast<long long>(v));
  }
  void bind(const std::string& v);
  void bind(const std::wstring& v);
  // An empty vector binds NULL, which reads back as an empty vector.
  void bind(const std::vector<char>& v) { bind_bytes(v.data(), v.size()); }
  void bind(const std::vector<unsigned char>& v) { bind_bytes(v.data(), v.size()); }

 private:
  void bind_int(int v);
  void bind_int64(long long v);
  void bind_bytes(const void* data, std::size_t size) {
    blob(size ? data : nullptr, static_cast<int>(size));
  }

  sqlite3_stmt* stmt_;
  int index_;       // counted from 1
  std::string name_;  // with its marker
  bool named_;
};

template <class T>
parameter& value<parameter>::operator=(const T& v) {
  auto& p = static_cast<parameter&>(*this);
  p.bind(v);
  return p;
}

// The columns or parameters of one statement, in order. Names are matched
// ignoring ASCII case; a parameter's without its marker.
template <class Element>
class element_list {
 public:
  element_list() = default;
  element_list(const element_list&) = delete;
  element_list& operator=(const element_list&) = delete;
  ~element_list() {
    for (Element* e : items_) delete e;
  }

  unsigned count() const { return static_cast<unsigned>(items_.size()); }
  // Throws std::out_of_range past the end.
  Element& operator[](unsigned position) const { return *items_.at(position); }
  // Throws std::out_of_range for a name that is not there.
  Element& operator[](const char* name) const { return *items_.at(index_of(name)); }
  Element& operator[](const std::string& name) const { return (*this)[name.c_str()]; }
  bool exist(const char* name) const { return index_of(name) < count(); }
  bool exist(const std::string& name) const { return exist(name.c_str()); }
  void refresh(sqlite3_stmt* stmt) {
    for (Element* e : items_) e->refresh(stmt);
  }
  void add(Element* e) { items_.push_back(e); }

 protected:
  // count() when no element has that name.
  unsigned index_of(const char* name) const;

 private:
  std::vector<Element*> items_;
};

template <>
class columns_<char> : public element_list<column<char>> {
 public:
  unsigned column_index(const char* name) const { return index_of(name); }
};

template <>
class parameters_<char> : public element_list<parameter> {
 public:
  unsigned paramter_index(const char* name) const { return index_of(name); }
};

template <>
class statement<char> {
 public:
  // Takes the handle; `first` to `last` is the statement's own text.
  statement(sqlite3_stmt* stmt, const char* first, const char* last);
  ~statement();
  statement(const statement&) = delete;
  statement& operator=(const statement&) = delete;

  columns_<char>& columns() { return cols_; }
  parameters_<char>& parameters() { return params_; }
  const std::string& text() const { return text_; }
  sqlite3_stmt* handle() const { return stmt_; }

  // Steps once: SQLITE_ROW or SQLITE_DONE, else raises dblite_error.
  int move_next() { return step_by_step(); }
  // Prepares the text again, moves the bindings over and finalizes the old
  // handle; returns the old handle's finalize result.
  int recompile();

 private:
  int step_by_step();

  sqlite3_stmt* stmt_;
  columns_<char> cols_;
  parameters_<char> params_;
  std::string text_;
};

template <>
class command<char> {
 public:
  struct delete_statements {
    static void destroy(std::vector<statement<char>*>& list);
  };
  using statement_list = utils::ref_holder<std::vector<statement<char>*>, delete_statements>;

  command() = default;
  // Prepares every statement of `sql`; a failure raises dblite_error and
  // nothing is kept.
  command(const connection<char>& conn, const std::string& sql);

  bool is_open() const { return db_ && statements_ && !statements_->self().empty(); }
  // The first statement for null, else the one after `current` (null when
  // there is none or `current` is not ours).
  statement<char>* next_statement(const statement<char>* current) const;

  // The first statement's parameters; only those can be bound. Raises
  // dblite_error "command should be compiled" on a command without statements.
  parameters_<char>& parameters() const;
  parameter& operator[](const char* name) const { return parameters()[name]; }
  parameter& operator[](const std::string& name) const { return parameters()[name]; }

  // A recordset opened on a copy of this command.
  recordset<char> execute() const;
  // Steps every statement once and returns the sum of the rows each changed.
  static int execute(const command& cmd) { return cmd.execute_all_statements(); }

  const std::string& text() const { return sql_; }
  sqlite3* db() const;

 protected:
  int execute_all_statements() const;

  detail::db_ptr db_;
  boost::intrusive_ptr<statement_list> statements_;
  std::string sql_;

 private:
  void create_statements();
};

template <>
class recordset<char> : public command<char> {
 public:
  recordset() = default;
  // Prepares `sql`; not open yet.
  recordset(const connection<char>& conn, const std::string& sql);
  recordset(const command<char>& cmd, statement<char>* current);

  // Steps the first statement onto its first row, and every further statement
  // once. Raises "command should be opened" when there is no statement.
  void open();
  // Takes `cmd` and opens on it; does nothing when already open.
  void open(const command<char>& cmd);
  bool is_open() const { return current_ != nullptr; }
  bool eof() const { return eof_; }
  void move_next();

  columns_<char>& columns() const;
  column<char>& operator[](unsigned position) const { return columns()[position]; }
  column<char>& operator[](const char* name) const { return columns()[name]; }
  column<char>& operator[](const std::string& name) const { return columns()[name]; }

 private:
  void do_open();
  void do_execute();

  statement<char>* current_ = nullptr;
  bool eof_ = true;
};

template <>
class connection<char> : public transactable<connection<char>> {
 public:
  connection() = default;
  connection(const std::string& path, openmode mode) { open(path.c_str(), mode); }
  connection(const wchar_t* path, openmode mode) { open(path, mode); }
  ~connection();
  connection(const connection&) = delete;
  connection& operator=(const connection&) = delete;

  // Opens the file, installs the collation "system" and the function like,
  // and runs the mode's pragma. A file that does not exist is created with
  // mode 0600 (its journals get the same), not left to SQLite's 0644. Does
  // nothing on an open connection. Raises dblite_error "unable to open
  // database" with SQLite's result.
  void open(const char* path, openmode mode);
  void open(const std::string& path, openmode mode) { open(path.c_str(), mode); }
  void open(const wchar_t* path, openmode mode);

  // Drops this connection's reference to the database. When it was the last
  // one the handle is closed here, and a failing close raises dblite_error
  // (the connection then stays open).
  void close();
  bool is_open() const { return static_cast<bool>(db_); }

  // Prepares and opens a recordset on `sql`. Raises "database is not open".
  recordset<char> execute(const std::string& sql) const;
  // Row id of the latest successful insert on this database.
  std::uint64_t last_ouid() const;
  const std::wstring& db_name() const { return name_; }
  openmode mode() const { return mode_; }

  const detail::db_ptr& holder() const { return db_; }

  static int system_default_collate_8(void* user, int length1, const void* text1, int length2,
                                      const void* text2);
  static void like_16(sqlite3_context* context, int argc, sqlite3_value** argv);

 private:
  friend class transactable<connection<char>>;
  void begin_impl() { execute(str_const<char>::begin_tran()); }
  void commit_impl() { execute(str_const<char>::commit_tran()); }
  void rollback_impl() { execute(str_const<char>::rollback_tran()); }

  void do_open(sqlite3* handle, openmode mode);

  detail::db_ptr db_;
  openmode mode_ = full;
  std::wstring name_;
};

// One-line forwarders to SQLite.
int sleep(int microseconds);
int affected_rows(sqlite3* db);
const char* errmsg(sqlite3* db);

}  // namespace dblite
}  // namespace fabric
