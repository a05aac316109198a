// UI scripts: reading the steps (with errors that name the line) and running them through the
// controls' own user operations in the frame loop.
#include "engine/scene/Engine.h"
#include "engine/scene/FrameLoop.h"
#include "engine/scene/GameObject.h"
#include "engine/platform/Input.h"
#include "engine/scene/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiScriptRunner.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>

namespace Tessel::Engine {
namespace {

// Tests UI scripts in two halves. The parse tests hand JSON lines to UiScript::Parse and look at
// the steps or at the error text, with no engine running. The run tests build a small canvas in
// SetUp; Run parses a script, starts a UiScriptRunner and steps the frame loop until the runner
// ends, then hands back its failure. Hooks in LateUpdate change the scene at fixed frame numbers,
// so that a step has something to wait for. The tests then look at the controls and at the
// progress and dump streams.
TEST(UiScriptParse, ReadsEveryStepKindAndSkipsBlankAndCommentLines) {
    const auto steps = UiScript::Parse(
        "# sign in\n"
        "{\"click\": \"Canvas/Menu/ValidationButton\"}\n"
        "\n"
        "{\"type\": \"demo\", \"into\": \"Canvas/Login/Username\"}\r\n"
        "{\"type\": {\"env\": \"VELA_PASSWORD\"}, \"into\": \"Canvas/Login/Password\", \"append\": true}\n"
        "{\"key\": \"Enter\"}\n"
        "{\"wait\": {\"frames\": 3}}\n"
        "{\"wait\": {\"seconds\": 1.5}}\n"
        "{\"waitActive\": \"Canvas/Selection\", \"timeout\": 30}\n"
        "{\"waitText\": \"*\", \"matches\": \"*错误\"}\n"
        "{\"waitScene\": \"ValidationToolAR\"}\n"
        "{\"dump\": true}\n"
        "{\"dump\": \"ui.json\"}\n"
        "{\"screenshot\": \"login.png\"}\n"
        "{\"choose\": \"Canvas/Profile/AREngineDropdown\", \"option\": 2}\n"
        "{\"waitInactive\": \"Canvas/Login\"}\n");
    ASSERT_EQ(steps.size(), 14u);
    EXPECT_EQ(steps[0].kind, UiStepKind::Click);
    EXPECT_EQ(steps[0].line, 2);
    EXPECT_EQ(steps[0].path, "Canvas/Menu/ValidationButton");
    EXPECT_EQ(steps[1].kind, UiStepKind::Type);
    // This line ends in a carriage return and a newline, so Windows line ends must parse too.
    EXPECT_EQ(steps[1].text, "demo");
    EXPECT_FALSE(steps[1].append);
    EXPECT_EQ(steps[2].env, "VELA_PASSWORD");
    EXPECT_TRUE(steps[2].append);
    // The script's "Enter" is the engine's Return key; the run test below spells the same key
    // "Return".
    EXPECT_EQ(steps[3].key, KeyCode::Return);
    EXPECT_EQ(steps[4].frames, 3);
    EXPECT_EQ(steps[5].seconds, 1.5);
    EXPECT_EQ(steps[6].timeout, 30);
    EXPECT_EQ(steps[6].line, 9);
    EXPECT_EQ(steps[7].match, TextMatch::Matches);
    EXPECT_EQ(steps[8].kind, UiStepKind::WaitScene);
    // With true instead of a file name the step carries no file; in a run such a dump goes to the
    // stream in the runner's options.
    EXPECT_FALSE(steps[9].file.has_value());
    EXPECT_EQ(steps[10].file, "ui.json");
    EXPECT_EQ(steps[11].kind, UiStepKind::Screenshot);
    // A choose step keeps its option index in frames, the field that holds the frame count of a
    // wait step.
    EXPECT_EQ(steps[12].frames, 2);
    EXPECT_EQ(steps[13].kind, UiStepKind::WaitInactive);
}

TEST(UiScriptParse, BadStepsAreRefusedWithTheLineAndTheReason) {
    // Each pair is a bad line and a part of the message it must give. The unclosed object asks
    // only for the line prefix, so the wording of that error stays free. The limits are tried just
    // outside the range: 0 frames where 1 is the least, option -1 where 0 is.
    const std::pair<const char*, const char*> cases[] = {
        {"{\"click\": 3}", "\"click\" must be a text"},
        {"[\"click\"]", "a step is a JSON object"},
        {"{\"click\": \"a\"", "script:2:"},
        {"{\"tap\": \"a\"}", "no step kind"},
        {"{\"click\": \"a\", \"times\": 2}", "unknown member \"times\""},
        {"{\"key\": \"Hyper\"}", "unknown key \"Hyper\""},
        {"{\"wait\": {\"frames\": 0}}", "at least 1"},
        {"{\"wait\": {\"minutes\": 1}}", "\"wait\" takes"},
        {"{\"waitText\": \"a\"}", "needs one of"},
        {"{\"waitText\": \"a\", \"equals\": \"x\", \"contains\": \"y\"}", "needs one of"},
        {"{\"type\": {\"env\": \"\"}, \"into\": \"a\"}", "\"type\" takes"},
        {"{\"type\": \"x\"}", "\"into\" must be a text"},
        {"{\"waitActive\": \"a\", \"timeout\": 0}", "positive"},
        {"{\"dump\": false}", "\"dump\" takes"},
        {"{\"choose\": \"a\", \"option\": -1}", "at least 0"},
        {"{\"slide\": \"a\", \"to\": 1.5}", "from 0 to 1"},
        {"{\"slide\": \"a\"}", "\"to\""},
    };
    for (const auto& [line, fragment] : cases) {
        try {
            UiScript::Parse(std::string("# first\n") + line);
            // Reached only when Parse did not throw. It does not stop the test, so the remaining
            // cases still run.
            ADD_FAILURE() << "accepted " << line;
        } catch (const UiScriptError& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find("script:2: "), std::string::npos) << message;
            EXPECT_NE(message.find(fragment), std::string::npos) << line << " -> " << message;
        }
    }
}

TEST(UiScriptParse, KeysAndPatterns) {
    EXPECT_EQ(UiScript::ParseKey("Tab"), KeyCode::Tab);
    EXPECT_EQ(UiScript::ParseKey("q"), KeyCode::Q);
    EXPECT_EQ(UiScript::ParseKey("7"), KeyCode::Alpha7);
    EXPECT_EQ(UiScript::ParseKey("F12"), KeyCode::F12);
    // A key that does not exist gives an empty result, not an exception; F12 is accepted and F13
    // is not.
    EXPECT_FALSE(UiScript::ParseKey("F13").has_value());
    EXPECT_FALSE(UiScript::ParseKey("").has_value());
    EXPECT_TRUE(UiScript::GlobMatch("2/*", "2/5"));
    EXPECT_TRUE(UiScript::GlobMatch("*无数据*", "Lobby 无数据 x"));
    // A question mark stands for one whole character, not one byte: each of these characters takes
    // three bytes in UTF-8.
    EXPECT_TRUE(UiScript::GlobMatch("?/?", "加/载"));
    EXPECT_TRUE(UiScript::GlobMatch("a*b*c", "aXbYbZc"));
    // The pattern must cover the whole text: a*b can reach the b of "aXbY", but the Y is left
    // over.
    EXPECT_FALSE(UiScript::GlobMatch("a*b", "aXbY"));
    // A question mark needs a character, while the star in the next check is content with none.
    EXPECT_FALSE(UiScript::GlobMatch("?", ""));
    EXPECT_TRUE(UiScript::GlobMatch("*", ""));
}

TEST(UiScriptParse, DescriptionsNeverCarryTheTypedText) {
    const auto steps = UiScript::Parse(
        "{\"type\": \"hunter2\", \"into\": \"Canvas/Password\"}\n"
        "{\"type\": {\"env\": \"PW\"}, \"into\": \"Canvas/Password\"}\n");
    // Step descriptions end up in the progress output and in failure messages, so a typed text may
    // appear there only as its length: "hunter2" becomes 7 characters.
    EXPECT_EQ(steps[0].Describe().find("hunter2"), std::string::npos);
    EXPECT_NE(steps[0].Describe().find("7 characters"), std::string::npos);
    // A text from the environment is described by the name of its variable, never by its value.
    EXPECT_EQ(steps[1].Describe(), "type $PW into Canvas/Password");
}

// Gives each test an engine and one canvas with every control the scripts touch. A test that needs
// a second run calls Reset() and then SetUp(), which fills the control pointers again. SetUp does
// not clear clicks, progress or dumps, so these go on from the run before.
class UiScriptRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        GameObject* canvas = GameObject::Create("Canvas");
        button = GameObject::Create("Go", canvas)->AddComponent<Button>();
        // Starts out locked, so a click step has to wait until a test unlocks it.
        button->SetInteractable(false);
        button->onClick.Add([this] { ++clicks; });
        field = GameObject::Create("Name", canvas)->AddComponent<InputField>();
        // The text already there shows whether typing replaces or appends.
        field->SetText("old");
        password = GameObject::Create("Password", canvas)->AddComponent<InputField>();
        password->SetContentType(ContentType::Password);
        label = GameObject::Create("Label", canvas)->AddComponent<Text>("加载中...");
        toggle = GameObject::Create("Switch", canvas)->AddComponent<Toggle>();
        dropdown = GameObject::Create("Choice", canvas)->AddComponent<Dropdown>();
        dropdown->AddOptions({"a", "b", "c"});
        slider = GameObject::Create("Opacity", canvas)->AddComponent<Slider>();
        // The range does not start at 0, so that a position along the slider and the value it
        // gives are different numbers: 0.25 of the way is 0.2 + 0.25 * 0.8 = 0.4.
        slider->SetMinValue(0.2f);
        slider->SetMaxValue(1.0f);
    }

    // Runs the script until it ends; returns the runner's failure, if any.
    std::optional<std::string> Run(const std::string& text) {
        // The runner is given the addresses of the two streams, which are members and so outlive
        // it.
        UiScriptRunnerOptions options{.name = "t.jsonl", .progress = &progress, .dumpOutput = &dumps};
        // Stands in for the process environment, so results do not depend on the machine: PW is
        // set and every other name counts as missing.
        options.environment = [](const std::string& name) -> std::optional<std::string> {
            if (name == "PW") return std::string("s3cret");
            return std::nullopt;
        };
        UiScriptRunner runner(UiScript::Parse(text, "t.jsonl"), options);
        runner.Start();
        while (!runner.finished() && Time::frameCount() < 50'000'000) FrameLoop::Step();
        // The loop also ends at the frame cap. Having no failure therefore does not prove that the
        // script got to its end; this flag does.
        finished = runner.finished();
        return runner.failure();
    }

    // Declared first, so it is built before the other members and destroyed after them.
    EngineScope engine;
    Button* button = nullptr;
    InputField* field = nullptr;
    InputField* password = nullptr;
    Text* label = nullptr;
    Toggle* toggle = nullptr;
    Dropdown* dropdown = nullptr;
    Slider* slider = nullptr;
    int clicks = 0;
    bool finished = false;
    std::ostringstream progress;
    std::ostringstream dumps;
};

