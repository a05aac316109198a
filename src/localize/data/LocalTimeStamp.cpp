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

namespace {

// The unsigned decimal of exactly `width` digits at `text[at]`.
std::optional<unsigned> Digits(std::string_view text, std::size_t at, std::size_t width) {
    if (at + width > text.size()) return std::nullopt;
    unsigned value = 0;
    for (std::size_t i = at; i < at + width; ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(text[i] - '0');
    }
    return value;
}

}  // namespace

std::optional<LocalTime> ParseFileStamp(std::string_view text) {
    using namespace std::chrono;
    constexpr std::string_view shape = "yyyy-MM-dd_HH-mm-ss.fff";
    if (text.size() < shape.size()) return std::nullopt;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        const bool separator = shape[i] == '-' || shape[i] == '_' || shape[i] == '.';
        if (separator && text[i] != shape[i]) return std::nullopt;
    }
    const std::string_view rest = text.substr(shape.size());
    if (!rest.empty() && (rest.size() < 2 || rest[0] != '_' || !Digits(rest, 1, rest.size() - 1))) {
        return std::nullopt;
    }
    const auto y = Digits(text, 0, 4), mo = Digits(text, 5, 2), d = Digits(text, 8, 2);
    const auto h = Digits(text, 11, 2), mi = Digits(text, 14, 2), s = Digits(text, 17, 2), ms = Digits(text, 20, 3);
    if (!y || !mo || !d || !h || !mi || !s || !ms) return std::nullopt;
    const year_month_day date{year{static_cast<int>(*y)}, month{*mo}, day{*d}};
    if (!date.ok() || *h > 23 || *mi > 59 || *s > 59) return std::nullopt;
    return LocalTime(local_days(date).time_since_epoch() + hours(*h) + minutes(*mi) + seconds(*s) + milliseconds(*ms));
}

std::string FormatClockTime(LocalTime time) {
    const Parts p = Split(time);
    return fmt::format("{:02}:{:02}:{:02}.{:03}", p.hours, p.minutes, p.seconds, p.milliseconds);
}

}  // namespace Tessel::Vela::Validation::Data
