// The dialog and message views: the choice dialog's close-then-answer order and one-shot handler,
// the toast queue's timing, the confirmation panel and the paged list's arrows.
#include "engine/scene/Engine.h"
#include "engine/scene/FrameLoop.h"
#include "engine/scene/GameObject.h"
#include "base/Log.h"
#include "engine/scene/Time.h"
#include "shell/dialogs/ConfirmView.h"
#include "shell/dialogs/MessageTip.h"
#include "shell/controllers/PackageInfo.h"
#include "shell/dialogs/SelectInfoView.h"
#include "shell/dialogs/SelectionView.h"
#include "shell/views/VersionLogView.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace Tessel::Vela::Toolbox {
namespace {

using namespace Engine;

// The caption sits on a child object named "Text", not on the button itself; Caption relies on
// this layout when it searches the children.
Button* MakeButton(GameObject* parent, const std::string& name, const std::string& caption) {
    auto* button = GameObject::Create(name, parent)->AddComponent<Button>();
    GameObject::Create("Text", button->gameObject())->AddComponent<Text>(caption);
    return button;
}

// The argument true includes inactive objects, so a caption can be read even if its object is
// hidden.
std::string Caption(const Button* button) { return button->gameObject()->GetComponentInChildren<Text>(true)->text(); }

// ---- SelectionView ----

class SelectionViewTest : public ::testing::Test {
protected:
    // The message text, the buttons and the scene handler are all attached before the activation
    // in the last line, so the view's set-up finds them in place.
    void SetUp() override {
        GameObject* dialog = GameObject::Create("Dialog");
        dialog->SetActive(false);  // built inactive, as scenes do: set-up runs on activation
        view = dialog->AddComponent<SelectionView>();
        view->mainText = GameObject::Create("Message", dialog)->AddComponent<Text>("?");
        for (const char* name : {"Yes", "No", "Later"})
            view->buttonList.push_back({name, MakeButton(dialog, name, name)});
        // The scene handler records the bare index, while the one-shot handler in the first test
        // adds 100. One list then shows both who answered and in which order.
        view->selectEvent.Add([this](int index) { sceneAnswers.push_back(index); });
        dialog->SetActive(true);
    }
    Button* ButtonAt(int i) { return view->buttonList[i].button.Get(); }

    // Constructed before SetUp runs, so that the objects are created inside a running engine. The
    // view is a plain pointer into it and is not deleted here.
    EngineScope engine;
    SelectionView* view = nullptr;
    std::vector<int> sceneAnswers;
};

// The flag starts as true, so the test also fails if the handler is not called at all. Clicking
// the second button gives index 1, hence 1 from the scene handler and then 101.
TEST_F(SelectionViewTest, HidesItselfWhenCreatedAndClosesBeforeAnyHandlerRuns) {
    EXPECT_FALSE(view->gameObject()->activeSelf());
    bool openDuringHandler = true;
    view->Show("在现场?", {"是", "否"}, [&](int index) {
        openDuringHandler = view->gameObject()->activeSelf();
        sceneAnswers.push_back(100 + index);
    });
    ASSERT_TRUE(view->gameObject()->activeSelf());
    ASSERT_TRUE(ButtonAt(1)->Click());
    EXPECT_FALSE(view->gameObject()->activeSelf());
    EXPECT_FALSE(openDuringHandler);
    EXPECT_EQ(sceneAnswers, (std::vector<int>{1, 101}));  // selectEvent first, then the one-shot handler
}

// There are three buttons. With two texts the third keeps its earlier caption "Later", and with
// four the surplus "d" is ignored instead of running past the end of the list.
TEST_F(SelectionViewTest, CaptionsFollowTheGivenTextsOnly) {
    view->Show("two texts", {"是", "否"});
    EXPECT_EQ(view->mainText->text(), "two texts");
    EXPECT_EQ(Caption(ButtonAt(0)), "是");
    EXPECT_EQ(Caption(ButtonAt(1)), "否");
    EXPECT_EQ(Caption(ButtonAt(2)), "Later");
    view->Show("four texts", {"a", "b", "c", "d"});
    EXPECT_EQ(Caption(ButtonAt(2)), "c");
}

// If the first handler survived, the answer to the second question would go to the code that asked
// the first one. The scene handler is permanent and still receives index 0.
TEST_F(SelectionViewTest, ShowingAgainWithoutAHandlerClearsTheStaleOne) {
    int staleCalls = 0;
    view->Show("first", {"是", "否"}, [&](int) { ++staleCalls; });
    view->Show("second", {"是", "否"});
    ButtonAt(0)->Click();
    EXPECT_EQ(staleCalls, 0);
    EXPECT_EQ(sceneAnswers, std::vector<int>{0});
}

// Two scene handlers are registered, and the second throws. The exception must stop neither the
// one-shot handler, which gets index 1, nor the test itself, so Click may not let it escape.
TEST_F(SelectionViewTest, AFailingHandlerIsLoggedAndTheOtherStillRuns) {
    view->selectEvent.Add([](int) { throw std::runtime_error("scene handler broke"); });
    int answered = -1;
    LogCapture log;
    view->Show("q", {"是", "否"}, [&](int index) { answered = index; });
    ButtonAt(1)->Click();
    EXPECT_EQ(answered, 1);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "scene handler broke"));

    // Now the one-shot handler throws as well, while the throwing scene handler is still
    // registered. The first scene handler has recorded both clicks, 1 and then 0.
    view->Show("q", {"是", "否"}, [](int) { throw std::runtime_error("answer broke"); });
    ButtonAt(0)->Click();
    EXPECT_TRUE(log.Contains(LogLevel::Error, "answer broke"));
    EXPECT_EQ(sceneAnswers, (std::vector<int>{1, 0}));
}

