// UiScript: a script of user steps for driving scenes without hands (vela-toolbox --ui-script FILE).
// The file holds JSON lines, one step object per line; blank lines and lines starting with '#' are
// skipped. The step kinds (docs/ui-script.md is the user's manual):
//
//   {"click": PATH}                                  press a Button or Toggle
//   {"choose": PATH, "option": N}                    pick option N (from 0) of a Dropdown
//   {"slide": PATH, "to": F}                         drag a Slider to F (0 at its left end, 1 at its right)
//   {"type": TEXT, "into": PATH}                     type into an InputField (replacing its text;
//   {"type": {"env": NAME}, "into": PATH}             "append": true keeps it); env reads a variable
//   {"key": NAME}                                    press and release a key (Return, Tab, Escape, ...)
//   {"wait": {"frames": N}} / {"wait": {"seconds": S}}   let N frames or S seconds of frame time pass
//   {"waitActive": PATH} / {"waitInactive": PATH}    until the object is (no longer) active
//   {"waitText": PATH, "equals"|"contains"|"matches": TEXT}   until its text is so ("matches": a
//                                                    pattern with * and ?); PATH "*" means any text
//   {"waitScene": NAME}                              until the scene is loaded
//   {"dump": true} / {"dump": FILE}                  the UI dump (as --dump-ui) on stdout or in FILE
//   {"screenshot": FILE}                             the window's picture as PNG (window mode only)
//   {"fileChoice": FILE}                             the next file-open panel answers FILE, as if the
//                                                    user had chosen it there (the panel is not drawn)
//
// PATH is an object path as --dump-ui prints it (names from the root joined by '/'). Steps that
// wait for a condition — and click, choose, slide and type, which wait until their control can be operated
// — fail after "timeout" seconds of wall-clock time (default 10), so that a slow network answer is
// not cut short by the fast simulated clock of the headless loop.
//
// Thread affinity: none (parsing is pure).
#pragma once

#include "engine/platform/Input.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Tessel::Engine {

// A script that cannot be read or a step that cannot be understood; what() names the line.
class UiScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class UiStepKind {
    Click,
    Choose,
    Slide,
    Type,
    Key,
    Point,
    WaitFrames,
    WaitSeconds,
    WaitActive,
    WaitInactive,
    WaitText,
    WaitScene,
    Dump,
    Screenshot,
    FileChoice,
};

enum class TextMatch { Equals, Contains, Matches };

struct UiStep {
    int line = 0;  // 1-based line of the file
    UiStepKind kind = UiStepKind::Click;
    std::string path;                           // object path (or scene name for WaitScene)
    std::string text;                           // typed text, expected text
    std::optional<std::string> env;             // Type: the variable the text comes from
    bool append = false;                        // Type: keep the field's text
    TextMatch match = TextMatch::Equals;        // WaitText
    KeyCode key = KeyCode::None;                // Key
    KeyCode modifier = KeyCode::None;           // Key: held while the key is pressed ("with")
    std::int64_t frames = 0;                    // WaitFrames; Choose: the option index
    double seconds = 0;                         // WaitSeconds; Slide: the place from 0 to 1
    double timeout = 10;                        // steps that wait: wall-clock seconds
    std::optional<std::filesystem::path> file;  // Dump (none: stdout), Screenshot, FileChoice

    // A one-line description for progress lines and messages; never a typed text.
    std::string Describe() const;
};

class UiScript {
public:
    // Parses script text; throws UiScriptError("<name>:<line>: ...").
    static std::vector<UiStep> Parse(std::string_view text, const std::string& name = "script");
    // Reads and parses a file; throws UiScriptError (also when it cannot be read).
    static std::vector<UiStep> Load(const std::filesystem::path& file);

    // Key names as scripts spell them ("Return" or "Enter", "Tab", "A", "Alpha1" or "1", "F5", ...).
    static std::optional<KeyCode> ParseKey(std::string_view name);
    // Glob match: '*' any run of characters (also none), '?' one character (UTF-8 aware).
    static bool GlobMatch(std::string_view pattern, std::string_view text);
};

}  // namespace Tessel::Engine
