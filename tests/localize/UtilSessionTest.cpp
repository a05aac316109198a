// The session factory of the validation toolbars and their shared standalone start.
#include "localize/UtilSession.h"

#include "ar/session/ARComponentPicker.h"
#include "ar/session/ARSession.h"
#include "ar/session/DiagnosticsController.h"
#include "ar/recording/FramePlayer.h"
#include "ar/recording/FrameRecorder.h"
#include "ar/runtime/TesselController.h"
#include "ar/tracker/VelaTrackerFrameFilter.h"
#include "engine/scene/Engine.h"
#include "engine/scene/FrameLoop.h"
#include "engine/scene/GameObject.h"
#include "base/Log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string_view>

namespace Tessel::Vela::Validation {
namespace {

using Tessel::AR::ARSession;
using ::testing::ElementsAre;

// Each test gets its own EngineScope. Log echo is switched off for the length of a test because
// several tests provoke warnings and errors on purpose, and those are read through LogCapture
// instead.
class UtilSessionTest : public ::testing::Test {
protected:
    UtilSessionTest() { Engine::Log::SetEchoToStandardError(false); }
    // This body runs before the member engine is destroyed, so the reset happens while the scope
    // still exists. The echo comes back on only after the reset, which keeps anything logged
    // during the reset off standard error, and it must come back because the setting outlives the
    // fixture.
    ~UtilSessionTest() override {
        Engine::Reset();
        Engine::Log::SetEchoToStandardError(true);
    }
    // Members are constructed before the constructor body runs, so the engine scope is already in
    // place when the echo is switched off.
    Engine::EngineScope engine;
};

// "Tessel.Optic.ARSession_" and a lowercase GUID: 8-4-4-4-12 hexadecimal digits.
bool IsSessionName(std::string_view name) {
    constexpr std::string_view prefix = "Tessel.Optic.ARSession_";
    // substr clamps its length, so a name shorter than the prefix gives a shorter view that
    // compares unequal. After this check the name is known to be long enough for remove_prefix.
    if (name.substr(0, prefix.size()) != prefix) return false;
    name.remove_prefix(prefix.size());
    constexpr std::string_view guidForm = "hhhhhhhh-hhhh-hhhh-hhhh-hhhhhhhhhhhh";
    // Equal lengths are what keep guidForm[i] in range in the loop below. A GUID with braces, or
    // with one digit missing, ends here.
    if (name.size() != guidForm.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
        // The form string is a mask. At positions 8, 13, 18 and 23 the character must be a dash,
        // and everywhere else it must be a lowercase hexadecimal digit, so an uppercase "A" fails.
        if (guidForm[i] == '-' ? c != '-' : !hex) return false;
    }
    return true;
}

// Takes the direct children only, in the order children() gives them, so a comparison with
// ElementsAre checks the order as well as the names.
std::vector<std::string> ChildNames(const Engine::GameObject& object) {
    std::vector<std::string> names;
    for (const Engine::GameObject* child : object.children()) names.push_back(child->name());
    return names;
}

TEST_F(UtilSessionTest, TwoCallsGiveTwoSessionsWithDifferentGuidNamesAndTheNameOfTheSecondIsKept) {
    ARSession* first = Util::CreateARSessionForFramePlayerValidation();
    // The name is copied before the second call, because SessionName() holds one name and the next
    // session overwrites it.
    const std::string firstName = Util::SessionName().Value();
    ARSession* second = Util::CreateARSessionForFramePlayerValidation();
    ASSERT_NE(first, second);
    EXPECT_NE(first->gameObject()->name(), second->gameObject()->name());
    EXPECT_EQ(first->gameObject()->name(), firstName);
    EXPECT_EQ(Util::SessionName().Value(), second->gameObject()->name());
    EXPECT_TRUE(IsSessionName(firstName)) << firstName;
    EXPECT_TRUE(IsSessionName(Util::SessionName().Value())) << Util::SessionName().Value();
}

TEST_F(UtilSessionTest, TheSessionHasATrackerPlayerAndRecorderAllOffAndPicksThePlayerAsItsSource) {
    // Checks the parts as built before any frame runs, then steps one frame and checks which of
    // them the session picked.
    ARSession* session = Util::CreateARSessionForFramePlayerValidation();
    Engine::GameObject* root = session->gameObject();
    EXPECT_NE(root->GetComponent<AR::TesselController>(), nullptr);
    EXPECT_THAT(ChildNames(*root), ElementsAre("VelaTrackerFrameFilter", "FramePlayer", "FrameRecorder"));

    auto* tracker = root->FindChild("VelaTrackerFrameFilter", true)->GetComponent<AR::VelaTrackerFrameFilter>();
    auto* player = root->FindChild("FramePlayer", true)->GetComponent<AR::FramePlayer>();
    auto* recorder = root->FindChild("FrameRecorder", true)->GetComponent<AR::FrameRecorder>();
    ASSERT_NE(tracker, nullptr);
    ASSERT_NE(player, nullptr);
    ASSERT_NE(recorder, nullptr);
    EXPECT_FALSE(tracker->enabled());
    EXPECT_FALSE(tracker->UseGlobalServiceConfig());
    EXPECT_FALSE(player->enabled());
    EXPECT_FALSE(recorder->enabled());
    EXPECT_EQ(session->Picker()->FramePlayer, AR::SingleSelection::FirstAvailableActiveChild);
    EXPECT_EQ(session->Picker()->FrameRecorder, AR::SingleSelection::FirstAvailableActiveChild);

    // The player and recorder were disabled as components just above, and the session is still
    // expected to pick them as its active children in this step.
    Engine::FrameLoop::Step();
    ASSERT_NE(session->Assembly(), nullptr);
    EXPECT_EQ(session->Assembly()->FrameSource.Get(), player);
    EXPECT_EQ(session->Assembly()->FrameRecorder.Get(), recorder);
    EXPECT_EQ(session->Assembly()->FrameSourceName(), "FramePlayer");
    EXPECT_FALSE(recorder->IsRecording());
}

// Handed to the utility as the tool's name, and the expected warnings below begin with exactly
// this text.
constexpr const char* Toolbar = "Tessel.Vela.Validation.TFSRecordToolbar";

TEST_F(UtilSessionTest, StandaloneStartBuildsItsOwnSessionWhenTheSceneHasNoneAndDoesNotWarn) {
    Engine::LogCapture log;
    // The callback stores its argument here, so the test can prove that the setup ran and received
    // the same session that the result reports.
    ARSession* setUpWith = nullptr;
    const auto result = Util::StartStandalone(Toolbar, 3, [&](ARSession* session) { setUpWith = session; });
    ASSERT_NE(result.session, nullptr);
    EXPECT_TRUE(result.builtHere);
    EXPECT_FALSE(result.customSession);
    EXPECT_TRUE(result.setupSucceeded);
    EXPECT_EQ(setUpWith, result.session);
    EXPECT_EQ(result.session->gameObject()->name(), Util::SessionName().Value());
    EXPECT_FALSE(log.Contains(Engine::LogLevel::Warning, "custom session"));
}

TEST_F(UtilSessionTest, StandaloneStartWithTheScenesOwnSessionWarnsOnTheOverlayForTheGivenSecondsAndInTheLog) {
    // The scene's session has to exist before StartStandalone is called, since its presence is
    // what makes the call reuse it and warn rather than build one.
    Engine::GameObject* own = Engine::GameObject::Create("SceneSession");
    own->AddComponent<AR::TesselController>();
    ARSession* sceneSession = own->AddComponent<ARSession>();
    Engine::LogCapture log;
    const auto result = Util::StartStandalone(Toolbar, 3, [](ARSession*) {});
    EXPECT_EQ(result.session, sceneSession);
    EXPECT_FALSE(result.builtHere);
    EXPECT_TRUE(result.customSession);
    // Adjacent literals are joined without a separator, so the blanks at their ends belong to the
    // expected text. Dropping one breaks both the log check and the exact overlay comparison.
    const std::string warning =
        "Tessel.Vela.Validation.TFSRecordToolbar is setup using custom session. This tool is not designed to be used "
        "in "
        "your apps, use at your own risk!";
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning, warning));
    const auto shown = sceneSession->Diagnostics()->VisibleMessages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, warning);
    EXPECT_EQ(shown[0].seconds, 3.0);
    // At 60 frames a second, 3 seconds are 180 frames. The one extra frame takes the message past
    // its end.
    Engine::FrameLoop::Run(60 * 3 + 1);
    EXPECT_TRUE(sceneSession->Diagnostics()->VisibleMessages().empty());
}

