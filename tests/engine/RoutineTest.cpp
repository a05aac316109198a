// Frame-stepped routines: where each kind of wait resumes within the frame order, nesting, and
// stopping with the owner (destroyed, deactivated, StopCoroutine).
#include "CoreRecorder.h"

#include "engine/render/Camera.h"
#include "engine/scene/FrameLoop.h"
#include "base/Log.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Routine.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

namespace Tessel::Engine {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Testing::Journal;

// Records into the journal when it is destroyed, to show that a stopped routine's locals are released.
struct LocalGuard {
    std::string name;
    // Adds to the journal directly, so release entries carry no frame number, unlike those from
    // Note.
    ~LocalGuard() { Journal::Add(name + ":released"); }
};

// Appends the current frame, so "update" in frame 1 is recorded as "update@1" and the tests can
// check both order and timing.
void Note(const std::string& text) { Journal::Add(fmt::format("{}@{}", text, Time::frameCount())); }

// Supplies one small routine per kind of wait or ending. Calling such a method just makes a
// Routine; its body runs once that is given to StartCoroutine or awaited by another routine.
class Runner : public Component {
public:
    bool flag = false;

    // Spans count frames after the one it starts in: Frames(2) started in frame 0 notes step 0
    // there, step 1 in frame 1 and done in frame 2.
    Routine Frames(int count) {
        // Lives in the coroutine's own state, so it is released both when the body finishes and
        // when a waiting routine is discarded.
        LocalGuard guard{"frames"};
        for (int i = 0; i < count; ++i) {
            Note(fmt::format("frames step {}", i));
            co_await NextFrame{};
        }
        Note("frames done");
    }
    Routine Wait(double seconds) {
        Note("wait begins");
        co_await Seconds{seconds};
        Note("wait ends");
    }
    Routine EndOfFrameTwice() {
        co_await EndOfFrame{};
        Note("end of frame 1");
        co_await EndOfFrame{};
        Note("end of frame 2");
    }
    // The counter belongs to the caller and must outlive the wait, since the condition writes
    // through the pointer in later frames.
    Routine UntilFlag(int* checks) {
        co_await WaitUntil{[this, checks] {
            ++*checks;
            return flag;
        }};
        Note("flag seen");
    }
    Routine Child() {
        Note("child begins");
        co_await NextFrame{};
        Note("child ends");
    }
    Routine Parent() {
        Note("parent begins");
        // The nested routine becomes part of this one: the parent stays suspended until the child
        // has finished, across as many frames as that takes.
        co_await Child();
        Note("parent resumes");
        co_await Child();
        Note("parent ends");
    }
    Routine Immediate() {
        Note("immediate child");
        co_return;
    }
    Routine ParentOfImmediate() {
        Routine child = Immediate();
        co_await child;  // an lvalue routine can be awaited too
        Note("parent after immediate child");
        co_await NextFrame{};
        Note("parent next frame");
    }
    Routine BadCondition() {
        LocalGuard guard{"bad-condition"};
        // The throw happens when the condition is first checked, in the frame after the routine
        // starts, not when the wait is set up.
        co_await WaitUntil{[]() -> bool { throw std::runtime_error("flag reader broke"); }};
        Note("never");
    }
    Routine Failing() {
        co_await NextFrame{};
        throw std::runtime_error("decoder broke");
    }
    Routine CatchingParent() {
        try {
            // An exception leaving the child is rethrown at this co_await, so an ordinary try
            // block can handle it.
            co_await Failing();
        } catch (const std::exception& error) {
            Note(std::string("caught ") + error.what());
        }
    }
    Routine StopsItself() {
        LocalGuard guard{"self-stopper"};
        co_await NextFrame{};
        StopAllCoroutines();
        Note("after stop");  // the routine keeps running to its next wait, then it is gone
        co_await NextFrame{};
        Note("never");
    }
    Routine DeactivatesOwnObject() {
        LocalGuard guard{"deactivator"};
        co_await NextFrame{};
        // Works like StopsItself: the running body is not cut off here, but the next wait never
        // resumes and the guard is released.
        gameObject()->SetActive(false);
        co_await NextFrame{};
        Note("never");
    }

protected:
    void Update() override { Note("update"); }
};

class RoutineTest : public ::testing::Test, public Testing::EngineTest {
protected:
    // Bases are constructed before members, so EngineTest is in place when this initializer
    // creates the object.
    Runner* runner = GameObject::Create("Runner")->AddComponent<Runner>();
};

TEST_F(RoutineTest, FirstStepRunsInsideStartCoroutineAndNextFrameResumesAfterTheFramesUpdates) {
    RoutineHandle handle = runner->StartCoroutine(runner->Frames(2));
    EXPECT_THAT(Journal::Take(), ElementsAre("frames step 0@0"));
    EXPECT_TRUE(handle.IsRunning());
    FrameLoop::Run(3);
    EXPECT_THAT(Journal::Take(),
                ElementsAre("update@1", "frames step 1@1", "update@2", "frames done@2", "frames:released", "update@3"));
    EXPECT_FALSE(handle.IsRunning());
}

TEST_F(RoutineTest, NextFrameAwaitedDuringAFrameWaitsForTheFollowingFrame) {
    // Moves to frame 1 first, so that Starter gets Awake and OnEnable in frame 1 and its Start and
    // first Update in frame 2.
    FrameLoop::Step();
    Journal::Clear();
    auto* starter = GameObject::Create("Starter")->AddComponent<Testing::Recorder>("starter", true);
    starter->onUpdate = [this](Testing::Recorder& self) {
        // Limited to the first update; otherwise frame 3 would start a second routine and add its
        // entries.
        if (self.updates == 1) runner->StartCoroutine(runner->Frames(1));
    };
    FrameLoop::Run(2);
    // NextFrame waits resume after LateUpdate. The routine began during Update of frame 2, so that
    // point is still ahead in the same frame, yet it must be passed over and "frames done" comes
    // in frame 3.
    EXPECT_THAT(Journal::Take(),
                ElementsAre("starter:Awake@1", "starter:OnEnable@1", "starter:Start@2", "update@2", "starter:Update@2",
                            "frames step 0@2", "starter:LateUpdate@2", "update@3", "starter:Update@3",
                            "starter:LateUpdate@3", "frames done@3", "frames:released"));
}

TEST_F(RoutineTest, SecondsResumesAtTheFirstFrameWhoseTimeReachesTheDeadline) {
    // 0.25 is exact in binary, so the frame times add up without rounding and frame 5 lands
    // exactly on 1.25.
    FrameLoop::SetStepSeconds(0.25);
    FrameLoop::Step();  // time 0.25
    Journal::Clear();
    runner->StartCoroutine(runner->Wait(1.0));  // deadline 1.25: frame 5
    // Runs frames 2 to 6, one beyond the deadline, so a resume that came late or twice would show.
    FrameLoop::Run(5);
    std::vector<std::string> lines = Journal::Take();
    // Removes the per-frame update entries, leaving the two that matter for the timing.
    std::erase_if(lines, [](const std::string& line) { return line.starts_with("update"); });
    EXPECT_THAT(lines, ElementsAre("wait begins@1", "wait ends@5"));
}

TEST_F(RoutineTest, ZeroSecondsWaitsOneFrame) {
    // The deadline has already passed when the wait begins, but a wait still gives up the current
    // frame rather than continuing inside StartCoroutine.
    runner->StartCoroutine(runner->Wait(0.0));
    FrameLoop::Step();
    EXPECT_THAT(Journal::Take(), ElementsAre("wait begins@0", "update@1", "wait ends@1"));
}

TEST_F(RoutineTest, EndOfFrameResumesAfterCameraRenderingAndNotTwiceInOneFrame) {
    GameObject* cameraObject = GameObject::Create("Camera");
    auto* camera = cameraObject->AddComponent<Camera>();
    // Marks the point of camera rendering in the journal, so that the end-of-frame entries can be
    // shown to follow it.
    camera->PostRender.Add([](Camera*) { Note("camera rendered"); });
    runner->StartCoroutine(runner->EndOfFrameTwice());
    FrameLoop::Run(2);
    // The second EndOfFrame is awaited while the end of frame 1 is being handled. It must wait for
    // frame 2, or a routine looping on it would never let the frame finish.
    EXPECT_THAT(Journal::Take(), ElementsAre("update@1", "camera rendered@1", "end of frame 1@1", "update@2",
                                             "camera rendered@2", "end of frame 2@2"));
}

TEST_F(RoutineTest, WaitUntilChecksOncePerFrameFromTheNextFrameOn) {
    int checks = 0;
    runner->StartCoroutine(runner->UntilFlag(&checks));
    // Starting the routine does not evaluate the condition; the first check belongs to frame 1.
    EXPECT_EQ(checks, 0);
    FrameLoop::Run(3);
    EXPECT_EQ(checks, 3);
    runner->flag = true;
    FrameLoop::Step();
    EXPECT_EQ(checks, 4);
    FrameLoop::Step();
    // Frame 4 saw the flag and ended the wait, so frame 5 makes no further check.
    EXPECT_EQ(checks, 4);
    std::vector<std::string> lines = Journal::Take();
    EXPECT_EQ(lines.back(), "update@5");
    // Frame 5 adds just its update, so the entry before the last is the final one of frame 4.
    EXPECT_EQ(lines[lines.size() - 2], "flag seen@4");
}

TEST_F(RoutineTest, AwaitedRoutineRunsToItsEndBeforeTheParentResumes) {
    runner->StartCoroutine(runner->Parent());
    FrameLoop::Run(3);
    // No frame is lost between nested routines: in frame 1 the first child ends, the parent
    // resumes and the second child begins.
    EXPECT_THAT(Journal::Take(),
                ElementsAre("parent begins@0", "child begins@0", "update@1", "child ends@1", "parent resumes@1",
                            "child begins@1", "update@2", "child ends@2", "parent ends@2", "update@3"));
}

TEST_F(RoutineTest, NestedRoutineThatNeverWaitsContinuesTheParentAtOnce) {
    runner->StartCoroutine(runner->ParentOfImmediate());
    // A child that finishes without waiting costs no frame, so both entries exist before the frame
    // loop has run.
    EXPECT_THAT(Journal::Take(), ElementsAre("immediate child@0", "parent after immediate child@0"));
    FrameLoop::Step();
    EXPECT_THAT(Journal::Take(), ElementsAre("update@1", "parent next frame@1"));
}

TEST_F(RoutineTest, ThrowingWaitConditionEndsTheRoutineWithAnError) {
    LogCapture log;
    RoutineHandle handle = runner->StartCoroutine(runner->BadCondition());
    // The condition throws in frame 1; frame 2 shows that the loop and the owner's updates carry
    // on afterwards.
    FrameLoop::Run(2);
    EXPECT_FALSE(handle.IsRunning());
    EXPECT_TRUE(log.Contains(LogLevel::Error, "flag reader broke"));
    EXPECT_THAT(Journal::Take(), ElementsAre("update@1", "bad-condition:released", "update@2"));
}

TEST_F(RoutineTest, ExceptionInANestedRoutineReachesTheParentAndAnUncaughtOneIsLogged) {
    runner->StartCoroutine(runner->CatchingParent());
    LogCapture log;
    // Started directly, so no parent can catch its exception. It ends in the log, while the same
    // exception under CatchingParent ends in the journal.
    RoutineHandle failing = runner->StartCoroutine(runner->Failing());
    FrameLoop::Step();
    EXPECT_THAT(Journal::Take(), ElementsAre("update@1", "caught decoder broke@1"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "decoder broke"));
    EXPECT_FALSE(failing.IsRunning());
}

TEST_F(RoutineTest, DestroyingTheOwnerStopsItsRoutinesAndReleasesTheirLocals) {
    RoutineHandle handle = runner->StartCoroutine(runner->Frames(10));
    FrameLoop::Step();
    // Destruction takes effect at the end of the next frame: frame 2 still runs the update and
    // step 2, and then the guard is released.
    Destroy(runner->gameObject());
    FrameLoop::Step();
    EXPECT_THAT(Journal::Take(), ElementsAre("frames step 0@0", "update@1", "frames step 1@1", "update@2",
                                             "frames step 2@2", "frames:released"));
    EXPECT_FALSE(handle.IsRunning());
    // Further frames show that neither the component nor its routine left anything scheduled.
    FrameLoop::Run(2);
    EXPECT_THAT(Journal::Take(), IsEmpty());
}

TEST_F(RoutineTest, DeactivatingAnAncestorStopsRoutinesForGood) {
    GameObject* parent = GameObject::Create("Parent");
    runner->transform()->SetParent(parent->transform());
    RoutineHandle handle = runner->StartCoroutine(runner->Frames(10));
    // Stops the routine at once, without waiting for a frame, although the object switched off is
    // the runner's parent.
    parent->SetActive(false);
    EXPECT_FALSE(handle.IsRunning());
    // Reactivation brings back the updates but not the routine, so no "frames step 1" follows.
    parent->SetActive(true);
    FrameLoop::Run(2);
    EXPECT_THAT(Journal::Take(), ElementsAre("frames step 0@0", "frames:released", "update@1", "update@2"));
}

TEST_F(RoutineTest, DisablingTheComponentDoesNotStopItsRoutines) {
    runner->StartCoroutine(runner->Frames(2));
    // Unlike deactivating the object, this just silences Update: the journal holds no update
    // entries while the routine runs to its end.
    runner->SetEnabled(false);
    FrameLoop::Run(2);
    EXPECT_THAT(Journal::Take(), ElementsAre("frames step 0@0", "frames step 1@1", "frames done@2", "frames:released"));
}

TEST_F(RoutineTest, StopCoroutineStopsOnlyThatRoutine) {
    RoutineHandle first = runner->StartCoroutine(runner->Wait(100.0));
    RoutineHandle second = runner->StartCoroutine(runner->Frames(1));
    // Takes effect immediately, so the handle reads as stopped before the next frame and "wait
    // ends" never appears.
    runner->StopCoroutine(first);
    runner->StopCoroutine(RoutineHandle{});  // an empty handle is ignored
    EXPECT_FALSE(first.IsRunning());
    EXPECT_TRUE(second.IsRunning());
    FrameLoop::Step();
    EXPECT_THAT(Journal::Take(),
                ElementsAre("wait begins@0", "frames step 0@0", "update@1", "frames done@1", "frames:released"));
}

TEST_F(RoutineTest, RoutineThatStopsItselfOrDeactivatesItsObjectEndsCleanly) {
    runner->StartCoroutine(runner->StopsItself());
    FrameLoop::Run(3);
    // The guard is released in frame 1, when the stopped routine reaches its next wait, not when
    // StopAllCoroutines is called.
    EXPECT_THAT(Journal::Take(),
                ElementsAre("update@1", "after stop@1", "self-stopper:released", "update@2", "update@3"));
    runner->StartCoroutine(runner->DeactivatesOwnObject());
    FrameLoop::Run(3);
    // Frame 4 still has its update, since that comes before the routine resumes and deactivates
    // the object. Frames 5 and 6 add nothing.
    EXPECT_THAT(Journal::Take(), ElementsAre("update@4", "deactivator:released"));
    EXPECT_FALSE(runner->gameObject()->activeSelf());
}

TEST_F(RoutineTest, StartingOnAnInactiveObjectIsAnErrorAndDoesNotRun) {
    runner->gameObject()->SetActive(false);
    LogCapture log;
    // The refusal still returns a handle, which callers can query as not running, and the
    // routine's body is never entered.
    RoutineHandle handle = runner->StartCoroutine(runner->Frames(1));
    EXPECT_FALSE(handle.IsRunning());
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Runner"));
    EXPECT_THAT(Journal::Take(), IsEmpty());  // never ran, so nothing to release either
}

}  // namespace
}  // namespace Tessel::Engine