TEST_F(UiScriptRunTest, ClickWaitsUntilTheButtonCanBePressedAndPressesItOnce) {
    int frameEnabled = -1;
    // Unlocks the button in frame 20. Until then the first click step has nothing it may press,
    // and the two steps behind it wait as well.
    FrameLoop::AddHook(FramePhase::LateUpdate, [&] {
        if (Time::frameCount() == 20) {
            button->SetInteractable(true);
            frameEnabled = 20;
        }
    });
    // The caption is a child without a Button of its own; a click on it must find the Button on
    // the object above.
    GameObject::Create("Caption", button->gameObject())->AddComponent<Text>("去");
    EXPECT_FALSE(
        Run("{\"click\": \"Canvas/Go\"}\n{\"click\": \"Canvas/Switch\"}\n{\"click\": \"Canvas/Go/Caption\"}\n"));
    EXPECT_EQ(frameEnabled, 20);
    EXPECT_EQ(clicks, 2);  // once by its path, once through its caption
    // The toggle starts off, so a step that pressed it twice would leave it off again.
    EXPECT_TRUE(toggle->isOn());
    EXPECT_NE(progress.str().find("ui-script: line 1: click Canvas/Go"), std::string::npos);
}

TEST_F(UiScriptRunTest, SlideDragsTheSliderAlongItsRangeOnceItCanBeOperated) {
    slider->SetInteractable(false);
    std::vector<float> changes;
    slider->onValueChanged.Add([&](float value) { changes.push_back(value); });
    FrameLoop::AddHook(FramePhase::LateUpdate, [&] {
        if (Time::frameCount() == 10) slider->SetInteractable(true);
    });
    EXPECT_FALSE(Run("{\"slide\": \"Canvas/Opacity\", \"to\": 0.25}\n"));
    EXPECT_FLOAT_EQ(slider->value(), 0.4f);  // a quarter of the way from 0.2 to 1
    // One entry means that the listeners heard of the final value only, with no values in between.
    EXPECT_EQ(changes, std::vector<float>{0.4f});
    // The slider is unlocked in frame 10, so an earlier end would mean that the step had not
    // waited.
    EXPECT_GE(Time::frameCount(), 10);
    EXPECT_NE(progress.str().find("slide Canvas/Opacity to 0.25"), std::string::npos) << progress.str();
    Reset();
    SetUp();
    // Canvas/Choice exists but holds a Dropdown. Waiting could not help, so the step must fail and
    // not sit until a timeout.
    const auto failure = Run("{\"slide\": \"Canvas/Choice\", \"to\": 1}");
    ASSERT_TRUE(failure.has_value());
    EXPECT_NE(failure->find("the object has no Slider"), std::string::npos) << *failure;
}

