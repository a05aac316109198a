// The validation menu scene against vela-localcloud: sign-in and its failures, the profile view and
// its rights question, the service and annotation choice, the on-site question and the way into the
// AR scene, sign-out and coming back.
#include "engine/platform/Application.h"
#include "engine/platform/Input.h"
#include "engine/platform/ProtectedStore.h"
#include "engine/platform/StoredSettings.h"
#include "engine/platform/XRLoader.h"
#include "engine/scene/Engine.h"
#include "engine/scene/FrameLoop.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Text.h"
#include "localize/Config.h"
#include "scenes/ToolboxScenes.h"
#include "service/CloudFixture.h"
#include "service/account/GlobalConfig.h"
#include "shell/controllers/MainController.h"
#include "shell/dialogs/MessageTip.h"
#include "shell/dialogs/SelectionView.h"
#include "shell/views/AnnotationSelectionView.h"
#include "shell/views/LoginView.h"
#include "shell/views/ProfileView.h"
#include "support/SecretServiceSession.h"
#include "support/StepUntil.h"
#include "support/TemporaryFolder.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <thread>

using Tessel::Testing::StepUntil;

namespace Tessel::Vela::Toolbox {
namespace {

using namespace Engine;
using Service::Testing::CloudTest;
using Service::Testing::DemoPassword;
using Service::Testing::DemoUser;
using Service::Testing::LobbyAppId;

class ValidationMenuTest : public CloudTest {
protected:
    void SetUp() override {
        CloudTest::SetUp();
        // A bus of the test's own: the machine's keyring never sees the test's passwords.
        bus.emplace(/*withKeyring=*/false);
        // The data path is process-wide, as are the config instance and GlobalConfig. Each test
        // gets its own folder, and both states are dropped here so that nothing chosen or signed
        // in by an earlier test carries over.
        Application::SetPersistentDataPath(data.path());
        Validation::Config::ResetInstance();
        GlobalConfig::Reset();
    }
    // Takes things down from the top: scene objects go first, while the configuration, the bus and
    // the cloud they may still use exist, and the base class comes last.
    void TearDown() override {
        Engine::Reset();
        GlobalConfig::Reset();
        Validation::Config::ResetInstance();
        bus.reset();
        CloudTest::TearDown();
    }

    void OpenMenu() {
        Scenes::RegisterToolboxScenes(ServerSettings());
        SceneManager::LoadScene("ValidationTool");
        FrameLoop::Run(2);
        login = GameObject::FindObjectOfType<LoginView>(true);
        profile = GameObject::FindObjectOfType<ProfileView>(true);
        selection = GameObject::FindObjectOfType<AnnotationSelectionView>(true);
        question = GameObject::FindObjectOfType<SelectionView>(true);
        ASSERT_TRUE(login && profile && selection && question);
    }
    bool SignIn(const std::string& user = DemoUser, const std::string& password = DemoPassword) {
        login->Username->SetText(user);
        login->Password->SetText(password);
        login->Login();
        return StepUntil([this] { return !login->signingIn(); });
    }
    static std::string Tip() {
        MessageTip* tip = MessageTip::Active();
        if (!tip || !tip->MsgTip || !tip->MsgTip->activeSelf()) return "";
        return tip->MsgTip->GetComponentInChildren<Text>(true)->text();
    }
    static bool Shown(const Component* view) { return view && view->gameObject()->activeSelf(); }
    // The rows of the annotation list that are not being destroyed, by their names.
    std::vector<std::string> AnnotationRows() const {
        std::vector<std::string> names;
        for (GameObject* row : selection->AnnotationList->children())
            if (row->activeSelf() && !row->destroyPending()) names.push_back(row->name());
        return names;
    }
    Validation::Config SavedConfig() const { return Validation::Config::Load(Validation::Config::path()); }

    // Searches the raw bytes, whatever the file's format. A file that cannot be opened reads as
    // empty and so holds no text.
    static bool FileHolds(const std::filesystem::path& file, const std::string& text) {
        std::ifstream in(file, std::ios::binary);
        const std::string content{std::istreambuf_iterator<char>(in), {}};
        return content.find(text) != std::string::npos;
    }
    std::string ServiceLabel() const {
        return selection->CLSButton->gameObject()->GetChild(0)->GetComponent<Text>()->text();
    }

