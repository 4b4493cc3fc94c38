/*
 * Carries out the quarantine and backup commands as synchronous requests to the quarantine task.
 * Each command reads and checks its options first and throws application_error on bad input, so
 * nothing is sent for a malformed command line. It then connects through get_quarantine_client,
 * sends its request and looks at the error in the reply: a non-zero type goes to Failed, otherwise
 * the result is printed and 0 returned. FilterArgs supplies the filter for query, export and
 * mass-remove, while get-stat builds its own; the filters share one field converter.
 */
#include "admin_tools/console_plugin/commands/quarantine_handler.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <vector>

#include <boost/algorithm/string/predicate.hpp>
#include <boost/format.hpp>

#include "Loom/protocol/sync_client.h"
#include "admin_tools/console_plugin/app_error.h"
#include "admin_tools/console_plugin/command_args.h"
#include "admin_tools/console_plugin/number_text.h"
#include "admin_tools/console_plugin/opl/mapper.h"
#include "admin_tools/console_plugin/transp_utils.h"
#include "common_files/control_escape.h"
#include "common_files/conv.h"
#include "common_files/exception.h"
#include "include/vigil/file_utils.h"
#include "include/vigil/time_conv.h"
#include "quarantine_iface/src/quarantine_protocol.h"

namespace {

namespace po = boost::program_options;
namespace Q = Vigil::Quarantine;
using QuarantineClient = Q::QuarantineProtocol<Loom::protocol::SyncClient>;
using ObjectType = Vigil::Events::Quarantine::ObjectType;

// Lets callers raise a formatted message in one expression. The caller passes the context, so it
// names the place of the failure and not this helper.
[[noreturn]] void Raise(const boost::format& message, const application_error::context& where) {
  throw application_error(message.str(), where);
}

// A name or message from the quarantine task, as a person reads it.
std::string Shown(const std::wstring& text) { return CommonFiles::ControlsEscaped(text); }
std::wstring Wide(const std::string& text) { return CommonFiles::conv::ConvertStringW()(text); }

// The option must be present: on an absent one the cast throws a Boost exception instead of a
// readable message, so optional options are tested with count() first. The reference points into
// `options` and must not outlive it.
const std::string& Value(const po::variables_map& options, const char* name) {
  return options[name].as<std::string>();
}

// Owns the client and forwards `->` to its command set, so a handler can write
// quarantine->Add(...). The commands belong to the client, so the connection must stay alive while
// they are used.
struct QuarantineConnection {
  std::unique_ptr<QuarantineClient> client;
  const Q::QuarantineProtocolCommandsSync* operator->() const { return &client->GetCommands(); }
};

// Looks up the task and run identifiers of the quarantine class over the business-logic transport,
// then builds the client on that same transport. Throws when the lookup fails, so a returned
// connection always has a client.
QuarantineConnection get_quarantine_client() {
  const CommonFiles::Transport::SyncTransportP transport = get_bl_transport();
  Loom::Task::IdType id = 0, runtime_id = 0;
  if (!get_task_id_by_class(transport, BLIface::Task::TaskClass::Quarantine, id, runtime_id))
    throw application_error("Couldn't access the Quarantine task.", APP_ERROR_CONTEXT());
  // Identifiers of 2^32 or more are refused here rather than cut to another
  // task's.
  return QuarantineConnection{std::make_unique<QuarantineClient>(
      static_cast<unsigned long long>(id), static_cast<unsigned long long>(runtime_id), transport)};
}

// The task's failure on standard error; the command's result.
int Failed(const std::string& line, const Q::CommandError& error) {
  // The caller's line comes first and the task's own description, if there is one, second. The
  // result 2 sets a failure reported by the task apart from bad input, which is thrown.
  std::cerr << line << std::endl;
  if (!error.Description.empty())
    std::cerr << "Description: " << Shown(error.Description) << std::endl;
  return 2;
}
int Failed(const boost::format& line, const Q::CommandError& error) {
  return Failed(line.str(), error);
}

// Reads a required 64-bit identifier. Text that does not parse is quoted in the exception, so
// callers run this before they connect.
long long ReadObjectId(const po::variables_map& options, const char* name) {
  const std::string& text = Value(options, name);
  const std::optional<long long> id = parse_signed64(text);
  if (!id)
    Raise(boost::format("The %1% value is not a correct ID of a quarantine/backup object.") % text,
          APP_ERROR_CONTEXT());
  return *id;
}

// `absent` is returned only when the option was not given; an option that is present but does not
// parse as 32-bit unsigned throws and never falls back to it.
unsigned int ReadNumber(const po::variables_map& options, const char* name, unsigned int absent) {
  if (!options.count(name)) return absent;
  const std::string& text = Value(options, name);
  const std::optional<unsigned int> number = parse_unsigned32(text);
  if (!number)
    Raise(boost::format("The %2% value is not a correct value of --%1%.") % name % text,
          APP_ERROR_CONTEXT());
  return *number;
}

// Parses the user's filter text, lets the shared converter turn it into the condition the task
// receives, and widens the result. Errors in the query leave here as exceptions, before any
// connection is made.
std::wstring ConvertQuery(const std::string& query) {
  return Wide(get_quarantine_converter()->convert(opl::parser(query)));
}

// A regular file the effective user may read, on a file system that is not
// a pseudo one. `path` is what is checked (and later sent); the messages
// name `typed`, the value as the user wrote it.
void CheckFileToAdd(const std::string& path, const std::string& typed) {
  struct stat record {};
  // A failed Stat is not reported here: a missing file goes on to the access check below, which
  // gives the system's reason.
  if (Vigil::FileUtils::Stat(path, &record) == 0 && !S_ISREG(record.st_mode))
    Raise(boost::format("'%1%' is not a regular file.") % typed, APP_ERROR_CONTEXT());
  if (Vigil::FileUtils::Access(path, R_OK) != 0)
    Raise(boost::format("Couldn't access '%1%': %2%.") % typed %
              CommonFiles::Util::GetErrnoMsg(errno),
          APP_ERROR_CONTEXT());
  if (Vigil::FileUtils::getFilesystemType(path.c_str()) == Vigil::FileUtils::SpecialFs)
    Raise(boost::format("Error: couldn't add the %1% file stored in a specific file system.") %
              typed,
          APP_ERROR_CONTEXT());
}

// The records: lines of the current detection when the object is a threat
// or a backup; of the earlier one (detailed only) when it entered as a
// threat or is a backup. Each value is made before its line is written, so
// a value without a name leaves exactly the lines before it.
void PrintRecord(std::ostream& out, const Q::QuarantineObject& o, bool detailed) {
  // Tells whether a type number from the task is one of the listed kinds. The number is compared
  // as it is, so a value outside the enumeration simply matches none.
  const auto is = [](Q::ObjectTypeNumber type, std::initializer_list<ObjectType::Type> kinds) {
    for (ObjectType::Type kind : kinds)
      if (type == kind) return true;
    return false;
  };
  // A backup object counts on both sides: with `detailed` it gets the current and the earlier
  // lines whatever its original type. An object whose type and original type are both UserAdded
  // gets neither.
  const bool current = is(o.Type, {ObjectType::Infected, ObjectType::Curable, ObjectType::Backup});
  const bool earlier = detailed && (is(o.OrigType, {ObjectType::Infected, ObjectType::Curable}) ||
                                    o.Type == ObjectType::Backup);
  // Every value as a person reads it: names from outside with their control
  // characters escaped.
  const auto line = [&](bool shown, const char* label, const std::string& value) {
    // The label is written as it is and only the value is escaped, so a line break inside a file
    // name cannot start a line that looks like another field.
    if (shown) out << '\t' << label << CommonFiles::ControlsEscaped(value) << '\n';
  };
  const auto danger = [](Loom::Settings::DangerLevel::Type v) {
    return std::string(Loom::Settings::DangerLevel::GetTypeName(v));
  };
  const auto verdict = [](Loom::Settings::VerdictType::Type v) {
    return std::string(Loom::Settings::VerdictType::GetTypeName(v));
  };
  const auto certainty = [](Vigil::Events::DetectCertainty::Type v) {
    return std::string(Vigil::Events::DetectCertainty::GetTypeName(v));
  };

  out << "Object ID: " << o.ID << '\n';
  line(true, "Filename: ", CommonFiles::conv::ConvertWString()(o.Filename));
  line(true, "Object type: ", ObjectType::GetTypeName(o.Type));
  if (detailed) line(true, "Orig object type: ", ObjectType::GetTypeName(o.OrigType));
  // The test stands outside the call because arguments are evaluated first: with line(current,
  // ...) the name would be looked up even for a hidden line, and a value without a name would
  // throw. The plain threat names further down need no lookup and can use the flag.
  if (current) line(true, "Danger level: ", danger(o.DangerLevel));
  if (earlier) line(true, "Orig danger level: ", danger(o.OrigDangerLevel));
  if (current) line(true, "Threat type: ", verdict(o.VerdictType));
  if (earlier) line(true, "Orig threat type: ", verdict(o.OrigVerdictType));
  if (current) line(true, "Detect certainty: ", certainty(o.DetectCertainty));
  if (earlier) line(true, "Orig detect certainty: ", certainty(o.OrigDetectCertainty));
  line(current, "Threat names: ", o.ThreatNames);
  line(earlier, "Orig threat names: ", o.OrigThreatNames);
  line(true, "Compound object: ", o.IsComposite ? "yes" : "no");
  line(true, "UID: ", std::to_string(o.UID));
  line(true, "GID: ", std::to_string(o.GID));
  // Printed in octal, as chmod takes it: the number 420 appears as 644.
  line(true, "Mode: ", (boost::format("%o") % o.Mode).str());
  line(true, "AddTime: ", Vigil::TimeToStr(o.AddTimestamp, false));
  line(true, "Size: ", std::to_string(o.Size));
}

}  // namespace

