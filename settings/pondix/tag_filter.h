// Tag filters: a filter claims a run of consecutive fields of one structure
// level (its first tag to its last tag), collects their values while the
// generated serializer writes them in tag order and writes them as one folded
// entry; on reading it unfolds that entry into one value per field, which the
// deserializer takes in the same order. This is what lets settings files hold
// a scan area's path or a schedule's start time as a single text value.
//
// The container's runs live for one top-level call of one thread (the
// ordered file strategy keeps one container per thread and empties it at the
// start and end of every outermost Serialize, Deserialize or schema check), so
// threads never see each other's runs and a call that failed half-way leaves
// nothing behind.
#pragma once

#include <any>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "common_files/exception.h"
#include "fabric/serialization/container.h"
#include "fabric/serialization/tag.h"

namespace Vigil::Settings {

// Values of any type, first in, first out.
using AnyStorage = std::deque<std::any>;

class TagFilter {
 public:
  using names_type = std::vector<std::wstring>;

  // A filter over a single field has the same tag twice.
  TagFilter(const fabric::Serialization::Tag& first, const fabric::Serialization::Tag& last)
      : first_(first), last_(last) {}
  virtual ~TagFilter() = default;

  // Rewrites the allowed field names of one structure level into the names
  // that stand in a file; true when it did. The base translates nothing.
  virtual bool Translate(const names_type& names, names_type& translated) const;
  // Receives one value per field of the run, in tag order, each of the
  // field's own type (enumerations as their narrow names), and writes the
  // folded entry. Throws when the values break the filter's rules.
  virtual void Save(AnyStorage& values, fabric::Serialization::Container& container) const = 0;
  // Reads the folded entry and appends one value per field of the run, in
  // tag order, of the type each field will ask for.
  virtual void Load(AnyStorage& values, const fabric::Serialization::Container& container) const = 0;

  // Equal ids and exactly equal names.
  static bool TagCompare(const fabric::Serialization::Tag& a, const fabric::Serialization::Tag& b);
  bool FromTag(const fabric::Serialization::Tag& tag) const { return TagCompare(first_, tag); }
  bool ToTag(const fabric::Serialization::Tag& tag) const { return TagCompare(last_, tag); }

 protected:
  fabric::Serialization::Tag first_;
  fabric::Serialization::Tag last_;
};

using TagFilterPtr = std::shared_ptr<const TagFilter>;
// In priority order: the first filter whose first tag matches claims a field.
using TagFilterList = std::vector<TagFilterPtr>;
using TagFilterListPtr = std::shared_ptr<const TagFilterList>;

class TagFilterContainer {
 public:
  // Empties a list of values and clears an active filter when it goes, unless
  // disarmed: how a run closes on success and on every error alike.
  class Cleaner {
   public:
    Cleaner(AnyStorage& values, TagFilterPtr& active) : values_(values), active_(active) {}
    ~Cleaner() {
      if (armed_) {
        values_.clear();
        active_.reset();
      }
    }
    Cleaner(const Cleaner&) = delete;
    Cleaner& operator=(const Cleaner&) = delete;
    // Keeps the run open.
    void Disarm() { armed_ = false; }

   private:
    AnyStorage& values_;
    TagFilterPtr& active_;
    bool armed_ = true;
  };

  explicit TagFilterContainer(TagFilterListPtr filters) : filters_(std::move(filters)) {}

  // The first filter's translation that succeeds; false when none does.
  bool Translate(const TagFilter::names_type& names, TagFilter::names_type& translated) const;
  // The first filter whose first tag is `tag`, or an empty pointer.
  TagFilterPtr Find(const fabric::Serialization::Tag& tag) const;
  // Closes both runs.
  void Reset() noexcept;

  // Writes one field: with the field's adapter when no filter claims it,
  // otherwise into the open run, whose filter writes the folded entry at
  // the run's last tag. The run is closed after that, or on any error.
  template <class V, class Adapter>
  void Set(fabric::Serialization::Container& container, const fabric::Serialization::Tag& tag,
           const V& value, const Adapter*) {
    if (!active_write_) {
      TagFilterPtr filter = Find(tag);
      if (!filter) {
        Adapter::Write(container, tag, value);
        return;
      }
      active_write_ = std::move(filter);
      write_values_.clear();
    }
    Cleaner cleaner(write_values_, active_write_);
    write_values_.emplace_back(value);
    if (active_write_->ToTag(tag)) {
      active_write_->Save(write_values_, container);
      return;
    }
    cleaner.Disarm();
  }

  // Reads one field: with the field's adapter when no filter claims it;
  // otherwise the first tag of a run has its filter unfold the entry, and
  // each field of the run takes the next value. Throws CommonFiles::Exception
  // when the run has no value left or values remain at its last tag, and
  // std::bad_any_cast for a value of another type; any error closes the run.
  template <class V, class Adapter>
  void Get(const fabric::Serialization::Container& container,
           const fabric::Serialization::Tag& tag, V& value, const Adapter*) {
    if (!active_read_) {
      TagFilterPtr filter = Find(tag);
      if (!filter) {
        Adapter::Read(container, tag, value);
        return;
      }
      active_read_ = std::move(filter);
      Cleaner cleaner(read_values_, active_read_);
      read_values_.clear();
      active_read_->Load(read_values_, container);
      cleaner.Disarm();
    }
    Cleaner cleaner(read_values_, active_read_);
    if (read_values_.empty())
      CF_THROW(CommonFiles::Exception, "ERROR: it is not possible to get more than loaded");
    value = std::any_cast<const V&>(read_values_.front());
    read_values_.pop_front();
    if (active_read_->ToTag(tag)) {
      if (!read_values_.empty())
        CF_THROW(CommonFiles::Exception, "ERROR: a part of parameters was not read");
      return;
    }
    cleaner.Disarm();
  }

  // Schema check of a nested structure or list: a claimed field is a folded
  // entry in the file, not a level, so nothing inside it is checked.
  template <class Validator>
  void Validate(const fabric::Serialization::Container& container,
                const fabric::Serialization::Tag& tag) {
    if (!active_read_) {
      TagFilterPtr filter = Find(tag);
      if (!filter) {
        Validator::Validate(container, tag);
        return;
      }
      active_read_ = std::move(filter);
    }
    if (active_read_->ToTag(tag)) active_read_.reset();
  }

 private:
  AnyStorage write_values_;
  AnyStorage read_values_;
  TagFilterListPtr filters_;
  TagFilterPtr active_write_;
  TagFilterPtr active_read_;
};

}  // namespace Vigil::Settings