    std::optional<Tessel::Testing::SecretServiceSession> bus;
    Tessel::Testing::TemporaryFolder data;
    LoginView* login = nullptr;
    ProfileView* profile = nullptr;
    AnnotationSelectionView* selection = nullptr;
    SelectionView* question = nullptr;
};

TEST_F(ValidationMenuTest, EmptyFieldsAskForBothWithoutARequest) {
    OpenMenu();
    // One field is empty at a time, so a check that looked at just one of the two would let one of
    // these pairs through.
    for (const auto& [user, password] : {std::pair{"", "x"}, std::pair{"demo", ""}}) {
        login->Username->SetText(user);
        login->Password->SetText(password);
        login->Login();
        FrameLoop::Step();
        EXPECT_EQ(Tip(), LoginView::EmptyFieldsTip);
        EXPECT_FALSE(login->signingIn());
    }
    EXPECT_TRUE(NewRequests("/user/login").empty());
}

TEST_F(ValidationMenuTest, FailedSignInsKeepTheLastGoodCredentialsAndUnlockTheForm) {
    StoredSettings::SetString(LoginView::UsernameKey, "earlier");
    OpenMenu();
    EXPECT_EQ(login->Username->text(), "earlier");
    // A portal that cannot be reached is not a wrong password.
    const struct {
        const char* user;
        const char* password;
        nlohmann::json faults;
        const char* tip;
    } cases[] = {
        {"demo", "wrong", nlohmann::json::array(), LoginView::FailedTip},
        {"   ", "spaces are a name", nlohmann::json::array(), LoginView::FailedTip},  // not empty: sent as it is
        {DemoUser, DemoPassword, {{"kind", "close"}, {"pathPrefix", "/user/login"}}, LoginView::UnreachableTip},
    };
    auto caption = [this] { return login->Button->gameObject()->GetComponentInChildren<Text>(true)->text(); };
    const std::string ownCaption = caption();
    for (const auto& c : cases) {
        SetFaults(c.faults);
        login->Username->SetText(c.user);
        login->Password->SetText(c.password);
        login->Login();
        EXPECT_TRUE(login->signingIn());
        EXPECT_TRUE(login->Username->readOnly);
        EXPECT_FALSE(login->Button->interactable());
        EXPECT_EQ(caption(), LoginView::WaitingCaption);  // the view says it is waiting
        ASSERT_TRUE(StepUntil([this] { return !login->signingIn(); }));
        FrameLoop::Step();
        EXPECT_EQ(Tip(), c.tip) << c.user;
        EXPECT_EQ(caption(), ownCaption);
        EXPECT_FALSE(login->Username->readOnly);
        EXPECT_TRUE(login->Button->interactable());
        EXPECT_TRUE(Shown(login));
        EXPECT_FALSE(GlobalConfig::SignedIn());
        EXPECT_EQ(StoredSettings::GetString(LoginView::UsernameKey), "earlier");
        MessageTip::ClearMessage();
    }
    // Each attempt reached the portal (a closed connection may be tried twice by the transport).
    EXPECT_GE(NewRequests("/user/login").size(), 3u);
}

// A screen change clears the previous screen's messages: a wrong password's tip does not cover the
// list after a successful retry.
TEST_F(ValidationMenuTest, ASuccessfulRetryClearsTheFailedSignInsTip) {
    OpenMenu();
    ASSERT_TRUE(SignIn(DemoUser, "wrong"));
    FrameLoop::Step();
    ASSERT_EQ(Tip(), LoginView::FailedTip);
    ASSERT_TRUE(SignIn());
    FrameLoop::Step();
    EXPECT_TRUE(Shown(selection));
    EXPECT_EQ(Tip(), "");
    EXPECT_TRUE(MessageTip::Active()->queued().empty());
}

TEST_F(ValidationMenuTest, TheProfileOpensByItselfOnlyAfterTheFirstSignInOfAnInstallation) {
    OpenMenu();
    ASSERT_TRUE(SignIn());
    EXPECT_TRUE(GlobalConfig::SignedIn());
    EXPECT_EQ(GlobalConfig::Token.ValueOrDefault(""), Service::Testing::DemoToken);
    EXPECT_FALSE(Shown(login));
    EXPECT_TRUE(Shown(selection));
    EXPECT_TRUE(Shown(profile));
    EXPECT_FALSE(SavedConfig().firstUse);
    EXPECT_EQ(StoredSettings::GetString(LoginView::UsernameKey), DemoUser);

    // Sign-out from the profile: the login view again, the choice forgotten, the user name kept.
    GlobalConfig::Select(MapValidationToolConfig{});
    profile->ExitAccountLogin();
    // No frames are stepped after the sign-out: the views and the global state must have changed
    // when the call returns.
    EXPECT_FALSE(GlobalConfig::SignedIn());
    EXPECT_TRUE(Shown(login));
    EXPECT_FALSE(Shown(selection));
    EXPECT_FALSE(Shown(profile));
    EXPECT_TRUE(GlobalConfig::SelectedConfig->CLSInfo.OnNone());

    // The first sign-in saved firstUse as false, so this one, in the same installation, must leave
    // the profile closed.
    ASSERT_TRUE(SignIn());
    EXPECT_TRUE(Shown(selection));
    EXPECT_FALSE(Shown(profile));
}

// The profiling switch belongs to the user named in eIdentifier. With "someone else" stored,
// signing in as the demo user turns it off and writes the new name; with "demo" stored it stays on
// and the name is unchanged.
TEST_F(ValidationMenuTest, ProfilingIsSwitchedOffWhenAnotherUserSignsIn) {
    for (const auto& [owner, staysOn] : {std::pair{"someone else", false}, std::pair{"demo", true}}) {
        auto& config = Validation::Config::Instance();
        config.firstUse = false;
        config.eToggle = true;
        config.eIdentifier = owner;
        config.Save();
        OpenMenu();
        ASSERT_TRUE(SignIn());
        // Still the same instance as before the sign-in, since only GlobalConfig is reset in this
        // loop. Memory and file are compared separately, so a change that was not saved would
        // show.
        EXPECT_EQ(config.eToggle, staysOn) << owner;
        EXPECT_EQ(SavedConfig().eToggle, staysOn) << owner;
        EXPECT_EQ(SavedConfig().eIdentifier, staysOn ? owner : DemoUser);
        // The second pass needs the login view again; with the token left in GlobalConfig the menu
        // would open already signed in.
        Engine::Reset();
        GlobalConfig::Reset();
    }
}

TEST_F(ValidationMenuTest, TheProfilingSwitchIsShownOnlyForARight99Answer) {
    OpenMenu();
    ASSERT_TRUE(SignIn());
    ASSERT_TRUE(Shown(profile));
    ASSERT_TRUE(StepUntil([this] { return profile->UseEToggle->gameObject()->activeSelf(); }));
    const auto rights = NewRequests("/user/right/own/99");
    ASSERT_FALSE(rights.empty());

    // 204 is a success status without an answer to read, 403 a refusal. Neither may count as
    // holding the right.
    for (int status : {204, 403}) {
        SetFaults({{"kind", "error"}, {"pathPrefix", "/user/right"}, {"status", status}, {"body", ""}});
        profile->gameObject()->SetActive(false);
        // Counted while the view is hidden, so that the request caused by showing it again can be
        // told from the earlier ones.
        const std::size_t before = NewRequests("/user/right").size();
        profile->gameObject()->SetActive(true);
        EXPECT_FALSE(profile->UseEToggle->gameObject()->activeSelf());
        ASSERT_TRUE(StepUntil([&] { return NewRequests("/user/right").size() > before; }));
        // The server has seen the request by now, but its answer may still be on the way. The
        // extra frames give a wrongly accepted answer time to bring the switch up.
        FrameLoop::Run(30);
        EXPECT_FALSE(profile->UseEToggle->gameObject()->activeSelf()) << status;
    }
}

// On the desktop the phone AR switches do nothing: they are shown, cannot be changed, and a note says
// why; on a phone they work.
TEST_F(ValidationMenuTest, ThePhoneArSwitchesAreMarkedWhereTheyDoNothing) {
    OpenMenu();
    ASSERT_TRUE(SignIn());
    ASSERT_TRUE(Shown(profile));
    EXPECT_FALSE(profile->AREngineDropdown->interactable());
    EXPECT_FALSE(profile->AndroidARDropdown->interactable());
    EXPECT_FALSE(profile->ARKitARCoreDropdown->interactable());
    EXPECT_FALSE(profile->AutoFocusToggle->interactable());
    EXPECT_TRUE(profile->PhoneOnlyNote->gameObject()->activeSelf());
    EXPECT_EQ(profile->PhoneOnlyNote->text(), ProfileView::PhoneOnlyText);
    EXPECT_FALSE(profile->AREngineDropdown->Choose(1));
    EXPECT_EQ(Validation::Config::Instance().arengine, 0);

    Application::SetPlatform(RuntimePlatform::Android);
    profile->gameObject()->SetActive(false);
    profile->gameObject()->SetActive(true);
    EXPECT_TRUE(profile->AREngineDropdown->interactable());
    EXPECT_TRUE(profile->AutoFocusToggle->interactable());
    EXPECT_FALSE(profile->PhoneOnlyNote->gameObject()->activeSelf());
}

TEST_F(ValidationMenuTest, ClosingTheProfileSavesTheSettingsAndChoicesWriteThemAtOnce) {
    OpenMenu();
    ASSERT_TRUE(SignIn());
    // On a phone, where the AR switches take effect.
    Application::SetPlatform(RuntimePlatform::Android);
    profile->gameObject()->SetActive(false);
    profile->gameObject()->SetActive(true);
    ASSERT_TRUE(StepUntil([this] { return profile->UseEToggle->gameObject()->activeSelf(); }));
    profile->AREngineDropdown->Choose(1);
    profile->AutoFocusToggle->Click();
    profile->UseEToggle->Click();
    auto& config = Validation::Config::Instance();
    EXPECT_EQ(config.arengine, 1);
    EXPECT_FALSE(config.autoFocus);
    EXPECT_TRUE(config.eToggle);
    EXPECT_EQ(config.eIdentifier, DemoUser);
    EXPECT_EQ(SavedConfig().arengine, 0);  // not yet on disk
    profile->gameObject()->SetActive(false);
    EXPECT_EQ(SavedConfig().arengine, 1);
    EXPECT_TRUE(SavedConfig().eToggle);
}

TEST_F(ValidationMenuTest, AServiceWithTwoPagesOfSetsGrowsPageByPageThenTheAnswerLeadsToTheArScene) {
    OpenMenu();
    ASSERT_TRUE(SignIn());
    profile->gameObject()->SetActive(false);
    // Lobby, the first accessible service, has 12 sets: 10 with the loading row, then all 12.
    std::vector<std::size_t> seen;
    ASSERT_TRUE(StepUntil([&] {
        const auto rows = AnnotationRows();
        // Keeps a size only when it differs from the last one, so the passing state of 11 rows is
        // still on record after the list has grown to 12.
        if (seen.empty() || seen.back() != rows.size()) seen.push_back(rows.size());
        // The size is compared first, which keeps back() away from an empty list. The name check
        // makes sure that the twelfth row is a set and not the loading row.
        return rows.size() == 12 && rows.back() != "Status";
    }));
    EXPECT_NE(std::find(seen.begin(), seen.end(), 11u), seen.end());  // 10 sets + "加载中..."
    EXPECT_EQ(selection->CLSButton->gameObject()->GetChild(0)->GetComponent<Text>()->text(), "Lobby");
    const auto pages = NewRequests("/cls/arannotations");
    // Twelve sets at ten a page make two requests, 10 and then 2; a third would mean that the end
    // of the list was not recognised.
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0]["query"]["pageNum"], "1");
    EXPECT_EQ(pages[1]["query"]["pageNum"], "2");
    EXPECT_EQ(pages[1]["query"]["pageSize"], "10");

