// Deferred destruction and weak references: when OnDisable/OnDestroy run, in which order through a
// subtree, and when Ref<> stops reading its target.
#include "CoreRecorder.h"

#include "engine/scene/FrameLoop.h"
#include "engine/scene/Ref.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Tessel::Engine {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Testing::Journal;
using Testing::Recorder;

// Tests here compare whole journals and the full list of roots, so each one counts on starting
// with no objects alive, an empty journal and the frame count at zero.
class DestroyTest : public ::testing::Test, public Testing::EngineTest {};

// The killer is created first, so its Update runs before those of the parent and the child. That
// order lets the journal show objects that still update after Destroy has named them.
TEST_F(DestroyTest, DestroyDuringUpdateTakesEffectAtTheEndOfTheFrameParentFirst) {
    GameObject* parent = GameObject::Create("Parent");
    GameObject* child = GameObject::Create("Child", parent);
    auto* killer = GameObject::Create("Killer")->AddComponent<Recorder>("killer");
    parent->AddComponent<Recorder>("parent");
    auto* childRecorder = child->AddComponent<Recorder>("child");
    // The refs watch the child object, its component and its transform as well as the parent. Only
    // the parent is passed to Destroy, so the last three going empty shows that teardown reaches
    // the whole subtree.
    Ref<GameObject> parentRef = parent;
    Ref<GameObject> childRef = child;
    Ref<Recorder> childComponentRef = childRecorder;
    Ref<Transform> childTransformRef = child->transform();
    // This step uses up the pending Start calls, and the Clear after it drops them along with
    // Awake and OnEnable. The journal compared below then holds exactly one frame.
    FrameLoop::Step();
    Journal::Clear();

    bool stillThereInLateUpdate = false;
    killer->onUpdate = [parent](Recorder&) { Destroy(parent); };
    killer->onLateUpdate = [&](Recorder&) { stillThereInLateUpdate = static_cast<bool>(childComponentRef); };
    FrameLoop::Step();
    EXPECT_TRUE(stillThereInLateUpdate);
    // The doomed objects still update in the frame Destroy was called, then tear down parent first.
    EXPECT_THAT(Journal::Take(), ElementsAre("killer:Update", "parent:Update", "child:Update", "killer:LateUpdate",
                                             "parent:LateUpdate", "child:LateUpdate", "parent:OnDisable",
                                             "child:OnDisable", "parent:OnDestroy", "child:OnDestroy"));
    // The raw pointers parent and child dangle from here on. Only the refs and the killer may
    // still be used.
    EXPECT_FALSE(parentRef);
    EXPECT_FALSE(childRef);
    EXPECT_FALSE(childComponentRef);
    EXPECT_FALSE(childTransformRef);
    EXPECT_EQ(childRef.Get(), nullptr);
    EXPECT_THAT(GameObject::RootObjects(), ElementsAre(killer->gameObject()));
}

TEST_F(DestroyTest, ParentOnDestroyCanStillReadItsChildren) {
    GameObject* parent = GameObject::Create("Toolbar");
    GameObject::Create("SaveToggle", parent);
    auto* recorder = parent->AddComponent<Recorder>("toolbar");
    bool foundChild = false;
    recorder->onDestroy = [&](Recorder& self) {
        // The lookup has to happen inside the callback, because both objects are gone once Step
        // returns. Passing true includes inactive objects, so the result does not hang on whether
        // the subtree still counts as active during teardown.
        foundChild = self.gameObject()->FindChild("SaveToggle", true) != nullptr;
    };
    Destroy(parent);
    FrameLoop::Step();
    EXPECT_TRUE(foundChild);
}