// ---- MessageTip ----

class MessageTipTest : public ::testing::Test {
protected:
    // The tip is also built inactive and gets its panel before activation. The panel starts
    // hidden, which matches the empty initial value of current.
    void SetUp() override {
        GameObject* object = GameObject::Create("Tip");
        object->SetActive(false);
        tip = object->AddComponent<MessageTip>();
        panel = GameObject::Create("MsgTip", object);
        label = GameObject::Create("Text", panel)->AddComponent<Text>();
        panel->SetActive(false);
        tip->MsgTip = panel;
        object->SetActive(true);
        // Each frame: which message the panel shows (empty: hidden), sampled after the routines.
        FrameLoop::AddHook(FramePhase::Routines, [this] {
            const std::string shown = panel->activeSelf() ? label->text() : "";
            // Only transitions are stored, each with the time of the frame in which it was first
            // seen, so the difference between two entries is a duration.
            if (shown != current) {
                changes.push_back({shown, Time::time()});
                current = shown;
            }
        });
    }
    // Seconds the message was on screen, from its first appearance to the next change.
    double ShownFor(const std::string& message) const {
        // A duration needs the entry that follows, so the last one is left out: a message that is
        // still on screen, or was not shown, gives -1. Writing i + 1 < size also avoids the
        // unsigned wrap of size - 1 on an empty list.
        for (std::size_t i = 0; i + 1 < changes.size(); ++i)
            if (changes[i].text == message) return changes[i + 1].time - changes[i].time;
        return -1;
    }
    // Assumes 60 frames per second and rounds to the nearest whole frame: 0.5 seconds become 30
    // frames.
    static void RunSeconds(double seconds) { FrameLoop::Run(static_cast<std::int64_t>(seconds * 60 + 0.5)); }

    struct Change {
        std::string text;
        double time;
    };
    EngineScope engine;
    MessageTip* tip = nullptr;
    GameObject* panel = nullptr;
    Text* label = nullptr;
    std::string current;
    std::vector<Change> changes;
};

// Changes are noticed once per frame, so a measured duration can be off by one frame; the small
// extra absorbs floating-point rounding.
constexpr double OneFrame = 1.0 / 60 + 1e-6;

// The three messages need 4.5 seconds of the 6 that run. That gives four transitions, the last one
// to the hidden panel, and the size is asserted first because the entries are then read by index.
TEST_F(MessageTipTest, EachMessageStaysItsOwnTimeOneAfterAnotherInOrder) {
    MessageTip::EnqueueMessage("三秒", 3);
    MessageTip::EnqueueMessage("一秒", 1);
    MessageTip::EnqueueMessage("半秒", 0.5f);
    RunSeconds(6);
    ASSERT_GE(changes.size(), 4u);
    EXPECT_EQ(changes[0].text, "三秒");
    EXPECT_EQ(changes[1].text, "一秒");  // the next message replaces it in the same frame
    EXPECT_EQ(changes[2].text, "半秒");
    EXPECT_EQ(changes[3].text, "");
    EXPECT_NEAR(ShownFor("三秒"), 3.0, OneFrame);
    EXPECT_NEAR(ShownFor("一秒"), 1.0, OneFrame);
    EXPECT_NEAR(ShownFor("半秒"), 0.5, OneFrame);
    EXPECT_TRUE(tip->queued().empty());
}

