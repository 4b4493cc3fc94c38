/*
 * Builds the fixed task list in memory, adding each task to the list of its settings class under a
 * set number and name.
 */
#include "standins/desktop_tasks.h"

#include <memory>

namespace Standins {

namespace {

// The reference returned lets the caller adjust the settings after the entry has joined the list.
template <class S>
TaskSettingsEntry<S>& Add(fabric::Serialization::StructList<TaskSettingsEntry<S>>& list,
                          unsigned long long id, const wchar_t* name) {
  auto entry = std::make_shared<TaskSettingsEntry<S>>();
  entry->Name = name;
  entry->Id = id;
  list.push_back(entry);
  return *entry;
}

}  // namespace

SettingsFile DesktopTasks() {
  SettingsFile file;
  Add(file.EventManager, 1, L"Event manager");
  // The installed quarantine's limits: 1 GiB, a warning from 768 MiB.
  auto& quarantine = Add(file.Quarantine, 2, L"Quarantine").Settings;
  // In bytes, 1073741824 and 805306368: the soft limit is three quarters of the hard one.
  quarantine.QuarantineSizeLimit = 1ULL << 30;
  quarantine.QuarantineSoftSizeLimit = 768ULL << 20;
  Add(file.ODS, 3, L"On-demand scan");
  Add(file.EventStorage, 4, L"Event storage");
  Add(file.Statistics, 5, L"Statistics");
  Add(file.Update, 6, L"Update");
  Add(file.Notifier, 7, L"Notifier");
  Add(file.OAS, 8, L"On-access protection");
  Add(file.ODS, 9, L"Full scan");
  Add(file.QS, 10, L"Quarantine scan");
  Add(file.Snmp, 11, L"SNMP");
  Add(file.Rollback, 12, L"Rollback");
  Add(file.AVS, 13, L"AVS");
  // Number 14 is left out.
  Add(file.ODS, 15, L"Custom scan");
  return file;
}

}  // namespace Standins
