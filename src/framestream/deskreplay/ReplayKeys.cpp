#include "framestream/deskreplay/ReplayKeys.h"

#include "engine/platform/Input.h"

namespace Tessel::Vela::Validation {
namespace {

using Engine::Input;
using Engine::KeyCode;

// Shift held, or pressed in this frame together with the arrow (a key tapped with it).
bool Shift() {
    return Input::GetKey(KeyCode::LeftShift) || Input::GetKey(KeyCode::RightShift) ||
           Input::GetKeyDown(KeyCode::LeftShift) || Input::GetKeyDown(KeyCode::RightShift);
}

}  // namespace

std::optional<ReplayKey> ReplayKeys::Pressed() {
    if (Input::GetKeyDown(KeyCode::LeftArrow)) return Shift() ? ReplayKey::SecondBack : ReplayKey::StepBack;
    if (Input::GetKeyDown(KeyCode::RightArrow)) return Shift() ? ReplayKey::SecondForward : ReplayKey::StepForward;
    if (Input::GetKeyDown(KeyCode::Minus)) return ReplayKey::Slower;
    if (Input::GetKeyDown(KeyCode::Plus)) return ReplayKey::Faster;
    if (Input::GetKeyDown(KeyCode::Escape)) return ReplayKey::Back;
    return std::nullopt;
}

}  // namespace Tessel::Vela::Validation