TEST_F(UiScriptRunTest, TypeReplacesOrAppendsAndReadsTheEnvironment) {
    EXPECT_FALSE(
        Run("{\"type\": \"王五\", \"into\": \"Canvas/Name\"}\n"
            "{\"type\": \"!\", \"into\": \"Canvas/Name\", \"append\": true}\n"
            "{\"type\": {\"env\": \"PW\"}, \"into\": \"Canvas/Password\"}\n"
            "{\"dump\": true}\n"));
    // "old" is gone because the first step replaces; the second appends its "!" to what the first
    // one typed.
    EXPECT_EQ(field->text(), "王五!");
    EXPECT_EQ(password->text(), "s3cret");
    // Typing moves the focus to the field, and it stays on the one typed into last.
    EXPECT_TRUE(password->isFocused());
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(progress.str().find("s3cret"), std::string::npos);
    EXPECT_EQ(dumps.str().find("s3cret"), std::string::npos);
    // An empty text is not valid JSON, so this also shows that a dump was written and that the
    // check for the secret above had something to search.
    EXPECT_TRUE(nlohmann::json::accept(dumps.str()));
}

TEST_F(UiScriptRunTest, AMissingVariableOrAWrongControlFailsAtOnceNamingTheStep) {
    // The first two messages are given in full to fix their form: script name, line, description
    // of the step, reason. The Dropdown has options 0 to 2, so 3 is the first index past its end.
    const struct {
        const char* script;
        const char* message;
    } cases[] = {
        {"{\"type\": {\"env\": \"NOPE\"}, \"into\": \"Canvas/Name\"}",
         "t.jsonl:1: type $NOPE into Canvas/Name: the environment variable NOPE is not set"},
        {"{\"click\": \"Canvas/Label\"}",
         "t.jsonl:1: click Canvas/Label: neither the object nor one it lies on has a Button or Toggle"},
        {"{\"choose\": \"Canvas/Choice\", \"option\": 3}", "the Dropdown has 3 options"},
        {"{\"screenshot\": \"x.png\"}", "screenshots need the window"},
        {"{\"fileChoice\": \"walk.tfs\"}", "this run has no file-open panel to answer"},
    };
    for (const auto& c : cases) {
        Reset();  // a run quits the loop for good: each case gets a fresh engine and scene
        SetUp();
        const auto failure = Run(c.script);
        ASSERT_TRUE(failure.has_value()) << c.script;
        EXPECT_NE(failure->find(c.message), std::string::npos) << *failure;
    }
}