// ---- Field map, filters and records ----

std::shared_ptr<const opl::converter> get_quarantine_converter() {
  // The lambda runs once, on the first call, and the language makes that initialisation
  // thread-safe. The map is const from then on, so callers can share it without a lock.
  static const std::shared_ptr<const opl::converter> converter = [] {
    namespace m = opl::mapper;
    auto map = std::make_shared<opl::converter>();
    using opl::field_info;
    // The first name is the column and the aliases are what users may write, so AddTime and Time
    // both reach AddTimestamp. The mapper turns the user's value into the column's form.
    map->add_field_info(field_info("AddTimestamp").alias("AddTime").alias("Time").mapper(m::date_time()));
    map->add_field_info(field_info("DangerLevel").alias("DangerLevel").mapper(
        m::enum_wrapper::create<Loom::Settings::DangerLevel>()));
    map->add_field_info(field_info("OrigDangerLevel").alias("OrigDangerLevel").mapper(
        m::enum_wrapper::create<Loom::Settings::DangerLevel>()));
    map->add_field_info(field_info("DetectCertainty").alias("DetectCertainty").mapper(
        m::enum_wrapper::create<Vigil::Events::DetectCertainty>()));
    map->add_field_info(field_info("OrigDetectCertainty").alias("OrigDetectCertainty").mapper(
        m::enum_wrapper::create<Vigil::Events::DetectCertainty>()));
    // No mapper and no integer type here: the file name is compared as text, like the threat names
    // below.
    map->add_field_info(field_info("Filename").alias("Filename").alias("ObjectName"));
    map->add_field_info(field_info("GID").int_type());
    map->add_field_info(
        field_info("IsComposite").alias("Compound").alias("CompoundObject").mapper(m::boolean()));
    map->add_field_info(field_info("Mode").mapper(m::mode()));
    map->add_field_info(field_info("Size").int_type());
    map->add_field_info(field_info("ThreatNames"));
    map->add_field_info(field_info("OrigThreatNames"));
    map->add_field_info(field_info("Type").alias("Type").alias("ObjectType").mapper(
        m::enum_wrapper::create<ObjectType>()));
    map->add_field_info(field_info("OrigType").alias("OrigType").alias("OrigObjectType").mapper(
        m::enum_wrapper::create<ObjectType>()));
    map->add_field_info(field_info("UID").int_type());
    // The column is Verdict, but users write ThreatType, in line with the "Threat type" label of
    // the printed record.
    map->add_field_info(field_info("Verdict").alias("ThreatType").mapper(
        m::enum_wrapper::create<Loom::Settings::VerdictType>()));
    map->add_field_info(field_info("OrigVerdict").alias("OrigThreatType").mapper(
        m::enum_wrapper::create<Loom::Settings::VerdictType>()));
    return map;
  }();
  return converter;
}

