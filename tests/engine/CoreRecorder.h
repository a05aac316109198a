// Test helpers for the engine core suites: a component that writes every lifecycle call it gets
// into a shared journal, so a test can assert the exact order of calls.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Time.h"

#include <fmt/format.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace Tessel::Engine::Testing {

// The calls recorded since the last Clear(), as "tag:Step" (or "tag:Step@frame" when asked).
class Journal {
public:
    static std::vector<std::string>& Lines() {
        static std::vector<std::string> lines;
        return lines;
    }
    static void Add(std::string line) { Lines().push_back(std::move(line)); }
    static void Clear() { Lines().clear(); }
    // The lines recorded since the last call, and forget them.
    static std::vector<std::string> Take() { return std::exchange(Lines(), {}); }
};

class Recorder : public Component {
public:
    explicit Recorder(std::string tagName, bool withFrames = false) : tag(std::move(tagName)), frames(withFrames) {}

    // Optional actions run inside the named step, after it was recorded.
    std::function<void(Recorder&)> onAwake, onEnable, onStart, onUpdate, onLateUpdate, onDisable, onDestroy;

    int updates = 0;
    std::string tag;

protected:
    void Awake() override { Record("Awake", onAwake); }
    void OnEnable() override { Record("OnEnable", onEnable); }
    void Start() override { Record("Start", onStart); }
    void Update() override {
        ++updates;
        Record("Update", onUpdate);
    }
    void LateUpdate() override { Record("LateUpdate", onLateUpdate); }
    void OnDisable() override { Record("OnDisable", onDisable); }
    void OnDestroy() override { Record("OnDestroy", onDestroy); }

private:
    void Record(const char* step, const std::function<void(Recorder&)>& action) {
        Journal::Add(frames ? fmt::format("{}:{}@{}", tag, step, Time::frameCount()) : fmt::format("{}:{}", tag, step));
        if (action) {
            action(*this);
        }
    }
    bool frames;
};

// Gives every test a fresh engine and an empty journal.
struct EngineTest {
    EngineTest() { Journal::Clear(); }
    ~EngineTest() { Journal::Clear(); }
    EngineScope engine;
};

}  // namespace Tessel::Engine::Testing
