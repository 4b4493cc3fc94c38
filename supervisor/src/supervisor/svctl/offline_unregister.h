// The removal of an application from the registry file when no supervisor
// runs. It is the one part of halvgard-svctl that needs SQLite, so it runs
// as a program of its own, halvgard-svctl-unregister, started only for it:
// halvgard-svctl itself then loads no SQLite, and starts faster.
#pragma once

#include <chrono>
#include <string>

namespace Loom {
namespace Supervisor {

// Where halvgard-svctl-unregister lies, relative to the folder of the
// program that starts it: libexec/ beside bin/ in the installation, and the
// build lays its programs out the same way.
inline constexpr char kOfflineUnregisterProgram[] = "../libexec/halvgard-svctl-unregister";

// How long halvgard-svctl waits for that program before it ends it: far above
// the registry's own wait for a busy file.
inline constexpr std::chrono::seconds kOfflineUnregisterDeadline{60};

// Removes application `app_id` from the registry file at `registry_path`
// (the configuration's PathToStorage). Returns 0; 156 (UnregisterFailed)
// when the registry cannot be opened, 161 (AppNotFound) when the removal
// fails, each after "Unregistering application error : <cause>" on standard
// error. The caller holds the pid file's lock.
int unregister_offline(int app_id, const std::string& registry_path);

}  // namespace Supervisor
}  // namespace Loom