TEST_F(UiScriptRunTest, AConditionThatNeverHoldsTimesOutOnItsLine) {
    const auto failure =
        Run("{\"wait\": {\"frames\": 2}}\n"
            "{\"waitText\": \"Canvas/Label\", \"equals\": \"网络错误\", \"timeout\": 0.05}\n"
            "{\"click\": \"Canvas/Switch\"}\n");
    ASSERT_TRUE(failure.has_value());
    EXPECT_NE(failure->find("t.jsonl:2: wait until the text of Canvas/Label is \"网络错误\": timed out after 0.05 s"),
              std::string::npos)
        << *failure;
    EXPECT_FALSE(toggle->isOn());  // later steps do not run
}

TEST_F(UiScriptRunTest, WaitsFollowFramesFrameTimeTextsAndActivation) {
    std::int64_t labelChanged = -1;
    FrameLoop::AddHook(FramePhase::LateUpdate, [&] {
        // The label changes in frame 200 and the switch goes in frame 300. The script waits for
        // them in the same order, so the two waits end one after the other.
        if (Time::frameCount() == 200) {
            label->SetText("无数据");
            labelChanged = Time::frameCount();
        }
        if (Time::frameCount() == 300) toggle->gameObject()->SetActive(false);
    });
    EXPECT_FALSE(
        Run("{\"wait\": {\"seconds\": 2}}\n"
            "{\"choose\": \"Canvas/Choice\", \"option\": 2}\n"
            "{\"waitText\": \"*\", \"contains\": \"数据\"}\n"
            "{\"waitInactive\": \"Canvas/Switch\"}\n"));
    EXPECT_GE(Time::time(), 2.0);
    // Options count from 0, so 2 is the third one, "c".
    EXPECT_EQ(dropdown->value(), 2);
    EXPECT_EQ(labelChanged, 200);
    // The last wait can end only after the switch was deactivated, so the run must have got as far
    // as frame 300.
    EXPECT_GE(Time::frameCount(), 300);
    EXPECT_TRUE(finished);
}

TEST_F(UiScriptRunTest, KeysReachTheInputOfTheNextFrame) {
    bool sawReturn = false;
    // GetKeyDown reports a press only in the frame it happens, so the hook remembers having seen
    // it once.
    FrameLoop::AddHook(FramePhase::LateUpdate, [&] { sawReturn = sawReturn || Input::GetKeyDown(KeyCode::Return); });
    // The wait keeps the loop going after the key step; without it the run could end before the
    // frame in which the press arrives.
    EXPECT_FALSE(Run("{\"key\": \"Return\"}\n{\"wait\": {\"frames\": 2}}\n"));
    EXPECT_TRUE(sawReturn);
}

}  // namespace
}  // namespace Tessel::Engine
