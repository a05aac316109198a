#include "engine/platform/Application.h"
#include "engine/scene/Engine.h"
#include "engine/scene/FrameLoop.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Text.h"
#include "shell/controllers/VelaToolBoxMenu.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

using namespace Tessel::Engine;
using Tessel::Vela::Toolbox::VelaToolBoxMenu;

// Both arrays use one order, which the names and buttons in the test body follow as well, so an
// index means the same tool throughout.
struct MenuCase {
    RuntimePlatform platform;
    std::array<bool, 4> enabled;  // phone, Nreal, Rokid, validation
    std::array<bool, 4> visible;
};

class MenuVisibility : public ::testing::TestWithParam<MenuCase> {};

TEST_P(MenuVisibility, ShowsOneButtonPerEnabledTool) {
    EngineScope engine;
    const MenuCase& c = GetParam();
    Application::SetPlatform(c.platform);
    GameObject* root = GameObject::Create("Menu");
    std::array<GameObject*, 4> buttons{};
    const char* names[] = {"FrameStreamRecord", "NrealFrameStreamRecord", "RokidFrameStreamRecord", "Validation"};
    for (int i = 0; i < 4; ++i) {
        buttons[i] = GameObject::Create(names[i], root);
        buttons[i]->SetActive(!c.visible[i]);  // start opposite, so the menu must change each one
    }
    auto* menu = root->AddComponent<VelaToolBoxMenu>();
    menu->enableFrameStreamRecordTool = c.enabled[0];
    menu->enableNrealFrameStreamRecordTool = c.enabled[1];
    menu->enableRokidFrameStreamRecordTool = c.enabled[2];
    menu->enableValidationTool = c.enabled[3];
    menu->frameStreamRecordButton = buttons[0];
    menu->nrealFrameStreamRecordButton = buttons[1];
    menu->rokidFrameStreamRecordButton = buttons[2];
    menu->validationButton = buttons[3];
    FrameLoop::Step();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(buttons[i]->activeSelf(), c.visible[i]) << names[i];
}

constexpr std::array<bool, 4> All{true, true, true, true};
constexpr std::array<bool, 4> None{false, false, false, false};

// On the two Linux platforms the Nreal and Rokid buttons are expected hidden even when enabled:
// All becomes {true, false, false, true}. The last row enables just those two and therefore
// expects None.
INSTANTIATE_TEST_SUITE_P(
    Table, MenuVisibility,
    ::testing::Values(MenuCase{RuntimePlatform::Android, All, All},
                      MenuCase{RuntimePlatform::LinuxPlayer, All, {true, false, false, true}},
                      MenuCase{RuntimePlatform::LinuxEditor, All, {true, false, false, true}},
                      MenuCase{RuntimePlatform::Android, None, None},
                      MenuCase{RuntimePlatform::Android, {false, true, false, true}, {false, true, false, true}},
                      MenuCase{RuntimePlatform::LinuxPlayer, {false, true, true, false}, None}));

// The desk replay is an editor entry; a desktop player says instead how to replay at a desk, with its
// own editor's name, and shows the hint only then.
TEST(Menu, ADesktopPlayerSaysHowToReplayAtADesk) {
    const struct {
        RuntimePlatform platform;
        bool deskReplayEnabled;
        const char* editor;  // in the hint; nullptr: no hint shown
        bool entryShown;
    } cases[] = {
        {RuntimePlatform::LinuxPlayer, true, "--platform LinuxEditor", false},
        {RuntimePlatform::WindowsPlayer, true, "--platform WindowsEditor", false},
        {RuntimePlatform::OSXPlayer, true, "--platform OSXEditor", false},
        {RuntimePlatform::LinuxEditor, true, nullptr, true},
        {RuntimePlatform::Android, true, nullptr, false},
        {RuntimePlatform::IPhonePlayer, true, nullptr, false},
        {RuntimePlatform::LinuxPlayer, false, nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(ToString(c.platform)) + (c.deskReplayEnabled ? "" : ", desk replay off"));
        EngineScope engine;
        Application::SetPlatform(c.platform);
        GameObject* root = GameObject::Create("Menu");
        GameObject* entry = GameObject::Create("DeskReplayButton", root);
        Text* hint = GameObject::Create("DeskReplayHint", root)->AddComponent<Text>();
        hint->SetText("left over");
        auto* menu = root->AddComponent<VelaToolBoxMenu>();
        menu->enableDeskReplayTool = c.deskReplayEnabled;
        menu->deskReplayButton = entry;
        menu->deskReplayHint = hint;
        FrameLoop::Step();
        EXPECT_EQ(entry->activeSelf(), c.entryShown);
        EXPECT_EQ(hint->gameObject()->activeSelf(), c.editor != nullptr);
        if (c.editor == nullptr) continue;
        EXPECT_NE(hint->text().find("vela-toolbox play 录制.tfs"), std::string::npos) << hint->text();
        EXPECT_NE(hint->text().find(c.editor), std::string::npos) << hint->text();
        EXPECT_NE(hint->text().find("“桌面回放”"), std::string::npos) << hint->text();
    }
}

TEST(Menu, UnsetButtonIsSkippedAndTheOthersAreStillSet) {
    EngineScope engine;
    Application::SetPlatform(RuntimePlatform::Android);
    GameObject* root = GameObject::Create("Menu");
    GameObject* phone = GameObject::Create("Phone", root);
    GameObject* rokid = GameObject::Create("Rokid", root);
    GameObject* validation = GameObject::Create("Validation", root);
    auto* menu = root->AddComponent<VelaToolBoxMenu>();
    menu->enableFrameStreamRecordTool = false;
    menu->enableRokidFrameStreamRecordTool = false;
    menu->enableValidationTool = false;
    menu->frameStreamRecordButton = phone;
    menu->rokidFrameStreamRecordButton = rokid;
    menu->validationButton = validation;  // the Nreal button stays unset
    FrameLoop::Step();
    // In the table's order Rokid and validation come after the unset Nreal button, so a menu that
    // gave up at the missing reference would fail on them.
    EXPECT_FALSE(phone->activeSelf());
    EXPECT_FALSE(rokid->activeSelf());
    EXPECT_FALSE(validation->activeSelf());
}

TEST(Menu, DestroyedButtonCountsAsUnset) {
    EngineScope engine;
    // No platform is set here. The result does not hang on it, because a disabled tool is hidden
    // in every row of the table.
    GameObject* root = GameObject::Create("Menu");
    GameObject* phone = GameObject::Create("Phone", root);
    GameObject* validation = GameObject::Create("Validation", root);
    auto* menu = root->AddComponent<VelaToolBoxMenu>();
    menu->frameStreamRecordButton = phone;
    menu->validationButton = validation;
    menu->enableValidationTool = false;
    // Destroyed before the step, so the menu meets a reference that was assigned but whose object
    // is gone.
    DestroyImmediate(phone);
    FrameLoop::Step();
    // The field tests false although nothing assigned null to it.
    EXPECT_FALSE(menu->frameStreamRecordButton);
    EXPECT_FALSE(validation->activeSelf());
}

}  // namespace