    // The switch on with an empty address stores the empty text, not "none".
    selection->CLSToggle->SetIsOn(true);
    selection->CLSInputField->SetText("");
    selection->AnnotationList->FindChild("Lobby draft 12")->GetComponent<Button>()->Click();
    const auto chosen = GlobalConfig::SelectedConfig;
    EXPECT_EQ(chosen->CLSInfo.Value().AppID, LobbyAppId);
    EXPECT_EQ(chosen->Annotation.Value().Name, "Lobby draft 12");
    EXPECT_EQ(chosen->CLSAddressReplacement, Optional<std::string>(std::string()));

    ASSERT_TRUE(Shown(question));
    EXPECT_EQ(question->mainText->text(), MainController::OnSiteQuestion);
    question->buttonList[1].button->Click();  // 否
    // "No" to being on site allows working without the remote; the other answer, in the next test,
    // leaves the flag false.
    EXPECT_TRUE(GlobalConfig::AllowNoTfsRemote);
    EXPECT_TRUE(XRLoader::initialized());
    // The answer has already started XR, but the AR scene becomes the active one only with the
    // next frame.
    FrameLoop::Step();
    EXPECT_EQ(SceneManager::ActiveSceneName(), "ValidationToolAR");
}

TEST_F(ValidationMenuTest, ComingBackSignedInSkipsTheLoginAndStartsFromTheLastChoice) {
    OpenMenu();
    ASSERT_TRUE(SignIn());
    profile->gameObject()->SetActive(false);
    ASSERT_TRUE(StepUntil([&] { return AnnotationRows().size() == 12; }));
    // Goes on with the service alone. The address switch was left off here, so the replacement is
    // none, unlike the empty text stored in the test above.
    selection->NoAnnoButton->Click();
    EXPECT_TRUE(GlobalConfig::SelectedConfig->Annotation.OnNone());
    EXPECT_TRUE(GlobalConfig::SelectedConfig->CLSAddressReplacement.OnNone());
    question->buttonList[0].button->Click();  // 是
    EXPECT_FALSE(GlobalConfig::AllowNoTfsRemote);
    FrameLoop::Step();
    ASSERT_EQ(SceneManager::ActiveSceneName(), "ValidationToolAR");

    const std::size_t listsBefore = NewRequests("/cloud/vela-blocks/groups").size();
    // GlobalConfig is deliberately not reset before this: the token and the selected service it
    // holds are what the menu has to start from.
    OpenMenu();
    EXPECT_FALSE(XRLoader::initialized());  // stopped once the AR scene was left
    EXPECT_FALSE(Shown(login));
    EXPECT_TRUE(Shown(selection));
    EXPECT_EQ(selection->CLSButton->gameObject()->GetChild(0)->GetComponent<Text>()->text(), "Lobby");
    ASSERT_TRUE(StepUntil([&] { return AnnotationRows().size() == 12 && AnnotationRows().back() != "Status"; }));
    EXPECT_EQ(NewRequests("/cloud/vela-blocks/groups").size(), listsBefore);  // no service list asked for
}

