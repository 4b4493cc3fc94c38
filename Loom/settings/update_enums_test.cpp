/*
 * Pins the numbers and names of the update enumerations, so that a renumbered or respelled entry
 * fails here. The first test hands each table to ExpectTable as literals: the enumeration's name,
 * its pairs of number and name, and some numbers that the table does not hold. The other two tests
 * cover what the tables feed: a default-constructed value must be a listed one, and the checked
 * file strategy must store the name rather than the number.
 */
#include "Loom/settings/update_enums.h"

#include <string>

#include <gtest/gtest.h>

#include "Loom/settings/checked_file_strategy.h"
#include "Loom/settings/enum_table_for_test.h"
#include "common_files/exception.h"
#include "fabric/serialization/binary_container.h"
#include "fabric/serialization/struct_decl.h"

namespace Loom::Update {
namespace {

using Loom::Settings::testing::ExpectTable;

TEST(UpdateEnumsTest, Tables) {
  ExpectTable<UpdateSource>("UpdateSource",
                            {{0, "Unknown"}, {1, "NetworkOrLocal"}, {2, "Zerhold"}}, {3, -1});
  ExpectTable<UpdateSourceNotSelectedReason>(
      "UpdateSourceNotSelectedReason",
      {{0, "Unknown"}, {1, "HostNotFound"}, {2, "ProxyAuthError"}, {3, "ServerAuthError"},
       {4, "CantConnectServer"}, {5, "CantConnectProxy"}, {6, "ZRConnectionRefused"},
       {7, "ZRServerBusy"}, {8, "ZRConnectionError"}, {9, "ZRHostlinkError"},
       {10, "ZRServerError"}},
      {11, -1});
  // This table starts at 1, so 0 joins 11 in the list of absent numbers; the tables that start at
  // 0 use -1 for the lower side.
  ExpectTable<ModuleNotDownloadedReason>(
      "ModuleNotDownloadedReason",
      {{1, "Unknown"}, {2, "AccessDenied"}, {3, "ModuleNotFound"}, {4, "InvalidSignature"},
       {5, "CantCreateFolder"}, {6, "FileOperError"}, {7, "DataCorrupted"},
       {8, "ConnectionReset"}, {9, "TimeOut"}, {10, "IOError"}},
      {0, 11});
  ExpectTable<ModuleNotRetranslatedReason>(
      "ModuleNotRetranslatedReason",
      {{0, "Unknown"}, {1, "AccessDenied"}, {2, "ModuleNotFound"}, {3, "CantCreateFolder"},
       {4, "FileOperError"}, {5, "IOError"}},
      {6, -1});
  // The numbers skip from 15 to 17. 16 is therefore listed as absent beside 18, the first number
  // past the end; closing the gap would change what a stored 17 means.
  ExpectTable<UpdateErrorReason>(
      "UpdateErrorReason",
      {{0, "Unknown"}, {1, "AccessDenied"}, {2, "UrlsExhausted"}, {3, "InvalidConfig"},
       {4, "InvalidSignature"}, {5, "CantCreateFolder"}, {6, "FileOperError"},
       {7, "DataCorrupted"}, {8, "ConnectionReset"}, {9, "TimeOut"}, {10, "ProxyAuthError"},
       {11, "ServerAuthError"}, {12, "HostNotFound"}, {13, "ServerBusy"},
       {14, "ConnectionError"}, {15, "ModuleNotFound"}, {17, "IOError"}},
      {16, 18, -1});
  ExpectTable<AVBasesRollbackErrorReason>(
      "AVBasesRollbackErrorReason",
      {{0, "Unknown"}, {1, "BackupCopyNotFound"}, {2, "BackupCopyCorrupted"},
       {3, "AccessDenied"}, {4, "IOError"}},
      {5, -1});
  ExpectTable<AVBasesIntegrityCheckFailedReason>("AVBasesIntegrityCheckFailedReason",
                                                 {{0, "Unknown"}}, {1, -1});
  ExpectTable<AVBasesState>("AVBasesState",
                            {{0, "Unknown"}, {1, "UpToDate"}, {2, "Outdated"}, {3, "Archaic"}},
                            {4, -1});
}

TEST(UpdateEnumsTest, DefaultsAreListedValues) {
  // "Unknown" is 1 here, and a default must still be writable.
  EXPECT_EQ(ModuleNotDownloadedReason().GetValue(), ModuleNotDownloadedReason::Unknown);
  EXPECT_EQ(ModuleNotDownloadedReason::Unknown, 1);
}

struct Outcome {
  Loom::Settings::enum_value_wrap<UpdateSource> Source;
  FABRIC_STRUCT(Outcome, (1, 0), FABRIC_FIELD(Source, 1))
};

TEST(UpdateEnumsTest, FileFormCarriesTheName) {
  Outcome outcome;
  outcome.Source = UpdateSource::Zerhold;
  auto c = fabric::Serialization::StlDTree::CreateContainer();
  // Zerhold is number 2, so reading the entry back as text gives the name only if the strategy
  // looked it up in the table while writing.
  fabric::Serialization::Serialize<Loom::Settings::CheckedFileSerializationStrategy>(outcome, *c);
  std::string name;
  c->Get(fabric::Serialization::Tag(1, L"Source"), name);
  EXPECT_EQ(name, "Zerhold");
}

}  // namespace
}  // namespace Loom::Update
