// Payloads of the quarantine events (5121..5130) and the classification of a
// quarantined object.
//
// Wire form (Loom::protocol::ProtocolSerializationStrategy): "__VersionInfo"
// 1.0 under tag 0xFF00, then the fields under their tags; unsigned 64-bit
// integers as u64 entries, texts as wide strings, enumerations as signed
// 32-bit numbers checked when read. Output form
// (Loom::Settings::CheckedFileSerializationStrategy): no version entry,
// enumerations by name.
#pragma once

#include <string>

#include "Loom/settings/enum_value.h"
#include "Loom/settings/framework_enums.h"
#include "event_manager_iface/object_event_enums.h"
#include "fabric/serialization/struct_decl.h"

namespace Vigil::Events::Quarantine {

// There is no 0: a default object holds the first row, "Clean".
struct ObjectType {
  enum Type : int {
    Clean = 1,
    Backup = 2,
    Infected = 3,
    UserAdded = 4,
    Curable = 5,
    Error = 6,
    PasswordProtected = 7,
    Corrupted = 8,
  };
  LOOM_ENUMERATION(ObjectType, {Clean, "Clean"}, {Backup, "Backup"}, {Infected, "Infected"},
                   {UserAdded, "UserAdded"}, {Curable, "Curable"}, {Error, "Error"},
                   {PasswordProtected, "PasswordProtected"}, {Corrupted, "Corrupted"})
};

}  // namespace Vigil::Events::Quarantine

namespace Vigil::Quarantine::Server::Events {

using fabric::Serialization::Deserialize;
using fabric::Serialization::Serialize;
using fabric::Serialization::Serializer;
using Loom::Settings::enum_value_wrap;
using Vigil::Events::Quarantine::ObjectType;

// Events 5123..5126: an object removed from or restored out of the storage.
struct Object {
  unsigned long long ID = 0;
  std::wstring FileName;
  enum_value_wrap<ObjectType> Type;
  unsigned long long Size = 0;

  Object() = default;
  Object(unsigned long long id, std::wstring file_name, const ObjectType& type,
         unsigned long long size)
      : ID(id), FileName(std::move(file_name)), Type(type), Size(size) {}

  FABRIC_STRUCT(Object, (1, 0), FABRIC_FIELD(ID, 1), FABRIC_FIELD(FileName, 2),
                FABRIC_FIELD(Type, 3), FABRIC_FIELD(Size, 4))
};

// Events 5121 and 5122: an object saved to quarantine or backup.
struct AddObject {
  unsigned long long ID = 0;
  unsigned long long TaskID = 0;
  unsigned long long RuntimeTaskID = 0;
  std::wstring FileName;
  enum_value_wrap<ObjectType> Type;
  enum_value_wrap<Loom::Settings::DangerLevel> DangerLevel;
  enum_value_wrap<Loom::Settings::VerdictType> VerdictType;
  enum_value_wrap<Vigil::Events::DetectCertainty> DetectCertainty;
  unsigned long long Size = 0;

  AddObject() = default;
  AddObject(unsigned long long id, unsigned long long task_id,
            unsigned long long runtime_task_id, std::wstring file_name, const ObjectType& type,
            const Loom::Settings::DangerLevel& danger, const Loom::Settings::VerdictType& verdict,
            const Vigil::Events::DetectCertainty& certainty, unsigned long long size)
      : ID(id),
        TaskID(task_id),
        RuntimeTaskID(runtime_task_id),
        FileName(std::move(file_name)),
        Type(type),
        DangerLevel(danger),
        VerdictType(verdict),
        DetectCertainty(certainty),
        Size(size) {}

  FABRIC_STRUCT(AddObject, (1, 0), FABRIC_FIELD(ID, 1), FABRIC_FIELD(TaskID, 2),
                FABRIC_FIELD(RuntimeTaskID, 3), FABRIC_FIELD(FileName, 4), FABRIC_FIELD(Type, 5),
                FABRIC_FIELD(DangerLevel, 6), FABRIC_FIELD(VerdictType, 7),
                FABRIC_FIELD(DetectCertainty, 8), FABRIC_FIELD(Size, 9))
};

// Event 5127: the hard size limit was reached while adding an object.
struct SizeLimitReachedInfo {
  std::wstring FileName;
  unsigned long long Size = 0;

  SizeLimitReachedInfo() = default;
  SizeLimitReachedInfo(std::wstring file_name, unsigned long long size)
      : FileName(std::move(file_name)), Size(size) {}

  FABRIC_STRUCT(SizeLimitReachedInfo, (1, 0), FABRIC_FIELD(FileName, 1), FABRIC_FIELD(Size, 2))
};

// Event 5128: the soft size limit was exceeded.
struct SoftSizeLimitExceededInfo {
  unsigned long long SizeLimit = 0;
  unsigned long long SoftSizeLimit = 0;
  unsigned long long CurrentSize = 0;

  SoftSizeLimitExceededInfo() = default;
  SoftSizeLimitExceededInfo(unsigned long long size_limit, unsigned long long soft_size_limit,
                            unsigned long long current_size)
      : SizeLimit(size_limit), SoftSizeLimit(soft_size_limit), CurrentSize(current_size) {}

  FABRIC_STRUCT(SoftSizeLimitExceededInfo, (1, 0), FABRIC_FIELD(SizeLimit, 1),
                FABRIC_FIELD(SoftSizeLimit, 2), FABRIC_FIELD(CurrentSize, 3))
};

// Events 5129 and 5130: adding an object failed.
struct AddFailedInfo {
  unsigned long long TaskID = 0;
  std::wstring FileName;
  std::wstring Description;

  AddFailedInfo() = default;
  AddFailedInfo(unsigned long long task_id, std::wstring file_name, std::wstring description)
      : TaskID(task_id), FileName(std::move(file_name)), Description(std::move(description)) {}

  FABRIC_STRUCT(AddFailedInfo, (1, 0), FABRIC_FIELD(TaskID, 1), FABRIC_FIELD(FileName, 2),
                FABRIC_FIELD(Description, 3))
};

}  // namespace Vigil::Quarantine::Server::Events