TEST_F(ValidationMenuTest, TheServicePanelListsAccessibleServicesByGroupAndDropsLateAnswers) {
    OpenMenu();
    ASSERT_TRUE(SignIn());
    profile->gameObject()->SetActive(false);
    ASSERT_TRUE(StepUntil([&] { return selection->CLSButton->interactable(); }));
    // Closed before its answer: the answer is dropped; opened again: a new request.
    selection->OpenCLSList();
    selection->CloseCLSList();
    FrameLoop::Run(2);
    selection->OpenCLSList();
    ASSERT_TRUE(StepUntil([&] { return selection->candidate() && selection->candidate()->Loaded; }));
    FrameLoop::Step();
    std::vector<std::string> groups;
    for (GameObject* panel : selection->CLSList->children())
        if (panel->activeSelf() && !panel->destroyPending()) groups.push_back(panel->name());
    // Services that cannot be used (here an expired one) are left out, and one line says so.
    EXPECT_EQ(groups, (std::vector<std::string>{"Campus", "Trial", "LeftOut"}));
    const std::string leftOut = selection->CLSList->FindChild("LeftOut")->GetComponentInChildren<Text>()->text();
    EXPECT_EQ(leftOut, "另有 1 个服务未列出：1 个已过期");
    GameObject* legacy = selection->CLSList->FindChild("Legacy hall");
    ASSERT_NE(legacy, nullptr);
    legacy->GetComponentInParent<Button>()->Click();
    EXPECT_FALSE(selection->SelectInfoView->activeSelf());
    EXPECT_EQ(selection->CLSButton->gameObject()->GetChild(0)->GetComponent<Text>()->text(), "Legacy hall");
    ASSERT_TRUE(StepUntil([&] { return selection->selection() && selection->selection()->Loaded; }));
    FrameLoop::Step();
    EXPECT_EQ(AnnotationRows(), (std::vector<std::string>{"Legacy route", "Legacy doors"}));
}