TEST_F(DestroyTest, DestroyingAComponentLeavesTheObject) {
    GameObject* object = GameObject::Create("Object");
    auto* doomed = object->AddComponent<Recorder>("doomed");
    object->AddComponent<Recorder>("kept");
    Ref<Recorder> doomedRef = doomed;
    FrameLoop::Step();
    Journal::Clear();
    // Destroy only records the request, which is why doomedRef still reads its target after both
    // calls. A request that was counted twice would show up as a second OnDisable and OnDestroy
    // pair in the journal.
    Destroy(doomed);
    Destroy(doomed);  // a second request is ignored
    EXPECT_TRUE(doomedRef);
    FrameLoop::Step();
    // The request came before the step, yet the component gets one more Update and LateUpdate,
    // because the teardown waits for the end of the frame.
    EXPECT_THAT(Journal::Take(), ElementsAre("doomed:Update", "kept:Update", "doomed:LateUpdate", "kept:LateUpdate",
                                             "doomed:OnDisable", "doomed:OnDestroy"));
    EXPECT_FALSE(doomedRef);
    // This has to be an ASSERT, since the next line dereferences the result. With the first
    // recorder gone, the lookup by type finds the second one.
    ASSERT_NE(object->GetComponent<Recorder>(), nullptr);
    EXPECT_EQ(object->GetComponent<Recorder>()->tag, "kept");
    FrameLoop::Step();
    EXPECT_THAT(Journal::Take(), ElementsAre("kept:Update", "kept:LateUpdate"));
}

TEST_F(DestroyTest, ObjectDestroyedBeforeItsFirstStepNeverStarts) {
    GameObject* object = GameObject::Create("Short-lived");
    object->AddComponent<Recorder>("r");
    Destroy(object);
    // A component that has not started yet is skipped by the Start phase once its object is
    // pending destruction, so it gets no Update either. One that has already started keeps
    // updating in its last frame. The second step would reveal a Start left in the queue.
    FrameLoop::Run(2);
    EXPECT_THAT(Journal::Take(), ElementsAre("r:Awake", "r:OnEnable", "r:OnDisable", "r:OnDestroy"));
}

TEST_F(DestroyTest, ComponentsThatNeverAwokeGetNoTeardownCalls) {
    GameObject* object = GameObject::Create("Template");
    // The object is deactivated before the component is added, which holds Awake back. OnDisable
    // and OnDestroy pair with OnEnable and Awake, so neither runs here, but the object itself
    // still leaves the root list.
    object->SetActive(false);
    object->AddComponent<Recorder>("sleeping");
    Destroy(object);
    FrameLoop::Step();
    EXPECT_THAT(Journal::Take(), IsEmpty());
    EXPECT_THAT(GameObject::RootObjects(), IsEmpty());
}

TEST_F(DestroyTest, DestroyRequestedFromOnDestroyIsHandledInTheSameFrame) {
    GameObject* first = GameObject::Create("First");
    GameObject* second = GameObject::Create("Second");
    auto* firstRecorder = first->AddComponent<Recorder>("first");
    second->AddComponent<Recorder>("second");
    Ref<GameObject> secondRef = second;
    // The request for the second object is made while deferred destroys are already being carried
    // out. A single Step must still clear both objects, so requests that arrive during that phase
    // are handled before it ends.
    firstRecorder->onDestroy = [second](Recorder&) { Destroy(second); };
    Destroy(first);
    FrameLoop::Step();
    EXPECT_FALSE(secondRef);
    EXPECT_THAT(GameObject::RootObjects(), IsEmpty());
}

TEST_F(DestroyTest, DestroyingAParentAndItsChildInOneFrameTearsDownEachOnce) {
    GameObject* parent = GameObject::Create("Parent");
    GameObject* child = GameObject::Create("Child", parent);
    child->AddComponent<Recorder>("child");
    // The child is covered twice, by its own request and by its parent's, and still gets one
    // OnDisable and one OnDestroy. The null request has no effect. The Clear comes after the
    // requests and drops only Awake and OnEnable, since none of the three calls tears anything
    // down by itself.
    Destroy(child);
    Destroy(parent);
    Destroy(nullptr);
    Journal::Clear();
    FrameLoop::Step();
    EXPECT_THAT(Journal::Take(), ElementsAre("child:OnDisable", "child:OnDestroy"));
}

