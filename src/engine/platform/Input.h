// Input: keyboard keys, mouse buttons and the pointer position as the frame sees them. A backend (the
// desktop window, or a test) reports raw presses and releases at any time; they become the state of
// the next frame step when that frame first asks (or when BeginFrame() is called): GetKeyDown is true
// only in the frame in which the key went down, GetKey while it is held, GetKeyUp only in the frame
// it was released. A press and release reported within one frame still read as down in that frame
// and up in the next. Reset() forgets everything; every engine Reset() calls it.
// Thread affinity: main thread only.
#pragma once

#include <glm/vec2.hpp>

namespace Tessel::Engine {

enum class KeyCode {
    None,
    Space,
    Return,
    Escape,
    Backspace,
    Tab,
    Delete,
    UpArrow,
    DownArrow,
    LeftArrow,
    RightArrow,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Alpha0,
    Alpha1,
    Alpha2,
    Alpha3,
    Alpha4,
    Alpha5,
    Alpha6,
    Alpha7,
    Alpha8,
    Alpha9,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    LeftShift,
    RightShift,
    LeftControl,
    RightControl,
    LeftAlt,
    RightAlt,
    Minus,  // the "-" key, also on the keypad
    Plus,   // the "+" key: "=" / "+" of the main block, and "+" on the keypad
    Count
};

// Mouse button numbers: 0 left, 1 right, 2 middle.
constexpr int MouseButtonCount = 3;

class Input {
public:
    static bool GetKey(KeyCode key);
    static bool GetKeyDown(KeyCode key);
    static bool GetKeyUp(KeyCode key);
    static bool anyKey();
    static bool anyKeyDown();

    static bool GetMouseButton(int button);
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);
    // Pointer position in screen pixels, origin at the lower-left corner.
    static glm::vec2 mousePosition();

    // Backend side: report raw events; they take effect in the next frame.
    static void PressKey(KeyCode key);
    static void ReleaseKey(KeyCode key);
    static void PressMouseButton(int button);
    static void ReleaseMouseButton(int button);
    static void SetMousePosition(glm::vec2 position);

    // Applies the events reported since the last application. Queries do this by themselves once per
    // frame step; tests without a frame loop call it to move to the "next frame".
    static void BeginFrame();
    static void Reset();
};

}  // namespace Tessel::Engine
