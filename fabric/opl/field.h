// Records and their fields: a record type R derives from persistent<R> and
// adds data members; a typed_field binds one member to one column. A field
// does not know where its value goes: resolve() hands the member to a visitor
// (a link) that reads it from a row or binds it to a statement by value type.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "fabric/opl/opl_error.h"

namespace fabric {
namespace opl {

namespace detail {
struct persistent_accessor;
}

// Base of every stored record: the row id of the row the record came from or
// went to (its ouid), -1 for a new record.
template <class R>
class persistent {
 private:
  friend struct detail::persistent_accessor;
  long long ouid_ = -1;
};

namespace detail {

// The one way to the ouid.
struct persistent_accessor {
  template <class R>
  static long long& ref_ouid(persistent<R>& p) {
    return p.ouid_;
  }
  template <class R>
  static long long ref_ouid(const persistent<R>& p) {
    return p.ouid_;
  }
  template <class R>
  static void set_ouid(persistent<R>& p, long long ouid) {
    p.ouid_ = ouid;
  }
};

}  // namespace detail

// Root of every visitor.
class link {
 public:
  virtual ~link() = default;
  // The record type of a typed_link, typeid(void) for other visitors: lets
  // a field reach its visitor without a dynamic_cast for every column.
  virtual const std::type_info& record_type() const noexcept { return typeid(void); }
};

// The face of a visitor for one value type.
template <class T>
class typed_value {
 public:
  virtual void apply(const char* name, T& value) = 0;
  virtual ~typed_value() = default;
};

// The face of a visitor for raw buffers.
class typed_array {
 public:
  virtual ~typed_array() = default;
  virtual void apply(const char* name, void* buffer, int length) = 0;
  template <class T>
  void apply(const char*, T&) {}
};

class field_base {
 public:
  virtual const char* type() const = 0;
  virtual const char* name() const = 0;
  virtual bool is_primary_key() const = 0;
  virtual bool is_indexed() const = 0;
  // Moves the field's value through `visitor`.
  virtual void resolve(link& visitor) const = 0;
  // A new copy, owned by the caller.
  virtual field_base* clone() const = 0;
  virtual ~field_base() = default;
};

using field_ptr = std::shared_ptr<field_base>;
using field_list = std::vector<field_ptr>;

namespace detail {

struct field_type_int {
  static const char* name() { return "int"; }
};
struct field_type_text {
  static const char* name() { return "text"; }
};
struct field_type_blob {
  static const char* name() { return "blob"; }
};

// The declared type of a member type: integers (bool included) "int",
// strings "text", byte vectors "blob".
template <class T, class Enable = void>
struct field_type;
template <class T>
struct field_type<T, std::enable_if_t<std::is_integral_v<T>>> : field_type_int {};
template <>
struct field_type<std::string> : field_type_text {};
template <>
struct field_type<std::wstring> : field_type_text {};
template <>
struct field_type<std::vector<unsigned char>> : field_type_blob {};
template <>
struct field_type<std::vector<char>> : field_type_blob {};

// The implicit rowid column: it can be named in a filter or an order, but
// carries no member.
class rawid_field final : public field_base {
 public:
  const char* type() const override { return "int"; }
  const char* name() const override { return "rowid"; }
  bool is_primary_key() const override { return true; }
  bool is_indexed() const override { return false; }
  void resolve(link&) const override {
    OPL_THROW(opl_runtime_error_type, "not implemented");
  }
  field_base* clone() const override { return new rawid_field; }
};

}  // namespace detail

template <class R, class T>
class typed_field;

// A visitor for records of type R.
template <class R>
class typed_link : public link {
 public:
  explicit typed_link(R* record) : record_(record) {}

  const std::type_info& record_type() const noexcept final { return typeid(R); }

  template <class T>
  void resolve(const typed_field<R, T>& field) {
    if (!record_) return;
    T* member = field.deref(record_);
    if (auto* face = value_face<T>()) {
      face->apply(field.name(), *member);
    } else if (auto* array = array_face()) {
      array->template apply<T>(field.name(), *member);
    } else {
      throw opl_error<opl_unexpected_filed_type>(
          kUnexpectedFieldCode, std::string("unknown type for field '") + field.name() + "'",
          __FILE__, __LINE__);
    }
  }

 protected:
  R* record_;

 private:
  // A visitor reads a row's every column through these faces, and a
  // dynamic_cast across a visitor's many bases compares type names as
  // strings; each face is looked for once per value type and visitor.
  // A copy looks again: the faces found are the original's.
  class face_cache {
   public:
    face_cache() = default;
    face_cache(const face_cache&) {}
    face_cache& operator=(const face_cache&) { return *this; }

    template <class T>
    typed_value<T>* value(typed_link& self) {
      const std::type_info* type = &typeid(T);
      for (slot& s : slots_) {
        if (s.type == type) return static_cast<typed_value<T>*>(s.face);
        if (s.type == nullptr) {
          auto* face = dynamic_cast<typed_value<T>*>(&self);
          s = {type, face};
          return face;
        }
      }
      return dynamic_cast<typed_value<T>*>(&self);
    }
    typed_array* array(typed_link& self) {
      if (!array_known_) {
        array_ = dynamic_cast<typed_array*>(&self);
        array_known_ = true;
      }
      return array_;
    }

   private:
    struct slot {
      const std::type_info* type = nullptr;
      void* face = nullptr;
    };
    // More than a visitor's value types in one record.
    std::array<slot, 8> slots_{};
    typed_array* array_ = nullptr;
    bool array_known_ = false;
  };

  template <class T>
  typed_value<T>* value_face() {
    return faces_.template value<T>(*this);
  }
  typed_array* array_face() { return faces_.array(*this); }

  face_cache faces_;
};

template <class R, class T>
class typed_field final : public field_base {
 public:
  // `name` is not copied and must outlive the field (a string literal).
  typed_field(T R::*member, const char* name, bool primary_key, bool indexed)
      : name_(name), member_(member), primary_key_(primary_key), indexed_(indexed) {}
  // A copy knows its declared type.
  typed_field(const typed_field& other)
      : name_(other.name_),
        member_(other.member_),
        primary_key_(other.primary_key_),
        type_(detail::field_type<T>::name()),
        indexed_(other.indexed_) {}

  const char* type() const override { return type_.c_str(); }
  const char* name() const override { return name_; }
  bool is_primary_key() const override { return primary_key_; }
  bool is_indexed() const override { return indexed_; }
  // Throws std::bad_cast when `visitor` is not a visitor of R.
  void resolve(link& visitor) const override {
    if (visitor.record_type() == typeid(R))
      static_cast<typed_link<R>&>(visitor).resolve(*this);
    else
      dynamic_cast<typed_link<R>&>(visitor).resolve(*this);
  }
  field_base* clone() const override { return new typed_field(*this); }

  T* deref(R* record) const { return &(record->*member_); }

 private:
  const char* name_;
  T R::*member_;
  bool primary_key_;
  std::string type_;
  bool indexed_;
};

}  // namespace opl
}  // namespace fabric
