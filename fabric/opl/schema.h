// Schemas and table mappings. A schema type S derives from schema<S> and, in
// its constructor, declares each table with one expression:
//
//   table<Row, S>("T", this)
//       .primary_key(&Row::k, "k", false)
//       .field(&Row::a, "a", false)
//       .field(&Row::b, "b", true);   // true: the column gets an index
//
// When the expression ends the mapping builds its SQL texts, for T with
// fields a (int) and b (text, indexed):
//   create        create table T (a int,b text);
//   insert        insert into T (a,b) values(:a,:b);
//   update        update T set a=:a,b=:b where rowid=:rowid;
//   remove        delete from T where rowid=:rowid;
//   create index  create index opl_T_b on T ( b );
// With primary-key fields the update and remove texts select by them
// ("where k=:k and m=:m;") instead of by rowid. Parameter names are the
// column names.
//
// Schemas and mappings are process-wide objects made on first use (the
// language's one-time initialisation) and only read afterwards.
#pragma once

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "fabric/opl/field.h"
#include "fabric/text/str_util.h"

namespace fabric {
namespace opl {

class table_base {
 public:
  virtual const char* name() const = 0;
  virtual const field_list& fields() const = 0;
  virtual const std::string& create() const = 0;
  virtual const std::string& create_index() const = 0;
  virtual const std::string& insert() const = 0;
  virtual const std::string& update() const = 0;
  virtual const std::string& remove() const = 0;
  // Texts for the table in another attached database `prefix`.
  virtual std::string insert(const std::string& prefix) const = 0;
  virtual std::string create(const std::string& prefix) const = 0;
  virtual std::string create_index(const std::string& prefix) const = 0;
  virtual ~table_base() = default;
};

namespace detail {

// Builds the column lists of a table, comma-separated, in field order.
class sql_ctor {
 public:
  void operator()(const field_ptr& f) {
    append(fields_, std::string(f->name()) + " " + f->type() +
                        (f->is_primary_key() ? " primary key" : ""));
    append(columns_, f->name());
    append(values_, std::string(":") + f->name());
    append(assignment_, std::string(f->name()) + "=:" + f->name());
  }
  const std::string& values() const { return values_; }
  const std::string& columns() const { return columns_; }
  const std::string& assigment() const { return assignment_; }
  const std::string& fileds() const { return fields_; }

 private:
  static void append(std::string& to, const std::string& what) {
    if (!to.empty()) to += ",";
    to += what;
  }
  std::string values_, columns_, assignment_, fields_;
};

// The key condition: "k=:k and m=:m".
class pk_ctor {
 public:
  void operator()(const field_ptr& f) {
    if (!where_.empty()) where_ += " and ";
    where_ += std::string(f->name()) + "=:" + f->name();
  }
  const std::string& where() const { return where_; }

 private:
  std::string where_;
};

class index_ctor {
 public:
  explicit index_ctor(const std::string& table) : table_(table) {}
  void operator()(const field_ptr& f) {
    if (!f->is_indexed()) return;
    result_ += "create index opl_" + table_ + "_" + f->name() + " on " + table_ + " ( " +
               f->name() + " );";
  }
  const std::string& result() const { return result_; }

 private:
  std::string result_;
  std::string table_;
};

template <class Pred>
struct unary_not {
  Pred pred;
  bool operator()(const field_ptr& f) const { return !pred(f); }
};
template <class Pred>
unary_not<Pred> not1(Pred pred) {
  return unary_not<Pred>{pred};
}

}  // namespace detail

template <class S>
class schema {
 public:
  template <class R>
  class mapping;

  // The one instance of S, made on first use by S's constructor.
  static S& get() {
    static S instance;
    return instance;
  }

  void add(table_base* table) { tables_.push_back(table); }
  const std::vector<table_base*>& tables() const { return tables_; }

  // Every table's create text, in registration order.
  std::string create() const {
    std::string result;
    for (const table_base* t : tables_) result += t->create();
    return result;
  }
  std::string create_index() const {
    std::string result;
    for (const table_base* t : tables_) result += t->create_index();
    return result;
  }
  // A query whose one column is 1 when every table of the schema exists.
  std::string exists() const {
    std::string names;
    for (const table_base* t : tables_) {
      if (!names.empty()) names += ",";
      names += std::string("'") + t->name() + "'";
    }
    return "select count(*)==" + std::to_string(tables_.size()) +
           " as cnt from sqlite_master where type='table' and tbl_name in (" + names + ");";
  }

 protected:
  schema() = default;
  schema(const schema&) = delete;
  schema& operator=(const schema&) = delete;

