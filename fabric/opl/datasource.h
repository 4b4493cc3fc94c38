// The object store against a database: a datasource owns a connection to one
// file and creates the schema's tables when they are missing; it inserts,
// updates and deletes records and starts queries. A query carries a table, an
// optional condition and an optional order, and reads one row, counts rows,
// or returns a cursor over an in-memory snapshot of the matching rows (all,
// or one page). Each one(), count() and all() opens a connection of its own
// on the file, so a query may outlive its datasource; count(connection) and
// page(connection, ...) run on a connection the caller holds instead, page
// without a snapshot.
//
// SQL texts (T the table, W the WHERE part, O the order text):
//   one    select *, rowid as rowid from T W O limit 1 offset 0;
//   count  select count(*) from T W;
//   all    create table inmem.snapshot as select *, rowid as rowid from T W O
//          [ limit L offset F];   (then read back from inmem.snapshot)
//   page   select *, rowid as rowid from T W O limit L offset F;
//   remove delete from T where <condition or 1>;
// Values are always bound as parameters.
#pragma once

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fabric/dblite/dblite.h"
#include "fabric/opl/expr.h"
#include "fabric/opl/schema.h"

namespace fabric {
namespace opl {

// 0 creates the schema's tables when any is missing; other values skip that.
enum open_mode { create_if_missing = 0, no_check = 1 };

// A sort order: a field of the mapping, ascending unless descending is set.
struct ordered_by {
  bool descending = false;
  const field_base* field = nullptr;
};

namespace detail {

template <class D, class T>
class typed_value_ex : public typed_value<T> {
 public:
  void apply(const char* name, T& value) override { static_cast<D*>(this)->do_apply(name, value); }
};

// Every value face, each forwarding to D::do_apply.
template <class D>
class value_extractor : public typed_value<char>,
                        public typed_value<unsigned char>,
                        public typed_value<short>,
                        public typed_value<unsigned short>,
                        public typed_value<int>,
                        public typed_value<unsigned int>,
                        public typed_value_ex<D, long>,
                        public typed_value_ex<D, unsigned long>,
                        public typed_value<long long>,
                        public typed_value<unsigned long long>,
                        public typed_value<bool>,
                        public typed_value<std::string>,
                        public typed_value<std::wstring>,
                        public typed_value<std::vector<char>>,
                        public typed_value<std::vector<unsigned char>>,
                        public typed_array {
 public:
  using typed_value_ex<D, long>::apply;
  using typed_value_ex<D, unsigned long>::apply;
  void apply(const char* n, char& v) override { self().do_apply(n, v); }
  void apply(const char* n, unsigned char& v) override { self().do_apply(n, v); }
  void apply(const char* n, short& v) override { self().do_apply(n, v); }
  void apply(const char* n, unsigned short& v) override { self().do_apply(n, v); }
  void apply(const char* n, int& v) override { self().do_apply(n, v); }
  void apply(const char* n, unsigned int& v) override { self().do_apply(n, v); }
  void apply(const char* n, long long& v) override { self().do_apply(n, v); }
  void apply(const char* n, unsigned long long& v) override { self().do_apply(n, v); }
  // Bound as 0 or 1; read back only from 0 or 1 (the wrapper refuses any
  // other number, which no writer of a flag stores).
  void apply(const char* n, bool& v) override { self().do_apply(n, v); }
  void apply(const char* n, std::string& v) override { self().do_apply(n, v); }
  void apply(const char* n, std::wstring& v) override { self().do_apply(n, v); }
  void apply(const char* n, std::vector<char>& v) override { self().do_apply(n, v); }
  void apply(const char* n, std::vector<unsigned char>& v) override { self().do_apply(n, v); }
  void apply(const char* n, void* buffer, int length) override {
    self().do_apply(n, buffer, length);
  }
  D& self() { return static_cast<D&>(*this); }
};

// The column of each field a reader asks for, by the field's name, found
// among the statement's columns once and then remembered: the rows of one
// statement have the same columns, and fields are read in the same order
// every row. A field name is compared by address first (field names are
// literals that live as long as the program), so a row costs no name
// comparison at all.
class column_positions {
 public:
  struct place {
    int position;  // -1 when the statement has no such column
    bool read;     // false: only checked (see read_only)
  };
  // The column called `name` (ASCII case ignored). With `read_only_fields`
  // only the fields that are read ask, in the order of a whole walk.
  place find(const dblite::recordset<char>& rs, const char* name, bool read_only_fields = false) {
    if (read_only_fields)
      while (next_ < seen_.size() && !seen_[next_].where.read) ++next_;
    if (next_ < seen_.size() && seen_[next_].name == name) return seen_[next_++].where;
    const unsigned index = rs.columns().column_index(name);
    const place where{index < rs.columns().count() ? static_cast<int>(index) : -1, wanted(name)};
    // The list stays that of a whole walk.
    if (read_only_fields) return where;
    // A reader that asks in another order than before starts the list anew.
    if (next_ < seen_.size()) seen_.resize(next_);
    seen_.push_back({name, where});
    ++next_;
    return where;
  }
  // Whether read_only named fields: then the other columns need only a check.
  bool partial() const { return !only_.empty(); }
  // The next row is read from the first field again.
  void rewind() { next_ = 0; }
  // Only the fields named here are read from now on; every other column is
  // still checked for the storage class its field reads, so a row raises
  // exactly where a whole read would. No names: every field is read.
  void read_only(std::vector<std::string> names) {
    only_ = std::move(names);
    seen_.clear();
    next_ = 0;
  }

