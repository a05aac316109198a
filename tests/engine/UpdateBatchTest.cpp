// Updates run in one batch per component class, and the components of a class share the engine's
// storage of that class: the order this gives, the snapshot a batch walks, and the memory rules.
#include "CoreRecorder.h"

#include "engine/scene/FrameLoop.h"
#include "base/Log.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Routine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <stdexcept>

namespace Tessel::Engine {
namespace {

using ::testing::ElementsAre;
using Testing::Journal;
using Testing::Recorder;

// A second recording class, so that a test has components of two classes.
class OtherRecorder : public Recorder {
public:
    using Recorder::Recorder;
};

// As small as a test component gets: one float and no Update, for the tests that compare
// addresses.
class Packed : public Component {
public:
    float value = 0.0f;
};

// Throws from its constructor on request, to show what AddComponent leaves behind when a component
// is never completed.
class Fragile : public Component {
public:
    explicit Fragile(bool fail) {
        if (fail) {
            throw std::runtime_error("no calibration");
        }
    }
    int updates = 0;

protected:
    void Update() override { ++updates; }
};

// Its 20000 bytes of samples make it far bigger than the other components here, to try the case in
// which a component gets memory of its own.
class Large : public Component {
public:
    std::array<std::uint8_t, 20000> samples{};
    int updates = 0;

protected:
    // The update count is also the index: the first update marks sample 0, the third sample 2.
    // This holds for the first 20000 updates.
    void Update() override { samples[static_cast<std::size_t>(updates++)] = 1; }
};

// Its Update is public, so its batch calls it by name rather than through the vtable.
class PublicStep : public Component {
public:
    explicit PublicStep(bool failing) : fails(failing) {}
    int updates = 0;
    void Update() override {
        // Counted before the throw, so a failing update shows in the count too.
        ++updates;
        if (fails) {
            throw std::runtime_error("lost the sensor");
        }
    }

private:
    bool fails;
};

class UpdateBatchTest : public ::testing::Test, public Testing::EngineTest {};

TEST_F(UpdateBatchTest, ClassesUpdateInTheOrderTheyWereFirstUsedEachInTheOrderItsComponentsBecameDue) {
    auto* a1 = GameObject::Create("1")->AddComponent<Recorder>("a1");
    GameObject::Create("2")->AddComponent<OtherRecorder>("b1");
    GameObject::Create("3")->AddComponent<Recorder>("a2");
    GameObject::Create("4")->AddComponent<OtherRecorder>("b2");
    FrameLoop::Step();
    // Awake and OnEnable come in pairs as each component is added, and Start follows the order of
    // creation across both classes. Only Update and LateUpdate are grouped by class: both a
    // components, then both b components.
    EXPECT_THAT(Journal::Take(), ElementsAre("a1:Awake", "a1:OnEnable", "b1:Awake", "b1:OnEnable", "a2:Awake",
                                             "a2:OnEnable", "b2:Awake", "b2:OnEnable", "a1:Start", "b1:Start",
                                             "a2:Start", "b2:Start", "a1:Update", "a2:Update", "b1:Update", "b2:Update",
                                             "a1:LateUpdate", "a2:LateUpdate", "b1:LateUpdate", "b2:LateUpdate"));
    a1->SetEnabled(false);
    a1->SetEnabled(true);  // due again from now on: last of its class
    // Drops the OnDisable and OnEnable that the two calls above recorded.
    Journal::Clear();
    FrameLoop::Step();
    EXPECT_THAT(Journal::Take(), ElementsAre("a2:Update", "a1:Update", "b1:Update", "b2:Update", "a2:LateUpdate",
                                             "a1:LateUpdate", "b1:LateUpdate", "b2:LateUpdate"));
}

TEST_F(UpdateBatchTest, ANewcomerInAFreedPlaceUpdatesInTheOrderItBecameDueNotInTheOrderOfStorage) {
    auto* first = GameObject::Create("1")->AddComponent<Recorder>("first");
    auto* middle = GameObject::Create("2")->AddComponent<Recorder>("middle");
    GameObject::Create("3")->AddComponent<Recorder>("last");
    FrameLoop::Step();
    // Kept only to compare addresses; the component it points to is destroyed on the next line.
    const void* place = middle;
    DestroyImmediate(middle->gameObject());
    auto* newcomer = GameObject::Create("4")->AddComponent<Recorder>("newcomer");
    ASSERT_EQ(static_cast<const void*>(newcomer), place);  // between the others in storage
    // Lets the newcomer start and have its first update, so that the frame examined next holds
    // only the effect of the callback.
    FrameLoop::Step();
    Journal::Clear();
    // Runs while the batch is being walked. Off and on again takes the newcomer out of the current
    // walk and puts it at the end of its class.
    first->onUpdate = [newcomer](Recorder&) {
        newcomer->SetEnabled(false);
        newcomer->SetEnabled(true);  // due again, from the next walk on
    };
    FrameLoop::Step();
    // The newcomer misses this Update walk but not LateUpdate, which is a walk of its own begun
    // later in the frame. There it comes after "last", although it lies before it in storage.
    EXPECT_THAT(Journal::Take(), ElementsAre("first:Update", "newcomer:OnDisable", "newcomer:OnEnable", "last:Update",
                                             "first:LateUpdate", "last:LateUpdate", "newcomer:LateUpdate"));
    // Without this the newcomer would be moved again in the next frame and would miss that Update
    // too.
    first->onUpdate = nullptr;
    FrameLoop::Step();
    EXPECT_THAT(Journal::Take(), ElementsAre("first:Update", "last:Update", "newcomer:Update", "first:LateUpdate",
                                             "last:LateUpdate", "newcomer:LateUpdate"));
}

TEST_F(UpdateBatchTest, AComponentOfALaterClassEnabledDuringUpdateFirstUpdatesInTheNextFrame) {
    auto* first = GameObject::Create("First")->AddComponent<Recorder>("first");
    auto* later = GameObject::Create("Later")->AddComponent<OtherRecorder>("later");
    FrameLoop::Step();
    later->SetEnabled(false);
    Journal::Clear();
    first->onUpdate = [later](Recorder&) { later->SetEnabled(true); };
    FrameLoop::Step();  // its class's batch has not run yet, and still it waits
    // The component had started in an earlier frame, so it gets its LateUpdate at once; only
    // Update has to wait.
    EXPECT_THAT(Journal::Take(), ElementsAre("first:Update", "later:OnEnable", "first:LateUpdate", "later:LateUpdate"));
    first->onUpdate = [later](Recorder&) { Destroy(later); };
    FrameLoop::Step();  // destroyed at the end of the frame: it still updates in this one
    EXPECT_THAT(Journal::Take(), ElementsAre("first:Update", "later:Update", "first:LateUpdate", "later:LateUpdate",
                                             "later:OnDisable", "later:OnDestroy"));
}

TEST_F(UpdateBatchTest, ComponentsOfAClassSitSideBySideAndAFreedPlaceIsReused) {
    // The engine's own fields leave room for a float in 32 bytes: two such components share a cache line.
    EXPECT_EQ(sizeof(Packed), 32u);
    // Made one after the other, so that they should take neighbouring places.
    std::array<Packed*, 3> packed{};
    for (auto& component : packed) {
        component = GameObject::Create("Packed")->AddComponent<Packed>();
    }
    // Addresses are compared as integers, because subtracting pointers is defined only within one
    // array.
    const auto address = [](const Packed* component) { return reinterpret_cast<std::uintptr_t>(component); };
    EXPECT_EQ(address(packed[1]) - address(packed[0]), sizeof(Packed));
    EXPECT_EQ(address(packed[2]) - address(packed[1]), sizeof(Packed));
    EXPECT_EQ(address(packed[0]) % alignof(Packed), 0u);
    // Read before the destruction, while the pointer is still valid.
    const std::uintptr_t freed = address(packed[1]);
    DestroyImmediate(packed[1]->gameObject());
    // The gap in the middle is filled before new room is taken behind the third component.
    EXPECT_EQ(address(GameObject::Create("Again")->AddComponent<Packed>()), freed);
}

TEST_F(UpdateBatchTest, AConstructorThatThrowsLeavesNothingAttachedAndItsPlaceGoesToTheNextComponent) {
    GameObject* object = GameObject::Create("Camera rig");
    // The constructor's exception passes through AddComponent to the caller unchanged.
    EXPECT_THROW(object->AddComponent<Fragile>(true), std::runtime_error);
    EXPECT_TRUE(object->components().empty());
    auto* fragile = object->AddComponent<Fragile>(false);
    FrameLoop::Run(2);
    // Two frames give two updates, and the object lists one component: the failed attempt is
    // neither updated nor counted.
    EXPECT_EQ(fragile->updates, 2);
    EXPECT_EQ(object->components().size(), 1u);
}

TEST_F(UpdateBatchTest, ALargeComponentComesFromTheHeapAndKeepsTheSameLifecycle) {
    GameObject* object = GameObject::Create("Recorder");
    auto* large = object->AddComponent<Large>();
    Ref<Large> ref = large;
    FrameLoop::Run(3);
    EXPECT_EQ(large->updates, 3);
    // The third update wrote index 2, so the samples were written in the component's own array
    // across all three frames.
    EXPECT_EQ(large->samples[2], 1);
    Destroy(object);
    // Destroy takes effect at the end of a frame, so the reference goes empty only after this
    // step.
    FrameLoop::Step();
    EXPECT_FALSE(ref);
}

TEST_F(UpdateBatchTest, AnExceptionFromAStepCalledByNameIsLoggedAndTheBatchGoesOn) {
    // Added first, so its exception comes before the healthy component's turn in each walk.
    auto* failing = GameObject::Create("Faulty")->AddComponent<PublicStep>(true);
    auto* healthy = GameObject::Create("Healthy")->AddComponent<PublicStep>(false);
    LogCapture log;
    FrameLoop::Run(2);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "lost the sensor"));
    // The log entry has to name the object as well, since the message of the exception alone does
    // not tell which component failed.
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Faulty"));
    // An exception does not switch the component off: it is called again in the second frame.
    EXPECT_EQ(failing->updates, 2);
    EXPECT_EQ(healthy->updates, 2);
}

