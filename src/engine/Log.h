// Log: the platform log of the engine layer. Developer diagnostics go through Log::Info, Log::Warning
// and Log::Error with fmt formatting; spdlog writes them to standard error so that standard output
// stays clean for commands that print JSON. A LogCapture collects the lines logged while it lives,
// for tests. Format strings are checked at compile time; log a text made at run time with
// Log::Info("{}", text). All functions are thread-safe; worker threads log too.
#pragma once

#include <fmt/format.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Tessel::Engine {

enum class LogLevel { Info, Warning, Error };

// "Info", "Warning" or "Error".
std::string_view ToString(LogLevel level);

class Log {
public:
    template <typename... Args>
    static void Info(fmt::format_string<Args...> format, Args&&... args) {
        Write(LogLevel::Info, fmt::format(format, std::forward<Args>(args)...));
    }
    template <typename... Args>
    static void Warning(fmt::format_string<Args...> format, Args&&... args) {
        Write(LogLevel::Warning, fmt::format(format, std::forward<Args>(args)...));
    }
    template <typename... Args>
    static void Error(fmt::format_string<Args...> format, Args&&... args) {
        Write(LogLevel::Error, fmt::format(format, std::forward<Args>(args)...));
    }

    // Writes one already formatted line.
    static void Write(LogLevel level, std::string_view text);

    // Lines below this level are dropped (captures included). Default: Info.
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
