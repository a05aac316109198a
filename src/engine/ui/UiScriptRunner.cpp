#include "engine/ui/UiScriptRunner.h"

#include "base/AtomicFile.h"
#include "engine/scene/FrameLoop.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiDump.h"

#include <fmt/format.h>

#include <cstdlib>
#include <iostream>

namespace Tessel::Engine {

namespace {

// Every object of the open scene, depth-first in scene order (inactive ones included).
void CollectObjects(GameObject* object, std::vector<GameObject*>& out) {
    out.push_back(object);
    for (GameObject* child : object->children()) CollectObjects(child, out);
}

// The first object at `path`: an active one when there is one, else an inactive one when allowed.
GameObject* FindByPath(const std::string& path, bool includeInactive) {
    // The whole scene is gathered first, so when several objects share a path the first active one
    // in scene order wins, even if an inactive twin comes before it. Objects waiting to be
    // destroyed are passed over, so a click cannot land on one and WaitInactive counts it as gone.
    std::vector<GameObject*> objects;
    for (GameObject* root : GameObject::RootObjects()) CollectObjects(root, objects);
    GameObject* inactive = nullptr;
    for (GameObject* object : objects) {
        if (object->destroyPending() || UiDump::PathOf(object) != path) continue;
        if (object->activeInHierarchy()) return object;
        if (!inactive) inactive = object;
    }
    return includeInactive ? inactive : nullptr;
}

// The text a user reads on the object: its label, its input field, else its first label inside.
std::optional<std::string> ShownText(const GameObject& object) {
    // The order matters: a Text on the object itself wins over an InputField, and labels further
    // down are read only when the object has neither. No text at all gives nullopt, which WaitText
    // treats as not yet.
    if (auto* text = object.GetComponent<Text>()) return text->text();
    if (auto* field = object.GetComponent<InputField>()) return field->displayText();
    if (auto* text = object.GetComponentInChildren<Text>()) return text->text();
    return std::nullopt;
}

bool TextHolds(const UiStep& step, const std::string& text) {
    switch (step.match) {
    case TextMatch::Equals: return text == step.text;
    case TextMatch::Contains: return text.find(step.text) != std::string::npos;
    case TextMatch::Matches: return UiScript::GlobMatch(step.text, text);
    }
    // Reached only by a value outside the enum, since the three cases return.
    return false;
}

}  // namespace

UiScriptRunner::UiScriptRunner(std::vector<UiStep> steps, UiScriptRunnerOptions options)
    : steps(std::move(steps)), options(std::move(options)) {}

// The hook's lambda holds this runner's address, so it must be gone before the runner is.
UiScriptRunner::~UiScriptRunner() { Stop(); }

void UiScriptRunner::Start() {
    // A second Start is a no-op; two hooks would tick the script twice per frame. After Stop,
    // Start resumes at the step where the script stood.
    if (hook) return;
    hook = FrameLoop::AddHook(FramePhase::Update, [this] { Tick(); });
}

void UiScriptRunner::Stop() {
    if (!hook) return;
    FrameLoop::RemoveHook(FramePhase::Update, *hook);
    hook.reset();
}

std::optional<UiStep> UiScriptRunner::currentStep() const {
    if (failed || next >= steps.size()) return std::nullopt;
    return steps[next];
}

std::optional<std::string> UiScriptRunner::Environment(const std::string& name) const {
    // A supplied reader replaces the process environment entirely: when it returns nothing, getenv
    // is not asked as a fallback.
    if (options.environment) return options.environment(name);
    if (const char* value = std::getenv(name.c_str())) return std::string(value);
    return std::nullopt;
}

void UiScriptRunner::Fail(const UiStep& step, const std::string& reason) {
    failed = fmt::format("{}:{}: {}: {}", options.name, step.line, step.Describe(), reason);
}

void UiScriptRunner::Tick() {
    if (finished()) return;
    const UiStep& step = steps[next];
    // Runs once per step. The three starting points serve different ends: the wall clock for the
    // time-out, frame time and frame count for the wait steps. Progress is written before the step
    // is tried, so the line appears even for a step that then fails.
    if (!stepStarted) {
        stepStarted = true;
        stepWallStart = std::chrono::steady_clock::now();
        stepTimeStart = Time::time();
        stepFrameStart = Time::frameCount();
        if (options.progress)
            *options.progress << "ui-script: line " << step.line << ": " << step.Describe() << std::endl;
    }
    try {
        // The time-out is looked at only when the step is still pending, so a condition that comes
        // true on a late frame still counts as success.
        if (Run(step) == Outcome::Done) {
            ++next;
            stepStarted = false;
        } else if (std::chrono::duration<double>(std::chrono::steady_clock::now() - stepWallStart).count() >
                   step.timeout) {
            Fail(step, fmt::format("timed out after {} s", step.timeout));
        }
    } catch (const StepFailure& failure) {
        Fail(step, failure.reason);
    }
    // Later ticks return at the top once the script is finished, so this asks the loop to quit on
    // the frame where the last step ended or failed.
    if (finished() && options.quitAtEnd) FrameLoop::Quit();
}

UiScriptRunner::Outcome UiScriptRunner::Run(const UiStep& step) {
    switch (step.kind) {
    case UiStepKind::Click: {
        GameObject* object = FindByPath(step.path, false);
        if (!object) return Outcome::Pending;
        // A press on a label reaches the control it lies on, as a pointer would.
        for (GameObject* at = object; at; at = at->parent()) {
            if (auto* button = at->GetComponent<Button>()) return button->Click() ? Outcome::Done : Outcome::Pending;
            if (auto* toggle = at->GetComponent<Toggle>()) return toggle->Click() ? Outcome::Done : Outcome::Pending;
        }
        throw StepFailure{"neither the object nor one it lies on has a Button or Toggle to click"};
    }
    case UiStepKind::Point: {
        GameObject* object = FindByPath(step.path, false);
        if (!object) return Outcome::Pending;
        auto* rect = object->GetComponent<RectTransform>();
        if (!rect) throw StepFailure{"the object has no layout rectangle to point at"};
        const Rect area = rect->ScreenRect();
        Input::SetMousePosition({area.x + area.width / 2, area.y + area.height / 2});
        return Outcome::Done;
    }
    case UiStepKind::Choose: {
        GameObject* object = FindByPath(step.path, false);
        if (!object) return Outcome::Pending;
        auto* dropdown = object->GetComponent<Dropdown>();
        if (!dropdown) throw StepFailure{"the object has no Dropdown"};
        if (step.frames >= static_cast<std::int64_t>(dropdown->options().size()))
            throw StepFailure{fmt::format("the Dropdown has {} options", dropdown->options().size())};
        return dropdown->Choose(static_cast<int>(step.frames)) ? Outcome::Done : Outcome::Pending;
    }
    case UiStepKind::Slide: {
        GameObject* object = FindByPath(step.path, false);
        if (!object) return Outcome::Pending;
        auto* slider = object->GetComponent<Slider>();
        if (!slider) throw StepFailure{"the object has no Slider"};
        return slider->Drag(static_cast<float>(step.seconds)) ? Outcome::Done : Outcome::Pending;
    }
    case UiStepKind::Type: {
        std::string text = step.text;
        if (step.env) {
            auto value = Environment(*step.env);
            if (!value) throw StepFailure{"the environment variable " + *step.env + " is not set"};
            text = std::move(*value);
        }
        GameObject* object = FindByPath(step.path, false);
        if (!object) return Outcome::Pending;
        auto* field = object->GetComponent<InputField>();
        if (!field) throw StepFailure{"the object has no InputField"};
        if (field->readOnly || !field->IsInteractable()) return Outcome::Pending;
        // Focus moves to this field, as a press on it would.
        for (InputField* other : GameObject::FindObjectsOfType<InputField>())
            if (other != field && other->isFocused()) other->DeactivateInputField();
        field->ActivateInputField();
        if (!step.append)
            while (!field->text().empty()) field->Backspace();
        field->TypeText(text);
        return Outcome::Done;
    }
    case UiStepKind::Key:
        if (step.modifier != KeyCode::None) Input::PressKey(step.modifier);
        Input::PressKey(step.key);
        Input::ReleaseKey(step.key);
        if (step.modifier != KeyCode::None) Input::ReleaseKey(step.modifier);
        return Outcome::Done;
    case UiStepKind::WaitFrames:
        return Time::frameCount() - stepFrameStart >= step.frames ? Outcome::Done : Outcome::Pending;
    case UiStepKind::WaitSeconds:
        return Time::time() - stepTimeStart >= step.seconds - 1e-9 ? Outcome::Done : Outcome::Pending;
    case UiStepKind::WaitActive: return FindByPath(step.path, false) ? Outcome::Done : Outcome::Pending;
    case UiStepKind::WaitInactive: return FindByPath(step.path, false) ? Outcome::Pending : Outcome::Done;
    case UiStepKind::WaitText: {
        if (step.path == "*") {
            for (Text* text : GameObject::FindObjectsOfType<Text>())
                if (TextHolds(step, text->text())) return Outcome::Done;
            return Outcome::Pending;
        }
        GameObject* object = FindByPath(step.path, false);
        const auto text = object ? ShownText(*object) : std::nullopt;
        return text && TextHolds(step, *text) ? Outcome::Done : Outcome::Pending;
    }
    case UiStepKind::WaitScene:
        return SceneManager::ActiveSceneName() == step.path && !SceneManager::LoadPending() ? Outcome::Done
                                                                                            : Outcome::Pending;
    case UiStepKind::Dump: {
        const std::string json = options.dump ? options.dump() : UiDump::ToJson();
        if (step.file) {
            try {
                WriteFileAtomically(*step.file, json + "\n");
            } catch (const FileError& error) {
                throw StepFailure{error.what()};
            }
        } else {
            (options.dumpOutput ? *options.dumpOutput : std::cout) << json << std::endl;
        }
        return Outcome::Done;
    }
    case UiStepKind::Screenshot: {
        if (!options.screenshot) throw StepFailure{"screenshots need the window; run without --headless"};
        std::string reason;
        if (!options.screenshot(*step.file, &reason)) throw StepFailure{reason};
        return Outcome::Done;
    }
    case UiStepKind::FileChoice: {
        if (!options.fileChoice) throw StepFailure{"this run has no file-open panel to answer"};
        options.fileChoice(*step.file);
        return Outcome::Done;
    }
    }
    return Outcome::Done;
}

}  // namespace Tessel::Engine
