// Lifecycle order of components: when Awake, OnEnable, Start, Update, LateUpdate and OnDisable run,
// with objects active, inactive, enabled, disabled, and with the tree changing during a frame.
#include "CoreRecorder.h"

#include "engine/scene/FrameLoop.h"
#include "base/Log.h"
#include "engine/scene/Ref.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

namespace Tessel::Engine {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Testing::Journal;
using Testing::Recorder;

// The expected journals list every callback of every recorder in the test, so an extra call fails
// a test just as a missing one does.
class LifecycleTest : public ::testing::Test, public Testing::EngineTest {};

TEST_F(LifecycleTest, ActiveObjectAwakesAtOnceAndStartsInTheNextStepBeforeItsFirstUpdate) {
    GameObject* object = GameObject::Create("Object");
    object->AddComponent<Recorder>("a");
    object->AddComponent<Recorder>("b");
    // AddComponent runs Awake and OnEnable before it returns. Both calls for a therefore come
    // before those for b, instead of being grouped by kind.
    EXPECT_THAT(Journal::Take(), ElementsAre("a:Awake", "a:OnEnable", "b:Awake", "b:OnEnable"));

    FrameLoop::Step();
    EXPECT_THAT(Journal::Take(),
                ElementsAre("a:Start", "b:Start", "a:Update", "b:Update", "a:LateUpdate", "b:LateUpdate"));
    FrameLoop::Step();
    EXPECT_THAT(Journal::Take(), ElementsAre("a:Update", "b:Update", "a:LateUpdate", "b:LateUpdate"));
}

TEST_F(LifecycleTest, InactiveObjectDefersAwakeUntilItsFirstActivation) {
    GameObject* parent = GameObject::Create("Parent");
    // With the parent inactive first, the child is never active in the hierarchy, although its own
    // flag, activeSelf, stays true. Awake depends on the hierarchy, not on that flag.
    parent->SetActive(false);
    GameObject* child = GameObject::Create("Child", parent);
    child->AddComponent<Recorder>("c");
    FrameLoop::Run(2);
    EXPECT_THAT(Journal::Take(), IsEmpty());
    EXPECT_FALSE(child->activeInHierarchy());
    EXPECT_TRUE(child->activeSelf());

    parent->SetActive(true);
    // The first activation runs Awake and OnEnable inside SetActive itself. Only Start waits for
    // the next step.
    EXPECT_THAT(Journal::Take(), ElementsAre("c:Awake", "c:OnEnable"));
    FrameLoop::Step();
    EXPECT_THAT(Journal::Take(), ElementsAre("c:Start", "c:Update", "c:LateUpdate"));
}

TEST_F(LifecycleTest, DisabledComponentAwakesButStartsOnlyOnceEnabled) {
    GameObject* object = GameObject::Create("Object");
    // The second argument makes the recorder append the frame number to each entry, as in
    // OnEnable@2.
    auto* recorder = object->AddComponent<Recorder>("r", true);
    // Awake has already run at this point, but the component is disabled before its Start came up.
    // The two steps that follow must not start it.
    recorder->SetEnabled(false);
    Journal::Clear();
    FrameLoop::Run(2);
    EXPECT_THAT(Journal::Take(), IsEmpty());

    recorder->SetEnabled(true);
    // Two frames have run and no step is in progress, so the count still reads 2. Start comes with
    // the next step, which is frame 3.
    EXPECT_THAT(Journal::Take(), ElementsAre("r:OnEnable@2"));
    FrameLoop::Step();
    EXPECT_THAT(Journal::Take(), ElementsAre("r:Start@3", "r:Update@3", "r:LateUpdate@3"));
}

TEST_F(LifecycleTest, ComponentDisabledInAwakeGetsNoOnEnable) {
    GameObject* object = GameObject::Create("Object");
    auto* recorder = object->AddComponent<Recorder>("r");
    EXPECT_THAT(Journal::Take(), ElementsAre("r:Awake", "r:OnEnable"));
    GameObject* other = GameObject::Create("Other");
    // The object has to be inactive while the component is added. On an active one Awake would run
    // inside AddComponent, before the handler could be assigned.
    other->SetActive(false);
    auto* lazy = other->AddComponent<Recorder>("lazy");
    // Disabling itself in Awake cancels the OnEnable that would normally follow at once, and no
    // OnDisable is sent either, as the component was never enabled from its own point of view.
    lazy->onAwake = [](Recorder& self) { self.SetEnabled(false); };
    other->SetActive(true);
    EXPECT_THAT(Journal::Take(), ElementsAre("lazy:Awake"));
    EXPECT_FALSE(lazy->isActiveAndEnabled());
    EXPECT_TRUE(recorder->isActiveAndEnabled());
}

TEST_F(LifecycleTest, DeactivatingAParentDisablesTheSubtreeParentFirstAndReactivatingDoesNotStartAgain) {
    GameObject* parent = GameObject::Create("Parent");
    GameObject* child = GameObject::Create("Child", parent);
    GameObject* grandchild = GameObject::Create("Grandchild", child);
    parent->AddComponent<Recorder>("p");
    child->AddComponent<Recorder>("c");
    auto* deep = grandchild->AddComponent<Recorder>("g");
    deep->SetEnabled(false);  // a disabled component gets no OnDisable
    // The step uses up the Start calls, so a Start after reactivation would stand out in the
    // journals below.
    FrameLoop::Step();
    Journal::Clear();

    parent->SetActive(false);
    EXPECT_THAT(Journal::Take(), ElementsAre("p:OnDisable", "c:OnDisable"));
    EXPECT_FALSE(grandchild->activeInHierarchy());
    FrameLoop::Step();
    EXPECT_THAT(Journal::Take(), IsEmpty());

    // The grandchild's component was disabled on its own account, so activating the parent does
    // not bring it back and g stays out of the journal.
    parent->SetActive(true);
    EXPECT_THAT(Journal::Take(), ElementsAre("p:OnEnable", "c:OnEnable"));
    FrameLoop::Step();
    EXPECT_THAT(Journal::Take(), ElementsAre("p:Update", "c:Update", "p:LateUpdate", "c:LateUpdate"));
}

TEST_F(LifecycleTest, ChildDeactivatedByItsOwnOnDisableCallbackKeepsATidyState) {
    GameObject* parent = GameObject::Create("Parent");
    GameObject* child = GameObject::Create("Child", parent);
    auto* first = parent->AddComponent<Recorder>("p");
    child->AddComponent<Recorder>("c");
    // The parent's OnEnable reactivation of a child that itself toggles must not double-call.
    first->onEnable = [child](Recorder&) { child->SetActive(!child->activeSelf()); };
    Journal::Clear();
    parent->SetActive(false);
    // When the handler runs, the child's own flag is still true, as deactivating the parent did
    // not touch it. The toggle therefore turns it off, and the walk has to read the flag only when
    // it gets to the child.
    parent->SetActive(true);  // p:OnEnable deactivates the child before the walk reaches it
    EXPECT_THAT(Journal::Take(), ElementsAre("p:OnDisable", "c:OnDisable", "p:OnEnable"));
    EXPECT_FALSE(child->activeInHierarchy());
    // The child was already told about its OnDisable, so turning it on again must send exactly one
    // OnEnable. The parent is not enabled anew, so its toggling handler does not run.
    child->SetActive(true);
    EXPECT_THAT(Journal::Take(), ElementsAre("c:OnEnable"));
}

TEST_F(LifecycleTest, ComponentAddedDuringUpdateStartsInTheNextFrame) {
    GameObject* object = GameObject::Create("Object");
    auto* spawner = object->AddComponent<Recorder>("spawner", true);
    spawner->onUpdate = [](Recorder& self) {
        // Only the first Update spawns, so the journal stays at one extra object.
        if (self.updates == 1) {
            GameObject* made = GameObject::Create("Made");
            made->AddComponent<Recorder>("made", true);
        }
    };
    // The object made in frame 1 awakes at once but gets no Start, Update or LateUpdate in that
    // frame, even though LateUpdate was still to come. All three follow in frame 2.
    FrameLoop::Run(2);
    EXPECT_THAT(Journal::Take(),
                ElementsAre("spawner:Awake@0", "spawner:OnEnable@0", "spawner:Start@1", "spawner:Update@1",
                            "made:Awake@1", "made:OnEnable@1", "spawner:LateUpdate@1", "made:Start@2",
                            "spawner:Update@2", "made:Update@2", "spawner:LateUpdate@2", "made:LateUpdate@2"));
}

TEST_F(LifecycleTest, ComponentAddedInStartStartsInTheNextFrame) {
    GameObject* object = GameObject::Create("Object");
    auto* first = object->AddComponent<Recorder>("first", true);
    // This component is added while the Start phase is running. It must wait for the next frame
    // instead of being picked up by the pass in progress, otherwise a chain of such additions
    // could keep one frame from moving on.
    first->onStart = [](Recorder& self) { self.gameObject()->AddComponent<Recorder>("second", true); };
    FrameLoop::Run(2);
    EXPECT_THAT(Journal::Take(),
                ElementsAre("first:Awake@0", "first:OnEnable@0", "first:Start@1", "second:Awake@1", "second:OnEnable@1",
                            "first:Update@1", "first:LateUpdate@1", "second:Start@2", "first:Update@2",
                            "second:Update@2", "first:LateUpdate@2", "second:LateUpdate@2"));
}

TEST_F(LifecycleTest, ComponentDisabledAndEnabledAgainBeforeItsStartStartsOnceInThatStepAndUpdates) {
    GameObject* object = GameObject::Create("Object");
    auto* first = object->AddComponent<Recorder>("first");
    auto* second = object->AddComponent<Recorder>("second");
    // Both components are queued when the step begins, so this runs before the second one's turn.
    // Unlike a component added during the phase, the second one still starts in this step, and the
    // double entry in the queue must not start it twice.
    first->onStart = [second](Recorder&) {
        second->SetEnabled(false);
        second->SetEnabled(true);  // queued for Start again while its first turn is still ahead
    };
    FrameLoop::Step();
    EXPECT_THAT(Journal::Take(), ElementsAre("first:Awake", "first:OnEnable", "second:Awake", "second:OnEnable",
                                             "first:Start", "second:OnDisable", "second:OnEnable", "second:Start",
                                             "first:Update", "second:Update", "first:LateUpdate", "second:LateUpdate"));
    // A leftover queue entry would show up here as a second Start.
    FrameLoop::Step();
    EXPECT_THAT(Journal::Take(), ElementsAre("first:Update", "second:Update", "first:LateUpdate", "second:LateUpdate"));
}

TEST_F(LifecycleTest, ComponentDestroyedBeforeItsStartIsNeitherStartedNorLeftInTheQueue) {
    auto* doomed = GameObject::Create("Doomed")->AddComponent<Recorder>("doomed");
    DestroyImmediate(doomed);  // outside a frame step, before its Start
    // The new component queues its own Start after the destroyed one's was withdrawn. Exactly one
    // Start, with the successor's tag, shows that the queue kept no pointer to the dead component.
    GameObject::Create("Successor")->AddComponent<Recorder>("successor");
    FrameLoop::Step();
    EXPECT_THAT(Journal::Take(), ElementsAre("doomed:Awake", "doomed:OnEnable", "doomed:OnDisable", "doomed:OnDestroy",
                                             "successor:Awake", "successor:OnEnable", "successor:Start",
                                             "successor:Update", "successor:LateUpdate"));
}

TEST_F(LifecycleTest, DisablingALaterComponentDuringUpdateSkipsItThisFrame) {
    GameObject* object = GameObject::Create("Object");
    auto* first = object->AddComponent<Recorder>("first");
    auto* second = object->AddComponent<Recorder>("second");
    FrameLoop::Step();
    Journal::Clear();
    // The second component loses its Update in the very frame it is disabled, because its turn was
    // still ahead, and it loses LateUpdate too.
    first->onUpdate = [second](Recorder&) { second->SetEnabled(false); };
    FrameLoop::Step();
    EXPECT_THAT(Journal::Take(), ElementsAre("first:Update", "second:OnDisable", "first:LateUpdate"));
    // Enabling comes too late for this frame's Update pass but in time for LateUpdate, which is
    // why the two phases differ in the journal below.
    first->onUpdate = [second](Recorder&) { second->SetEnabled(true); };
    FrameLoop::Step();  // re-enabled during Update: it updates from the next frame on, without Start
    EXPECT_THAT(Journal::Take(),
                ElementsAre("first:Update", "second:OnEnable", "first:LateUpdate", "second:LateUpdate"));
    FrameLoop::Step();
    EXPECT_THAT(Journal::Take(), ElementsAre("first:Update", "second:Update", "first:LateUpdate", "second:LateUpdate"));
}

TEST_F(LifecycleTest, ExceptionInUpdateIsLoggedAndTheOtherComponentsStillRun) {
    GameObject* object = GameObject::Create("Faulty");
    auto* faulty = object->AddComponent<Recorder>("faulty");
    // The handler is assigned after Awake and OnEnable have run, so the exception can only come
    // from Update.
    faulty->onUpdate = [](Recorder&) { throw std::runtime_error("sensor unplugged"); };
    object->AddComponent<Recorder>("healthy");
    Journal::Clear();
    // The capture has to exist before the step, since the error is logged while the step runs. The
    // log must hold both the exception's text and the name of the object.
    LogCapture log;
    FrameLoop::Step();
    EXPECT_TRUE(log.Contains(LogLevel::Error, "sensor unplugged"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Faulty"));
    // The exception ends only that one Update call. The faulty component is not disabled by it and
    // still gets its LateUpdate in the same frame.
    EXPECT_THAT(Journal::Take(), ElementsAre("faulty:Start", "healthy:Start", "faulty:Update", "healthy:Update",
                                             "faulty:LateUpdate", "healthy:LateUpdate"));
}

// Update dispatch must also reach components whose Update override is not publicly visible or
// comes from an intermediate base class.
class CountingBase : public Component {
public:
    int count = 0;
    void Update() override { ++count; }
};
// Update is declared only in the base class, so a check that looks at this class's own members
// alone would miss it.
class DerivedWithoutOwnUpdate : public CountingBase {};
// The override cannot be called by name from outside, but a virtual call through Component still
// reaches it.
class PrivateUpdate : public Component {
public:
    int count = 0;

private:
    void Update() override { ++count; }
};
// Overrides nothing and sits beside the two counting components, to show that a component without
// Update does not disturb the dispatch.
class NoUpdate : public Component {};

TEST_F(LifecycleTest, UpdateReachesInheritedAndPrivateOverrides) {
    GameObject* object = GameObject::Create("Object");
    auto* inherited = object->AddComponent<DerivedWithoutOwnUpdate>();
    auto* hidden = object->AddComponent<PrivateUpdate>();
    object->AddComponent<NoUpdate>();
    // Start comes before Update within the first step, so all three steps count and both counters
    // reach 3.
    FrameLoop::Run(3);
    EXPECT_EQ(inherited->count, 3);
    EXPECT_EQ(hidden->count, 3);
}

class ArgumentComponent : public Component {
public:
    // The initializer for the owner calls gameObject() while the component is still being built.
    // This works only if the owner is known to the Component base by then, so it cannot be set
    // after the constructor returns.
    ArgumentComponent(int value, std::string label)
        : value(value), label(std::move(label)), ownerAtConstruction(gameObject()) {}
    int value;
    std::string label;
    GameObject* ownerAtConstruction;
};

TEST_F(LifecycleTest, AddComponentForwardsArgumentsAndTheOwnerIsKnownInTheConstructor) {
    GameObject* object = GameObject::Create("Holder");
    auto* component = object->AddComponent<ArgumentComponent>(7, "seven");
    EXPECT_EQ(component->value, 7);
    EXPECT_EQ(component->label, "seven");
    EXPECT_EQ(component->ownerAtConstruction, object);
    EXPECT_EQ(component->name(), "Holder");
    EXPECT_EQ(object->GetComponent<ArgumentComponent>(), component);
    EXPECT_EQ(component->GetComponent<ArgumentComponent>(), component);
}

TEST_F(LifecycleTest, ComponentQueriesSearchChildrenAndParentsRespectingInactiveObjects) {
    GameObject* root = GameObject::Create("Root");
    GameObject* hidden = GameObject::Create("Hidden", root);
    GameObject* leaf = GameObject::Create("Leaf", hidden);
    auto* deep = leaf->AddComponent<Recorder>("deep");
    // The leaf is inactive only through its parent. Searches skip it all the same, unless the
    // caller passes true to include inactive objects; the global Find has no such option here.
    hidden->SetActive(false);
    EXPECT_EQ(root->GetComponentInChildren<Recorder>(), nullptr);
    EXPECT_EQ(root->GetComponentInChildren<Recorder>(true), deep);
    EXPECT_EQ(root->FindChild("Leaf"), nullptr);
    EXPECT_EQ(root->FindChild("Leaf", true), leaf);
    EXPECT_EQ(GameObject::Find("Leaf"), nullptr);
    hidden->SetActive(true);
    EXPECT_EQ(GameObject::Find("Leaf"), leaf);
    // This component is added last but comes first in the results below, because they follow the
    // tree from the root down and not the order of creation.
    auto* top = root->AddComponent<Recorder>("top");
    EXPECT_THAT(root->GetComponentsInChildren<Recorder>(), ElementsAre(top, deep));
    // The upward search begins with the object itself, so the leaf finds its own component. The
    // hidden object has none and gets the one on the root.
    EXPECT_EQ(leaf->GetComponentInParent<Recorder>(), deep);
    EXPECT_EQ(hidden->GetComponentInParent<Recorder>(), top);
    EXPECT_THAT(GameObject::FindObjectsOfType<Recorder>(), ElementsAre(top, deep));
}

TEST_F(LifecycleTest, FindComponentInChildrenLooksUpByNameAndKindTogether) {
    GameObject* panel = GameObject::Create("Panel");
    auto* top = panel->AddComponent<Recorder>("top");
    GameObject::Create("Twin", panel);  // the first "Twin" has no recorder
    GameObject* hidden = GameObject::Create("Hidden", panel);
    auto* twin = GameObject::Create("Twin", hidden)->AddComponent<Recorder>("twin");
    hidden->SetActive(false);
    EXPECT_EQ(panel->FindComponentInChildren<Recorder>("Panel"), top);  // the object itself counts
    EXPECT_EQ(panel->FindComponentInChildren<Recorder>("Twin"), nullptr);
    EXPECT_EQ(panel->FindComponentInChildren<Recorder>("Twin", true), twin);
    EXPECT_EQ(panel->FindComponentInChildren<Recorder>("Hidden", true), nullptr);
    EXPECT_EQ(hidden->FindComponentInChildren<Recorder>("Panel", true), nullptr);  // descendants only
}

using LifecycleDeathTest = LifecycleTest;

// Exists to be constructed without AddComponent, which is the only way a component can get its
// owner.
class DirectlyBuilt : public Component {};

TEST_F(LifecycleDeathTest, ContractViolationsAbortWithAMessageNamingTheFix) {
    // One of the statements below starts a thread, and this style runs each statement in a freshly
    // started process instead of a forked copy of this one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH({ DirectlyBuilt component; }, "AddComponent");
    GameObject* object = GameObject::Create("Object");
    // AddComponent is called from a second thread, so the abort happens there and ends the whole
    // child process. The join is still needed, since destroying a joinable thread would terminate
    // the process with a different message.
    EXPECT_DEATH(
        {
            std::thread worker([object] { object->AddComponent<Recorder>("x"); });
            worker.join();
        },
        "main thread");
    // The object has no children, so even index 0 is out of range. The message points to
    // childCount as the bound to check.
    EXPECT_DEATH(object->GetChild(0), "childCount");
}

}  // namespace
}  // namespace Tessel::Engine
