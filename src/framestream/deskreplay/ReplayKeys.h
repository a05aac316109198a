// ReplayKeys: the desk replay's keys. Space (play or pause) belongs to the playback toolbar; these
// are the rest: the arrows step a frame, with Shift they seek a second, + and - change the speed,
// Escape goes back to the menu. HelpText is the line that shows them.
//
// Ownership: none (reads Input). Thread affinity: main thread.
#pragma once

#include <optional>

namespace Tessel::Vela::Validation {

enum class ReplayKey { StepBack, StepForward, SecondBack, SecondForward, Slower, Faster, Back };

struct ReplayKeys {
    static constexpr const char* HelpText = "空格 播放/暂停 · ←/→ 单帧 · Shift+←/→ 前后 1 秒 · +/- 速度 · Esc 返回菜单";
    // The key pressed in this frame, when it is one of them (the first in the order above).
    static std::optional<ReplayKey> Pressed();
};

}  // namespace Tessel::Vela::Validation
