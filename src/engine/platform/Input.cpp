#include "engine/platform/Input.h"

#include "engine/scene/Engine.h"
#include "engine/scene/Time.h"

#include <array>
#include <vector>

namespace Tessel::Engine {

namespace {

constexpr int keyCount = static_cast<int>(KeyCode::Count);
constexpr int slotCount = keyCount + MouseButtonCount;  // mouse buttons follow the keys

struct InputState {
    std::array<bool, slotCount> held{};
    std::array<bool, slotCount> down{};
    std::array<bool, slotCount> up{};
    struct Change {
        int slot;
        bool pressed;
    };
    std::vector<Change> pending;
    glm::vec2 mousePosition{0, 0};
    std::int64_t appliedFrame = 0;  // the frame count before the first step
};

InputState state;

void Apply();

// Brings the state up to the current frame: the first query of a frame applies the events reported
// since the previous frame, so input works with or without an explicit BeginFrame() per frame.
void Sync() {
    const std::int64_t frame = Time::frameCount();
    if (frame != state.appliedFrame) Apply();
}

int KeySlot(KeyCode key) {
    const int slot = static_cast<int>(key);
    return slot > 0 && slot < keyCount ? slot : -1;
}
int ButtonSlot(int button) { return button >= 0 && button < MouseButtonCount ? keyCount + button : -1; }

bool Read(const std::array<bool, slotCount>& flags, int slot) {
    Sync();
    return slot >= 0 && flags[slot];
}

void Report(int slot, bool pressed) {
    if (slot >= 0) state.pending.push_back({slot, pressed});
}

}  // namespace

bool Input::GetKey(KeyCode key) { return Read(state.held, KeySlot(key)); }
bool Input::GetKeyDown(KeyCode key) { return Read(state.down, KeySlot(key)); }
bool Input::GetKeyUp(KeyCode key) { return Read(state.up, KeySlot(key)); }
bool Input::anyKey() {
    Sync();
    for (int slot = 1; slot < slotCount; ++slot)
        if (state.held[slot]) return true;
    return false;
}
bool Input::anyKeyDown() {
    Sync();
    for (int slot = 1; slot < slotCount; ++slot)
        if (state.down[slot]) return true;
    return false;
}

bool Input::GetMouseButton(int button) { return Read(state.held, ButtonSlot(button)); }
bool Input::GetMouseButtonDown(int button) { return Read(state.down, ButtonSlot(button)); }
bool Input::GetMouseButtonUp(int button) { return Read(state.up, ButtonSlot(button)); }
glm::vec2 Input::mousePosition() { return state.mousePosition; }

void Input::PressKey(KeyCode key) { Report(KeySlot(key), true); }
void Input::ReleaseKey(KeyCode key) { Report(KeySlot(key), false); }
void Input::PressMouseButton(int button) { Report(ButtonSlot(button), true); }
void Input::ReleaseMouseButton(int button) { Report(ButtonSlot(button), false); }
void Input::SetMousePosition(glm::vec2 position) { state.mousePosition = position; }

void Input::BeginFrame() { Apply(); }

void Input::Reset() {
    state = InputState{};
    state.appliedFrame = Time::frameCount();
}

namespace {

void Apply() {
    state.appliedFrame = Time::frameCount();
    state.down.fill(false);
    state.up.fill(false);
    std::vector<InputState::Change> carried;  // a release that follows a press of this same frame
    for (const auto& change : state.pending) {
        const int slot = change.slot;
        if (change.pressed) {
            if (!state.held[slot]) state.down[slot] = true;
            state.held[slot] = true;
        } else if (state.down[slot]) {
            carried.push_back(change);  // keep the press visible for one frame
        } else if (state.held[slot]) {
            state.held[slot] = false;
            state.up[slot] = true;
        }
    }
    state.pending = std::move(carried);
}

// Every engine reset (each test's EngineScope) starts with no keys held.
const ResetHandlerRegistration resetRegistration{[] { Input::Reset(); }};

}  // namespace

}  // namespace Tessel::Engine
