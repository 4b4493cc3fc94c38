// What a freshly installed product holds in the settings its structures
// leave empty: the folders it keeps its data in, and a scan area for every
// scanning task. A settings structure's own defaults are a target for
// reading, not settings a product could run with: an empty folder or a scan
// task without a scan area is what the control tool's validation refuses, so
// a product holding them would print settings that it then refuses to take
// back.
//
// In the data folder (data_folder.h), made at the first start:
//   scan-area/     the area of every on-demand scan task: empty, so an
//                  unattended run of a fresh task ends at once (a run walks
//                  its areas for real, and "/" would be the whole machine)
//   subscriptions/ the event manager's SubscriptionFolder
//   updates/       the product's UpdateFolder, holding its avbases/ and
//                  avbases-backup/ folders
//   traces/        the product's TraceFolder
// The quarantine's folder is the data folder's quarantine/, the event log's
// and the statistics' the data folder itself. The on-access task's area is
// "/" (on-access scanning is not played, so it costs nothing).
#pragma once

#include "standins/data_folder.h"
#include "standins/settings_file.h"

namespace Standins {

// Fills what `file` leaves empty as above: an empty folder setting, an
// on-demand task without a scan area (the factory settings of a new
// on-demand task, pointed at scan-area/), an on-access task without one (an
// area "/" for every object). Makes the folders in `data` that it names.
// Throws std::runtime_error when a folder cannot be made.
void FillFreshSettings(SettingsFile& file, const DataFolder& data);

inline constexpr const char* kScanAreaFolder = "scan-area";
inline constexpr const char* kSubscriptionsFolder = "subscriptions";
inline constexpr const char* kUpdatesFolder = "updates";
inline constexpr const char* kTracesFolder = "traces";

}  // namespace Standins
