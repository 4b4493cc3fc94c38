// The control tool's view of the application information file: what the
// supervisor reads, plus the supervisor program that --start-supervisor runs:
//
//   [supervisor]
//   bin=/opt/brimvault/bin/halvgard-supervisor
#pragma once

#include <string>

#include "supervisor/src/supervisor/config/app_info_config.h"

namespace Loom {
namespace Supervisor {

class CmdConf : public AppInfoConfiguration {
 public:
  // Throws what AppInfoConfiguration throws, and for `bin` "Can't find
  // section supervisor" or "Can't find key bin in section supervisor".
  explicit CmdConf(const std::string& path);

  const std::wstring& GetSupervisorPath() const { return supervisor_path_; }

 private:
  std::wstring supervisor_path_;
};

}  // namespace Supervisor
}  // namespace Loom
