#include "admin_tools/console_plugin/eventlog/event_log_commands.h"

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iostream>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <boost/algorithm/string/trim.hpp>
#include <boost/format.hpp>

#include "admin_tools/console_plugin/app_error.h"
#include "admin_tools/console_plugin/command_args.h"
#include "admin_tools/console_plugin/eventlog/event_field_map.h"
#include "admin_tools/console_plugin/eventlog/stored_event_dispatch.h"
#include "admin_tools/console_plugin/exception_converter.h"
#include "admin_tools/console_plugin/transp_utils.h"
#include "bl_iface/task_manager_proxy.h"
#include "common_files/conv.h"
#include "common_files/exception.h"
#include "common_files/folder.h"
#include "event_storage/src/client/sync_client.h"
#include "event_storage/src/db_info.h"
#include "event_storage/src/db_storage.h"
#include "fabric/error/error.h"
#include "include/vigil/time_conv.h"

namespace {

using Vigil::EventStorage::DBStorage;
using Vigil::EventStorage::DbInfo;
using EventStorageClient = Vigil::EventStorage::Client::SyncClient;

constexpr std::uint32_t kNoLimit = std::numeric_limits<std::uint32_t>::max();
constexpr std::uint32_t kPage = 5000;

[[noreturn]] void Raise(const boost::format& message, const application_error::context& where) {
  throw application_error(message.str(), where);
}

std::unique_ptr<EventStorageClient> get_event_storage_client() {
  auto transport = get_bl_transport();
  Loom::Task::IdType id = 0, runtime_id = 0;
  if (!get_task_id_by_class(transport, BLIface::Task::TaskClass::EventStorage, id, runtime_id))
    throw application_error("Couldn't access the EventStorage task.", APP_ERROR_CONTEXT());
  return std::make_unique<EventStorageClient>(static_cast<unsigned long long>(id),
                                              static_cast<unsigned long long>(runtime_id),
                                              transport);
}

// The --db path, or empty without the option. The file must exist as a
// readable regular file.
std::string read_db_option(const boost::program_options::variables_map& options) {
  if (options.count("db") == 0) return std::string();
  const std::string path = boost::trim_copy(options["db"].as<std::string>());
  if (path.empty()) Raise(boost::format("Invalid value of --%1% option.") % "db", APP_ERROR_CONTEXT());
  TryAccess(path, R_OK, true);
  return path;
}

// The user's filter of `option` as the object store's filter text.
std::wstring read_filter(const boost::program_options::variables_map& options,
                         const char* option) {
  if (options.count(option) == 0) return std::wstring();
  const std::string text = options[option].as<std::string>();
  if (text.empty()) return std::wstring();
  opl::parser parsed(text);
  if (!parsed.get_order().empty())
    throw application_error("Event storage couldn't process order expression", APP_ERROR_CONTEXT());
  return CommonFiles::conv::ConvertStringW()(make_event_converter()->convert(parsed));
}

std::uint32_t read_number(const boost::program_options::variables_map& options,
                          const char* option, std::uint32_t absent) {
  if (options.count(option) == 0) return absent;
  const std::string text = options[option].as<std::string>();
  std::uint32_t value = 0;
  bool ok = !text.empty();
  for (char c : text) {
    if (c < '0' || c > '9' || value > (kNoLimit - (c - '0')) / 10) {
      ok = false;
      break;
    }
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
  }
  if (!ok)
    Raise(boost::format("The value of --%1% is incorrect: %2%.") % option % text, APP_ERROR_CONTEXT());
  return value;
}

// Why a database file in write-ahead log mode cannot be read here, or
// nothing. Such a file is read together with its "-wal" and "-shm" files
// (the owner's last writes may be in the first); without a "-shm" file a
// reader must make one beside the database, which a user who may not write
// in its folder cannot do, and SQLite then reports it as read-only, not as
// what it is.
std::optional<std::string> WalRefusal(const std::string& path) {
  unsigned char header[20] = {};
  {
    std::ifstream in(path, std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(header), sizeof header)) return std::nullopt;
  }
  // Bytes 18 and 19 of the header: the write and read versions, 2 for WAL.
  static const char kMagic[] = "SQLite format 3";
  if (std::memcmp(header, kMagic, sizeof kMagic) != 0 || header[18] != 2 || header[19] != 2)
    return std::nullopt;
  std::string folder, name;
  CommonFiles::SplitPath(path, folder, name);
  const bool shm_readable = ::access((path + "-shm").c_str(), R_OK) == 0;
  if (shm_readable || ::access(folder.c_str(), W_OK | X_OK) == 0) return std::nullopt;
  return (boost::format("Database file %1% is in write-ahead log mode and %1%-shm is missing: "
                        "reading it needs the right to write in %2%.") %
          path % folder)
      .str();
}