TEST_F(UpdateBatchTest, AComponentDisabledDuringTheWalkIsSkippedWhetherItsBatchRanYetOrNot) {
    auto* first = GameObject::Create("First")->AddComponent<Recorder>("first");
    auto* sameClass = GameObject::Create("Same")->AddComponent<Recorder>("same");
    auto* laterClass = GameObject::Create("Later")->AddComponent<OtherRecorder>("later");
    FrameLoop::Step();
    Journal::Clear();
    // Both are disabled from within the first update: one is still to come in the batch being
    // walked, the other belongs to a batch that has not begun.
    first->onUpdate = [sameClass, laterClass](Recorder&) {
        sameClass->SetEnabled(false);
        laterClass->SetEnabled(false);
    };
    FrameLoop::Step();
    // Neither gets an Update or LateUpdate, and both hear OnDisable at once, inside the call that
    // disabled them.
    EXPECT_THAT(Journal::Take(), ElementsAre("first:Update", "same:OnDisable", "later:OnDisable", "first:LateUpdate"));
}

TEST_F(UpdateBatchTest, AClassFirstUsedDuringUpdateStartsInTheNextFrameBeforeItsFirstUpdate) {
    auto* first = GameObject::Create("First")->AddComponent<Recorder>("first");
    FrameLoop::Step();
    Journal::Clear();
    first->onUpdate = [](Recorder& self) {
        // Cleared so that only one newcomer is made; otherwise the second frame would add another.
        self.onUpdate = nullptr;
        GameObject::Create("Newcomer")->AddComponent<OtherRecorder>("new");
    };
    FrameLoop::Step();
    // Awake and OnEnable run on the spot, but the newcomer has not started yet and so gets no
    // LateUpdate either, unlike a started component that is merely enabled again.
    EXPECT_THAT(Journal::Take(), ElementsAre("first:Update", "new:Awake", "new:OnEnable", "first:LateUpdate"));
    FrameLoop::Step();
    // Start runs ahead of all updates of the frame, even those of the class that is walked first.
    EXPECT_THAT(Journal::Take(),
                ElementsAre("new:Start", "first:Update", "new:Update", "first:LateUpdate", "new:LateUpdate"));
}