 private:
  std::vector<table_base*> tables_;
};

template <class S>
template <class R>
class schema<S>::mapping final : public table_base {
 public:
  // The one mapping of R in S, made by the first call, which must name the
  // table; later calls ignore the name. A failed first call is retried by
  // the next one.
  static mapping& get(const char* name) {
    static mapping instance(name);
    return instance;
  }
  static mapping& do_get(const char* name) { return get(name); }

  // The field named `name` of the existing mapping: "rowid" in any ASCII
  // case gives the rowid field, any other name must match exactly. Raises
  // "wrong field name" for null and "not found" for an unknown name.
  static const field_base& field(const char* name) { return get(nullptr).do_find(name); }

  static bool is_primary_key(const field_ptr& f) { return f->is_primary_key(); }

  void do_add(const field_base& f) {
    field_ptr copy(f.clone());
    by_name_[copy->name()] = copy;
    fields_.push_back(copy);
  }

  // Builds the five texts once, from the fields declared so far.
  void make_sql_text() {
    if (!create_.empty()) return;
    const std::string n = name_;
    detail::sql_ctor sql = std::for_each(fields_.begin(), fields_.end(), detail::sql_ctor());
    field_list keys;
    std::remove_copy_if(fields_.begin(), fields_.end(), std::back_inserter(keys),
                        detail::not1(&mapping::is_primary_key));
    std::string key = "rowid=:rowid;";
    if (!keys.empty())
      key = std::for_each(keys.begin(), keys.end(), detail::pk_ctor()).where() + ";";
    create_ = "create table " + n + " (" + sql.fileds() + ");";
    insert_ = "insert into " + n + " (" + sql.columns() + ") values(" + sql.values() + ");";
    update_ = "update " + n + " set" + " " + sql.assigment() + " where " + key;
    remove_ = "delete from " + n + " where " + key;
    create_index_ = std::for_each(fields_.begin(), fields_.end(), detail::index_ctor(n)).result();
  }

  const field_base& rowid() const { return rowid_; }

  const char* name() const override { return name_; }
  const field_list& fields() const override { return fields_; }
  const std::string& create() const override { return create_; }
  const std::string& create_index() const override { return create_index_; }
  const std::string& insert() const override { return insert_; }
  const std::string& update() const override { return update_; }
  const std::string& remove() const override { return remove_; }
  std::string insert(const std::string& prefix) const override {
    detail::sql_ctor sql = std::for_each(fields_.begin(), fields_.end(), detail::sql_ctor());
    return "insert into " + prefix + "." + name_ + " (" + sql.columns() + ") values(" +
           sql.values() + ");";
  }
  std::string create(const std::string& prefix) const override {
    detail::sql_ctor sql = std::for_each(fields_.begin(), fields_.end(), detail::sql_ctor());
    return "create table " + prefix + "." + name_ + " (" + sql.fileds() + ");";
  }
  // Indexes of the table in another database: the index lives there too.
  std::string create_index(const std::string& prefix) const override {
    std::string result;
    for (const field_ptr& f : fields_)
      if (f->is_indexed())
        result += "create index " + prefix + ".opl_" + name_ + "_" + f->name() + " on " + name_ +
                  " ( " + f->name() + " );";
    return result;
  }

 private:
  explicit mapping(const char* name) : name_(name) {
    if (!name) OPL_THROW(opl_invalid_argument_error_type, "wrong mapping name");
  }

  const field_base& do_find(const char* name) const {
    if (!name) OPL_THROW(opl_invalid_argument_error_type, "wrong field name");
    if (text::str_icompare(name, "rowid") == 0) return rowid_;
    auto it = by_name_.find(name);
    if (it == by_name_.end()) OPL_THROW(opl_runtime_error_type, "not found");
    return *it->second;
  }

  detail::rawid_field rowid_;
  std::map<std::string, field_ptr> by_name_;
  field_list fields_;
  std::string create_, create_index_, insert_, update_, remove_;
  const char* name_;
};

// The declaration of one table of S; see the top of this file.
template <class R, class S>
class table {
 public:
  using mapping_type = typename schema<S>::template mapping<R>;

  table(const char* name, schema<S>* owner) : mapping_(mapping_type::get(name)) {
    owner->add(&mapping_);
  }
  ~table() { mapping_.make_sql_text(); }
  table(const table&) = delete;
  table& operator=(const table&) = delete;

  template <class T>
  table& field(T R::*member, const char* name, bool indexed) {
    mapping_.do_add(typed_field<R, T>(member, name, false, indexed));
    return *this;
  }
  template <class T>
  table& primary_key(T R::*member, const char* name, bool indexed) {
    mapping_.do_add(typed_field<R, T>(member, name, true, indexed));
    return *this;
  }

 private:
  mapping_type& mapping_;
};

}  // namespace opl
}  // namespace fabric
