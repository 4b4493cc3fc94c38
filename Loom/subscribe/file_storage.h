// Disk storage of persistent subscriptions: one folder per subscription
// holding its filter, its receiver and its queue of undelivered messages,
// and an index file naming the subscriptions.
//
//   index_path          one identifier per line, "\n"-terminated, ascending;
//                       absent when there is no storage
//   prefix + id + "/"   the storage folder (mode 0700)
//     filter            the filter's byte form
//     receiver          the receiver's byte form
//     m0000000042       one undelivered message ("m%010d"), the message's
//                       binary form; numbers grow in storing order, so the
//                       names sort oldest first
//
// A prefix without "/" is taken relative to the index file's folder.
// A queue holds at most kMaxQueuedMessages; the oldest go first.
//
// Files are written beside their name (CommonFiles::OutputTarget: a fresh
// name created exclusively, synced) and renamed into place, so a crash never
// leaves a half-written file under a message name, and a failed write or
// close removes the partial file and raises.
//
// Concurrency: a storage guards its name set and its message numbering with
// its own mutex (no file is written or removed under it, except by
// expire_old); everything else relies on the subscriber's process-wide lock.
// Lock order: the subscriber's lock, then a storage's.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "Loom/subscribe/string_id_generator.h"
#include "common_files/exception.h"
#include "common_files/mutex.h"
#include "spoor/category.h"

namespace Loom::Subscribe {

inline constexpr std::size_t kMaxQueuedMessages = 30000;

// How a message type becomes bytes and back; specialised per message type.
//   static std::vector<unsigned char> Encode(const std::shared_ptr<Message>&);
//   static std::shared_ptr<Message> Decode(const std::vector<unsigned char>&);
template <class Message>
struct MessageCodec;

namespace detail {

struct subscribe_logger {
  static const char* name() { return "subscribe"; }
};
using SubscribeTrace = spoor::Category<subscribe_logger>;

// Creates the folder (mode 0700) unless it exists, then lists it; throws
// std::runtime_error "can't open dir <folder>" when it cannot be listed.
std::vector<std::string> ListFolder(const std::string& folder);
// Writes `bytes` to `path` through a temporary file and a rename. Throws
// CommonFiles::Exception "can't open file<path>" or "can't write file<path>".
void WriteFileReplacing(const std::string& path, const std::vector<unsigned char>& bytes);
// Throws CommonFiles::Exception "can't open file<path>".
void ReadWholeFile(const std::string& path, std::vector<unsigned char>& bytes);
void RemoveFile(const std::string& path);
// Removes every entry of the folder (ignoring failures), then the folder;
// 0 on success, -1 otherwise. Links are removed, never followed.
int RemoveFolder(const std::string& folder);
// "m%010u"
std::string MessageName(unsigned id);
// The number of a message name; throws boost::bad_lexical_cast.
unsigned MessageNumber(const std::string& name);
// True for "m" followed by ten digits that fit 32 bits.
bool IsMessageName(const std::string& name);
// Index lines that are valid identifiers, in file order; bad lines are
// traced and skipped. A missing file gives nothing.
std::vector<std::string> ReadIndex(const std::string& path);
// Writes the identifiers (WriteFileReplacing), or removes the file when
// there are none; a file that cannot be written is left as it was (traced).
void WriteIndex(const std::string& path, const std::vector<std::string>& ids);
// The prefix made relative to the index file's folder.
std::string StoragePrefix(const std::string& index_path, const std::string& prefix);

}  // namespace detail

template <class Message>
class SyncStorageHandler {};

template <class Message>
class SyncFileStorage {
 public:
  using MessagePtr = std::shared_ptr<Message>;

  SyncFileStorage(const std::string& path, const std::shared_ptr<SyncStorageHandler<Message>>&) {
    initialize(path);
  }

  void write_data(const std::string& name, const std::vector<unsigned char>& bytes) {
    detail::WriteFileReplacing(folder_ + name, bytes);
  }
  void read_data(const std::string& name, std::vector<unsigned char>& bytes) {
    detail::ReadWholeFile(folder_ + name, bytes);
  }

  // The message's number is taken under the lock before the file is
  // written, so two writers never pick the same name; a failed write leaves
  // a gap in the numbers, which only order the names.
  void write_message(const MessagePtr& message) EXCLUDES(mutex_) {
    std::string name;
    {
      CommonFiles::MutexLock guard(mutex_);
      name = convert_id_to_string(++last_id_);
    }
    write_data(name, MessageCodec<Message>::Encode(message));
    CommonFiles::MutexLock guard(mutex_);
    names_.insert(name);
  }
  void read_message(const std::string& name, MessagePtr& message) {
    std::vector<unsigned char> bytes;
    read_data(name, bytes);
    message = MessageCodec<Message>::Decode(bytes);
  }
  void delete_message(const std::string& name) EXCLUDES(mutex_) {
    detail::RemoveFile(folder_ + name);
    CommonFiles::MutexLock guard(mutex_);
    names_.erase(name);
  }

