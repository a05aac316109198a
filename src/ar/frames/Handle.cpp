#include "ar/frames/Handle.h"

#include "base/Contract.h"
#include "base/Log.h"

#include <array>
#include <mutex>

namespace Tessel::AR {

namespace {

struct Counters {
    std::array<std::atomic<std::int64_t>, HandleKindCount> outstanding{};
    std::array<std::atomic<std::int64_t>, HandleKindCount> leaked{};
    std::atomic<std::int64_t> misuses{0};
};

Counters& counters() {
    static Counters instance;
    return instance;
}

std::mutex& handlerMutex() {
    static std::mutex mutex;
    return mutex;
}

HandleDiagnostics::MisuseHandler& handlerSlot() {
    static HandleDiagnostics::MisuseHandler handler;
    return handler;
}

std::size_t Slot(HandleKind kind) { return static_cast<std::size_t>(kind); }

void DefaultMisuse(HandleKind kind, std::string_view problem) {
    const std::string message = fmt::format(
        "{} handle {}: take a new handle from its owner (or Share() one to keep it) and release each exactly once",
        ToString(kind), problem);
#ifndef NDEBUG
    Engine::Detail::ContractViolation("handle used correctly", message, __FILE__, __LINE__);
#else
    Engine::Log::Error("{}", message);
#endif
}

}  // namespace

std::string_view ToString(HandleKind kind) {
    switch (kind) {
    case HandleKind::OutputFrame: return "OutputFrame";
    case HandleKind::InputFrame: return "InputFrame";
    case HandleKind::Image: return "Image";
    case HandleKind::CameraParameters: return "CameraParameters";
    }
    return "Handle";
}

std::int64_t HandleDiagnostics::Outstanding() {
    std::int64_t total = 0;
    for (const auto& count : counters().outstanding) total += count.load();
    return total;
}

std::int64_t HandleDiagnostics::Outstanding(HandleKind kind) { return counters().outstanding[Slot(kind)].load(); }

std::int64_t HandleDiagnostics::Leaked() {
    std::int64_t total = 0;
    for (const auto& count : counters().leaked) total += count.load();
    return total;
}

std::int64_t HandleDiagnostics::Leaked(HandleKind kind) { return counters().leaked[Slot(kind)].load(); }

std::int64_t HandleDiagnostics::Misuses() { return counters().misuses.load(); }

HandleDiagnostics::MisuseHandler HandleDiagnostics::SetMisuseHandler(MisuseHandler handler) {
    std::lock_guard lock(handlerMutex());
    return std::exchange(handlerSlot(), std::move(handler));
}

void HandleDiagnostics::Created(HandleKind kind) { ++counters().outstanding[Slot(kind)]; }

void HandleDiagnostics::Released(HandleKind kind) { --counters().outstanding[Slot(kind)]; }

void HandleDiagnostics::Dropped(HandleKind kind) {
    --counters().outstanding[Slot(kind)];
    ++counters().leaked[Slot(kind)];
}

void HandleDiagnostics::Misuse(HandleKind kind, std::string_view problem) {
    ++counters().misuses;
    MisuseHandler handler;
    {
        std::lock_guard lock(handlerMutex());
        handler = handlerSlot();
    }
    if (handler) {
        handler(kind, problem);
    } else {
        DefaultMisuse(kind, problem);
    }
}

}  // namespace Tessel::AR