TEST_F(ValidationMenuTest, AFailedServiceListShowsTheNetworkErrorInRed) {
    OpenMenu();
    ASSERT_TRUE(SignIn());
    SetFaults({{"kind", "error"}, {"pathPrefix", "/cloud/vela-blocks/groups"}, {"status", 500}});
    // Hiding and showing the view makes it ask for the service list again, this time with the
    // fault in place.
    selection->gameObject()->SetActive(false);
    selection->gameObject()->SetActive(true);
    ASSERT_TRUE(StepUntil([&] { return selection->CLSButton->interactable(); }));
    const Text* label = selection->CLSButton->gameObject()->GetChild(0)->GetComponent<Text>();
    EXPECT_EQ(label->text(), AnnotationSelectionView::NetErrorText);
    EXPECT_EQ(label->color, Color::Red());
    // Without a service there is nothing to go on with, so even the way without annotations is
    // shut. Compare the failed page of sets further down, where the service is known and the
    // button stays usable.
    EXPECT_FALSE(selection->NoAnnoButton->interactable());
    EXPECT_TRUE(AnnotationRows().empty());
}

TEST_F(ValidationMenuTest, AnOldClearTextPasswordIsMovedOutOfTheStoredSettings) {
    for (const bool withKeyring : {true, false}) {
        bus.reset();
        bus.emplace(withKeyring);
        Tessel::Testing::TemporaryFolder installation;
        Application::SetPersistentDataPath(installation.path());
        StoredSettings::SetString(LoginView::UsernameKey, DemoUser);
        StoredSettings::SetString(LoginView::PasswordKey, "left in clear");
        OpenMenu();
        // Filled for this start either way; afterwards only the protected storage holds it, if any.
        EXPECT_EQ(login->Password->text(), "left in clear") << withKeyring;
        EXPECT_FALSE(StoredSettings::HasKey(LoginView::PasswordKey));
        EXPECT_FALSE(FileHolds(StoredSettings::FilePath(), "left in clear"));
        EXPECT_EQ(ProtectedStore::Get(LoginView::PasswordKey),
                  withKeyring ? std::optional<std::string>("left in clear") : std::nullopt);
        Engine::Reset();
    }
}

