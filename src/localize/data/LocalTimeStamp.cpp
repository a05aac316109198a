/*
 * Makes local date-times with millisecond precision and formats them. Both formatters take their
 * calendar and clock fields from one split, so a file stamp and a clock text of the same time
 * agree.
 */
#include "localize/data/LocalTimeStamp.h"

#include <fmt/format.h>

#include <ctime>

namespace Tessel::Vela::Validation::Data {

LocalTime LocalNow() {
    using namespace std::chrono;
    const auto now = time_point_cast<milliseconds>(system_clock::now());
    const std::time_t seconds = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    // tm_gmtoff is the offset east of UTC in seconds, daylight saving included: 12:00 UTC at 7200
    // becomes 14:00.
    return LocalTime(now.time_since_epoch() + std::chrono::seconds(local.tm_gmtoff));
}

LocalTime ZeroLocalTime() {
    using namespace std::chrono;
    return LocalTime(local_days(year{1} / January / 1).time_since_epoch());
}

namespace {

struct Parts {
    int year;
    unsigned month, day;
    long long hours, minutes, seconds, milliseconds;
};

Parts Split(LocalTime time) {
    using namespace std::chrono;
    // Rounds down rather than toward zero, so times before 1970 keep a non-negative clock part: -1
    // ms is 23:59:59.999 of the day before.
    const auto day = floor<days>(time);
    const year_month_day date(day);
    const hh_mm_ss<milliseconds> clock(time - day);
    return {static_cast<int>(date.year()),     static_cast<unsigned>(date.month()),
            static_cast<unsigned>(date.day()), clock.hours().count(),
            clock.minutes().count(),           clock.seconds().count(),
            clock.subseconds().count()};
}

}  // namespace

std::string FormatFileStamp(LocalTime time) {
    const Parts p = Split(time);
    // Zero padding gives four-digit years equal width, so names sort by time.
    return fmt::format("{:04}-{:02}-{:02}_{:02}-{:02}-{:02}.{:03}", p.year, p.month, p.day, p.hours, p.minutes,
                       p.seconds, p.milliseconds);
}

std::string FormatClockTime(LocalTime time) {
    const Parts p = Split(time);
    return fmt::format("{:02}:{:02}:{:02}.{:03}", p.hours, p.minutes, p.seconds, p.milliseconds);
}

}  // namespace Tessel::Vela::Validation::Data