// Opens the database object of `path`, reporting any failure of opening as
// "Database file %1% is corrupted or invalid." (or WalRefusal's reason).
template <class Database>
std::unique_ptr<Database> open_database(CommandHandlerBase& handler, const std::string& path,
                                        typename Database::Access access) {
  const std::string message =
      (boost::format("Database file %1% is corrupted or invalid.") % path).str();
  if (const std::optional<std::string> refusal = WalRefusal(path))
    throw application_error(*refusal, APP_ERROR_CONTEXT());
  exc::auto_inserter<CatcherList> mapper(
      handler.ExMon(), exc::create(ExMapper<db_storage::DBStorageException>(message)));
  try {
    return std::make_unique<Database>(path, access);
  } catch (const db_storage::DBStorageException&) {
    throw;
  } catch (const fabric::Error& e) {
    // The date tables raise the database layer's own errors.
    CF_THROW(db_storage::DBStorageException, e.what());
  }
}

// The event-storage task answers a count or an extraction with
// LogIncomplete when its log misses events it failed to store (a full disk);
// the answer's rows are whole, the log is not.
bool IsIncompleteLog(const Vigil::EventStorage::Exception& e) {
  return e.Code() == Vigil::EventStorage::ErrorType::LogIncomplete;
}

[[noreturn]] void RaiseIncompleteLog() {
  throw application_error(
      "The event log is incomplete: the product could not store some events in it.",
      APP_ERROR_CONTEXT());
}

// Counts the rows that reach `next`: an extraction answered LogIncomplete
// has delivered its rows, but its count is lost with the reply.
class CountingNotifier : public Vigil::EventStorage::IObjectNotifier {
 public:
  explicit CountingNotifier(Vigil::EventStorage::IObjectNotifier& next) : next_(next) {}
  void Receive(Vigil::EventStorage::ID_t type, Vigil::EventStorage::ID_t id,
               const Vigil::EventStorage::BinaryBuffer_t& record) override {
    next_.Receive(type, id, record);
    ++received_;
  }
  std::size_t Received() const { return received_; }

 private:
  Vigil::EventStorage::IObjectNotifier& next_;
  std::size_t received_ = 0;
};

std::string DateText(std::uint64_t date) {
  if (date == 0) return "Unknown";
  return Vigil::TimeToStr(static_cast<time_t>(date), false);
}

class ELPeriodHandler : public CommandHandler {
 public:
  using CommandHandler::CommandHandler;
  const char* GetName() const override { return "period"; }

 protected:
  int doExecute() override {
    const std::string path = read_db_option(GetOptions());
    std::uint64_t begin = 0, end = 0;
    if (path.empty()) {
      auto client = get_event_storage_client();
      begin = client->GetBeginDate();
      end = client->GetEndDate();
    } else {
      auto info = open_database<DbInfo>(*this, path, DbInfo::Access::ReadOnly);
      begin = info->GetBeginDate();
      end = info->GetEndDate();
    }
    std::cout << boost::format("Begin date: %1%\nEnd date: %2%") % DateText(begin) % DateText(end)
              << std::endl;
    return 0;
  }
};

// count and remove: the same steps, one call apart.
template <bool kRemove>
class ELFilterHandler : public CommandHandler {
 public:
  using CommandHandler::CommandHandler;
  const char* GetName() const override { return kRemove ? "remove" : "count"; }

 protected:
  int doExecute() override {
    struct Args {
      std::wstring filter;
      std::string db;
    } args;
    args.db = read_db_option(GetOptions());
    args.filter = read_filter(GetOptions(), GetName());
    std::size_t n = 0;
    if (args.db.empty()) {
      auto client = get_event_storage_client();
      try {
        n = kRemove ? client->Remove(args.filter) : client->Count(args.filter);
      } catch (const Vigil::EventStorage::Exception& e) {
        // No number: one that misses the events lost would be a wrong one.
        if (IsIncompleteLog(e)) RaiseIncompleteLog();
        throw;
      }
    } else {
      auto db = open_database<DBStorage>(
          *this, args.db, kRemove ? DBStorage::Access::ReadWrite : DBStorage::Access::ReadOnly);
      n = kRemove ? db->Remove(args.filter) : db->Count(args.filter);
    }
    std::cout << boost::format(kRemove ? "Records deleted: %1%" : "Records found: %1%") % n
              << std::endl;
    return 0;
  }
};