  bool is_undelivered_messages() EXCLUDES(mutex_) {
    CommonFiles::MutexLock guard(mutex_);
    return !names_.empty();
  }
  void get_all_undelivered(std::set<std::string>& names) EXCLUDES(mutex_) {
    CommonFiles::MutexLock guard(mutex_);
    names = names_;
  }

  // Leaves room for one more message.
  void rotate() EXCLUDES(mutex_) {
    CommonFiles::MutexLock guard(mutex_);
    if (names_.size() >= kMaxQueuedMessages)
      expire_old_locked(static_cast<int>(names_.size() - (kMaxQueuedMessages - 1)));
  }
  void expire_old(int count) EXCLUDES(mutex_) {
    CommonFiles::MutexLock guard(mutex_);
    expire_old_locked(count);
  }

  int delete_storage() { return detail::RemoveFolder(folder_); }
  bool write_in_progress() const { return false; }

  static std::string convert_id_to_string(unsigned id) { return detail::MessageName(id); }
  static unsigned convert_string_to_id(const std::string& name) {
    return detail::MessageNumber(name);
  }

  const std::string& folder() const { return folder_; }

 private:
  void initialize(const std::string& path) EXCLUDES(mutex_) {
    CommonFiles::MutexLock guard(mutex_);
    folder_ = path + "/";
    names_.clear();
    for (const std::string& name : detail::ListFolder(folder_))
      if (detail::IsMessageName(name)) names_.insert(name);
    last_id_ = names_.empty() ? 0 : convert_string_to_id(*names_.rbegin());
  }

  // Removes the oldest `count` messages.
  void expire_old_locked(int count) REQUIRES(mutex_) {
    for (int i = 0; i < count && !names_.empty(); ++i) {
      detail::RemoveFile(folder_ + *names_.begin());
      names_.erase(names_.begin());
    }
  }

  mutable CommonFiles::Mutex mutex_;
  std::set<std::string> names_ GUARDED_BY(mutex_);
  unsigned last_id_ GUARDED_BY(mutex_) = 0;
  // Set by initialize, before the storage is shared.
  std::string folder_;
};

template <class Storage, class Id>
class IStorageFactory {
 public:
  virtual std::shared_ptr<Storage> create_storage(const Id& id) = 0;
  virtual void delete_storage(const Id& id) = 0;
  virtual void fill_storages(std::map<Id, std::shared_ptr<Storage>>& storages) = 0;
  virtual ~IStorageFactory() = default;
};

template <class Message, template <class> class StorageT>
class BaseFactory : public IStorageFactory<StorageT<Message>, std::string> {
 public:
  using Storage = StorageT<Message>;
  using StorageP = std::shared_ptr<Storage>;
  using HandlerP = std::shared_ptr<SyncStorageHandler<Message>>;

  BaseFactory(const std::string& index_path, const HandlerP& handler, const std::string& prefix)
      : index_path_(index_path),
        prefix_(detail::StoragePrefix(index_path, prefix)),
        handler_(handler) {}

  // Refuses an identifier that cannot name a folder (std::invalid_argument).
  StorageP create_storage(const std::string& id) override {
    if (!IsValidSubscriptionId(id)) throw std::invalid_argument("invalid subscription id");
    auto storage = std::make_shared<Storage>(prefix_ + id, handler_);
    storages_.emplace(id, storage);
    return storage;
  }
  void delete_storage(const std::string& id) override {
    auto it = storages_.find(id);
    if (it == storages_.end()) return;
    it->second->delete_storage();
    storages_.erase(it);
  }
  void fill_storages(std::map<std::string, StorageP>& storages) override { storages = storages_; }

 protected:
  std::map<std::string, StorageP> storages_;
  std::string index_path_;
  std::string prefix_;
  HandlerP handler_;
};

template <class Message, template <class> class StorageT>
class FileStorageFactory : public BaseFactory<Message, StorageT> {
  using Base = BaseFactory<Message, StorageT>;

 public:
  FileStorageFactory(const std::string& index_path, const typename Base::HandlerP& handler,
                     const std::string& prefix)
      : Base(index_path, handler, prefix) {
    for (const std::string& id : detail::ReadIndex(this->index_path_))
      this->storages_[id] = std::make_shared<typename Base::Storage>(this->prefix_ + id, handler);
  }
  ~FileStorageFactory() override {
    try {
      save_index();
    } catch (...) {
    }
  }

  typename Base::StorageP create_storage(const std::string& id) override {
    auto storage = Base::create_storage(id);
    save_index();
    return storage;
  }
  void delete_storage(const std::string& id) override {
    Base::delete_storage(id);
    save_index();
  }

  void save_index() {
    if (this->index_path_.empty()) return;
    std::vector<std::string> ids;
    for (const auto& [id, storage] : this->storages_) ids.push_back(id);
    detail::WriteIndex(this->index_path_, ids);
  }
};

}  // namespace Loom::Subscribe
