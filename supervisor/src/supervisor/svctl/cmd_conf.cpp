/*
 * Builds on the base class's loading of the file, then reads one extra key.
 */
#include "supervisor/src/supervisor/svctl/cmd_conf.h"

namespace Loom {
namespace Supervisor {

CmdConf::CmdConf(const std::string& path) : AppInfoConfiguration(path) {
  ParseValue(Ini(), supervisor_path_, "bin", "supervisor");
}

}  // namespace Supervisor
}  // namespace Loom