FilterArgs::FilterArgs(const po::variables_map& options) : detailed(options.count("detailed") != 0) {
  if (options.count("query")) {
    const std::string& query = Value(options, "query");
    // Only the whole word counts as "all": "ALL" matches, but "all " with a trailing space goes to
    // the converter. When the test fails, Condition keeps its default.
    if (!query.empty() && !boost::iequals(query, "all")) filter.Condition = ConvertQuery(query);
  }
  // Without --limit the value is 4294967295, the largest 32-bit number, so the limit does not cut
  // the result short in practice.
  filter.Limit = ReadNumber(options, "limit", 0xFFFFFFFFu);
  filter.Offset = ReadNumber(options, "offset", 0);
}

void print_quarantine_object(std::ostream& out, const Q::QuarantineObject& object) {
  PrintRecord(out, object, false);
}

void print_quarantine_object_detailed(std::ostream& out, const Q::QuarantineObject& object) {
  PrintRecord(out, object, true);
}

// ---- Commands ----

int AddCommandHandler::doExecute() {
  // Every file is checked before anything is sent, and what is checked is
  // what is sent: the normalised path, not the one typed (through a linked
  // folder "link/../x" the two are different files).
  PathNormalizer normalizer;
  // The normaliser must know the current directory before the first path goes through it.
  normalizer.Cwd(CurrentDirectory());
  std::vector<std::string> files;
  // The files are the value of the command's own option, which holds a list. One bad file throws
  // here and none of the list is added, not even the good ones before it.
  for (const std::string& typed : GetOptions()[GetName()].as<std::vector<std::string>>()) {
    const std::string path = normalizer.Normalize(typed);
    CheckFileToAdd(path, typed);
    files.push_back(path);
  }
  QuarantineConnection quarantine = get_quarantine_client();
  for (const std::string& file : files) {
    Q::QuarantineIDResult added;
    // A file added by hand has no detection behind it, so the danger level, verdict and certainty
    // are sent as zero values and the type is UserAdded.
    quarantine->Add(Q::Object(file, ObjectType::UserAdded, Loom::Settings::DangerLevel::Type{},
                              Loom::Settings::VerdictType::Type{},
                              Vigil::Events::DetectCertainty::Type{}, "manually added", false),
                    added);
    // The first failure ends the command. Files before it have already been added and reported,
    // and those after it are not sent.
    if (added.Error.Type != 0)
      return Failed("Error: couldn't add the specified file to quarantine.", added.Error);
    std::cout << boost::format("File '%1%' has been added to quarantine; the file ID = %2%.") %
                     file % added.ID
              << std::endl;
  }
  return 0;
}