TEST_F(ValidationMenuTest, TabMovesBetweenTheFieldsAndReturnSignsIn) {
    OpenMenu();
    login->Username->SetText(DemoUser);
    login->Password->SetText(DemoPassword);
    // The frame between press and release lets the menu see the key held down. The frame after the
    // release separates presses, so that Tab three times in a row counts as three.
    const auto press = [](KeyCode key) {
        Input::PressKey(key);
        FrameLoop::Step();
        Input::ReleaseKey(key);
        FrameLoop::Step();
    };
    press(KeyCode::Tab);
    EXPECT_TRUE(login->Username->isFocused());
    press(KeyCode::Tab);
    EXPECT_TRUE(login->Password->isFocused());
    EXPECT_FALSE(login->Username->isFocused());
    press(KeyCode::Tab);
    EXPECT_TRUE(login->Username->isFocused());
    press(KeyCode::Return);
    EXPECT_TRUE(login->signingIn());
    ASSERT_TRUE(StepUntil([this] { return !login->signingIn(); }));
    EXPECT_TRUE(GlobalConfig::SignedIn());
}

TEST_F(ValidationMenuTest, AFailedPageLeavesTheSetsLoadedSoFarAndANetworkErrorRow) {
    OpenMenu();
    SetFaults({{"kind", "error"}, {"pathPrefix", "/cls/arannotations"}, {"every", 2}, {"status", 500}});
    ASSERT_TRUE(SignIn());
    profile->gameObject()->SetActive(false);
    ASSERT_TRUE(StepUntil([&] { return selection->selection() && selection->selection()->Loaded; }));
    FrameLoop::Step();
    const auto rows = AnnotationRows();
    ASSERT_EQ(rows.size(), 11u);  // page 1, then the failed page 2
    EXPECT_EQ(rows.front(), "Lobby main");
    GameObject* statusRow = selection->AnnotationList->children().back();
    const Text* status = statusRow->GetComponentInChildren<Text>();
    EXPECT_EQ(status->text(), AnnotationSelectionView::NetErrorText);
    EXPECT_EQ(status->color, Color::Red());
    EXPECT_TRUE(selection->NoAnnoButton->interactable());
    EXPECT_EQ(selection->AnnotationCount->text(), "标注（已加载 10 个，其余未能加载）");

    // The error row asks again from the page that failed; the sets loaded before it stay.
    SetFaults(nlohmann::json::array());
    ASSERT_TRUE(statusRow->GetComponent<Button>()->Click());
    EXPECT_FALSE(selection->selection()->Loaded);
    ASSERT_TRUE(StepUntil([&] { return selection->selection() && selection->selection()->Loaded; }));
    FrameLoop::Step();
    const auto all = AnnotationRows();
    EXPECT_GT(all.size(), 10u);
    EXPECT_EQ(std::count(all.begin(), all.end(), "Status"), 0);
    EXPECT_EQ(std::count(all.begin(), all.end(), "Lobby main"), 1);  // page 1 not loaded twice
    EXPECT_EQ(selection->AnnotationCount->text(),
              fmt::format("标注（共 {} 个，上下滑动查看全部）", selection->selection()->Annotations.size()));
}

