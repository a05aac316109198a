// Scene loads: what survives (DontDestroyOnLoad objects, static state), when the load happens, and
// what an unknown scene name does.
#include "CoreRecorder.h"

#include "engine/scene/FrameLoop.h"
#include "base/Log.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneManager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace Tessel::Engine {
namespace {

using ::testing::ElementsAre;
using Testing::Journal;
using Testing::Recorder;

// Static state, as the session state keeps it.
struct SessionCounter {
    // Nothing in these tests sets the count back, so it carries over from one test to the next in
    // a process. A test has to compare against a value it read beforehand.
    static inline int loads = 0;
};

// The constructor registers two scenes for each test. Registering only hands over a builder
// function; the builder runs when a load is carried out, which the journal shows happening at the
// end of a FrameLoop::Step.
class SceneManagerTest : public ::testing::Test, public Testing::EngineTest {
protected:
    SceneManagerTest() {
        // Builds one root with one child, so a loaded Menu adds a single entry to RootObjects. The
        // recorder sits on the child, which makes the journal show that teardown reaches below the
        // root.
        SceneManager::RegisterScene("Menu", [] {
            GameObject* menu = GameObject::Create("Menu");
            GameObject::Create("Button", menu)->AddComponent<Recorder>("menu-button");
            ++SessionCounter::loads;
        });
        SceneManager::RegisterScene("Tool", [] { GameObject::Create("Tool")->AddComponent<Recorder>("tool"); });
    }
};

TEST_F(SceneManagerTest, LoadReplacesEveryObjectOfTheOldSceneAndBuildsTheNewOne) {
    SceneManager::LoadScene("Menu");
    FrameLoop::Step();
    EXPECT_EQ(SceneManager::ActiveSceneName(), "Menu");
    Ref<GameObject> button = GameObject::Find("Button");
    ASSERT_TRUE(button);
    GameObject* loose = GameObject::Create("CreatedAtRunTime");
    Ref<GameObject> looseRef = loose;
    // Uses up the button's first frame, so its Start is already behind it. After the Clear, the
    // journal holds only what happens from the next load onward.
    FrameLoop::Step();
    Journal::Clear();

    SceneManager::LoadScene("Tool");
    FrameLoop::Step();
    // A Ref turns false once its object is destroyed. One reference here is to an object the
    // builder made, the other to one made at run time, so both kinds are covered.
    EXPECT_FALSE(button);
    EXPECT_FALSE(looseRef);
    EXPECT_EQ(SceneManager::ActiveSceneName(), "Tool");
    ASSERT_EQ(GameObject::RootObjects().size(), 1u);
    EXPECT_EQ(GameObject::RootObjects()[0]->name(), "Tool");
    // The old scene updates to the end of its last frame, then tears down; the new one starts next frame.
    EXPECT_THAT(Journal::Take(), ElementsAre("menu-button:Update", "menu-button:LateUpdate", "menu-button:OnDisable",
                                             "menu-button:OnDestroy", "tool:Awake", "tool:OnEnable"));
    FrameLoop::Step();
    EXPECT_THAT(Journal::Take(), ElementsAre("tool:Start", "tool:Update", "tool:LateUpdate"));
}

TEST_F(SceneManagerTest, DontDestroyOnLoadObjectsAndStaticStateSurvive) {
    const int loadsBefore = SessionCounter::loads;
    GameObject* keeper = GameObject::Create("Keeper");
    GameObject* keptChild = GameObject::Create("KeptChild", keeper);
    // Called on the child on purpose: the mark has to move up to Keeper, because keeping a child
    // while its root is torn down would break the hierarchy.
    keptChild->DontDestroyOnLoad();  // marks its root
    EXPECT_TRUE(keeper->dontDestroyOnLoad());
    keeper->AddComponent<Recorder>("keeper");
    SceneManager::LoadScene("Menu");
    FrameLoop::Step();
    // The second load must remove the first Menu but leave Keeper alone again, so the protection
    // has to last longer than one load.
    SceneManager::LoadScene("Menu");
    FrameLoop::Step();
    EXPECT_EQ(SessionCounter::loads, loadsBefore + 2);
    EXPECT_EQ(GameObject::Find("Keeper"), keeper);
    EXPECT_EQ(keeper->FindChild("KeptChild"), keptChild);
    // Two roots are Keeper and the newest Menu. A leftover Menu from the first load would make it
    // three.
    EXPECT_THAT(GameObject::RootObjects().size(), 2u);
    std::vector<std::string> lines = Journal::Take();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "keeper:OnDestroy"), 0);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "keeper:Start"), 1);
}