int GetOneCommandHandler::doExecute() {
  const long long id = ReadObjectId(GetOptions(), GetName());
  const bool detailed = GetOptions().count("detailed") != 0;
  QuarantineConnection quarantine = get_quarantine_client();
  Q::QuarantineObjectResult reply;
  quarantine->GetOne(Q::QuarantineID(id), reply);
  // Checked before the record is touched, since a reply with an error need not hold one.
  if (reply.Error.Type != 0)
    return Failed(boost::format("Error: couldn't get information about the object with ID %1%.") %
                      id,
                  reply.Error);
  PrintRecord(std::cout, reply.Record, detailed);
  return 0;
}

int QueryCommandHandler::doExecute() {
  const FilterArgs args(GetOptions());
  QuarantineConnection quarantine = get_quarantine_client();
  Q::QuarantineObjectsArrayResult reply;
  quarantine->Get(args.filter, reply);
  if (reply.Error.Type != 0)
    return Failed("Couldn't get information from quarantine/backup.", reply.Error);
  // This counts the objects in the reply, after --limit and --offset were applied, and not
  // everything in storage.
  std::cout << boost::format("Objects returned: %1%") % reply.Objects.size() << std::endl;
  for (const auto& object : reply.Objects) PrintRecord(std::cout, *object, args.detailed);
  return 0;
}

