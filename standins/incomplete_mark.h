// The mark of a store that misses what it failed to keep (a full disk): the
// event log's events, the statistics' counts. It is an empty file beside the
// store, "<store>.incomplete", which needs no room for data and so can be
// made where the store's own write failed, and outlives a restart; it is in
// memory as well, for when even that file cannot be made. Only the store's
// owner clears it, once what is missing no longer counts (the log rotated,
// the statistics dropped).
//
// Not locked: the store's owner uses it under its own lock.
#pragma once

#include <string>

namespace Standins {

class IncompleteMark {
 public:
  // The mark of the store at `store_path`, set when its file is there; an
  // empty path keeps the mark in memory only.
  explicit IncompleteMark(std::string store_path);

  bool IsSet() const { return set_; }
  // Sets the mark and makes its file (never through a link).
  void Set();
  // Clears the mark and removes its file.
  void Clear();

  // "<store>.incomplete"; empty for a mark in memory only.
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  bool set_ = false;
};

}  // namespace Standins