TEST_F(UtilSessionTest, AFailingSetupIsLoggedAndReportedNotThrown) {
    Engine::LogCapture log;
    // The setup callback throws inside StartStandalone. If the exception got out, the test would
    // fail at this call, so reaching the checks below already shows that it was caught.
    const auto result = Util::StartStandalone(Toolbar, 3, [](ARSession*) {
        throw std::logic_error("TFSRecordToolbar disabled: ARSession or FrameRecorder not found");
    });
    EXPECT_FALSE(result.setupSucceeded);
    // Only the start of the exception's text is looked for, so the log line may carry more around
    // it.
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Error, "TFSRecordToolbar disabled"));
}

TEST_F(UtilSessionTest, TheNotSetUpWarningIsLoggedAndRepeatedOnTheOverlayForTenSeconds) {
    Engine::LogCapture log;
    // This half needs no session: the warning goes to the log before any overlay exists.
    Util::LogNotSetUp(Toolbar);
    const std::string warning =
        "Tessel.Vela.Validation.TFSRecordToolbar is present but not correctly setup. Please remove the tool(s) before "
        "build. This tool is not designed to be used in your apps, use at your own risk!";
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning, warning));

    // The overlay belongs to a session, so one is built here just to have a DiagnosticsController
    // to repeat the warning on.
    ARSession* session = Util::CreateARSessionForFramePlayerValidation();
    Util::RepeatNotSetUpWarning(session->Diagnostics(), Toolbar);
    const auto shown = session->Diagnostics()->VisibleMessages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, warning);
    // No duration is passed in. The ten seconds come from RepeatNotSetUpWarning itself, unlike
    // StartStandalone, which takes its seconds from the caller.
    EXPECT_EQ(shown[0].seconds, 10.0);
    Util::RepeatNotSetUpWarning(nullptr, Toolbar);  // no overlay: nothing, no crash
}

}  // namespace
}  // namespace Tessel::Vela::Validation
