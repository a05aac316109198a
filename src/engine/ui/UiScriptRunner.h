// UiScriptRunner: runs the steps of a UiScript in the frame loop, as a user at the window would —
// through the controls' own user operations (Button::Click, Toggle::Click, Dropdown::Choose,
// InputField::TypeText, Input key presses), so a greyed-out or read-only control refuses a script
// as it refuses a hand.
//
//   UiScriptRunner runner(UiScript::Load(file), {.name = file, .progress = &std::cerr});
//   runner.Start();
//   FrameLoop::Run();              // the runner quits the loop when the script ends or fails
//   if (runner.failure()) report(*runner.failure());
//
// Timing: the runner works in the Update phase of each frame (after the components' updates, so a
// scene loaded at the end of the previous frame has started). One step starts per frame; a step
// that waits keeps its frame slot until its condition holds. Steps that complete at once (key,
// dump, screenshot, and click/choose/type on a ready control) take one frame each, so the effects
// of one step are seen by the components before the next one runs. Time-outs are wall-clock time.
//
// Ownership: the runner owns its steps and its frame hook; destroy it (or Stop()) before the engine
// resets. The options' callbacks are called on the main thread. Thread affinity: main thread only.
#pragma once

#include "engine/scene/Event.h"
#include "engine/ui/UiScript.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace Tessel::Engine {

struct UiScriptRunnerOptions {
    std::string name = "script";  // the script's name in progress lines and messages
    // Where a line per step goes as it starts ("ui-script: line 3: click Canvas/Login/Button");
    // nullptr: nowhere. Typed texts are never written, only their variable or length.
    std::ostream* progress = nullptr;
    // Where a dump step without a file writes its JSON line; nullptr: standard output.
    std::ostream* dumpOutput = nullptr;
    // The UI dump text; empty: UiDump::ToJson() with default options.
    std::function<std::string()> dump;
    // Writes the window's picture; false with a reason. Empty: screenshots fail (headless).
    std::function<bool(const std::filesystem::path&, std::string* reason)> screenshot;
    // Answers the next file-open panel with this file (the host's editor services); empty: the step fails.
    std::function<void(const std::filesystem::path&)> fileChoice;
    // Reads an environment variable (type steps with "env"); empty: the process environment.
    std::function<std::optional<std::string>(const std::string&)> environment;
    // Quit the frame loop when the script has ended or failed.
    bool quitAtEnd = true;
};

class UiScriptRunner {
public:
    UiScriptRunner(std::vector<UiStep> steps, UiScriptRunnerOptions options = {});
    ~UiScriptRunner();
    UiScriptRunner(const UiScriptRunner&) = delete;
    UiScriptRunner& operator=(const UiScriptRunner&) = delete;

    // Installs the frame hook; the first step runs in the next frame's Update phase.
    void Start();
    // Removes the frame hook (the script stops where it is).
    void Stop();

    // Every step done, or one failed.
    bool finished() const { return failed.has_value() || next >= steps.size(); }
    bool succeeded() const { return !failed && next >= steps.size(); }
    // "<name>:<line>: <step>: <reason>" after a failure.
    const std::optional<std::string>& failure() const { return failed; }
    // The step not yet done (its line and description), for "stopped before the end" messages.
    std::optional<UiStep> currentStep() const;

private:
    enum class Outcome { Done, Pending };
    struct StepFailure {
        std::string reason;
    };

    void Tick();
    Outcome Run(const UiStep& step);
    void Fail(const UiStep& step, const std::string& reason);
    std::optional<std::string> Environment(const std::string& name) const;

    std::vector<UiStep> steps;
    UiScriptRunnerOptions options;
    std::size_t next = 0;
    bool stepStarted = false;
    std::chrono::steady_clock::time_point stepWallStart;
    double stepTimeStart = 0;
    std::int64_t stepFrameStart = 0;
    std::optional<std::string> failed;
    std::optional<EventHandle> hook;
};

}  // namespace Tessel::Engine