TEST_F(SceneManagerTest, LoadRequestedDuringUpdateWaitsUntilTheFrameHasEnded) {
    SceneManager::LoadScene("Menu");
    FrameLoop::Step();
    auto* requester = GameObject::Find("Button")->GetComponent<Recorder>();
    // This object updates after the button, so its Update and LateUpdate in the expected list
    // prove that the frame carries on for other objects once a load has been requested.
    GameObject::Create("Later")->AddComponent<Recorder>("later");
    FrameLoop::Step();
    Journal::Clear();
    bool stillMenuAfterRequest = false;
    // The callback captures locals by reference, which works because the button is destroyed
    // within the next Step, before those locals go out of scope.
    requester->onUpdate = [&](Recorder&) {
        EXPECT_TRUE(SceneManager::LoadScene("Tool"));
        stillMenuAfterRequest = SceneManager::ActiveSceneName() == "Menu" && SceneManager::LoadPending();
    };
    FrameLoop::Step();
    EXPECT_TRUE(stillMenuAfterRequest);
    EXPECT_FALSE(SceneManager::LoadPending());
    EXPECT_THAT(Journal::Take(), ElementsAre("menu-button:Update", "later:Update", "menu-button:LateUpdate",
                                             "later:LateUpdate", "menu-button:OnDisable", "menu-button:OnDestroy",
                                             "later:OnDisable", "later:OnDestroy", "tool:Awake", "tool:OnEnable"));
}

TEST_F(SceneManagerTest, UnregisteredSceneIsAnErrorAndChangesNothing) {
    SceneManager::LoadScene("Menu");
    FrameLoop::Step();
    Ref<GameObject> menu = GameObject::Find("Menu");
    LogCapture log;
    EXPECT_FALSE(SceneManager::LoadScene("NoSuchScene"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "NoSuchScene"));
    EXPECT_FALSE(SceneManager::LoadPending());
    // Runs a whole frame, since a load wrongly queued by the failed call would only show at the
    // frame's end.
    FrameLoop::Step();
    EXPECT_TRUE(menu);
    EXPECT_EQ(SceneManager::ActiveSceneName(), "Menu");
}

TEST_F(SceneManagerTest, TheLastLoadRequestedInAFrameWinsAndSceneLoadedIsRaised) {
    std::vector<std::string> loaded;
    // Collecting the names in a list checks both which scene was reported and that the event came
    // once, not once per request.
    SceneManager::SceneLoaded().Add([&](const std::string& name) { loaded.push_back(name); });
    SceneManager::LoadScene("Menu");
    SceneManager::LoadScene("Tool");
    FrameLoop::Step();
    EXPECT_THAT(loaded, ElementsAre("Tool"));
    EXPECT_EQ(GameObject::Find("Menu"), nullptr);
}

TEST_F(SceneManagerTest, TimeSinceLevelLoadRestartsAtTheLoad) {
    FrameLoop::SetStepSeconds(0.5);
    FrameLoop::Run(3);
    SceneManager::LoadScene("Tool");
    // Three steps of 0.5 reach 1.5 and this fourth one reaches 2.0. The fifth ends at 2.5, so the
    // time since the load is 2.5 - 2.0 = 0.5.
    FrameLoop::Step();  // load at time 2.0
    FrameLoop::Step();
    EXPECT_DOUBLE_EQ(Time::time(), 2.5);
    EXPECT_DOUBLE_EQ(Time::timeSinceLevelLoad(), 0.5);
}

}  // namespace
}  // namespace Tessel::Engine
