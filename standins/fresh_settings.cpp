/*
 * Completes a settings file for a new data folder by giving values only to settings that are still
 * empty, so configured ones survive and a second pass changes nothing already filled. Folder
 * settings come first, then the scan scopes of the scanning tasks. Some of the folders are also
 * created on disk.
 */
#include "standins/fresh_settings.h"

#include <memory>
#include <stdexcept>
#include <string>

#include "common_files/conv.h"
#include "common_files/exception.h"
#include "configurator_iface/src/ods_settings.h"

namespace Standins {

namespace {

std::wstring Wide(const std::string& path) { return CommonFiles::conv::ConvertStringW()(path); }

// Only sets the text; unlike the update, trace and subscription folders, one filled through here
// is not created.
void Fill(std::wstring& folder, const std::wstring& fresh) {
  if (folder.empty()) folder = fresh;
}

}  // namespace

void FillFreshSettings(SettingsFile& file, const DataFolder& data) {
  using Vigil::Settings::OASSettings;
  using Vigil::Settings::ODSSettings;
  const CommonFiles::conv::ConvertWString narrow;
  auto& product = file.ProductSettings;
  // The two subfolders take their names from the settings, and are made only when the update
  // folder itself was unset.
  if (product.UpdateFolder.empty()) {
    const std::string updates = data / kUpdatesFolder;
    MakeFolderOf(updates);
    MakeFolderOf(updates + "/" + narrow(product.AVBasesFolderName));
    MakeFolderOf(updates + "/" + narrow(product.AVBasesBackupFolderName));
    product.UpdateFolder = Wide(updates);
  }
  if (product.TraceFolder.empty()) {
    MakeFolderOf(data / kTracesFolder);
    product.TraceFolder = Wide(data / kTracesFolder);
  }

  for (auto& task : file.EventManager)
    if (task->Settings.SubscriptionFolder.empty()) {
      MakeFolderOf(data / kSubscriptionsFolder);
      task->Settings.SubscriptionFolder = Wide(data / kSubscriptionsFolder);
    }
  for (auto& task : file.Quarantine)
    Fill(task->Settings.QuarantineFolder, Wide(data / kQuarantineContents));
  for (auto& task : file.EventStorage) Fill(task->Settings.EventStorageFolder, Wide(data.path()));
  for (auto& task : file.Statistics) Fill(task->Settings.StatisticsFolder, Wide(data.path()));

  for (auto& task : file.ODS) {
    if (!task->Settings.ScanScope.empty()) continue;
    // Starting from the factory settings keeps the default area's other fields; only its path and
    // description change. This relies on the defaults holding at least one area, as front() needs.
    ODSSettings factory = Vigil::Defaulter<ODSSettings>::Create();
    MakeFolderOf(data / kScanAreaFolder);
    factory.ScanScope.front()->AreaPath.Path = Wide(data / kScanAreaFolder);
    factory.ScanScope.front()->AreaDesc = L"The product's scan area";
    task->Settings.ScanScope = factory.ScanScope;
  }
  for (auto& task : file.OAS) {
    if (!task->Settings.ScanScope.empty()) continue;
    // Built from scratch: the root path with the mask "*" covers everything, and there is no
    // folder to create.
    auto area = std::make_shared<OASSettings::ScanArea>();
    area->AreaPath.Path = L"/";
    area->AreaMask.push_back(L"*");
    area->AreaDesc = L"All objects";
    task->Settings.ScanScope.push_back(std::move(area));
  }
}

}  // namespace Standins
