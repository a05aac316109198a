// SessionState: where an AR session is in its life. A state above Broken means the session is
// assembled (its components picked and its frame source open). Pure functions; thread-safe.
#pragma once

#include <cstdint>
#include <string_view>

namespace Tessel::AR {

enum class SessionState : std::int32_t {
    UnInitialized = 0,
    Assembling = 1,
    Broken = 2,
    Ready = 3,
    Running = 4,
    Paused = 5,
};

constexpr std::string_view ToString(SessionState state) {
    switch (state) {
    case SessionState::UnInitialized: return "UnInitialized";
    case SessionState::Assembling: return "Assembling";
    case SessionState::Broken: return "Broken";
    case SessionState::Ready: return "Ready";
    case SessionState::Running: return "Running";
    case SessionState::Paused: return "Paused";
    }
    return "";
}

constexpr bool IsAssembled(SessionState state) { return state > SessionState::Broken; }

}  // namespace Tessel::AR