 private:
  bool wanted(const char* name) const {
    return only_.empty() || std::find(only_.begin(), only_.end(), name) != only_.end();
  }

  struct seen {
    const char* name;
    place where;
  };
  std::vector<seen> seen_;
  std::size_t next_ = 0;
  std::vector<std::string> only_;
};

// Reads the current row of a recordset into a record. With `positions` the
// columns are looked up once for the whole statement (the cursor keeps
// them), otherwise once for this row.
template <class R>
class makeup_object : public typed_link<R>,
                      public value_extractor<makeup_object<R>>,
                      private persistent_accessor {
 public:
  makeup_object(dblite::recordset<char>& rs, R* record, column_positions* positions = nullptr)
      : typed_link<R>(record), rs_(rs), positions_(positions ? positions : &own_) {
    positions_->rewind();
  }

  void resolve_all_links(const field_list& fields) {
    for (const field_ptr& f : fields) f->resolve(*this);
  }
  // Reads the recordset's current row into `record`, its ouid included.
  // One reader serves every row of a statement: it keeps the faces it found
  // and the column positions.
  //
  // When only some fields are read (column_positions::read_only), the first
  // row is walked whole, and the walk leaves a plan for the rows after it:
  // one pass over the unread columns' storage classes, then the read fields
  // alone. Going through every field for a check cost several times the
  // check itself, on each of a page's rows.
  void read(const field_list& fields, R* record) {
    this->record_ = record;
    positions_->rewind();
    if (planned_) {
      for (const auto& [position, check] : checks_) check(rs_[position]);
      for (const field_base* f : read_fields_) f->resolve(*this);
      if (ouid_read_) resolve_ouid(record);
      return;
    }
    checks_.clear();
    read_fields_.clear();
    for (const field_ptr& f : fields) {
      const std::size_t before = reads_;
      f->resolve(*this);
      if (reads_ != before) read_fields_.push_back(f.get());
    }
    const std::size_t before = reads_;
    resolve_ouid(record);
    ouid_read_ = reads_ != before;
    planned_ = positions_->partial();
  }
  void resolve_ouid(R* record) {
    if (record) do_apply("rowid", ref_ouid(static_cast<persistent<R>&>(*record)));
  }

  template <class T>
  void do_apply(const char* name, T& value) {
    const column_positions::place where = positions_->find(rs_, name, planned_);
    if (where.position < 0) return;
    const auto& column = rs_[static_cast<unsigned>(where.position)];
    if constexpr (std::is_same_v<T, std::vector<char>> ||
                  std::is_same_v<T, std::vector<unsigned char>>) {
      if (!where.read) return;  // any storage class reads as bytes
      ++reads_;
      const auto* bytes = static_cast<const typename T::value_type*>(column.blob());
      value.assign(bytes, bytes + column.size());
    } else if (where.read) {
      ++reads_;
      value = dblite::value_cast<T>(column);
    } else {
      column.template check<T>();
      checks_.push_back({static_cast<unsigned>(where.position), &check_as<T>});
    }
  }
  void do_apply(const char* name, void* buffer, int length) {
    const column_positions::place where = positions_->find(rs_, name, planned_);
    if (where.position < 0 || !where.read) return;
    ++reads_;
    const auto& column = rs_[static_cast<unsigned>(where.position)];
    int size = std::min(length, column.size());
    if (size > 0) std::memcpy(buffer, column.blob(), static_cast<std::size_t>(size));
  }

 private:
  using check_fn = void (*)(const dblite::column<char>&);
  template <class T>
  static void check_as(const dblite::column<char>& column) {
    column.template check<T>();
  }

  dblite::recordset<char>& rs_;
  column_positions own_;
  column_positions* positions_;
  // The plan that a whole walk leaves when only some fields are read: the
  // unread columns with the check of their field's storage class, in field
  // order, and the fields that read a column.
  bool planned_ = false;  // then only the read fields reach do_apply
  std::vector<std::pair<unsigned, check_fn>> checks_;
  std::vector<const field_base*> read_fields_;
  bool ouid_read_ = false;
  std::size_t reads_ = 0;  // columns read so far, to tell which fields read
};

// Binds a record's members, or a condition's values, to a command's
// parameters of the same names; names the statement lacks are skipped.
template <class R>
class makeup_query : public typed_link<R>, public value_extractor<makeup_query<R>> {
 public:
  makeup_query(dblite::command<char>& cmd, R* record) : typed_link<R>(record), cmd_(cmd) {}

