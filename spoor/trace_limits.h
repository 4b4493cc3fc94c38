// Sizes of the tracing library's fixed text buffers, terminator included.
#pragma once

namespace spoor {

// A date-and-time or time-of-day text of a record: at most 63 characters.
inline constexpr unsigned kTimeTextSize = 64;
// A log file suffix: "_" YYYYMMDD "_" HHMMSS mmm "_" number ".log" with room
// for any year an int holds and any unsigned long.
inline constexpr unsigned kLogFileSuffixSize = 96;
// Files a size-limited trace series keeps: starting file n removes file
// n - kMaxTraceSeriesFiles, so that the series takes at most this many
// times its size limit on disk.
inline constexpr int kMaxTraceSeriesFiles = 10;
// Series of one base name a folder keeps: every process start begins a
// series of its own (its start time and process id in the names), and a
// folder sink's set-up removes the oldest beyond this many, the new one
// counted (RemoveEarlierTraceSeries in file_trace_sink.h).
inline constexpr int kMaxTraceSeries = 5;

}  // namespace spoor
