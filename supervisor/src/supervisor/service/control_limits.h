// What the control socket lets its clients make the main supervisor (root)
// hold: connections, their time, and their memory.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Loom {
namespace Supervisor {

// Control connections open at once: more are refused, so that a flood of
// clients cannot take every descriptor of the process that runs as root.
// Root keeps kRootConnections of them and the service's configured user
// kServiceConnections, which nobody else may take, so that neither is ever
// locked out; one other user holds at most kPerUserConnections, and all
// other users together what the two reserves leave.
inline constexpr std::size_t kMaxControlConnections = 256;
inline constexpr std::size_t kRootConnections = 16;
inline constexpr std::size_t kServiceConnections = 16;
inline constexpr std::size_t kPerUserConnections = 64;

// Seconds (of the poll loop's clock) a connection with no request in
// progress must have been silent before a newcomer that finds no slot may
// have it closed. Silence alone closes nothing; this only spares a client
// that has just connected, or is between two requests of a burst.
inline constexpr long kIdleSeconds = 10;

// Seconds a control client may stay silent in the middle of a request, or
// leave its answers unread, before its connection is closed.
inline constexpr int kStalledRequestSeconds = 30;

// The largest control request is a registration or a task start: a program's
// path, parameters and environment, four bytes per character in the binary
// container. 1 MiB holds 256 Ki characters of them, more than fifty times
// what the product registers; a request announcing more ends its connection
// before any of it is buffered.
inline constexpr std::uint32_t kControlPacketLimit = 1024 * 1024;

// Answers queued for a client that does not read them, above which none of
// its further requests is read: every answer is small (a registration or a
// product list), so this is a few hundred of them.
inline constexpr std::size_t kControlUnsentLimit = 256 * 1024;

// What all control connections together may hold (requests buffered,
// answers queued): sixteen requests of the largest size.
inline constexpr std::size_t kControlBudget = 16 * std::size_t{kControlPacketLimit};

}  // namespace Supervisor
}  // namespace Loom
