// The annotation list in a real window on a private Xvfb display, against vela-localcloud: the status
// row of a service without annotation sets ("无数据"), a row that cannot be pressed, stays legible on
// its greyed-out background. Set VELA_SCREENSHOT_DIR to keep the picture for a look.
#include "XvfbDisplay.h"

#include "base/AtomicFile.h"
#include "desktop/DesktopBackend.h"
#include "engine/platform/Application.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Engine.h"
#include "engine/scene/FrameLoop.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "localize/Config.h"
#include "scenes/ToolboxScenes.h"
#include "service/CloudFixture.h"
#include "service/account/GlobalConfig.h"
#include "shell/views/AnnotationSelectionView.h"
#include "shell/views/LoginView.h"
#include "shell/views/ProfileView.h"
#include "support/SecretServiceSession.h"
#include "support/StepUntil.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

namespace Tessel::Vela::Toolbox {
namespace {

using namespace Engine;
using Engine::Desktop::DesktopBackend;
using Engine::Desktop::DesktopConfig;
using Service::Testing::CloudTest;
using Tessel::Testing::StepUntil;

// Relative luminance of an sRGB pixel, and the contrast ratio of two (1 to 21).
double Luminance(Color32 c) {
    const auto channel = [](std::uint8_t v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
}
double Contrast(Color32 a, Color32 b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

class ListStatusRowWindowTest : public CloudTest {
protected:
    void SetUp() override {
        VELA_REQUIRE_DISPLAY();
        CloudTest::SetUp();
        bus.emplace(/*withKeyring=*/false);
        Application::SetPersistentDataPath(data.path());
        Validation::Config::ResetInstance();
        GlobalConfig::Reset();
    }
    void TearDown() override {
        if (backend) backend->Close();
        backend.reset();
        Engine::Reset();
        GlobalConfig::Reset();
        Validation::Config::ResetInstance();
        bus.reset();
        CloudTest::TearDown();
    }

    std::optional<Tessel::Testing::SecretServiceSession> bus;
    Tessel::Testing::TemporaryFolder data;
    std::unique_ptr<DesktopBackend> backend;
};

TEST_F(ListStatusRowWindowTest, TheNoDataRowIsLegibleOnItsGreyedOutRow) {
    DesktopConfig config;
    config.realClock = false;
    backend = std::make_unique<DesktopBackend>(config);
    ASSERT_TRUE(backend->Open()) << backend->error();
    Scenes::RegisterToolboxScenes(ServerSettings());
    ASSERT_TRUE(SceneManager::LoadScene("ValidationTool"));
    FrameLoop::Run(2);
    auto* login = GameObject::FindObjectOfType<LoginView>(true);
    auto* profile = GameObject::FindObjectOfType<ProfileView>(true);
    auto* selection = GameObject::FindObjectOfType<AnnotationSelectionView>(true);
    ASSERT_TRUE(login && profile && selection);
    login->Username->SetText(Service::Testing::DemoUser);
    login->Password->SetText(Service::Testing::DemoPassword);
    login->Login();
    ASSERT_TRUE(StepUntil([&] { return !login->signingIn(); }));
    profile->gameObject()->SetActive(false);
    selection->OpenCLSList();
    ASSERT_TRUE(StepUntil([&] { return selection->CLSList->FindChild("Test bench") != nullptr; }));
    selection->CLSList->FindChild("Test bench")->GetComponentInParent<Button>()->Click();
    ASSERT_TRUE(StepUntil([&] { return selection->selection() && selection->selection()->Loaded; }));
    FrameLoop::Run(3);

    GameObject* row = selection->AnnotationList->children().back();
    Text* label = row->GetComponentInChildren<Text>();
    ASSERT_EQ(label->text(), AnnotationSelectionView::NoDataText);
    const auto picture = backend->Capture();
    ASSERT_TRUE(picture);
    if (const char* folder = std::getenv("VELA_SCREENSHOT_DIR")) {
        WriteFileAtomically(std::filesystem::path(folder) / "list-no-data.png", picture->EncodeToPNG());
    }
    const Rect area = row->GetComponent<RectTransform>()->ScreenRect();
    const int middle = static_cast<int>(area.y + area.height / 2);
    // The row's own colour, beside its left end; the text is centred.
    const Color32 background = picture->GetPixel32(static_cast<int>(area.x + 6), middle);
    // The text's colour: the pixel of the text's middle line that stands out most from the row.
    double best = 1;
    for (int x = static_cast<int>(area.x + area.width * 0.3); x < static_cast<int>(area.x + area.width * 0.7); ++x) {
        for (int y = middle - 6; y <= middle + 6; ++y)
            best = std::max(best, Contrast(picture->GetPixel32(x, y), background));
    }
    EXPECT_GE(best, 4.5) << "background " << int(background.r) << "," << int(background.g) << "," << int(background.b);
}

}  // namespace
}  // namespace Tessel::Vela::Toolbox
