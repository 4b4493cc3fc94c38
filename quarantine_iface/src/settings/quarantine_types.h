// Value types of the quarantine task's commands.
//
// Wire form (ProtocolSerializationStrategy): "__VersionInfo" 1.1 under
// 0xFF00, then the fields under tags named by their digits (QuarantineObject
// names its tags after the fields, except tag 12). A reader refuses a major
// version other than 1 and reads no field from a minor version of 0. Object
// ids are signed 64-bit, -1 meaning none. The object classifications travel
// and are read as bare numbers; only the two outcome enumerations of
// CommandError are range-checked.
#pragma once

#include <string>

#include "Loom/settings/enum_value.h"
#include "Loom/settings/framework_enums.h"
#include "Loom/settings/settings_instances.h"
#include "event_manager_iface/object_event_enums.h"
#include "event_manager_iface/quarantine_events.h"
#include "fabric/serialization/struct_decl.h"

namespace Vigil::Quarantine {

using fabric::Serialization::Deserialize;
using fabric::Serialization::Serialize;
using fabric::Serialization::Serializer;
using fabric::Serialization::StructList;
using Loom::Settings::enum_value_wrap;

// The numbers the quarantine task reports; it gives them no names.
// 0 is success.
struct ErrorType {
  // No enumerators, but the fixed underlying type lets any int be cast to it. The cast checks
  // nothing; the list below does that when a number is read.
  enum Type : int {};
  // The complete set a reader accepts: 11 passes, while 12 throws "Cannot find description for 12
  // in enum ErrorType". A number the task starts to report must be added here, or the whole reply
  // carrying it fails to read.
  LOOM_ENUMERATION_VALUES(ErrorType, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11)
};

// 0 is no particular reason.
struct ErrorReason {
  enum Type : int {};
  // Runs one further than ErrorType, so 12 is a valid reason but not a valid type. Negative
  // numbers are refused as well.
  LOOM_ENUMERATION_VALUES(ErrorReason, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12)
};

// The classifications as carried by quarantine records: plain numbers,
// default 0, any number accepted.
using ObjectTypeNumber = Vigil::Events::Quarantine::ObjectType::Type;
using DangerLevelNumber = Loom::Settings::DangerLevel::Type;
using VerdictTypeNumber = Loom::Settings::VerdictType::Type;
using DetectCertaintyNumber = Vigil::Events::DetectCertainty::Type;

// Every field of a quarantine structure belongs to version 1.1.
#define VIGIL_QUARANTINE_FIELD(member, id) FABRIC_FIELD_N(member, id).SinceMinor(1)

// Request of GetOne and Remove.
struct QuarantineID {
  long long ID = -1;

  // Reading fills an object that already exists, so the wire types here can all be default
  // constructed, and a field that is not read keeps the default given here.
  QuarantineID() = default;
  explicit QuarantineID(long long id) : ID(id) {}

  // The number is the field's tag on the wire and has to match what the task uses. Together with
  // the version entry this makes a container of two entries.
  FABRIC_STRUCT(QuarantineID, (1, 1), VIGIL_QUARANTINE_FIELD(ID, 1))
};

// Request of Add.
struct Object {
  // A narrow string, unlike the wide Filename of QuarantineObject. The two are different entry
  // types on the wire, so neither can be changed alone to match the other.
  std::string Filename;
  // The empty braces matter: without them a default-built request would carry an indeterminate
  // number instead of 0.
  ObjectTypeNumber Type{};
  DangerLevelNumber DangerLevel{};
  VerdictTypeNumber VerdictType{};
  DetectCertaintyNumber DetectCertainty{};
  std::string ThreatNames;
  bool IsComposite = false;

  Object() = default;
  Object(std::string filename, ObjectTypeNumber type, DangerLevelNumber danger,
         VerdictTypeNumber verdict, DetectCertaintyNumber certainty, std::string threat_names,
         bool is_composite)
      : Filename(std::move(filename)), Type(type), DangerLevel(danger), VerdictType(verdict),
        DetectCertainty(certainty), ThreatNames(std::move(threat_names)),
        IsComposite(is_composite) {}

