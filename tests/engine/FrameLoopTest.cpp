// The frame loop: the order of phases and hooks, the simulated clock, Quit.
#include "CoreRecorder.h"

#include "engine/render/Camera.h"
#include "engine/scene/FrameLoop.h"
#include "engine/scene/SceneManager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace Tessel::Engine {
namespace {

using ::testing::ElementsAre;
using Testing::Journal;

// FrameLoop and Time are static, and these tests change the clock, the step length and the hooks
// without putting them back. Each test therefore depends on starting from the default state: frame
// zero, the simulated clock and a step of 1/60 second.
class FrameLoopTest : public ::testing::Test, public Testing::EngineTest {};

// Leaves a journal entry in each phase that calls into component code. It destroys its own object
// in its first Update, so that a single frame also has a deferred destroy to carry out.
class PhaseProbe : public Component {
public:
    // Started before the first step, the routine resumes from NextFrame in that step's Routines
    // phase and from EndOfFrame later in the same frame. One Step is thus enough to see both
    // entries.
    Routine Waits() {
        co_await NextFrame{};
        Journal::Add("routine");
        co_await EndOfFrame{};
        Journal::Add("end-of-frame routine");
    }

protected:
    void Start() override { Journal::Add("start"); }
    void Update() override {
        Journal::Add("update");
        Destroy(gameObject());
    }
    void LateUpdate() override { Journal::Add("late update"); }
    void OnPreRender() override { Journal::Add("pre-render"); }
    void OnPostRender() override { Journal::Add("post-render"); }
    void OnDestroy() override { Journal::Add("destroy"); }
};

TEST_F(FrameLoopTest, PhasesRunInTheDocumentedOrderWithTheirHooksAfterTheEnginesWork) {
    SceneManager::RegisterScene("Next", [] { Journal::Add("scene built"); });
    GameObject* object = GameObject::Create("Probe");
    object->AddComponent<Camera>();
    auto* probe = object->AddComponent<PhaseProbe>();
    probe->StartCoroutine(probe->Waits());
    // The cast relies on the phases being numbered from 0 without gaps. The hook captures its
    // phase by value, since the loop variable is gone by the time the hook runs.
    for (int i = 0; i < FramePhaseCount; ++i) {
        const auto phase = static_cast<FramePhase>(i);
        FrameLoop::AddHook(phase, [phase] {
            Journal::Add(std::string("hook ") + ToString(phase));
            EXPECT_EQ(FrameLoop::currentPhase(), phase);
        });
    }
    // The load is only requested here. The scene is built in the last phase of the step, after the
    // deferred destroys.
    SceneManager::LoadScene("Next");
    FrameLoop::Step();
    EXPECT_THAT(Journal::Take(),
                ElementsAre("hook Input", "hook NetworkCompletions", "start", "hook PendingStarts", "update",
                            "hook Update", "late update", "hook LateUpdate", "routine", "hook Routines", "pre-render",
                            "post-render", "hook CameraRendering", "end-of-frame routine", "hook EndOfFrame", "destroy",
                            "hook DeferredDestroys", "scene built", "hook SceneLoad"));
    EXPECT_FALSE(FrameLoop::inFrame());
}

TEST_F(FrameLoopTest, SimulatedClockAdvancesByTheStep) {
    EXPECT_EQ(Time::frameCount(), 0);
    EXPECT_EQ(Time::time(), 0.0);
    EXPECT_DOUBLE_EQ(FrameLoop::stepSeconds(), 1.0 / 60.0);
    // A quarter second is exact in binary, so three steps add up to 0.75 without rounding. The
    // realtime clock follows the simulated steps as well, not the wall clock.
    FrameLoop::SetStepSeconds(0.25);
    EXPECT_EQ(FrameLoop::Run(3), 3);
    EXPECT_EQ(Time::frameCount(), 3);
    EXPECT_DOUBLE_EQ(Time::time(), 0.75);
    EXPECT_DOUBLE_EQ(Time::deltaTime(), 0.25);
    EXPECT_DOUBLE_EQ(Time::realtimeSinceStartup(), 0.75);
}

TEST_F(FrameLoopTest, HookAddedDuringItsPhaseRunsFromTheNextFrameAndRemovedHooksStop) {
    int added = 0;
    int outer = 0;
    EventHandle addedHandle;
    FrameLoop::AddHook(FramePhase::NetworkCompletions, [&] {
        // The counter limits this to one added hook. In frame 1 the new hook does not run yet, in
        // frame 2 it runs once, and in frame 3 it has been removed, leaving added at 1 and outer
        // at 3.
        if (++outer == 1) {
            addedHandle = FrameLoop::AddHook(FramePhase::NetworkCompletions, [&] { ++added; });
        }
    });
    FrameLoop::Step();
    EXPECT_EQ(added, 0);
    FrameLoop::Step();
    EXPECT_EQ(added, 1);
    EXPECT_TRUE(FrameLoop::RemoveHook(FramePhase::NetworkCompletions, addedHandle));
    EXPECT_FALSE(FrameLoop::RemoveHook(FramePhase::Input, addedHandle));
    FrameLoop::Step();
    EXPECT_EQ(added, 1);
    EXPECT_EQ(outer, 3);
}

TEST_F(FrameLoopTest, QuitEndsRunAfterTheCurrentStep) {
    int quittingRaised = 0;
    FrameLoop::Quitting().Add([&] { ++quittingRaised; });
    auto* recorder = GameObject::Create("Quitter")->AddComponent<Testing::Recorder>("q");
    recorder->onUpdate = [](Testing::Recorder& self) {
        if (self.updates == 2) FrameLoop::Quit();
    };
    // The step in which Quit is called is completed and counted, so Run returns 2 and not 1.
    EXPECT_EQ(FrameLoop::Run(100), 2);
    EXPECT_TRUE(FrameLoop::quitRequested());
    // The request is already standing, so a second call does not raise the event again.
    FrameLoop::Quit();
    EXPECT_EQ(quittingRaised, 1);
    EXPECT_EQ(recorder->updates, 2);
}

TEST_F(FrameLoopTest, RealClockMeasuresTheStep) {
    FrameLoop::SetRealClock(true);
    // At 200 frames a second a step lasts about 5 ms, which keeps the test short.
    FrameLoop::SetTargetFrameRate(200);
    FrameLoop::Run(3);
    EXPECT_GT(Time::time(), 0.0);
    EXPECT_GT(Time::deltaTime(), 0.0);
    EXPECT_EQ(Time::frameCount(), 3);
}

TEST_F(FrameLoopTest, ARealStepLongerThanTheMaximumCountsAsTheMaximum) {
    FrameLoop::SetRealClock(true);
    FrameLoop::SetMaximumStepSeconds(0.01);
    // This step gives the real clock a starting point, so the sleep after it falls inside the next
    // measured interval.
    FrameLoop::Step();
    std::this_thread::sleep_for(std::chrono::milliseconds(60));  // a stall between two steps
    const double before = Time::time();
    FrameLoop::Step();
    EXPECT_DOUBLE_EQ(Time::deltaTime(), 0.01);
    EXPECT_DOUBLE_EQ(Time::time() - before, 0.01);
    // Zero lifts the limit. The same stall of 60 ms is now counted in full, and as sleep_for may
    // take longer but not less, the check is a lower bound.
    FrameLoop::SetMaximumStepSeconds(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    FrameLoop::Step();
    EXPECT_GE(Time::deltaTime(), 0.06);
}

using FrameLoopDeathTest = FrameLoopTest;

TEST_F(FrameLoopDeathTest, SteppingInsideAStepIsRefused) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The hook fires only in the child process of the death test, because this process never steps
    // after adding it.
    FrameLoop::AddHook(FramePhase::Update, [] { FrameLoop::Step(); });
    EXPECT_DEATH(FrameLoop::Step(), "inside a frame step");
}

}  // namespace
}  // namespace Tessel::Engine
