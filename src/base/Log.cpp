#include "base/Log.h"

#include "base/TerminalText.h"

#include <spdlog/logger.h>
#include <spdlog/sinks/stdout_sinks.h>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace Tessel::Engine {

struct LogCapture::State {
    mutable std::mutex mutex;
    std::vector<LogLine> lines;
};

namespace {

struct LogRegistry {
    std::mutex mutex;
    std::vector<std::shared_ptr<LogCapture::State>> captures;
    std::atomic<LogLevel> minimumLevel{LogLevel::Info};
    std::atomic<bool> echo{true};
    std::shared_ptr<spdlog::logger> logger;

    LogRegistry() {
        // Not registered with spdlog's global registry so that nothing else can replace or drop it.
        logger = std::make_shared<spdlog::logger>("vela", std::make_shared<spdlog::sinks::stderr_sink_mt>());
        logger->set_pattern("[%Y-%m-%d %H:%M:%S.%e] [%l] %v");
        logger->set_level(spdlog::level::info);
        logger->flush_on(spdlog::level::info);
    }
};

LogRegistry& Registry() {
    // Leaked on purpose: lines logged from static destructors and late worker threads stay safe.
    static auto* registry = new LogRegistry();
    return *registry;
}

spdlog::level::level_enum ToSpdlog(LogLevel level) {
    switch (level) {
    case LogLevel::Info: return spdlog::level::info;
    case LogLevel::Warning: return spdlog::level::warn;
    case LogLevel::Error: return spdlog::level::err;
    }
    return spdlog::level::err;
}

}  // namespace

std::string_view ToString(LogLevel level) {
    switch (level) {
    case LogLevel::Info: return "Info";
    case LogLevel::Warning: return "Warning";
    case LogLevel::Error: return "Error";
    }
    return "Error";
}

void Log::Write(LogLevel level, std::string_view text) {
    auto& registry = Registry();
    if (!AtLeast(level, registry.minimumLevel.load())) return;
    {
        std::lock_guard lock(registry.mutex);
        for (auto& capture : registry.captures) {
            std::lock_guard captureLock(capture->mutex);
            capture->lines.push_back({level, std::string(text)});
        }
    }
    // Lines often carry outside text (a server's message, a file's name): no control reaches the terminal.
    if (registry.echo.load()) registry.logger->log(ToSpdlog(level), "{}", ForTerminal(text));
}

void Log::SetMinimumLevel(LogLevel level) { Registry().minimumLevel.store(level); }
LogLevel Log::MinimumLevel() { return Registry().minimumLevel.load(); }
void Log::SetEchoToStandardError(bool echo) { Registry().echo.store(echo); }

LogCapture::LogCapture() : state(std::make_shared<State>()) {
    auto& registry = Registry();
    std::lock_guard lock(registry.mutex);
    registry.captures.push_back(state);
}

LogCapture::~LogCapture() {
    auto& registry = Registry();
    std::lock_guard lock(registry.mutex);
    std::erase(registry.captures, state);
}

std::vector<LogLine> LogCapture::lines() const {
    std::lock_guard lock(state->mutex);
    return state->lines;
}

bool LogCapture::Contains(std::string_view fragment) const {
    std::lock_guard lock(state->mutex);
    return std::any_of(state->lines.begin(), state->lines.end(),
                       [&](const LogLine& line) { return line.text.find(fragment) != std::string::npos; });
}

bool LogCapture::Contains(LogLevel level, std::string_view fragment) const {
    std::lock_guard lock(state->mutex);
    return std::any_of(state->lines.begin(), state->lines.end(), [&](const LogLine& line) {
        return line.level == level && line.text.find(fragment) != std::string::npos;
    });
}

void LogCapture::Clear() {
    std::lock_guard lock(state->mutex);
    state->lines.clear();
}

}  // namespace Tessel::Engine