  // The enumerations are written as int and the flag as bool. Tags are local to each structure:
  // Type is 2 here but 3 in QuarantineObject, so numbers must not be copied between them.
  FABRIC_STRUCT(Object, (1, 1), VIGIL_QUARANTINE_FIELD(Filename, 1),
                VIGIL_QUARANTINE_FIELD(Type, 2), VIGIL_QUARANTINE_FIELD(DangerLevel, 3),
                VIGIL_QUARANTINE_FIELD(VerdictType, 4), VIGIL_QUARANTINE_FIELD(DetectCertainty, 5),
                VIGIL_QUARANTINE_FIELD(ThreatNames, 6), VIGIL_QUARANTINE_FIELD(IsComposite, 7))
};

// Request of Import: a folder holding an exported store.
struct ImportInfo {
  std::wstring SourceFolder;

  ImportInfo() = default;
  explicit ImportInfo(std::wstring source_folder) : SourceFolder(std::move(source_folder)) {}

  FABRIC_STRUCT(ImportInfo, (1, 1), VIGIL_QUARANTINE_FIELD(SourceFolder, 1))
};

// Request of GetStat; an empty condition selects every object.
struct StatFilter {
  // Carried as given: nothing in this type parses or checks the text.
  std::wstring Condition;

  StatFilter() = default;
  explicit StatFilter(std::wstring condition) : Condition(std::move(condition)) {}

  FABRIC_STRUCT(StatFilter, (1, 1), VIGIL_QUARANTINE_FIELD(Condition, 1))
};

// Request of Get and MassRemove, and the selection of an export.
struct SQLFilter {
  std::wstring Condition;
  // Unsigned, and the full range travels: 0xFFFFFFFF arrives as 4294967295.
  unsigned int Limit = 0;
  unsigned int Offset = 0;

  SQLFilter() = default;
  // Limit comes before offset. Both are unsigned int, so swapped arguments still compile: (L"ID >
  // 3", 10, 20) means limit 10, offset 20. With the condition alone both are 0.
  explicit SQLFilter(std::wstring condition, unsigned int limit = 0, unsigned int offset = 0)
      : Condition(std::move(condition)), Limit(limit), Offset(offset) {}

  FABRIC_STRUCT(SQLFilter, (1, 1), VIGIL_QUARANTINE_FIELD(Condition, 1),
                VIGIL_QUARANTINE_FIELD(Limit, 2), VIGIL_QUARANTINE_FIELD(Offset, 3))
};

// Request of Export.
struct ExportInfo {
  std::wstring DestinationFolder;
  // Held by value and written as a nested container with a version entry of its own, so its
  // version is separate from that of the request around it.
  SQLFilter Filter;

  ExportInfo() = default;
  explicit ExportInfo(std::wstring destination, const SQLFilter& filter = SQLFilter())
      : DestinationFolder(std::move(destination)), Filter(filter) {}

  // Tag 2 holds the whole filter. The filter's own tags 1 to 3 lie inside that nested container
  // and do not clash with the ones here.
  FABRIC_STRUCT(ExportInfo, (1, 1), VIGIL_QUARANTINE_FIELD(DestinationFolder, 1),
                VIGIL_QUARANTINE_FIELD(Filter, 2))
};

// Request of Restore; an empty path restores to where the object came from.
struct RestoreInfo {
  long long ID = -1;
  std::wstring DestinationPath;
  // Both flags travel as set, under tags 3 and 4; nothing here ties one to the other.
  bool FirstFlag = false;
  bool SecondFlag = false;

  RestoreInfo() = default;
  RestoreInfo(long long id, std::wstring destination, bool first_flag = false,
              bool second_flag = false)
      : ID(id), DestinationPath(std::move(destination)), FirstFlag(first_flag),
        SecondFlag(second_flag) {}

  // The path is the second field here, while the folder of an export or import is the first.
  FABRIC_STRUCT(RestoreInfo, (1, 1), VIGIL_QUARANTINE_FIELD(ID, 1),
                VIGIL_QUARANTINE_FIELD(DestinationPath, 2), VIGIL_QUARANTINE_FIELD(FirstFlag, 3),
                VIGIL_QUARANTINE_FIELD(SecondFlag, 4))
};

// The outcome in every reply; Type 0 is success. The client hands it back
// untouched: callers decide what a failure means.
struct CommandError {
  // The wrapper ties the number to the list of ErrorType, so an unlisted one makes reading throw.
  // The classifications of an object are bare enumerations and have no such check.
  enum_value_wrap<ErrorType> Type;
  // Signed and unchecked: a negative code such as -17 travels unchanged.
  int ExtendedCode = 0;
  enum_value_wrap<ErrorReason> Reason;
  std::wstring Description;

