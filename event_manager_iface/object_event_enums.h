// Classifications reported by the object events: how certain a detection is,
// how the scanned file was reached, and why an object was or was not
// processed, disinfected or handled.
//
// On the wire each is a signed 32-bit number, checked against its table when
// read; in printed output it is its name. Gaps in the numbers are deliberate:
// an unlisted number is not a value (ObjectNotProcessedReason has no 3).
#pragma once

#include "Loom/settings/enum_value.h"

namespace Vigil::Events {

struct DetectCertainty {
  enum Type : int { Unknown = 0, Sure = 1, Warning = 2, Suspicion = 3 };
  LOOM_ENUMERATION(DetectCertainty, {Unknown, "Unknown"}, {Sure, "Sure"}, {Warning, "Warning"},
                   {Suspicion, "Suspicion"})
};

struct ObjectProcessedSource {
  enum Type : int { Unknown = 0, LocalFile = 1, RemoteSambaFile = 2, RemoteNfsFile = 3 };
  LOOM_ENUMERATION(ObjectProcessedSource, {Unknown, "Unknown"}, {LocalFile, "LocalFile"},
                   {RemoteSambaFile, "RemoteSambaFile"}, {RemoteNfsFile, "RemoteNfsFile"})
};

struct ObjectProcessedReason {
  enum Type : int {
    Unknown = 0,
    ExcludedByICheck = 1,
    ExcludedByCache = 2,
    ExcludedByMinSize = 3,
    ObjectClean = 4,
  };
  LOOM_ENUMERATION(ObjectProcessedReason, {Unknown, "Unknown"},
                   {ExcludedByICheck, "ExcludedByICheck"}, {ExcludedByCache, "ExcludedByCache"},
                   {ExcludedByMinSize, "ExcludedByMinSize"}, {ObjectClean, "ObjectClean"})
};

struct ObjectNotProcessedReason {
  enum Type : int {
    Unknown = 0,
    Encrypted = 1,
    PwdProtected = 2,
    ExcludedByMaxSize = 4,
    ExcludedByType = 5,
    ExcludedByExcludeMasks = 6,
    ExcludedByTime = 7,
    ExcludedByExcludeThreats = 8,
  };
  LOOM_ENUMERATION(ObjectNotProcessedReason, {Unknown, "Unknown"}, {Encrypted, "Encrypted"},
                   {PwdProtected, "PwdProtected"}, {ExcludedByMaxSize, "ExcludedByMaxSize"},
                   {ExcludedByType, "ExcludedByType"},
                   {ExcludedByExcludeMasks, "ExcludedByExcludeMasks"},
                   {ExcludedByTime, "ExcludedByTime"},
                   {ExcludedByExcludeThreats, "ExcludedByExcludeThreats"})
};

// The first nine rows are shared by the processing-error and the
// not-disinfected reasons; they part from 9 on.
#define HALVGARD_OBJECT_FAILURE_ROWS_                                                  \
  {Unknown, "Unknown"}, {InternalError, "InternalError"}, {ObjectIOError, "ObjectIOError"}, \
      {ObjectReadOnly, "ObjectReadOnly"}, {SystemError, "SystemError"},                 \
      {AccessDenied, "AccessDenied"}, {OutOfSpace, "OutOfSpace"},                       \
      {ObjectCorrupted, "ObjectCorrupted"}, {ObjectNotFound, "ObjectNotFound"}
#define HALVGARD_OBJECT_FAILURE_ENUMERATORS_                                                  \
  Unknown = 0, InternalError = 1, ObjectIOError = 2, ObjectReadOnly = 3, SystemError = 4, \
  AccessDenied = 5, OutOfSpace = 6, ObjectCorrupted = 7, ObjectNotFound = 8

struct ObjectProcessingErrorReason {
  enum Type : int { HALVGARD_OBJECT_FAILURE_ENUMERATORS_, ObjectCantBeDeleted = 9 };
  LOOM_ENUMERATION(ObjectProcessingErrorReason, HALVGARD_OBJECT_FAILURE_ROWS_,
                   {ObjectCantBeDeleted, "ObjectCantBeDeleted"})
};

struct ObjectNotDisinfectedReason {
  enum Type : int { HALVGARD_OBJECT_FAILURE_ENUMERATORS_, ExcludedByTime = 9, ObjectNotCurable = 10 };
  LOOM_ENUMERATION(ObjectNotDisinfectedReason, HALVGARD_OBJECT_FAILURE_ROWS_,
                   {ExcludedByTime, "ExcludedByTime"}, {ObjectNotCurable, "ObjectNotCurable"})
};

#undef HALVGARD_OBJECT_FAILURE_ROWS_
#undef HALVGARD_OBJECT_FAILURE_ENUMERATORS_

struct ObjectActionsCompletedReason {
  enum Type : int {
    Unknown = 0,
    Cured = 1,
    Removed = 2,
    Quarantined = 4,
    Skipped = 5,
    AllActionsFailed = 6,
  };
  LOOM_ENUMERATION(ObjectActionsCompletedReason, {Unknown, "Unknown"}, {Cured, "Cured"},
                   {Removed, "Removed"}, {Quarantined, "Quarantined"}, {Skipped, "Skipped"},
                   {AllActionsFailed, "AllActionsFailed"})
};

}  // namespace Vigil::Events
