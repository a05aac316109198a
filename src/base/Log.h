// Log: the platform log of the engine layer. Developer diagnostics go through Log::Info, Log::Warning
// and Log::Error with fmt formatting; spdlog writes them to standard error so that standard output
// stays clean for commands that print JSON. A LogCapture collects the lines logged while it lives,
// for tests. Format strings are checked at compile time; log a text made at run time with
// Log::Info("{}", text). All functions are thread-safe; worker threads log too.
//
// LogFront is the one writing front of every log of the toolbox (this one, and the AR engine's
// routable log, ar/runtime/Log.h); LogLevel is the one level enum they share.
#pragma once

#include <fmt/format.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Tessel::Engine {

// Most severe first, numbered as the AR SDK numbers its levels (Error 0, Warning 1, Info 2).
enum class LogLevel : std::int32_t { Error = 0, Warning = 1, Info = 2 };

// "Info", "Warning" or "Error".
std::string_view ToString(LogLevel level);

// True when `level` is at least as severe as `threshold`.
constexpr bool AtLeast(LogLevel level, LogLevel threshold) {
    return static_cast<std::int32_t>(level) <= static_cast<std::int32_t>(threshold);
}

// Info, Warning and Error with fmt formatting, over `Sink::Write(LogLevel, std::string)`.
template <class Sink> class LogFront {
public:
    template <typename... Args> static void Info(fmt::format_string<Args...> format, Args&&... args) {
        Sink::Write(LogLevel::Info, fmt::format(format, std::forward<Args>(args)...));
    }
    template <typename... Args> static void Warning(fmt::format_string<Args...> format, Args&&... args) {
        Sink::Write(LogLevel::Warning, fmt::format(format, std::forward<Args>(args)...));
    }
    template <typename... Args> static void Error(fmt::format_string<Args...> format, Args&&... args) {
        Sink::Write(LogLevel::Error, fmt::format(format, std::forward<Args>(args)...));
    }
};

class Log : public LogFront<Log> {
public:
    // Writes one already formatted line.
    static void Write(LogLevel level, std::string_view text);

    // Lines less severe than this level are dropped (captures included). Default: Info (keep all).
    static void SetMinimumLevel(LogLevel level);
    static LogLevel MinimumLevel();

    // When false, lines go only to active captures, not to standard error (quiet test runs).
    static void SetEchoToStandardError(bool echo);
};

struct LogLine {
    LogLevel level;
    std::string text;
    bool operator==(const LogLine&) const = default;
};

// Collects every line logged, from any thread, between its construction and its destruction.
// Captures may nest; each one sees all lines logged while it is alive.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // A copy of the lines captured so far, in logging order.
    std::vector<LogLine> lines() const;
    // True when some captured line of the given level contains the fragment.
    bool Contains(std::string_view fragment) const;
    bool Contains(LogLevel level, std::string_view fragment) const;
    void Clear();

    struct State;

private:
    std::shared_ptr<State> state;
};

}  // namespace Tessel::Engine
