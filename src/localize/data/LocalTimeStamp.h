// Local date-times of records and the file names made from them.
//
// Result records and frame-stream sidecars are named after the local time they were made at, as
// "yyyy-MM-dd_HH-mm-ss.fff" (four-digit year, 24-hour clock, milliseconds) plus an extension. A
// LocalTime is a millisecond count on the local clock (not UTC), so it also holds the zero date-time
// (year 1, January 1, midnight) that records read from files carry.
// Pure functions except LocalNow(); thread-safe.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace Tessel::Vela::Validation::Data {

using LocalTime = std::chrono::local_time<std::chrono::milliseconds>;

// The current local date and time, to the millisecond.
LocalTime LocalNow();

// Year 1, January 1, 00:00:00.000: the date-time of a record that was read, not made.
LocalTime ZeroLocalTime();

// "yyyy-MM-dd_HH-mm-ss.fff", e.g. "2024-05-01_14-03-07.123".
std::string FormatFileStamp(LocalTime time);

// The date-time of a file stamp: `text` is "yyyy-MM-dd_HH-mm-ss.fff", optionally followed by the
// "_<n>" a record takes when its millisecond was taken already. Nothing for any other text or a date
// that does not exist.
std::optional<LocalTime> ParseFileStamp(std::string_view text);

// "HH:mm:ss.fff", e.g. "14:03:07.123".
std::string FormatClockTime(LocalTime time);

}  // namespace Tessel::Vela::Validation::Data