class ELQueryHandler : public CommandHandler {
 public:
  using CommandHandler::CommandHandler;
  const char* GetName() const override { return "query"; }

 protected:
  int doExecute() override {
    struct Args {
      std::wstring filter;
      std::uint32_t offset = 0;
      std::uint32_t limit = kNoLimit;
      FileArgs file;
      std::string db;
    };
    const auto& options = GetOptions();
    FileArgs file(options);
    std::string db = read_db_option(options);
    std::wstring filter = read_filter(options, "query");
    // Newest first: rowid order is insertion order.
    if (!db.empty()) filter += L" {rowid,d}";
    Args args{std::move(filter), read_number(options, "offset", 0),
              read_number(options, "limit", kNoLimit), std::move(file), std::move(db)};
    if (kNoLimit - args.limit < args.offset) args.limit = kNoLimit - args.offset;

    OutputStream output(args.file.file);
    NotifierImpl printer(output, args.file.format);
    std::unique_ptr<EventStorageClient> client;
    std::unique_ptr<DBStorage> database;
    if (args.db.empty())
      client = get_event_storage_client();
    else
      database = open_database<DBStorage>(*this, args.db, DBStorage::Access::ReadOnly);

    // What counts is what was printed: a page the service says holds more
    // events than it carries (or fewer) ends the query, which would
    // otherwise ask again for as long as the service answers so.
    const std::uint32_t page = std::min(args.limit, kPage);
    std::uint64_t fetched = 0;
    bool more = true;
    bool incomplete = false;
    while (more && fetched < args.limit) {
      const auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(args.limit - fetched, page));
      // offset + limit stays below 2^32 (see above), and fetched below limit.
      const auto at = static_cast<std::uint32_t>(args.offset + fetched);
      CountingNotifier counted(printer);
      std::size_t claimed = 0;
      if (client) {
        try {
          claimed = client->Extract(args.filter, at, n, counted);
        } catch (const Vigil::EventStorage::Exception& e) {
          if (!IsIncompleteLog(e)) throw;
          // The page carries what the log holds; its count is not known.
          incomplete = true;
          claimed = counted.Received();
        }
      } else {
        claimed = database->Extract(counted, args.filter, at, n);
      }
      fetched += counted.Received();
      more = counted.Received() == n && claimed == n;
    }
    // What the log holds is kept (the file too), then the command fails: the
    // log misses events.
    output.Commit();
    if (fetched != 0)
      std::cout << boost::format("As a result of the query, %1% events were fetched.") % fetched
                << std::endl;
    else
      std::cout << "No events were fetched as a result of the query." << std::endl;
    if (incomplete) RaiseIncompleteLog();
    return 0;
  }
};

class ELRotateHandler : public CommandHandler {
 public:
  using CommandHandler::CommandHandler;
  const char* GetName() const override { return "rotate"; }

 protected:
  int doExecute() override {
    get_event_storage_client()->Rotate();
    return 0;
  }
};

}  // namespace

CommandHandlerPtr CreateELPeriodHandler(std::shared_ptr<CommandContext> context) {
  return std::make_shared<ELPeriodHandler>(std::move(context));
}
CommandHandlerPtr CreateELCountHandler(std::shared_ptr<CommandContext> context) {
  return std::make_shared<ELFilterHandler<false>>(std::move(context));
}
CommandHandlerPtr CreateELQueryHandler(std::shared_ptr<CommandContext> context) {
  return std::make_shared<ELQueryHandler>(std::move(context));
}
CommandHandlerPtr CreateELRemoveHandler(std::shared_ptr<CommandContext> context) {
  return std::make_shared<ELFilterHandler<true>>(std::move(context));
}
CommandHandlerPtr CreateELRotateHandler(std::shared_ptr<CommandContext> context) {
  return std::make_shared<ELRotateHandler>(std::move(context));
}