  void resolve_all_links(const field_list& fields) {
    for (const field_ptr& f : fields) f->resolve(*this);
  }
  void resolve_ouid(R* record) {
    if (!record) return;
    long long ouid = persistent_accessor::ref_ouid(static_cast<const persistent<R>&>(*record));
    do_apply("rowid", ouid);
  }

  template <class T>
  void do_apply(const char* name, T& value) {
    if (cmd_.parameters().exist(name)) cmd_[name] = value;
  }
  void do_apply(const char* name, void* buffer, int length) {
    if (cmd_.parameters().exist(name)) cmd_[name].blob(buffer, length);
  }

 private:
  dblite::command<char>& cmd_;
};

}  // namespace detail

// Walks the rows of a snapshot, or those of a page's running select (see
// query::page); it stands on the first row when made.
template <class R>
class cursor {
 public:
  cursor(const field_list* fields, dblite::recordset<char> rs, unsigned size)
      : fields_(fields), rs_(std::move(rs)), size_(size) {}
  // The reader refers to this cursor's own recordset: a copy makes its own.
  cursor(const cursor& other)
      : fields_(other.fields_), rs_(other.rs_), size_(other.size_), positions_(other.positions_) {}
  cursor(cursor&& other) noexcept
      : fields_(other.fields_),
        rs_(std::move(other.rs_)),
        size_(other.size_),
        positions_(std::move(other.positions_)) {}
  cursor& operator=(cursor other) noexcept {
    fields_ = other.fields_;
    rs_ = std::move(other.rs_);
    size_ = other.size_;
    positions_ = std::move(other.positions_);
    reader_.reset();
    return *this;
  }

  bool at_end() const { return rs_.eof(); }
  // Steps forward; true when a row is current. Raises the wrapper's
  // "recordset should be opened" on a cursor whose snapshot was not made.
  bool next() {
    rs_.move_next();
    return !rs_.eof();
  }
  // Reads the current row into `record`, its ouid included.
  void object(R& record) {
    if (at_end()) OPL_THROW(opl_out_of_range_error_type, "eof cursor<R>");
    if (!reader_) reader_ = std::make_unique<detail::makeup_object<R>>(rs_, &record, &positions_);
    reader_->read(*fields_, &record);
  }
  // Rows in the snapshot when it was made; 0 for a page walked straight.
  unsigned size() const { return size_; }
  // From now on object() reads only these fields (by their names) into the
  // record and leaves its other members as they are; it still raises for a
  // row whose other columns would not read.
  void read_only(std::vector<std::string> names) {
    positions_.read_only(std::move(names));
    reader_.reset();  // its plan was made for the fields read before
  }

 private:
  const field_list* fields_;
  dblite::recordset<char> rs_;
  unsigned size_;
  detail::column_positions positions_;  // of the snapshot's one statement
  // Made for the first row read, kept for the others.
  std::unique_ptr<detail::makeup_object<R>> reader_;
};

template <class R>
class query {
 public:
  query(const std::wstring& db_name, const table_base* table) : db_name_(db_name), table_(table) {}

  // A new query with `condition` added (and-ed to the one it had); the order
  // is dropped. This query is not changed.
  query where(const expr& condition) const {
    query result(db_name_, table_);
    result.where_text_ = where_text_;
    result.condition_ = condition_ ? expr_ptr(new and_expr(*condition_, condition))
                                   : expr_ptr(condition.clone());
    return result;
  }
  query order_by(const ordered_by& order) const {
    query result(*this);
    const char* direction = order.descending ? " desc" : " asc";
    result.order_text_ = std::string("order by ") + order.field->name() + " collate nocase" +
                         direction + ", rowid " + direction;
    return result;
  }