TEST_F(ValidationMenuTest, AnotherServiceChosenWhileSetsLoadDropsTheirAnswersAndShowsItsOwnNoData) {
    OpenMenu();
    // The first service's first page is slow; the service list is not.
    SetFaults({{"kind", "latency"}, {"pathPrefix", "/cls/arannotations"}, {"times", 1}, {"latencyMs", 1500}});
    ASSERT_TRUE(SignIn());
    profile->gameObject()->SetActive(false);
    ASSERT_TRUE(StepUntil([&] { return ServiceLabel() == "Lobby"; }));
    selection->OpenCLSList();
    ASSERT_TRUE(StepUntil([&] { return selection->CLSList->FindChild("Test bench") != nullptr; }));
    selection->CLSList->FindChild("Test bench")->GetComponentInParent<Button>()->Click();
    EXPECT_EQ(ServiceLabel(), "Test bench");
    // Lobby's late page arrives and is dropped: the list stays that of the service without sets.
    ASSERT_TRUE(StepUntil([&] { return selection->selection()->Loaded; }));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < deadline) {
        FrameLoop::Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(AnnotationRows(), std::vector<std::string>{"Status"});
    EXPECT_EQ(selection->AnnotationList->children().back()->GetComponentInChildren<Text>()->text(),
              AnnotationSelectionView::NoDataText);
    EXPECT_EQ(selection->AnnotationCount->text(), "标注（共 0 个：点上方按钮直接验证）");  // and what to do
    EXPECT_TRUE(selection->NoAnnoButton->interactable());
    selection->NoAnnoButton->Click();
    EXPECT_EQ(GlobalConfig::SelectedConfig->CLSInfo.Value().Name, "Test bench");
    EXPECT_TRUE(GlobalConfig::SelectedConfig->Annotation.OnNone());
}

}  // namespace
}  // namespace Tessel::Vela::Toolbox
