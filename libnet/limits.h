// Sizes and thresholds of the networking library.
#pragma once

#include <cstddef>

namespace Net {

// MemBuff: smallest storage it allocates, and the storage size above which
// unread bytes are moved to the front once less than half of it is unread.
inline constexpr int kMemBuffMinStorage = 1024;
inline constexpr int kMemBuffCompactThreshold = 3 * 1024 * 1024;

// Synchronous transport: bytes asked of the socket per read, and the receive
// buffer capacity above which a nearly empty buffer gives its memory back.
inline constexpr unsigned int kSyncReadChunk = 65536;
inline constexpr std::size_t kSyncShrinkCapacity = 1024 * 1024;
// ...once this many packets below kSyncReadChunk came in a row.
inline constexpr int kSyncShrinkAfterSmallPackets = 16;

// Seconds a blocking request may take (libnet/request_deadline.h).
inline constexpr long long kRequestDeadlineSeconds = 30;

// Asynchronous transport: most bytes one read may take from the socket, and
// most pieces of one packet's body sent from where the caller keeps them.
inline constexpr unsigned int kAsyncReadChunk = 65536;
inline constexpr int kAsyncKeptPieces = 3;

// A served connection: bytes of answers queued for a peer that does not
// read them, above which none of its further requests is read until it has
// read enough (ServerLimits in libnet/async_transport.h).
inline constexpr std::size_t kServerUnsentLimit = 4 * 1024 * 1024;
// What a queued answer holds besides its bytes (its completion, its entries
// in the transport's and the descriptor's queues, its buffer's bookkeeping,
// and the allocator's headers of each): counted with the bytes against the
// limits above, so that a peer that never reads its many small answers is
// held to the memory it costs, not to their payload.
inline constexpr std::size_t kQueuedSendOverhead = 384;

}  // namespace Net