// After 30 seconds the first message still has 970 to go. Clearing leaves it visible but gives up
// its claim to that time, so the next message appears within two frames instead of waiting.
TEST_F(MessageTipTest, ALongMessageStaysUntilClearedAndTheNextReplacesIt) {
    MessageTip::EnqueueMessage("一千秒", 1000);
    RunSeconds(30);
    EXPECT_EQ(current, "一千秒");
    MessageTip::ClearMessage();
    FrameLoop::Run(2);
    EXPECT_EQ(current, "一千秒");  // clearing does not hide what is on screen
    EXPECT_TRUE(tip->queued().empty());
    MessageTip::EnqueueMessage("用户名或密码错误", 3);
    FrameLoop::Run(2);
    EXPECT_EQ(current, "用户名或密码错误");
    RunSeconds(3.5);
    // Two frames of tolerance here, as the message is queued while another one is still on the
    // screen.
    EXPECT_NEAR(ShownFor("用户名或密码错误"), 3.0, OneFrame * 2);
    EXPECT_EQ(current, "");
}

// The static calls must tolerate that no tip exists. "lost" is dropped, not kept for later: the
// tip created afterwards starts with an empty queue.
TEST_F(MessageTipTest, WithoutAnActiveTipMessagesAreDropped) {
    DestroyImmediate(tip->gameObject());
    EXPECT_EQ(MessageTip::Active(), nullptr);
    MessageTip::EnqueueMessage("lost", 3);
    MessageTip::ClearMessage();  // no effect, no failure

    GameObject* object = GameObject::Create("NewTip");
    // The object is active from the start, so the component becomes the active tip when it is
    // added; no frame is stepped in between.
    auto* second = object->AddComponent<MessageTip>();
    EXPECT_EQ(MessageTip::Active(), second);
    EXPECT_TRUE(second->queued().empty());
    // A later tip does not take over from an active one.
    auto* third = GameObject::Create("ThirdTip")->AddComponent<MessageTip>();
    EXPECT_EQ(MessageTip::Active(), second);
    MessageTip::EnqueueMessage("x", 1);
    EXPECT_TRUE(third->queued().empty());
}

// ---- ConfirmView ----

TEST(ConfirmViewTest, OpenWithoutAPanelDoesNothingAndAnAnswerClosesOnlyTheChildren) {
    EngineScope engine;
    bool called = false;
    // No view is registered yet. The call must not count as an answer, so the callback is not run,
    // not even with false.
    ConfirmView::Open("delete?", [&](bool) { called = true; });
    EXPECT_FALSE(called);

    // The view's own object stays active, because the view has to start before Open can find it.
    // Visibility is handled by the child box alone, which begins hidden.
    GameObject* object = GameObject::Create("Confirm");
    auto* view = object->AddComponent<ConfirmView>();
    GameObject* box = GameObject::Create("Box", object);
    view->Content = GameObject::Create("Question", box)->AddComponent<Text>();
    box->SetActive(false);
    FrameLoop::Step();  // registers when it starts
    ASSERT_EQ(ConfirmView::Registered(), view);

    std::vector<bool> answers;
    ConfirmView::Open("删除?", [&](bool value) { answers.push_back(value); });
    EXPECT_TRUE(box->activeSelf());
    EXPECT_EQ(view->Content->text(), "删除?");
    // Confirm passes the answer to the callback given to Open and hides the box, while the object
    // carrying the view remains active.
    view->Confirm(false);
    EXPECT_EQ(answers, std::vector<bool>{false});
    EXPECT_FALSE(box->activeSelf());
    EXPECT_TRUE(object->activeSelf());
}

// ---- SelectInfoView ----

