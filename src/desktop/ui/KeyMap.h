// KeyMap: SDL key codes to the engine's KeyCode (letters, digits, function keys, arrows, editing
// keys and modifiers; the keypad's Enter reads as Return). Other keys map to KeyCode::None.
// Pure function; thread-safe.
#pragma once

#include "engine/platform/Input.h"

#include <cstdint>

namespace Tessel::Engine::Desktop {

// `sdlKey` is an SDL_Keycode.
KeyCode KeyFromSdl(std::int32_t sdlKey);

}  // namespace Tessel::Engine::Desktop