  CommandError() = default;
  explicit CommandError(const ErrorType& type) : Type(type) {}
  CommandError(const ErrorType& type, std::wstring description)
      : Type(type), Description(std::move(description)) {}
  // An ErrorReason::Type in second place converts to int more readily than to ErrorReason, so it
  // selects this overload and lands in ExtendedCode. To set the reason with three arguments, pass
  // an ErrorReason object.
  CommandError(const ErrorType& type, int extended_code, std::wstring description)
      : Type(type), ExtendedCode(extended_code), Description(std::move(description)) {}
  CommandError(const ErrorType& type, const ErrorReason& reason) : Type(type), Reason(reason) {}
  CommandError(const ErrorType& type, const ErrorReason& reason, std::wstring description)
      : Type(type), Reason(reason), Description(std::move(description)) {}
  // The one constructor that sets all four members, in the order of their tags. The shorter ones
  // leave what they do not take at its default.
  CommandError(const ErrorType& type, int extended_code, const ErrorReason& reason,
               std::wstring description)
      : Type(type), ExtendedCode(extended_code), Reason(reason),
        Description(std::move(description)) {}

  FABRIC_STRUCT(CommandError, (1, 1), VIGIL_QUARANTINE_FIELD(Type, 1),
                VIGIL_QUARANTINE_FIELD(ExtendedCode, 2), VIGIL_QUARANTINE_FIELD(Reason, 3),
                VIGIL_QUARANTINE_FIELD(Description, 4))
};

// One object of the store.
struct QuarantineObject {
  long long ID = -1;
  // Wide, so names outside ASCII are held as characters rather than as bytes of some encoding.
  std::wstring Filename;
  ObjectTypeNumber Type{};
  DangerLevelNumber DangerLevel{};
  VerdictTypeNumber VerdictType{};
  DetectCertaintyNumber DetectCertainty{};
  std::string ThreatNames;
  // Repeats the five classification members above under tags 8 to 12. Nothing here keeps the two
  // sets equal or derives one from the other.
  ObjectTypeNumber OrigType{};
  DangerLevelNumber OrigDangerLevel{};
  VerdictTypeNumber OrigVerdictType{};
  DetectCertaintyNumber OrigDetectCertainty{};
  std::string OrigThreatNames;
  bool IsComposite = false;
  // Numeric ids and names of user and group are carried side by side; nothing here checks that
  // they agree.
  unsigned int UID = 0;
  unsigned int GID = 0;
  std::string UserName;
  std::string GroupName;
  unsigned int Mode = 0;
  unsigned int AddTimestamp = 0;
  // 64 bits wide, so an object of 8589934592 bytes (1 << 33) keeps its size, which an unsigned int
  // would cut to 0.
  unsigned long long Size = 0;

  QuarantineObject() = default;
  // Twenty arguments in member order. Neighbours of one type, such as uid and gid, user and group
  // name, or mode and timestamp, can be swapped without a compile error.
  QuarantineObject(long long id, std::wstring filename, ObjectTypeNumber type,
                   DangerLevelNumber danger, VerdictTypeNumber verdict,
                   DetectCertaintyNumber certainty, std::string threat_names,
                   ObjectTypeNumber orig_type, DangerLevelNumber orig_danger,
                   VerdictTypeNumber orig_verdict, DetectCertaintyNumber orig_certainty,
                   std::string orig_threat_names, bool is_composite, unsigned int uid,
                   unsigned int gid, std::string user_name, std::string group_name,
                   unsigned int mode, unsigned int add_timestamp, unsigned long long size)
      : ID(id), Filename(std::move(filename)), Type(type), DangerLevel(danger),
        VerdictType(verdict), DetectCertainty(certainty), ThreatNames(std::move(threat_names)),
        OrigType(orig_type), OrigDangerLevel(orig_danger), OrigVerdictType(orig_verdict),
        OrigDetectCertainty(orig_certainty), OrigThreatNames(std::move(orig_threat_names)),
        IsComposite(is_composite), UID(uid), GID(gid), UserName(std::move(user_name)),
        GroupName(std::move(group_name)), Mode(mode), AddTimestamp(add_timestamp), Size(size) {}