TEST_F(UpdateBatchTest, AReferenceToADestroyedComponentStaysEmptyWhenANewOneTakesItsPlace) {
    auto* old = GameObject::Create("Old")->AddComponent<Packed>();
    Ref<Packed> ref = old;
    const void* place = old;
    DestroyImmediate(old->gameObject());
    auto* successor = GameObject::Create("New")->AddComponent<Packed>();
    ASSERT_EQ(static_cast<const void*>(successor), place);  // what makes the test meaningful
    // The address is in use again, so a reference that compared addresses alone would now give out
    // the successor.
    EXPECT_FALSE(ref);
    EXPECT_EQ(ref.Get(), nullptr);
    // A reference taken from the new owner works, so the place itself is not barred.
    Ref<Packed> fresh = successor;
    EXPECT_EQ(fresh.Get(), successor);
}

class Ticker : public Component {
public:
    int ticks = 0;
    // Never ends by itself: it counts once, then sleeps until the next frame. Only stopping it or
    // destroying its component ends it.
    Routine Tick() {
        for (;;) {
            ++ticks;
            co_await NextFrame{};
        }
    }
};

TEST_F(UpdateBatchTest, RoutinesOfADestroyedComponentDoNotFollowItsPlaceToTheNextOwner) {
    auto* old = GameObject::Create("Old")->AddComponent<Ticker>();
    // The routine works on this object's address. If it were resumed after the successor moved in,
    // it would raise the successor's ticks.
    old->StartCoroutine(old->Tick());
    const void* place = old;
    DestroyImmediate(old->gameObject());
    auto* successor = GameObject::Create("New")->AddComponent<Ticker>();
    ASSERT_EQ(static_cast<const void*>(successor), place);
    FrameLoop::Run(2);
    EXPECT_EQ(successor->ticks, 0);  // it started none; the old one's routine is gone
    const RoutineHandle handle = successor->StartCoroutine(successor->Tick());
    FrameLoop::Run(2);
    // Three for two frames: StartCoroutine runs the routine up to its first co_await, which counts
    // 1, and each frame adds another.
    EXPECT_EQ(successor->ticks, 3);
    successor->StopCoroutine(handle);
    FrameLoop::Run(2);
    EXPECT_EQ(successor->ticks, 3);
}

}  // namespace
}  // namespace Tessel::Engine