  static std::string where_text(const expr* condition, const std::string& where) {
    if (condition && where.empty()) return "where " + condition->eval();
    if (!condition && !where.empty()) return "where " + where;
    if (condition) return "where (" + condition->eval() + ") and (" + where + ")";
    return std::string();
  }

  // The select text of one() (paged: " limit L offset O" before the ';').
  std::string select_text(const std::string& limit) const {
    return std::string("select *, rowid as rowid from ") + table_->name() + " " +
           where_text(condition_.get(), where_text_) + " " + order_text_ + limit + ";";
  }

  // Reads the first matching row into `record`; false (record unchanged)
  // when there is none.
  bool one(R& record) const {
    dblite::connection<char> conn(db_name_.c_str(), dblite::off);
    dblite::command<char> cmd(conn, select_text(" limit 1 offset 0"));
    bind(cmd);
    dblite::recordset<char> rs = cmd.execute();
    if (rs.eof()) return false;
    detail::makeup_object<R> reader(rs, &record);
    reader.resolve_all_links(table_->fields());
    reader.resolve_ouid(&record);
    return true;
  }

  unsigned count() const {
    dblite::connection<char> conn(db_name_.c_str(), dblite::off);
    return count(conn);
  }
  // The same count on `conn`, an open connection to this query's file that
  // the caller holds (a datasource's): the file is opened, and its schema
  // read, once for the caller's work instead of once more for the count.
  unsigned count(const dblite::connection<char>& conn) const {
    dblite::command<char> cmd(conn, std::string("select count(*) from ") + table_->name() + " " +
                                        where_text(condition_.get(), where_text_) + ";");
    bind(cmd);
    dblite::recordset<char> rs = cmd.execute();
    return dblite::value_cast<unsigned int>(rs[0u]);
  }

  cursor<R> all() const { return snapshot(""); }
  cursor<R> all(unsigned offset, unsigned limit) const {
    return snapshot(page_text(offset, limit));
  }
  // One page read straight from the table on `conn` (an open connection to
  // this query's file that the caller holds), without a snapshot: the cursor
  // walks the page's select itself. That one statement reads the file as
  // one read transaction, so the page is consistent, but the transaction
  // (and SQLite's lock on the file, which keeps writers from committing in
  // rollback-journal mode) lasts until the walk passes the last row or the
  // cursor goes. A caller that does more than copy the rows should copy
  // them first and then work on the copy. size() is 0: the page's size is
  // known only once it is walked.
  cursor<R> page(const dblite::connection<char>& conn, unsigned offset, unsigned limit) const {
    dblite::command<char> select(conn, select_text(page_text(offset, limit)));
    bind(select);
    return cursor<R>(&table_->fields(), select.execute(), 0);
  }

  static unsigned get_cursor_size(const dblite::connection<char>& conn) {
    dblite::recordset<char> rs = conn.execute("select count(*) from inmem.snapshot;");
    return rs.eof() ? 0u : dblite::value_cast<unsigned int>(rs[0u]);
  }
  static bool snapshot_exists(const dblite::connection<char>& conn) {
    dblite::recordset<char> rs = conn.execute(
        "select count(*) from inmem.sqlite_master where type='table' and tbl_name='snapshot'");
    return !rs.eof() && dblite::value_cast<int>(rs[0u]) != 0;
  }

  const std::wstring& db_name() const { return db_name_; }
  const table_base* table() const { return table_; }
  const expr* condition() const { return condition_.get(); }
  const std::string& order_text() const { return order_text_; }

 private:
  static std::string page_text(unsigned offset, unsigned limit) {
    return " limit " + std::to_string(limit) + " offset " + std::to_string(offset);
  }

  void bind(dblite::command<char>& cmd) const {
    if (!condition_) return;
    detail::makeup_query<R> binder(cmd, nullptr);
    condition_->resolve(binder);
  }

  cursor<R> snapshot(const std::string& limit) const {
    dblite::connection<char> conn(db_name_.c_str(), dblite::off);
    conn.execute("attach ':memory:' as inmem;");
    {
      dblite::command<char> create(conn, "create table inmem.snapshot as " + select_text(limit));
      bind(create);
      dblite::command<char>::execute(create);
    }
    if (!snapshot_exists(conn)) return cursor<R>(&table_->fields(), dblite::recordset<char>(), 0);
    unsigned size = get_cursor_size(conn);
    return cursor<R>(&table_->fields(), conn.execute("select * from inmem.snapshot;"), size);
  }