  // FABRIC_FIELD names the tag after the member and FABRIC_FIELD_N after its number, so tag 1 is
  // "ID" while tag 12 is "12". VIGIL_QUARANTINE_FIELD always gives digits, which is why
  // SinceMinor(1) is spelled out here. Renaming a member of this structure also renames its tag.
  FABRIC_STRUCT(QuarantineObject, (1, 1), FABRIC_FIELD(ID, 1).SinceMinor(1),
                FABRIC_FIELD(Filename, 2).SinceMinor(1), FABRIC_FIELD(Type, 3).SinceMinor(1),
                FABRIC_FIELD(DangerLevel, 4).SinceMinor(1),
                FABRIC_FIELD(VerdictType, 5).SinceMinor(1),
                FABRIC_FIELD(DetectCertainty, 6).SinceMinor(1),
                FABRIC_FIELD(ThreatNames, 7).SinceMinor(1),
                FABRIC_FIELD(OrigType, 8).SinceMinor(1),
                FABRIC_FIELD(OrigDangerLevel, 9).SinceMinor(1),
                FABRIC_FIELD(OrigVerdictType, 10).SinceMinor(1),
                FABRIC_FIELD(OrigDetectCertainty, 11).SinceMinor(1),
                FABRIC_FIELD_N(OrigThreatNames, 12).SinceMinor(1),
                FABRIC_FIELD(IsComposite, 13).SinceMinor(1), FABRIC_FIELD(UID, 14).SinceMinor(1),
                FABRIC_FIELD(GID, 15).SinceMinor(1), FABRIC_FIELD(UserName, 16).SinceMinor(1),
                FABRIC_FIELD(GroupName, 17).SinceMinor(1), FABRIC_FIELD(Mode, 18).SinceMinor(1),
                FABRIC_FIELD(AddTimestamp, 19).SinceMinor(1),
                FABRIC_FIELD(Size, 20).SinceMinor(1))
};

// Reply of Add.
struct QuarantineIDResult {
  long long ID = -1;
  CommandError Error;

  QuarantineIDResult() = default;
  explicit QuarantineIDResult(long long id) : ID(id) {}
  // Leaves the id at -1, so a caller should look at Error before using the id.
  explicit QuarantineIDResult(const CommandError& error) : Error(error) {}

  FABRIC_STRUCT(QuarantineIDResult, (1, 1), VIGIL_QUARANTINE_FIELD(ID, 1),
                VIGIL_QUARANTINE_FIELD(Error, 2))
};

// Reply of GetOne.
struct QuarantineObjectResult {
  QuarantineObject Record;
  CommandError Error;

  QuarantineObjectResult() = default;
  explicit QuarantineObjectResult(const QuarantineObject& record) : Record(record) {}
  // The record stays at its defaults, with id -1 and an empty name.
  explicit QuarantineObjectResult(const CommandError& error) : Error(error) {}

  FABRIC_STRUCT(QuarantineObjectResult, (1, 1), VIGIL_QUARANTINE_FIELD(Record, 1),
                VIGIL_QUARANTINE_FIELD(Error, 2))
};

// Reply of Get; here the outcome comes first.
struct QuarantineObjectsArrayResult {
  CommandError Error;
  // A list of shared pointers, but with the behaviour of values: copying it makes new records, and
  // equality compares the records rather than the pointers. A successful read replaces the list
  // whole; if one element cannot be read, the old list stays.
  StructList<QuarantineObject> Objects;

  QuarantineObjectsArrayResult() = default;
  // Leaves the list empty. That is not a rule of the type: a reply may carry a failure and objects
  // together, and both are read.
  explicit QuarantineObjectsArrayResult(const CommandError& error) : Error(error) {}

  FABRIC_STRUCT(QuarantineObjectsArrayResult, (1, 1), VIGIL_QUARANTINE_FIELD(Error, 1),
                VIGIL_QUARANTINE_FIELD(Objects, 2))
};

// Reply of GetStat.
struct StatResult {
  unsigned int ObjectCount = 0;
  // A sum over objects, hence 64 bits: 1 << 40 is already far beyond an unsigned int.
  unsigned long long TotalSize = 0;
  unsigned int LastAddTime = 0;  // seconds since the epoch, 0 when none
  CommandError Error;

  StatResult() = default;
  StatResult(unsigned int object_count, unsigned long long total_size, unsigned int last_add)
      : ObjectCount(object_count), TotalSize(total_size), LastAddTime(last_add) {}
  explicit StatResult(const CommandError& error) : Error(error) {}