TEST_F(DestroyTest, DestroyPendingCoversDescendants) {
    GameObject* parent = GameObject::Create("Parent");
    GameObject* child = GameObject::Create("Child", parent);
    EXPECT_FALSE(child->destroyPending());
    // No step runs between the request and the check. The pending state is visible at once, and a
    // child reports it although only its parent was named.
    Destroy(parent);
    EXPECT_TRUE(child->destroyPending());
}

TEST_F(DestroyTest, DestroyImmediateOutsideAFrameTearsDownAtOnce) {
    GameObject* object = GameObject::Create("Object");
    object->AddComponent<Recorder>("r");
    Ref<GameObject> ref = object;
    Journal::Clear();
    // Teardown is complete when this call returns, so the ref and the journal are checked without
    // a step in between.
    DestroyImmediate(object);
    EXPECT_FALSE(ref);
    EXPECT_THAT(Journal::Take(), ElementsAre("r:OnDisable", "r:OnDestroy"));
    FrameLoop::Step();  // the pending Start of the destroyed component must not run
    EXPECT_THAT(Journal::Take(), IsEmpty());
}

TEST_F(DestroyTest, RefConvertsToBaseAndComparesByCurrentTarget) {
    GameObject* object = GameObject::Create("Object");
    auto* recorder = object->AddComponent<Recorder>("r");
    Ref<Recorder> derived = recorder;
    // The converted ref stays weak and follows the same target: it reads null at the end of the
    // test, after the object has been destroyed, just like the ref it was made from.
    Ref<Component> base = derived;
    EXPECT_EQ(base.Get(), static_cast<Component*>(recorder));
    EXPECT_TRUE(derived == recorder);
    Ref<Recorder> empty;
    EXPECT_FALSE(empty);
    EXPECT_TRUE(empty == nullptr);
    DestroyImmediate(object);
    EXPECT_TRUE(derived == empty);  // both read empty now
    EXPECT_EQ(base.Get(), nullptr);
}

TEST_F(DestroyTest, EngineResetTearsEverythingDownAndStartsAtFrameZero) {
    GameObject* keeper = GameObject::Create("Keeper");
    keeper->AddComponent<Recorder>("keeper");
    // Surviving scene loads does not protect an object from Reset, which tears it down with the
    // usual OnDisable and OnDestroy.
    keeper->DontDestroyOnLoad();
    FrameLoop::Run(3);
    Ref<GameObject> ref = keeper;
    Journal::Clear();
    // The handler owns the counter through its copy of the shared pointer. A counter captured by
    // reference would dangle as soon as a later test calls Reset.
    auto resetHandlerRuns = std::make_shared<int>(0);  // handlers stay registered for the process
    AddResetHandler([resetHandlerRuns] { ++*resetHandlerRuns; });
    Reset();
    EXPECT_THAT(Journal::Take(), ElementsAre("keeper:OnDisable", "keeper:OnDestroy"));
    EXPECT_FALSE(ref);
    EXPECT_EQ(Time::frameCount(), 0);
    EXPECT_EQ(Time::time(), 0.0);
    EXPECT_THAT(GameObject::RootObjects(), IsEmpty());
    EXPECT_EQ(*resetHandlerRuns, 1);
}