  std::wstring db_name_;
  const table_base* table_;
  expr_ptr condition_;
  std::string where_text_;
  std::string order_text_;
};

template <class S>
class datasource : private detail::persistent_accessor {
 public:
  // Opens `path` (durability off) and, for create_if_missing, creates every
  // table and index of the schema unless all its tables exist. A file that
  // holds only some of them fails with the wrapper's error and gains none.
  void open(const std::string& path, open_mode mode) {
    conn_.open(path, dblite::off);
    do_open(mode);
  }
  void close() { conn_.close(); }
  // For a file whose rows must read whole: raises opl_runtime_error "table T
  // has no column C" for the first table of the schema, in schema order,
  // that lacks the column of one of its fields (in field order), matched as
  // reading matches it (ASCII case ignored). Without the check a missing
  // column reads as the field's default. A table the file does not hold is
  // the failure of its first read, not this one's.
  void require_columns() const {
    for (const table_base* table : S::get().tables()) {
      dblite::recordset<char> rs;
      try {
        rs = conn_.execute(std::string("select * from ") + table->name() + " limit 0;");
      } catch (const dblite::dblite_error&) {
        continue;
      }
      for (const field_ptr& f : table->fields())
        if (!rs.columns().exist(f->name()))
          OPL_THROW(opl_runtime_error_type,
                    std::string("table ") + table->name() + " has no column " + f->name());
    }
  }
  const std::wstring& name() const { return conn_.db_name(); }
  dblite::connection<char>& connection() { return conn_; }

  // Inserts the record; returns its new rowid, which also becomes its ouid.
  template <class R>
  long long insert(persistent<R>* record) {
    const table_base& t = table_of<R>();
    dblite::command<char> cmd(conn_, t.insert());
    detail::makeup_query<R> binder(cmd, static_cast<R*>(record));
    binder.resolve_all_links(t.fields());
    dblite::command<char>::execute(cmd);
    long long ouid = static_cast<long long>(conn_.last_ouid());
    set_ouid(*record, ouid);
    return ouid;
  }

  // Writes the record back to its row (by key, or by its ouid); true when a
  // row changed.
  template <class R>
  bool update(persistent<R>* record) {
    const table_base& t = table_of<R>();
    dblite::command<char> cmd(conn_, t.update());
    detail::makeup_query<R> binder(cmd, static_cast<R*>(record));
    binder.resolve_all_links(t.fields());
    binder.resolve_ouid(static_cast<R*>(record));
    return dblite::command<char>::execute(cmd) != 0;
  }

  // Deletes the rows of R's table that match `condition` (every row for
  // null); returns how many went. `record` only names R.
  template <class R>
  unsigned remove(const expr* condition, const persistent<R>* = nullptr) {
    const table_base& t = table_of<R>();
    std::string sql = std::string("delete from ") + t.name() + " where " +
                      (condition ? condition->eval() : std::string("1")) + ";";
    dblite::command<char> cmd(conn_, sql);
    detail::makeup_query<R> binder(cmd, nullptr);
    if (condition) condition->resolve(binder);
    return static_cast<unsigned>(dblite::command<char>::execute(cmd));
  }

  template <class R>
  query<R> select(const persistent<R>* = nullptr) const {
    return query<R>(conn_.db_name(), &table_of<R>());
  }

  template <class R>
  static const table_base& table_of() {
    S::get();
    return schema<S>::template mapping<R>::get(nullptr);
  }

 private:
  void do_open(open_mode mode) {
    conn_.execute("pragma page_size=4096;");
    if (mode != create_if_missing) return;
    const S& s = S::get();
    bool complete;
    {
      dblite::command<char> check(conn_, s.exists());
      dblite::recordset<char> rs = check.execute();
      complete = !rs.eof() && dblite::value_cast<int>(rs[0u]) != 0;
    }
    if (complete) return;
    conn_.execute(s.create());
    std::string indexes = s.create_index();
    if (!indexes.empty()) conn_.execute(indexes);
  }

  dblite::connection<char> conn_;
};

template <class R, class S>
long long insert(datasource<S>& ds, persistent<R>* record) {
  return ds.template insert<R>(record);
}
template <class R, class S>
bool update(datasource<S>& ds, persistent<R>* record) {
  return ds.template update<R>(record);
}
template <class R, class S>
unsigned remove(datasource<S>& ds, const persistent<R>* record) {
  return ds.template remove<R>(nullptr, record);
}
template <class R, class S>
unsigned remove(datasource<S>& ds, const expr* condition, const persistent<R>* record) {
  return ds.template remove<R>(condition, record);
}
template <class R, class S>
query<R> select(const datasource<S>& ds) {
  return ds.template select<R>();
}

}  // namespace opl
}  // namespace fabric