class SelectInfoViewTest : public ::testing::Test {
protected:
    // Three entry slots, two arrows and a counter in the middle. The list ends up inactive, so a
    // test can see that ShowInfo opens it.
    void SetUp() override {
        GameObject* object = GameObject::Create("List");
        view = object->AddComponent<SelectInfoView>();
        view->Text = GameObject::Create("Title", object)->AddComponent<Text>();
        for (int i = 0; i < 3; ++i) view->ButtonList.push_back(MakeButton(object, "Slot" + std::to_string(i), ""));
        view->ButtonControlLeft = MakeButton(object, "Left", "<");
        view->ButtonControlRight = MakeButton(object, "Right", ">");
        view->ButtonControlMiddle = MakeButton(object, "Middle", "");
        object->SetActive(false);
    }
    EngineScope engine;
    SelectInfoView* view = nullptr;
};

// Left needs a page number above 1, right one below the page count. On page 2 of 3 both are on;
// for an empty list, 1/0, both stay off. Both arrow handlers are set in each case, so the states
// can come from the numbers alone.
TEST_F(SelectInfoViewTest, ArrowsAreInteractiveOnlyTowardsExistingPages) {
    const struct {
        int index, tatal;
        bool left, right;
        const char* counter;
    } cases[] = {{1, 1, false, false, "1/1"},
                 {1, 3, false, true, "1/3"},
                 {2, 3, true, true, "2/3"},
                 {3, 3, true, false, "3/3"},
                 {1, 0, false, false, "1/0"}};
    for (const auto& c : cases) {
        view->ShowInfo("服务", {c.index, c.tatal, [] {}, [] {}}, {{"a", nullptr}}, false);
        EXPECT_EQ(view->ButtonControlLeft->interactable(), c.left) << c.counter;
        EXPECT_EQ(view->ButtonControlRight->interactable(), c.right) << c.counter;
        EXPECT_EQ(Caption(view->ButtonControlMiddle.Get()), c.counter);
    }
}

// The first page fills two of the three slots, and the unused third is hidden. Its left handler
// may be null, since that arrow is off on page 1.
TEST_F(SelectInfoViewTest, APageShowsItsEntriesAndReplacesTheOldHandlers) {
    std::vector<std::string> pressed;
    int nextPages = 0;
    view->ShowInfo("第一页", {1, 2, nullptr, [&] { ++nextPages; }},
                   {{"A", [&] { pressed.push_back("A"); }}, {"B", [&] { pressed.push_back("B"); }}}, false);
    EXPECT_TRUE(view->gameObject()->activeSelf());
    EXPECT_EQ(view->Text->text(), "第一页");
    EXPECT_TRUE(view->ButtonList[1]->gameObject()->activeSelf());
    EXPECT_FALSE(view->ButtonList[2]->gameObject()->activeSelf());
    view->ButtonList[0]->Click();
    EXPECT_TRUE(view->gameObject()->activeSelf());  // hide false: the list stays open
    view->ButtonControlRight->Click();
    EXPECT_EQ(nextPages, 1);

    // One entry now, so the second slot disappears and the first is reused. Its old handler must
    // be replaced, not joined by the new one: the final list is A, C and not A, A, C.
    view->ShowInfo("第二页", {2, 2, [] {}, nullptr}, {{"C", [&] { pressed.push_back("C"); }}}, true);
    EXPECT_FALSE(view->ButtonList[1]->gameObject()->activeSelf());
    EXPECT_EQ(Caption(view->ButtonList[0].Get()), "C");
    view->ButtonControlRight->Click();  // not interactive on the last page
    EXPECT_EQ(nextPages, 1);
    view->ButtonList[0]->Click();
    EXPECT_EQ(pressed, (std::vector<std::string>{"A", "C"}));
    EXPECT_FALSE(view->gameObject()->activeSelf());  // hide true: its own handler, then closed
}

// The text is filled in during the first frame, so the Text must be assigned before the step. The
// literal fixes the value of the constant too: a new PackageInfo::Version has to be entered here
// as well.
TEST(VersionLogViewTest, ShowsTheToolboxVersion) {
    EngineScope engine;
    auto* view = GameObject::Create("Version")->AddComponent<VersionLogView>();
    view->Version = view->gameObject()->AddComponent<Text>();
    FrameLoop::Step();
    EXPECT_EQ(view->Version->text(), "2.7.0+3479.29312eeb");
    EXPECT_EQ(view->Version->text(), PackageInfo::Version);
}

}  // namespace
}  // namespace Tessel::Vela::Toolbox
