// The set-up the toolbars share: what a toolbar keeps of the session, and how an unusable session is
// refused (the toolbar's object goes inactive and the failure is thrown with the toolbar's text).
#include "localize/ToolbarSetUp.h"

#include "ar/session/ARSession.h"
#include "ar/recording/FramePlayer.h"
#include "ar/recording/FrameRecorder.h"
#include "ar/runtime/TesselController.h"
#include "base/Log.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace Tessel::Vela::Validation {
namespace {

constexpr const char* Failure = "TestToolbar disabled: ARSession or FramePlayer not found";

// A toolbar as the real ones keep their session: a session, its overlay, ready, and the part it drives.
class TestToolbar : public Engine::Component {
public:
    void Setup(AR::ARSession* given, bool (*usable)(const AR::FramePlayer&) = nullptr) {
        Util::SetUpToolbar(*this, given, {session, diagnostics, isReady}, player, Failure, usable);
    }
    Engine::Ref<AR::ARSession> session;
    Engine::Ref<AR::DiagnosticsController> diagnostics;
    Engine::Ref<AR::FramePlayer> player;
    bool isReady = false;
};

class ToolbarSetUpTest : public ::testing::Test {
protected:
    ToolbarSetUpTest() { Engine::Log::SetEchoToStandardError(false); }
    ~ToolbarSetUpTest() override {
        Engine::Reset();
        Engine::Log::SetEchoToStandardError(true);
    }

    AR::ARSession* MakeSession(bool withPlayer) {
        Engine::GameObject* root = Engine::GameObject::Create("Session");
        root->AddComponent<AR::TesselController>();
        auto* made = root->AddComponent<AR::ARSession>();
        Engine::GameObject::Create("FrameRecorder", root)->AddComponent<AR::FrameRecorder>();
        if (withPlayer) {
            Engine::GameObject* holder = Engine::GameObject::Create("Players", root);
            Engine::GameObject::Create("FramePlayer", holder)->AddComponent<AR::FramePlayer>();
            holder->SetActive(false);  // an inactive part is found too
        }
        return made;
    }

    // The failure text Setup threw, or empty when it did not throw.
    static std::string SetupFailure(TestToolbar* toolbar, AR::ARSession* session,
                                    bool (*usable)(const AR::FramePlayer&) = nullptr) {
        try {
            toolbar->Setup(session, usable);
        } catch (const std::logic_error& error) {
            return error.what();
        }
        return {};
    }

    Engine::EngineScope engine;
    TestToolbar* toolbar = Engine::GameObject::Create("Toolbar")->AddComponent<TestToolbar>();
};

TEST_F(ToolbarSetUpTest, ASessionWithThePartMakesTheToolbarReadyAndKeepsTheSessionItsOverlayAndThePart) {
    AR::ARSession* session = MakeSession(true);
    EXPECT_EQ(SetupFailure(toolbar, session), "");
    EXPECT_TRUE(toolbar->isReady);
    EXPECT_EQ(toolbar->session.Get(), session);
    ASSERT_NE(session->Diagnostics(), nullptr);
    EXPECT_EQ(toolbar->diagnostics.Get(), session->Diagnostics());
    EXPECT_EQ(toolbar->player.Get(),
              session->gameObject()->FindChild("FramePlayer", true)->GetComponent<AR::FramePlayer>());
    EXPECT_TRUE(toolbar->gameObject()->activeSelf());
}

TEST_F(ToolbarSetUpTest, AMissingSessionPartOrAnUnusablePartDeactivatesTheToolbarAndThrowsItsText) {
    struct Case {
        const char* label;
        bool session;
        bool player;
        bool (*usable)(const AR::FramePlayer&);
    };
    const Case cases[] = {
        {"no session", false, false, nullptr},
        {"no player", true, false, nullptr},
        {"a player the toolbar cannot use", true, true,
         [](const AR::FramePlayer& player) { return player.gameObject()->activeInHierarchy(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        AR::ARSession* good = MakeSession(true);
        ASSERT_EQ(SetupFailure(toolbar, good), "");
        toolbar->gameObject()->SetActive(true);

        AR::ARSession* session = c.session ? MakeSession(c.player) : nullptr;
        EXPECT_EQ(SetupFailure(toolbar, session, c.usable), Failure);
        EXPECT_FALSE(toolbar->isReady);
        EXPECT_FALSE(toolbar->gameObject()->activeSelf());
        // What the failed set-up found, not what an earlier one kept.
        EXPECT_EQ(toolbar->session.Get(), session);
        EXPECT_EQ(toolbar->diagnostics.Get(), session ? session->Diagnostics() : nullptr);
        EXPECT_EQ(toolbar->player.Get() != nullptr, c.player);
        EXPECT_NE(toolbar->player.Get(),
                  good->gameObject()->FindChild("FramePlayer", true)->GetComponent<AR::FramePlayer>());
    }
}

}  // namespace
}  // namespace Tessel::Vela::Validation