int RemoveCommandHandler::doExecute() {
  const long long id = ReadObjectId(GetOptions(), GetName());
  QuarantineConnection quarantine = get_quarantine_client();
  Q::CommandError reply;
  quarantine->Remove(Q::QuarantineID(id), reply);
  if (reply.Type != 0)
    return Failed(boost::format("Error: couldn't delete the file with ID %1%.") % id, reply);
  return 0;
}

int GetStatCommandHandler::doExecute() {
  // Here "all" is no word of its own: it goes to the converter.
  Q::StatFilter filter;
  // Without a query, or with an empty one, the condition keeps its default. There is no limit or
  // offset here, because the reply is a single set of totals.
  if (GetOptions().count("query") && !Value(GetOptions(), "query").empty())
    filter.Condition = ConvertQuery(Value(GetOptions(), "query"));
  QuarantineConnection quarantine = get_quarantine_client();
  Q::StatResult reply;
  quarantine->GetStat(filter, reply);
  if (reply.Error.Type != 0)
    return Failed("Error: couldn't get quarantine/backup statistics.", reply.Error);
  // A zero time of last addition is shown as "unknown"; formatted as a time it would read as a
  // date in 1970.
  std::cout << "Quarantine/backup statistics:\n"
            << "\tObjects: " << reply.ObjectCount << "\n"
            << "\tSize: " << reply.TotalSize << "\n"
            << "\tLast added: "
            << (reply.LastAddTime == 0 ? std::string("unknown")
                                       : Vigil::TimeToStr(reply.LastAddTime, false))
            << std::endl;
  return 0;
}

int RestoreCommandHandler::doExecute() {
  const po::variables_map& options = GetOptions();
  Q::RestoreInfo info;
  if (options.count("file")) {
    const std::string& file = Value(options, "file");
    // An empty --file is refused instead of being treated as absent: an empty destination path is
    // what the code below takes to mean that no destination was given.
    if (file.empty())
      Raise(boost::format("The filename is empty. Specify a filename with --%1%.") % "file",
            APP_ERROR_CONTEXT());
    // The path is made absolute before it is sent, because the task runs elsewhere and a relative
    // one depends on the user's current directory.
    info.DestinationPath = Wide(GetFullPath(file));
  }
  info.ID = ReadObjectId(options, GetName());
  // Shared by the lookup and the restore, so either failure gives the user the same line.
  const boost::format failed =
      boost::format("Error: couldn't restore the file with ID %1%.") % info.ID;
  QuarantineConnection quarantine = get_quarantine_client();
  std::wstring name = info.DestinationPath;
  // Without a destination, the object's recorded name is fetched for the final message. This
  // happens before the restore, so a failed lookup returns 2 with nothing restored.
  if (name.empty()) {
    Q::QuarantineObjectResult object;
    quarantine->GetOne(Q::QuarantineID(info.ID), object);
    if (object.Error.Type != 0) return Failed(failed, object.Error);
    name = object.Record.Filename;
  }
  Q::CommandError reply;
  quarantine->Restore(info, reply);
  if (reply.Type != 0) return Failed(failed, reply);
  std::cout << boost::format("The file %1% has been restored.") % Shown(name) << std::endl;
  return 0;
}

