// How the product's update machinery reports what happened. These values are
// received from the product's services and shown by name; the system never
// produces them itself.
#pragma once

#include "Loom/settings/enum_value.h"

namespace Loom::Update {

// The kind of source an update was taken from.
struct UpdateSource {
  // The numbers arrive from outside, so they are written out and must not be renumbered. The table
  // below pairs them with the names shown; a new enumerator needs an entry there too.
  enum Type : int { Unknown = 0, NetworkOrLocal = 1, Zerhold = 2 };
  LOOM_ENUMERATION(UpdateSource,
                   {Unknown, "Unknown"}, {NetworkOrLocal, "NetworkOrLocal"},
                   {Zerhold, "Zerhold"})
};

// Why a source was passed over when an update was looked for. Some names return in
// UpdateErrorReason under other numbers: HostNotFound is 1 here and 12 there, ProxyAuthError 2 and
// 10. A value of one type must not be cast to the other.
struct UpdateSourceNotSelectedReason {
  enum Type : int {
    Unknown = 0,
    HostNotFound = 1,
    ProxyAuthError = 2,
    ServerAuthError = 3,
    CantConnectServer = 4,
    CantConnectProxy = 5,
    // From here to 10 the names carry the ZR prefix, which keeps them apart from the general
    // server and proxy errors above.
    ZRConnectionRefused = 6,
    ZRServerBusy = 7,
    ZRConnectionError = 8,
    ZRHostlinkError = 9,
    ZRServerError = 10,
  };
  LOOM_ENUMERATION(UpdateSourceNotSelectedReason,
                   {Unknown, "Unknown"}, {HostNotFound, "HostNotFound"},
                   {ProxyAuthError, "ProxyAuthError"}, {ServerAuthError, "ServerAuthError"},
                   {CantConnectServer, "CantConnectServer"},
                   {CantConnectProxy, "CantConnectProxy"},
                   {ZRConnectionRefused, "ZRConnectionRefused"}, {ZRServerBusy, "ZRServerBusy"},
                   {ZRConnectionError, "ZRConnectionError"},
                   {ZRHostlinkError, "ZRHostlinkError"}, {ZRServerError, "ZRServerError"})
};

// Starts at 1: 0 is not a value.
struct ModuleNotDownloadedReason {
  enum Type : int {
    // Unknown is 1 here and 0 in the other enumerations of this header, so a zeroed variable does
    // not hold Unknown.
    Unknown = 1,
    AccessDenied = 2,
    ModuleNotFound = 3,
    InvalidSignature = 4,
    CantCreateFolder = 5,
    FileOperError = 6,
    DataCorrupted = 7,
    ConnectionReset = 8,
    TimeOut = 9,
    IOError = 10,
  };
  LOOM_ENUMERATION(ModuleNotDownloadedReason,
                   {Unknown, "Unknown"}, {AccessDenied, "AccessDenied"},
                   {ModuleNotFound, "ModuleNotFound"}, {InvalidSignature, "InvalidSignature"},
                   {CantCreateFolder, "CantCreateFolder"}, {FileOperError, "FileOperError"},
                   {DataCorrupted, "DataCorrupted"}, {ConnectionReset, "ConnectionReset"},
                   {TimeOut, "TimeOut"}, {IOError, "IOError"})
};

// Why a module was not passed on to other hosts.
struct ModuleNotRetranslatedReason {
  // Shares names with ModuleNotDownloadedReason but not numbers: AccessDenied is 1 here and 2
  // there, IOError 5 and 10. Convert between the two by name, not by number.
  enum Type : int {
    Unknown = 0,
    AccessDenied = 1,
    ModuleNotFound = 2,
    CantCreateFolder = 3,
    FileOperError = 4,
    IOError = 5,
  };
  LOOM_ENUMERATION(ModuleNotRetranslatedReason,
                   {Unknown, "Unknown"}, {AccessDenied, "AccessDenied"},
                   {ModuleNotFound, "ModuleNotFound"}, {CantCreateFolder, "CantCreateFolder"},
                   {FileOperError, "FileOperError"}, {IOError, "IOError"})
};

// Why an update or a retranslation failed. 16 is not a value.
struct UpdateErrorReason {
  enum Type : int {
    Unknown = 0,
    AccessDenied = 1,
    UrlsExhausted = 2,
    InvalidConfig = 3,
    InvalidSignature = 4,
    CantCreateFolder = 5,
    FileOperError = 6,
    DataCorrupted = 7,
    ConnectionReset = 8,
    TimeOut = 9,
    ProxyAuthError = 10,
    ServerAuthError = 11,
    HostNotFound = 12,
    ServerBusy = 13,
    ConnectionError = 14,
    ModuleNotFound = 15,
    // The explicit 17 keeps the gap: without it, IOError would follow ModuleNotFound as 16. Code
    // that loops over the numbers from 0 to 17 meets one that has no enumerator and no name in the
    // table.
    IOError = 17,
  };
  LOOM_ENUMERATION(UpdateErrorReason,
                   {Unknown, "Unknown"}, {AccessDenied, "AccessDenied"},
                   {UrlsExhausted, "UrlsExhausted"}, {InvalidConfig, "InvalidConfig"},
                   {InvalidSignature, "InvalidSignature"}, {CantCreateFolder, "CantCreateFolder"},
                   {FileOperError, "FileOperError"}, {DataCorrupted, "DataCorrupted"},
                   {ConnectionReset, "ConnectionReset"}, {TimeOut, "TimeOut"},
                   {ProxyAuthError, "ProxyAuthError"}, {ServerAuthError, "ServerAuthError"},
                   {HostNotFound, "HostNotFound"}, {ServerBusy, "ServerBusy"},
                   {ConnectionError, "ConnectionError"}, {ModuleNotFound, "ModuleNotFound"},
                   {IOError, "IOError"})
};

// Why a rollback of the anti-virus bases failed. Two of the reasons concern the backup copy: it is
// missing (1) or damaged (2). AccessDenied is 3 and IOError 4, numbers that mean other things in
// the enumerations above.
struct AVBasesRollbackErrorReason {
  enum Type : int {
    Unknown = 0,
    BackupCopyNotFound = 1,
    BackupCopyCorrupted = 2,
    AccessDenied = 3,
    IOError = 4,
  };
  LOOM_ENUMERATION(AVBasesRollbackErrorReason,
                   {Unknown, "Unknown"}, {BackupCopyNotFound, "BackupCopyNotFound"},
                   {BackupCopyCorrupted, "BackupCopyCorrupted"}, {AccessDenied, "AccessDenied"},
                   {IOError, "IOError"})
};

// Has a single value, so receiving it says that the integrity check failed but not why.
struct AVBasesIntegrityCheckFailedReason {
  enum Type : int { Unknown = 0 };
  LOOM_ENUMERATION(AVBasesIntegrityCheckFailedReason, {Unknown, "Unknown"})
};

// How current the anti-virus bases are.
struct AVBasesState {
  // From 1 to 3 the bases get older, but Unknown is 0 and lies outside that scale. A test such as
  // "less than Outdated" would therefore take Unknown for current; compare with UpToDate instead.
  enum Type : int { Unknown = 0, UpToDate = 1, Outdated = 2, Archaic = 3 };
  LOOM_ENUMERATION(AVBasesState,
                   {Unknown, "Unknown"}, {UpToDate, "UpToDate"}, {Outdated, "Outdated"},
                   {Archaic, "Archaic"})
};

}  // namespace Loom::Update
