// Processes: forking with the parent and child paths split by an exception,
// replacing the process image with explicit argument and environment lists,
// detaching from the launcher.
#pragma once

#include <string>
#include <vector>

namespace CommonFiles {
namespace Ipc {

// Forks. Returns normally in the child; in the parent it throws an int
// holding the child's pid, so the child's path is a try block that starts
// with the call and the parent's path the handler for int:
//   try { unix_fork(); ...child... } catch (int pid) { ...parent... }
// Throws CommonFiles::Ipc::Exception "Can`t fork" when fork fails.
void unix_fork();

// Replaces the process image with `path` (no PATH search). The program gets
// argv = path, arguments...; envp = environment..., then the caller's own
// environment (a name given here is found first). Before the exec every
// signal disposition returns to its default and the signal mask is emptied,
// so dispositions the supervisor ignores never reach the programs it starts.
// Returns only by throwing CommonFiles::Ipc::Exception "Execve failed".
void unix_exec(const std::string& path, const std::vector<std::string>& arguments,
               const std::vector<std::string>& environment);

// Detaches from the launcher: chdir("/"), fork, and in the child setsid and
// standard descriptors on /dev/null. Returns in the child; in the parent it
// throws the child's pid as an int. Throws CommonFiles::Ipc::Exception
// "Can`t chdir" or "Cannot fork".
void unix_daemonize();

// Closes every descriptor above `last_kept`: what a daemon's launcher left
// open (a file, a lock, a socket) must not live on in every process of the
// service. Returns false when a descriptor could not be closed.
bool CloseDescriptorsAbove(int last_kept);

// Every descriptor this system opens is close-on-exec; a descriptor that a
// started program must inherit (its status pipe) is released for it here,
// in the child, right before the exec. Returns false when fcntl fails.
bool KeepAcrossExec(int fd);

}  // namespace Ipc
}  // namespace CommonFiles