TEST_F(DestroyTest, SiblingsKeepTheirOrderAndIndicesAcrossDestroysAndMoves) {
    GameObject* list = GameObject::Create("List");
    std::vector<GameObject*> rows;
    for (const char* name : {"a", "b", "c", "d", "e", "f"}) {
        rows.push_back(GameObject::Create(name, list));
    }
    auto names = [list] {
        std::vector<std::string> result;
        for (GameObject* child : list->children()) {
            result.push_back(child->name());
        }
        return result;
    };
    // Removing b and d closes two gaps at once: a, c, e, f get the indices 0 to 3. So e moves from
    // 4 to 2 and f from 5 to 3, and both the child lookup and the sibling index must agree on
    // that.
    Destroy(rows[1]);
    Destroy(rows[3]);
    FrameLoop::Step();
    EXPECT_THAT(names(), ElementsAre("a", "c", "e", "f"));
    ASSERT_EQ(list->childCount(), 4);
    EXPECT_EQ(list->GetChild(2), rows[4]);
    EXPECT_EQ(rows[5]->transform()->GetSiblingIndex(), 3);

    // Step by step: without a the list is c, e, f; adding g gives c, e, f, g; moving f to the
    // front gives f, c, e, g. That puts e at index 2.
    DestroyImmediate(rows[0]);
    GameObject::Create("g", list);  // appended while the removed one's place is still open
    rows[5]->transform()->SetAsFirstSibling();
    EXPECT_THAT(names(), ElementsAre("f", "c", "e", "g"));
    EXPECT_EQ(rows[4]->transform()->GetSiblingIndex(), 2);
    // Clearing the parent makes c a root, placed after List, so its sibling index becomes 1 among
    // the roots. In the old list g moves from 3 to 2.
    rows[2]->transform()->SetParent(nullptr);
    EXPECT_THAT(names(), ElementsAre("f", "e", "g"));
    EXPECT_EQ(list->transform()->Find("g")->GetSiblingIndex(), 2);
    EXPECT_THAT(GameObject::RootObjects(), ElementsAre(list, rows[2]));
    EXPECT_EQ(rows[2]->transform()->GetSiblingIndex(), 1);
}

TEST_F(DestroyTest, ResetTearsRootsDownInOrderEvenWhenOneDestroysALaterOneAtOnce) {
    std::vector<Recorder*> recorders;
    for (const char* tag : {"first", "second", "third", "fourth"}) {
        recorders.push_back(GameObject::Create(tag)->AddComponent<Recorder>(tag));
    }
    GameObject* third = recorders[2]->gameObject();
    // Reset runs outside a frame step, so DestroyImmediate is allowed in this callback. The third
    // root is torn down inside the first one's OnDestroy, ahead of the second, and the walk over
    // the roots must neither visit it again nor lose its place.
    recorders[0]->onDestroy = [third](Recorder&) { DestroyImmediate(third); };
    auto* roots = GameObject::Create("Roots")->AddComponent<Recorder>("roots");
    std::vector<std::size_t> rootsSeen;
    // Created last, this root is also torn down last. The count of 1 it records is itself, as an
    // object is still in the tree while its own OnDestroy runs.
    roots->onDestroy = [&rootsSeen](Recorder&) { rootsSeen.push_back(GameObject::RootObjects().size()); };
    FrameLoop::Step();
    Journal::Clear();
    Reset();
    EXPECT_THAT(Journal::Take(), ElementsAre("first:OnDisable", "first:OnDestroy", "third:OnDisable", "third:OnDestroy",
                                             "second:OnDisable", "second:OnDestroy", "fourth:OnDisable",
                                             "fourth:OnDestroy", "roots:OnDisable", "roots:OnDestroy"));
    EXPECT_THAT(rootsSeen, ElementsAre(1u));  // the roots torn down before it are gone from the tree
}

using DestroyDeathTest = DestroyTest;

TEST_F(DestroyDeathTest, DestroyImmediateInsideAFrameIsRefused) {
    // In this style the child process runs the test again from its beginning up to the death
    // statement, instead of carrying on from a fork in the middle of it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    GameObject* object = GameObject::Create("Object");
    auto* recorder = object->AddComponent<Recorder>("r");
    // Only the child process runs the step and aborts. In this process the object survives, so its
    // handlers can be replaced for the second check.
    recorder->onUpdate = [](Recorder& self) { DestroyImmediate(self.gameObject()); };
    EXPECT_DEATH(FrameLoop::Step(), "use Destroy");
    recorder->onUpdate = [](Recorder& self) { self.gameObject()->AddComponent<Recorder>("late"); };
    recorder->onDestroy = [](Recorder& self) { self.gameObject()->AddComponent<Recorder>("late"); };
    EXPECT_DEATH(DestroyImmediate(object), "being destroyed");
    recorder->onDestroy = nullptr;  // this process tears the object down normally
}

}  // namespace
}  // namespace Tessel::Engine