int ExportCommandHandler::doExecute() {
  const po::variables_map& options = GetOptions();
  const std::string& folder = Value(options, GetName());
  if (folder.empty())
    Raise(boost::format("The destination directory is empty. Specify the path to a directory "
                        "with --%1%.") %
              "export",
          APP_ERROR_CONTEXT());
  const std::string absolute = GetFullPath(folder);
  struct stat record {};
  // Only an existing path that is not a directory is refused. When Stat fails, for example because
  // the directory does not exist yet, the path is still sent and the task decides.
  if (Vigil::FileUtils::Stat(absolute, &record) == 0 && !S_ISDIR(record.st_mode))
    Raise(boost::format("The specified path %1% is incorrect. It is not a directory.") % absolute,
          APP_ERROR_CONTEXT());
  // Only the filter part of the options is used, as --detailed has no bearing on an export. A bad
  // query or number throws here, before the connection.
  const Q::ExportInfo info(Wide(absolute), FilterArgs(options).filter);
  QuarantineConnection quarantine = get_quarantine_client();
  Q::CommandError reply;
  quarantine->Export(info, reply);
  if (reply.Type != 0)
    return Failed(boost::format("Couldn't export the specified  files to %1%.") % absolute, reply);
  std::cout << boost::format("The specified files have been exported to %1%.") % absolute
            << std::endl;
  return 0;
}

int ImportCommandHandler::doExecute() {
  const std::string& folder = Value(GetOptions(), GetName());
  if (folder.empty())
    Raise(boost::format("The source directory is empty. Specify the path to the source directory "
                        "with --%1%.") %
              "import",
          APP_ERROR_CONTEXT());
  TryAccess(folder, R_OK, false);
  // Checks only that the database file exists, which tells an export directory from any other; its
  // contents are left to the task.
  if (Vigil::FileUtils::Access(folder + "/quarantine.db", F_OK) != 0)
    throw application_error(
        "Specify the directory that you previously exported the objects to (it contains a "
        "quarantine.db file).",
        APP_ERROR_CONTEXT());
  // The checks above use the folder as typed, while the request and the messages below use the
  // full path.
  const std::string absolute = GetFullPath(folder);
  QuarantineConnection quarantine = get_quarantine_client();
  Q::CommandError reply;
  quarantine->Import(Q::ImportInfo(Wide(absolute)), reply);
  if (reply.Type != 0)
    return Failed(boost::format("Error: couldn't import the specified objects from %1%.") %
                      absolute,
                  reply);
  std::cout << boost::format("The specified objects have been imported from %1%.") % absolute
            << std::endl;
  return 0;
}

int MassRemoveCommandHandler::doExecute() {
  // With no --query, --limit or --offset the filter has no condition and no practical limit, so
  // the command covers every object. Any change to the defaults in FilterArgs therefore changes
  // what is deleted here.
  const FilterArgs args(GetOptions());
  QuarantineConnection quarantine = get_quarantine_client();
  Q::MassRemoveResult reply;
  quarantine->MassRemove(args.filter, reply);
  if (reply.Error.Type != 0)
    return Failed(boost::format("Couldn't %1% objects from quarantine/backup.") % "mass-remove",
                  reply.Error);
  // A filter that matches nothing is not an error: it gets its own message and the command still
  // returns 0.
  if (reply.RemovedCount == 0) std::cout << "No objects were deleted." << std::endl;
  else std::cout << boost::format("%1% objects have been deleted.") % reply.RemovedCount << std::endl;
  return 0;
}