  // The outcome sits under tag 4 here, 2 in the replies of Add, GetOne and MassRemove, and 1 in
  // that of Get. Code that reads only the outcome cannot count on one tag.
  FABRIC_STRUCT(StatResult, (1, 1), VIGIL_QUARANTINE_FIELD(ObjectCount, 1),
                VIGIL_QUARANTINE_FIELD(TotalSize, 2), VIGIL_QUARANTINE_FIELD(LastAddTime, 3),
                VIGIL_QUARANTINE_FIELD(Error, 4))
};

// Reply of MassRemove.
struct MassRemoveResult {
  // Independent of Error: a count may arrive together with a failure.
  unsigned int RemovedCount = 0;
  CommandError Error;

  MassRemoveResult() = default;
  explicit MassRemoveResult(unsigned int removed_count) : RemovedCount(removed_count) {}
  explicit MassRemoveResult(const CommandError& error) : Error(error) {}

  FABRIC_STRUCT(MassRemoveResult, (1, 1), VIGIL_QUARANTINE_FIELD(RemovedCount, 1),
                VIGIL_QUARANTINE_FIELD(Error, 2))
};

// Values of the task's own moves and updates; no command of this system
// carries them.
struct MoveInfo {
  long long ID = -1;
  ObjectTypeNumber Type{};

  MoveInfo() = default;
  MoveInfo(long long id, ObjectTypeNumber type) : ID(id), Type(type) {}
  // Declared by hand because this type has no FABRIC_STRUCT. It compares member by member, and !=
  // follows from it.
  friend bool operator==(const MoveInfo&, const MoveInfo&) = default;
};

// An object id with a full set of classifications. Like MoveInfo it has no tags and no version, so
// it cannot be written to or read from a container as it stands.
struct UpdateInfo {
  long long ID = -1;
  ObjectTypeNumber Type{};
  DangerLevelNumber DangerLevel{};
  VerdictTypeNumber VerdictType{};
  DetectCertaintyNumber DetectCertainty{};
  std::string ThreatNames;

  UpdateInfo() = default;
  // The threat names come before the certainty here, unlike the members.
  UpdateInfo(long long id, ObjectTypeNumber type, DangerLevelNumber danger,
             VerdictTypeNumber verdict, std::string threat_names,
             DetectCertaintyNumber certainty)
      : ID(id), Type(type), DangerLevel(danger), VerdictType(verdict), DetectCertainty(certainty),
        ThreatNames(std::move(threat_names)) {}
  friend bool operator==(const UpdateInfo&, const UpdateInfo&) = default;
};

#undef VIGIL_QUARANTINE_FIELD

}  // namespace Vigil::Quarantine

// Stands outside the namespace, hence the full names. Each type with a FABRIC_STRUCT above has its
// line here; MoveInfo and UpdateInfo have none because they have no wire form. A new wire type
// needs a line as well.
LOOM_WIRE_INSTANCES(extern, Vigil::Quarantine::QuarantineID)
LOOM_WIRE_INSTANCES(extern, Vigil::Quarantine::Object)
LOOM_WIRE_INSTANCES(extern, Vigil::Quarantine::ImportInfo)
LOOM_WIRE_INSTANCES(extern, Vigil::Quarantine::StatFilter)
LOOM_WIRE_INSTANCES(extern, Vigil::Quarantine::SQLFilter)
LOOM_WIRE_INSTANCES(extern, Vigil::Quarantine::ExportInfo)
LOOM_WIRE_INSTANCES(extern, Vigil::Quarantine::RestoreInfo)
LOOM_WIRE_INSTANCES(extern, Vigil::Quarantine::CommandError)
LOOM_WIRE_INSTANCES(extern, Vigil::Quarantine::QuarantineObject)
LOOM_WIRE_INSTANCES(extern, Vigil::Quarantine::QuarantineIDResult)
LOOM_WIRE_INSTANCES(extern, Vigil::Quarantine::QuarantineObjectResult)
LOOM_WIRE_INSTANCES(extern, Vigil::Quarantine::QuarantineObjectsArrayResult)
LOOM_WIRE_INSTANCES(extern, Vigil::Quarantine::StatResult)
LOOM_WIRE_INSTANCES(extern, Vigil::Quarantine::MassRemoveResult)
